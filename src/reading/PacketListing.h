// The headless listing of a packet, for scripts and for checking packets:
//   zormail --list PACKET [-iSETTINGS] [--order ID] [--bodies], in any order
// It opens the packet through the same code as the window, with the user's settings (or
// those named by -i) and in a temporary program directory of its own, which is removed also
// when the run is interrupted by SIGINT, SIGTERM or SIGHUP. It answers every question No
// (and says so) and changes no setting and no file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zor {

// True when the arguments ask for the listing: one of them is "--list", wherever it stands
// among the others.
bool IsListCommand(const std::vector<std::string>& args);

// Prints the listing (UTF-8, tab-separated) to `out`; message texts go to `err`.
// Returns the exit code: 0, 1 when the packet failed, 2 for bad arguments.
int RunListCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace zor
