// The child side of the first-screen benchmarks: this program started with
// FirstScreenOption PACKET sets up as zormail does, opens PACKET in the main window and
// prints FirstScreenTag, the milliseconds from the start of the open (the unpack begun, the
// window created) to its painted first screen, its peak memory and the size of MESSAGES.DAT
// (both in MB), then ends at once.
#pragma once

#include <string>
#include <string_view>

namespace zor::bench {

inline constexpr const char* FirstScreenOption = "--first-screen";
inline constexpr std::string_view FirstScreenTag = "first-screen:";

// The path of this program, to start it again as a child.
std::string SelfPath();
int RunFirstScreenChild(int argc, char** argv);

} // namespace zor::bench
