// The orders of a conference's messages. The number is the command of the Sort Options menu
// and the "Sort Order" that packet configurations save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zor {

// The sort commands; the number is also the saved "Sort Order".
enum SortOrder : int {
    OrderFrom = 414,
    OrderTo = 415,
    OrderSubject = 416,
    OrderDate = 417,
    OrderNumber = 418,
    OrderSubjectNumber = 419,
    OrderSubjectDate = 420,
    OrderSubjectReference = 421,
    OrderSubjectChain = 422,
    OrderThread = 425, // by Message-ID and In-Reply-To, else by the reference chains
};

// Every sort command, in menu order.
constexpr int SortOrders[] = {OrderFrom,          OrderTo,          OrderSubject,
                              OrderSubjectNumber, OrderSubjectDate, OrderSubjectReference,
                              OrderSubjectChain,  OrderThread,      OrderDate,
                              OrderNumber};

constexpr bool IsSortOrder(int id) {
    for (const int order : SortOrders) {
        if (order == id) {
            return true;
        }
    }
    return false;
}

// True for the orders that group messages by subject; the threads start in subject order.
constexpr bool IsSubjectOrder(int order) {
    return order == OrderSubject || order == OrderThread ||
           (order >= OrderSubjectNumber && order <= OrderSubjectChain);
}

// Where a new order moved the messages of each conference.
class PositionMap {
public:
    // The position now of the message that stood at `position` of `conference`; a position
    // the map does not know (-1 among them) comes back as it is.
    std::int32_t Moved(int conference, std::int32_t position) const {
        if (conference < 0 || std::size_t(conference) >= m_moved.size() || position < 0) {
            return position;
        }
        const std::vector<std::int32_t>& moved = m_moved[std::size_t(conference)];
        return std::size_t(position) < moved.size() ? moved[std::size_t(position)] : position;
    }
    // Per conference, the new position of each old one; empty when nothing is known.
    std::vector<std::vector<std::int32_t>>& Table() { return m_moved; }

private:
    std::vector<std::vector<std::int32_t>> m_moved;
};

} // namespace zor
