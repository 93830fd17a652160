// The threaded order of one subject run: every reply directly under the message it answers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zor {

// What the threaded order looks at in one message of a run.
struct ChainKey {
    std::int32_t m_block;     // index entry; 0 is the replies conference's first reply
    std::int32_t m_number;    // message number
    std::int32_t m_reference; // number of the message it answers
};

// `run` must be in reference order. A message is a root when no other message of the run
// has the number it refers to (block 0 is always a root); roots stand in number order, each
// followed by its replies, the reply placed last standing first under its parent. Messages
// reachable from no root (reference cycles) follow in run order. `order` receives positions
// of `run`. Returns -1, with `order` in run order, when the run has no root. `parents`, when
// given, receives for each position of `run` the position it stands under, or -1.
int OrderReferenceChains(std::span<const ChainKey> run, std::vector<std::int32_t>& order,
                         std::vector<std::int32_t>* parents = nullptr);

} // namespace zor
