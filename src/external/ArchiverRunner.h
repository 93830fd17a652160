// Runs one external program (an archiver) to completion, with its output shown line by line
// in the "Packer Status" dialog, or in a terminal session of its own.
#pragma once

#include "platform/WindowMessage.h"

#include <string>
#include <vector>

namespace zor {

// `command` is the configured program word and leading arguments (split at blanks);
// each of `paths` is passed as one argument whatever it holds; no shell parses anything.
// The child runs with `workDir` as its current directory (empty: the program's own).
// Returns 0 (ran and ended with 0, or the user ignored or closed), 2 (program not found),
// -1 (could not be set up), -2 (non-zero exit and the user did not ignore it), or the
// system's error code of a failed start.
int RunArchiver(WindowHandle owner, const std::string& command,
                const std::vector<std::string>& paths, const std::string& title,
                const std::string& workDir);

} // namespace zor
