/*
 * Decides from the arguments and the display variables how the program starts, and does the work
 * around a session that needs no window. DecideStart only judges the arguments; ParseCommandLine
 * goes over the same list on its own and picks out the settings path and the packet without
 * refusing anything. SettingsFilePath turns that result into the path OpenSettingsFile is given,
 * and ShutDown closes the settings again at the end. The text functions return what is to be
 * printed and print nothing themselves.
 */
#include "core/Startup.h"

#include "core/Paths.h"
#include "core/Settings.h"
#include "platform/ChildProcesses.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>

namespace zor {

namespace {

// Qt's options that QApplication takes out of the arguments, "-name" or "--name".
constexpr std::array<std::string_view, 14> kQtOptionsWithValue = {
    "platform",        "platformpluginpath",
    "platformtheme",   "plugin",
    "qwindowgeometry", "geometry",
    "qwindowicon",     "icon",
    "qwindowtitle",    "title",
    "session",         "style",
    "stylesheet",      "display"};
// These take no value, so DecideStart judges the argument after one of them on its own.
constexpr std::array<std::string_view, 5> kQtFlags = {"reverse", "widgetcount", "nograb", "dograb",
                                                      "sync"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The option's name without its dashes and without "=value".
std::string_view QtOptionName(std::string_view arg) {
    // `arg` must start with a dash. "--platform=xcb" gives "platform"; a bare "--" gives an empty
    // name, which is in neither list and so is refused.
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    return arg.substr(0, arg.find('='));
}

// True only when each entry of the list needs a display: "wayland;xcb" gives true, "xcb;offscreen"
// gives false.
bool NeedsWindowSystem(std::string_view platform) {
    // A list such as "wayland;xcb" needs one of them; an empty one means Qt's default, xcb.
    while (true) {
        const std::size_t end = platform.find(';');
        const std::string_view name = platform.substr(0, end);
        // One entry of another kind settles it for the whole list, since that one can start
        // without a display.
        if (!(name.empty() || name == "xcb" || name.starts_with("wayland"))) {
            return false;
        }
        if (end == std::string_view::npos) {
            return true;
        }
        platform.remove_prefix(end + 1);
    }
}

// The option is handed back as it was typed, with its dashes and any "=value".
StartMode Refuse(const std::string& arg, std::string* refused) {
    if (refused != nullptr) {
        *refused = arg;
    }
    return StartMode::BadOption;
}

// An unset variable and an empty one look the same to the callers. The null test is needed because
// a std::string must not be built from a null pointer.
std::string GetEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

DisplayEnvironment DisplayEnvironment::FromProcess() {
    return {GetEnv("DISPLAY"), GetEnv("WAYLAND_DISPLAY"), GetEnv("QT_QPA_PLATFORM")};
}

StartMode DecideStart(const std::vector<std::string>& args, const DisplayEnvironment& environment,
                      std::string* refused) {
    const auto has = [&args](const char* option) {
        return std::find(args.begin(), args.end(), option) != args.end();
    };
    // These checks search the whole list, so "--help" wins wherever it stands, even after an
    // option that would be refused. They must come before the loop below, which knows only the
    // window's options and would refuse "--list" or "--get".
    if (has("--help") || has("-h")) {
        return StartMode::Help;
    }
    if (has("--version")) {
        return StartMode::Version;
    }
    if (has("--list")) {
        return StartMode::List;
    }
    if (has("--get")) {
        return StartMode::Get;
    }
    if (has("--search")) {
        return StartMode::Search;
    }
    std::string platform = environment.platform;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Packet names, a lone "-" and "-i<path>" are not Qt's options and pass unchecked.
        if (arg.size() < 2 || arg[0] != '-' || arg[1] == 'i' || arg[1] == 'I') {
            continue;
        }
        const std::string_view name = QtOptionName(arg);
        const bool inlineValue = arg.find('=') != std::string::npos;
        if (Contains(kQtOptionsWithValue, name)) {
            // Without "=value" the next argument is the value, and stepping over it keeps it from
            // being judged as an option itself. "-platform" as the last argument has no value and
            // is refused; `arg` was bound before the step, so it still names the option.
            if (!inlineValue && ++i == args.size()) {
                return Refuse(arg, refused);
            }
            if (name == "platform") {
                // Replaces the value from the environment; when the option is given more than
                // once, the last one counts.
                platform = inlineValue ? arg.substr(arg.find('=') + 1) : args[i];
            }
        } else if (!Contains(kQtFlags, name) && !name.starts_with("qmljsdebugger")) {
            return Refuse(arg, refused);
        }
    }
    // Tested after the loop because the arguments can choose a platform that needs no display. A
    // bad option is therefore reported even where there is no display.
    if (environment.display.empty() && environment.waylandDisplay.empty() &&
        NeedsWindowSystem(platform)) {
        return StartMode::NoDisplay;
    }
    return StartMode::Window;
}

std::string UsageText(const std::string& refused) {
    const std::string named = refused.empty() ? "" : "zormail: bad option " + refused + "\n";
    return named + "usage: zormail [-iSETTINGS] [PACKET]\n"
                   "       zormail --list PACKET [-iSETTINGS] [--order ID] [--bodies]\n"
                   "       zormail --search QUERY [--board ID]\n"
                   "       zormail --help | --version\n";
}

std::string HelpText() {
    return UsageText() + "\n"
                         "ZOR Mail, an offline reader for QWK mail packets.\n\n"
                         "  PACKET          the QWK packet to open (a running reader opens it)\n"
                         "  -iSETTINGS      the settings file to use instead of ZORMAIL.INI\n"
                         "  --list PACKET   print the packet's conferences and messages, no "
                         "window\n"
                         "  --order ID      with --list: the sort order, 414 to 422 or 425\n"
                         "  --bodies        with --list: the message texts too\n"
                         "  --get BOARD     send the board's replies and fetch its new packet, "
                         "no window;\n"
                         "                  exit 0 fetched, 3 no new mail, 1 otherwise\n"
                         "  --search QUERY  print the archive's matches (board, conference, "
                         "date,\n"
                         "                  from, subject), no window\n"
                         "  --board ID      with --search: that board's messages only\n"
                         "  --help          this text\n"
                         "  --version       the program's version\n\n"
                         "Files live in $ZORHOME, else $XDG_DATA_HOME/zormail. See zormail(1).\n";
}

const char* ProgramVersion() {
    return ZOR_VERSION;
}

std::string VersionText() {
    return std::string("zormail ") + ProgramVersion() + "\n";
}

std::string NoDisplayText() {
    return "zormail: no graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set); "
           "zormail --list PACKET lists a packet without one\n";
}

// Options other than "-i" are skipped, but not their values: with "-style fusion" still in `args`
// and nothing before it, "fusion" becomes the packet.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    // From the last to the first, so that the leftmost argument of each kind wins.
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        const std::string& arg = *it;
        // A lone "-" is too short for an option and counts as a packet.
        if (arg.size() >= 2 && arg[0] == '-') {
            if (arg[1] == 'i' || arg[1] == 'I') {
                // "-i" with nothing after it leaves the path empty, which SettingsFilePath reads
                // as the default file; this holds for "-i -iA" too, as the leftmost wins.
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
    // The file name is appended directly, so GetProgramDir has to end with a slash. Mode "w"
    // replaces the log of an earlier start.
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

// The offer comes before the file is opened. A missing file fails the stat and raises no question,
// and after any other answer than yes the file is opened with its mode unchanged.
void OpenSettingsFile(const std::string& path) {
    struct stat st {};
    // The owner's write bit is the read-only attribute (root could write regardless).
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0 &&
        ShowMessage(nullptr, Text::SettingsReadOnly, QuestionStyle) == MBID_YES) {
        ::chmod(path.c_str(), st.st_mode | S_IWUSR);
    }
    std::string reason;
    if (OpenSettings(path, &reason) != 0) {
        ShowMessage(nullptr, Text::SettingsReadFailed, WarningStyle, path.c_str(), reason.c_str());
    }
}

// The lock goes last, so that it is still held while the work directory is cleaned.
void ShutDown(bool quickExit) {
    CloseSettings();
    CloseReplyQueue();
    if (!quickExit) {
        CleanWorkDir(nullptr);
    }
    ReleaseWorkDirLock();
}

} // namespace zor
