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

// What a start is asked to do, decided before any window system is touched.
enum class StartMode {
    Window,    // the reader's window
    List,      // the headless listing
    Get,       // Get New Mail without a window
    Search,    // the archive's matches, headless
    Help,      // print HelpText, exit 0
    Version,   // print VersionText, exit 0
    BadOption, // print UsageText, exit 2
    NoDisplay, // print NoDisplayText, exit 1
};

// Where the window system would be found: $DISPLAY, $WAYLAND_DISPLAY, $QT_QPA_PLATFORM.
struct DisplayEnvironment {
    std::string display;
    std::string waylandDisplay;
    std::string platform;
    static DisplayEnvironment FromProcess();
};

// The arguments in any order: "--help" and "--version" first, then "--list", "--get" and
// "--search" (whose own options its parser checks), then the window's: "-i<path>", packets and Qt's own options.
// Any other option is refused. The window needs X11 or Wayland unless a platform that needs
// neither (offscreen, for one) is chosen. `refused` (when given) receives the refused option.
StartMode DecideStart(const std::vector<std::string>& args, const DisplayEnvironment& environment,
                      std::string* refused = nullptr);
std::string HelpText();
// The project's version, as --version, the tear line and Product Information give it.
const char* ProgramVersion();
std::string VersionText();
// The usage, after a line naming the refused option (unknown, or without its value).
std::string UsageText(const std::string& refused = {});
std::string NoDisplayText();

// With "ZORDEBUG" set (any value), writes the one-line start-up log ZORDIR.LOG into the
// program directory. Best effort.
void WriteStartupLog(const std::string& arg0);

// The settings file named on the command line, or ZORMAIL.INI in the program directory.
std::string SettingsFilePath(const CommandLine& commandLine);

// Opens the settings file; first offers (Text::SettingsReadOnly) to make a read-only file writable.
// A file that cannot be read (Text::SettingsReadFailed) is left alone and the defaults apply.
void OpenSettingsFile(const std::string& path);

// The shutdown steps after the main window is gone: settings, reply queue and, unless Quick
// Exit left a packet for the next session, the work directory.
void ShutDown(bool quickExit);

} // namespace zor
