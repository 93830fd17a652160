// The order "By Thread (Message-ID)": every message under the one its In-Reply-To names,
// and under its reference chain's parent where it names none that the conference holds.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zor {

// One message of a conference, in the order of the reference chains.
struct ThreadKey {
    std::string_view m_messageId; // empty: none
    std::string_view m_inReplyTo; // empty: none
    std::int32_t m_number;        // message number
    std::int32_t m_chainParent;   // position it stands under in the chains, or -1
};

// Positions of `keys` in thread order. A message whose In-Reply-To names another message's
// Message-ID (the first of repeated ones) stands under it, else under its chain parent.
// Threads start in the order of `keys`; under a message its chain replies come first, as
// the chains have them, then its In-Reply-To replies by message number. A cycle is cut
// where it reaches its first message of `keys`. Every position appears once.
std::vector<std::int32_t> OrderMessageThreads(std::span<const ThreadKey> keys);

} // namespace zor
