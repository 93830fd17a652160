// `zormail --search QUERY [--board ID]`: the archive's matches, one line each, without a
// window.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zor {

// Prints board, conference, date, from and subject of each match, best first, separated by
// tabs. 0 when something matched, 1 when nothing did (or there is no archive yet), 2 for bad
// arguments (the usage on `err`), 3 when the archive cannot be read (said on `err`).
int RunSearchCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace zor
