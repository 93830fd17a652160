// zormail --get BOARD [-iSETTINGS]: Get New Mail without a window, for cron. Progress goes
// to a terminal only; the exit code is 0 when a packet was fetched, 3 when the board had no
// new mail, 2 for bad arguments and 1 for every other end.
#pragma once

#include <string>
#include <vector>

namespace zor {

constexpr int GetExitFetched = 0;
constexpr int GetExitFailed = 1;
constexpr int GetExitUsage = 2;
constexpr int GetExitNoNewMail = 3;

int RunGetCommand(const std::vector<std::string>& args);

} // namespace zor
