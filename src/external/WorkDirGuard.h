// Keeps an unpack inside the work directory: the archiver writes into a private staging
// directory, and only plain files are then moved up, flat, into the work directory.
#pragma once

#include <string>

namespace zor {

// Creates a fresh private (0700) staging directory inside `workDir`. Its path, or empty
// when it cannot be made.
std::string CreateStagingDir(const std::string& workDir);

// Moves every regular, singly linked file found anywhere below `stagingDir` up into
// `workDir` under its bare name, then removes the staging directory with whatever else it
// held (links, devices, folders). Within one unpack the first of two names that differ only
// in letter case wins (shallower first, then name order); a file already in the work
// directory is replaced. Finally anything in the work directory that is not a plain file is
// removed. Returns the number of files moved up.
int ConfineUnpack(const std::string& workDir, const std::string& stagingDir);

} // namespace zor
