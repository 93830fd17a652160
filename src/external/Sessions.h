// Program sessions: an editor started for the user, in a terminal window of its own when it is
// a text program, and waited for by the calling background thread; and the edit of the tagline
// and twit files behind the Setup menu.
#pragma once

#include "external/ChildProcess.h"

#include <functional>
#include <string>
#include <vector>

namespace zor {

// The words of a configured command, split at blanks and tabs. No shell parses it: quotes and
// shell characters stay as they stand.
std::vector<std::string> SplitCommandWords(const std::string& command);

// The editor used when the "Editor" setting is absent: the first of $VISUAL, $EDITOR, editor,
// nano and vi whose program is found; empty when none is.
std::string DefaultEditor();

// Fills `start` for a session of `program` with `arguments`: a text program runs inside the
// "Terminal" command (default "x-terminal-emulator -e"), a window program directly. 0, or
// ENOENT when the terminal program is not found.
int SessionChildStart(const std::string& program, const std::vector<std::string>& arguments,
                      ProgramKind kind, ChildStart& start);

// Runs `command` (program word and leading arguments) on `file`, which is passed as one
// argument, and blocks until that program has ended; call it on a background thread only.
// 1 after it ran and ended (its exit code is not examined), 0 when it could not start.
// Terminal emulators take their title options in different forms, so no title is passed.
int RunSession(const std::string& command, const std::string& file);

// RunEditSession's result when the editor ended within a second and left the file as it was:
// its terminal (or the editor) most likely handed the window to a server process and
// returned at once, as gnome-terminal does without --wait.
constexpr int SessionEndedAtOnce = 2;
// RunSession for a file the user is to edit: 1, 0, or SessionEndedAtOnce.
int RunEditSession(const std::string& command, const std::string& file);

// Edits the file with the "Editor" setting on a thread of its own and returns at once; after
// the editor ended, `afterEdit` runs on that thread (it reloads what was read from the file).
// When the editor cannot run, the main window shows Text::EditFileFailed with the path
// (UM_MESSAGEBOX); when it ended at once, Text::EditorReturnedAtOnce, and `afterEdit` does not run.
void EditFileExternally(const std::string& path, std::function<void()> afterEdit);

} // namespace zor
