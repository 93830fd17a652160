/*
 * Runs external programs on a file for the user and judges how each run went. A command string is
 * split into words, its program is found and classified, and a text program gets the terminal
 * command put in front before the child is spawned and waited for. EditFileExternally moves this
 * to a thread, where the edit session compares the file before and after the run. The result codes
 * travel back up that chain, and the thread turns them into either the callback or a posted
 * message.
 */
#include "external/Sessions.h"

#include "core/Paths.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "core/UserMessages.h"
#include "platform/ChildProcesses.h"
#include "platform/MessageBox.h"
#include "platform/Threads.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace zor {

namespace {

constexpr unsigned kEditFileStack = 1024;
constexpr std::size_t kPathSize = 260;

// An unset variable reads as empty, since a std::string must not be built from a null pointer.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Nothing of the user's is in the file yet when the editor ends this soon.
constexpr auto kAtOnce = std::chrono::seconds(1);

// The file's bytes, or nullopt when it cannot be read.
std::optional<std::vector<char>> FileBytes(const std::string& path) {
    std::vector<char> data;
    if (ReadWholeFile(path, false, data) != 0) {
        return std::nullopt;
    }
    return data;
}

void EditFileThread(const std::string& path, const std::function<void()>& afterEdit) {
    // The default stands in only when QueryStored gives no value. An empty editor counts as 0, a
    // session that could not start.
    const std::string editor = QueryStored(Key::Editor).value_or(DefaultEditor());
    const int result = editor.empty() ? 0 : RunEditSession(editor, path);
    if (result == 1) {
        afterEdit();
    } else {
        PostMessageBox(GetMainWindow(),
                       result == SessionEndedAtOnce ? Text::EditorReturnedAtOnce
                                                    : Text::EditFileFailed,
                       WarningStyle, path);
    }
}

} // namespace

std::vector<std::string> SplitCommandWords(const std::string& command) {
    std::vector<std::string> words;
    std::size_t start = command.find_first_not_of(" \t");
    while (start != std::string::npos) {
        // At the last word `end` is npos: substr then takes the rest of the string, and the next
        // search from npos finds nothing, which ends the loop.
        const std::size_t end = command.find_first_of(" \t", start);
        words.push_back(command.substr(start, end - start));
        start = command.find_first_not_of(" \t", end);
    }
    return words;
}

std::string DefaultEditor() {
    for (std::string editor : {Environment("VISUAL"), Environment("EDITOR"), std::string("editor"),
                               std::string("nano"), std::string("vi")}) {
        // Only the first word must resolve, but the whole string is returned, so "nano -w" keeps
        // its option. An unset variable yields no words and is passed over.
        const std::vector<std::string> words = SplitCommandWords(editor);
        if (!words.empty() && !ResolveProgram(words.front()).empty()) {
            return editor;
        }
    }
    return {};
}

int SessionChildStart(const std::string& program, const std::vector<std::string>& arguments,
                      ProgramKind kind, ChildStart& start) {
    start.program = program;
    start.argv = {program};
    start.argv.insert(start.argv.end(), arguments.begin(), arguments.end());
    if (kind == ProgramKind::Window) {
        return 0;
    }
    std::vector<std::string> terminal = SplitCommandWords(Query(Key::Terminal));
    if (terminal.empty() || (start.program = ResolveProgram(terminal[0])).empty()) {
        return ENOENT;
    }
    terminal[0] = start.program;
    // With "x-terminal-emulator -e" and vi on a.txt, argv becomes the terminal's path, "-e", vi's
    // path, "a.txt".
    start.argv.insert(start.argv.begin(), terminal.begin(), terminal.end());
    return 0;
}

int RunSession(const std::string& command, const std::string& file) {
    std::vector<std::string> words = SplitCommandWords(command);
    if (words.empty()) {
        return 0;
    }
    const std::string program = ResolveProgram(words.front());
    ProgramKind kind = ProgramKind::Text;
    if (program.empty() || QueryProgramKind(program, kind) != 0 || !ReplyQueueOpen()) {
        return 0;
    }
    words.erase(words.begin());
    // Added after the split, so a path with blanks stays one argument.
    words.push_back(file);
    ChildStart start;
    if (SessionChildStart(program, words, kind, start) != 0) {
        return 0;
    }
    MarkPlainText(command, file);
    pid_t pid = 0;
    if (SpawnChild(start, pid) != 0) {
        return 0;
    }
    // Waits for this child alone; other threads wait for their own.
    WaitChild(pid);
    return 1;
}

int RunEditSession(const std::string& command, const std::string& file) {
    const std::optional<std::vector<char>> before = FileBytes(file);
    const auto start = std::chrono::steady_clock::now();
    const int result = RunSession(command, file);
    // The time is tested first, so the file is read again only after a quick end. Contents are
    // compared, so saving identical bytes counts as unchanged, as does a file unreadable both
    // times.
    if (result == 1 && std::chrono::steady_clock::now() - start < kAtOnce &&
        FileBytes(file) == before) {
        return SessionEndedAtOnce;
    }
    return result;
}

void EditFileExternally(const std::string& path, std::function<void()> afterEdit) {
    const std::string file = path.substr(0, kPathSize - 1);
    // The lambda holds its own copies of the path and callback, because the thread can outlive
    // this call.
    if (StartThread([file, afterEdit = std::move(afterEdit)] { EditFileThread(file, afterEdit); },
                    kEditFileStack) < 0) {
        PostMessageBox(GetMainWindow(), Text::EditFileFailed, WarningStyle, file);
    }
}

} // namespace zor
