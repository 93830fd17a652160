// The steps of start-up and shutdown that need no window: the command line, the start-up
// log and the settings file. The program's entry point runs them in order.
#pragma once

#include <string>
#include <vector>

namespace zor {

struct CommandLine {
    std::string settingsPath; // from "-i<path>" (leftmost wins), empty for the default
    std::string packet;       // the leftmost other argument, empty for none
};

// Arguments 1..n. Only "-i"/"-I" is an option: every absolute path starts with "/".
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// With "ZORDEBUG" set (any value), writes the one-line start-up log ZORDIR.LOG into the
// program directory. Best effort.
void WriteStartupLog(const std::string& arg0);

// The settings file named on the command line, or ZORMAIL.INI in the program directory.
std::string SettingsFilePath(const CommandLine& commandLine);

// Opens the settings file; first offers (message 125) to make a read-only file writable.
// A file that cannot be read (message 203) is left alone and the defaults apply.
void OpenSettingsFile(const std::string& path);

// The shutdown steps after the main window is gone: settings, reply queue and, unless Quick
// Exit left a packet for the next session, the work directory.
void ShutDown(bool quickExit);

} // namespace zor
