#include "core/Startup.h"

#include "core/Paths.h"
#include "core/Settings.h"
#include "platform/ChildProcesses.h"
#include "platform/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace zor {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    // From the last to the first, so that the leftmost argument of each kind wins.
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        const std::string& arg = *it;
        if (arg.size() >= 2 && arg[0] == '-') {
            if (arg[1] == 'i' || arg[1] == 'I') {
                result.settingsPath = arg.substr(2);
            }
        } else if (!arg.empty()) {
            result.packet = arg;
        }
    }
    return result;
}

void WriteStartupLog(const std::string& arg0) {
    if (std::getenv("ZORDEBUG") == nullptr) {
        return;
    }
    const std::string logPath = GetProgramDir() + "ZORDIR.LOG";
    if (std::FILE* log = std::fopen(logPath.c_str(), "w")) {
        std::fprintf(log, "Using '%s' as arg 0, temppath = '%s', startpath = '%s'\n", arg0.c_str(),
                     GetWorkDir().c_str(), GetProgramDir().c_str());
        std::fclose(log);
    }
}

std::string SettingsFilePath(const CommandLine& commandLine) {
    return commandLine.settingsPath.empty() ? GetProgramDir() + "ZORMAIL.INI"
                                            : commandLine.settingsPath;
}

void OpenSettingsFile(const std::string& path) {
    struct stat st {};
    // The owner's write bit is the read-only attribute (root could write regardless).
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0 &&
        ShowMessage(nullptr, 125, MB_YESNO | MB_QUERY | MB_MOVEABLE) == MBID_YES) {
        ::chmod(path.c_str(), st.st_mode | S_IWUSR);
    }
    std::string reason;
    if (OpenSettings(path, &reason) != 0) {
        ShowMessage(nullptr, 203, MB_OK | MB_WARNING | MB_MOVEABLE, path.c_str(), reason.c_str());
    }
}

void ShutDown(bool quickExit) {
    CloseSettings();
    CloseReplyQueue();
    if (!quickExit) {
        CleanWorkDir(nullptr);
    }
    ReleaseWorkDirLock();
}

} // namespace zor
