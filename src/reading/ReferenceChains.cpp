#include "reading/ReferenceChains.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <numeric>
#include <queue>
#include <ranges>
#include <utility>

namespace zor {

namespace {

// Replies are attached in passes over the run: a reply joins in the first pass that reaches
// it after some message it may answer has joined. So every reply's moment is (pass, run
// position), and the passes can be replayed in that order from a heap instead of rescanning
// the run and the growing list, which is quadratic.
struct Moment {
    std::int32_t m_pass;
    std::int32_t m_position;
    bool operator>(const Moment& other) const {
        return m_pass != other.m_pass ? m_pass > other.m_pass : m_position > other.m_position;
    }
};

// (value, position) in one word, so that sorting is plain and stable by position.
std::uint64_t Pack(std::int32_t value, std::int32_t position) {
    return (std::uint64_t(std::uint32_t(value) ^ 0x80000000u) << 32) | std::uint32_t(position);
}
std::int32_t PositionOf(std::uint64_t packed) {
    return std::int32_t(packed & 0xFFFFFFFFu);
}

// The list being built is always a forest in preorder: roots in number order, each message
// followed by its replies, the latest attached first. The forest is kept as links and
// walked at the end.
class ChainBuilder {
public:
    explicit ChainBuilder(std::span<const ChainKey> run);
    bool HasRoots() const { return !m_roots.empty(); }
    void Attach();
    void Emit(std::vector<std::int32_t>& order) const;
    void EmitParents(std::vector<std::int32_t>& parents) const;

private:
    struct Node {
        std::int32_t m_group = 0; // where its number starts in m_byNumber
        std::int32_t m_rootRank = -1;
        std::int32_t m_parent = -1;
        std::int32_t m_sequence = -1;    // order of attachment
        std::int32_t m_firstChild = -1;  // the latest attached reply
        std::int32_t m_nextSibling = -1; // attached before this one
        bool m_placed = false;
    };
    struct Group {
        std::int32_t m_first = -1; // the member that stands first in the list
        bool m_scheduled = false;  // replies to the number are scheduled
    };

    std::int32_t Number(std::int32_t x) const { return m_run[std::size_t(x)].m_number; }
    std::int32_t Reference(std::int32_t x) const { return m_run[std::size_t(x)].m_reference; }
    Node& At(std::int32_t x) { return m_nodes[std::size_t(x)]; }
    const Node& At(std::int32_t x) const { return m_nodes[std::size_t(x)]; }
    // [first, last) of the number in m_byNumber.
    std::pair<std::int32_t, std::int32_t> WithNumber(std::int32_t number) const;
    bool IsRoot(std::int32_t x) const;
    void Place(std::int32_t x, std::int32_t parent, Moment when);
    void Schedule(std::int32_t number, Moment when);
    bool Before(std::int32_t a, std::int32_t b) const;
    std::int32_t Up(int level, std::int32_t x) const {
        return m_up[std::size_t(level) * std::size_t(m_size) + std::size_t(x)];
    }
    std::int32_t Lift(std::int32_t x, std::int32_t steps) const;

    std::span<const ChainKey> m_run;
    std::int32_t m_size;
    std::vector<std::uint64_t> m_byNumber; // packed (number, position), sorted
    std::vector<Node> m_nodes;             // per position
    std::vector<Group> m_groups;           // per start of a number in m_byNumber
    std::vector<std::int32_t> m_roots;     // in number order
    std::int32_t m_attached = 0;
    // Only when numbers repeat: then a reply goes under the first of several candidates in
    // the list, found by comparing places in the forest through ancestor tables.
    int m_levels = 0;
    std::vector<std::int32_t> m_depth;
    std::vector<std::int32_t> m_up; // [level * size + x]: the 2^level-th ancestor
    std::priority_queue<Moment, std::vector<Moment>, std::greater<Moment>> m_pending;
};

ChainBuilder::ChainBuilder(std::span<const ChainKey> run)
    : m_run(run), m_size(std::int32_t(run.size())), m_byNumber(run.size()), m_nodes(run.size()),
      m_groups(run.size()) {
    for (std::int32_t x = 0; x < m_size; ++x) {
        m_byNumber[std::size_t(x)] = Pack(Number(x), x);
    }
    std::sort(m_byNumber.begin(), m_byNumber.end());
    bool repeats = false;
    for (std::int32_t i = 0; i < m_size; ++i) {
        const std::int32_t x = PositionOf(m_byNumber[std::size_t(i)]);
        const bool same =
            i > 0 && (m_byNumber[std::size_t(i)] >> 32) == (m_byNumber[std::size_t(i - 1)] >> 32);
        repeats = repeats || same;
        At(x).m_group = same ? At(PositionOf(m_byNumber[std::size_t(i - 1)])).m_group : i;
    }
    std::vector<std::uint64_t> roots;
    for (std::int32_t x = 0; x < m_size; ++x) {
        if (IsRoot(x)) {
            roots.push_back(Pack(Number(x), x));
            At(x).m_placed = true;
        }
    }
    std::sort(roots.begin(), roots.end());
    for (const std::uint64_t root : roots) {
        At(PositionOf(root)).m_rootRank = std::int32_t(m_roots.size());
        m_roots.push_back(PositionOf(root));
    }
    if (repeats) {
        m_levels = std::bit_width(std::uint32_t(m_size));
        m_depth.assign(run.size(), 0);
        m_up.assign(std::size_t(m_levels) * run.size(), 0);
    }
}

std::pair<std::int32_t, std::int32_t> ChainBuilder::WithNumber(std::int32_t number) const {
    const auto first = std::lower_bound(m_byNumber.begin(), m_byNumber.end(), Pack(number, 0));
    const auto last = std::upper_bound(first, m_byNumber.end(), Pack(number, -1));
    return {std::int32_t(first - m_byNumber.begin()), std::int32_t(last - m_byNumber.begin())};
}

bool ChainBuilder::IsRoot(std::int32_t x) const {
    if (m_run[std::size_t(x)].m_block == 0) {
        return true;
    }
    const auto [first, last] = WithNumber(Reference(x));
    return first == last || (last - first == 1 && PositionOf(m_byNumber[std::size_t(first)]) == x);
}

void ChainBuilder::Attach() {
    // Roots are all in the list before the first pass starts.
    for (const std::int32_t root : m_roots) {
        Place(root, -1, {1, -1});
    }
    while (!m_pending.empty()) {
        const Moment when = m_pending.top();
        m_pending.pop();
        const std::int32_t group = WithNumber(Reference(when.m_position)).first;
        Place(when.m_position, m_groups[std::size_t(group)].m_first, when);
    }
}

void ChainBuilder::Place(std::int32_t x, std::int32_t parent, Moment when) {
    Node& node = At(x);
    if (parent >= 0) {
        node.m_placed = true;
        node.m_parent = parent;
        node.m_sequence = m_attached++;
        node.m_nextSibling = At(parent).m_firstChild;
        At(parent).m_firstChild = x;
    }
    if (m_levels > 0) {
        const std::size_t at = std::size_t(x);
        m_depth[at] = parent >= 0 ? m_depth[std::size_t(parent)] + 1 : 0;
        m_up[at] = parent >= 0 ? parent : x;
        for (int level = 1; level < m_levels; ++level) {
            m_up[std::size_t(level) * std::size_t(m_size) + at] = Up(level - 1, Up(level - 1, x));
        }
    }
    Group& group = m_groups[std::size_t(node.m_group)];
    if (group.m_first < 0 || Before(x, group.m_first)) {
        group.m_first = x;
    }
    if (!group.m_scheduled) {
        group.m_scheduled = true;
        Schedule(Number(x), when);
    }
}

// The replies to `number` join from `when` on: those later in the run in the same pass,
// those earlier in the next one.
void ChainBuilder::Schedule(std::int32_t number, Moment when) {
    // The run is sorted by reference: find the first position that refers to `number`.
    std::int32_t low = 0;
    for (std::int32_t high = m_size; low < high;) {
        const std::int32_t middle = low + (high - low) / 2;
        if (Reference(middle) < number) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    for (std::int32_t x = low; x < m_size && Reference(x) == number; ++x) {
        if (!At(x).m_placed) {
            m_pending.push({x > when.m_position ? when.m_pass : when.m_pass + 1, x});
        }
    }
}

std::int32_t ChainBuilder::Lift(std::int32_t x, std::int32_t steps) const {
    for (int level = 0; steps != 0; ++level, steps >>= 1) {
        if ((steps & 1) != 0) {
            x = Up(level, x);
        }
    }
    return x;
}

// Whether a stands before b in the list.
bool ChainBuilder::Before(std::int32_t a, std::int32_t b) const {
    if (a == b) {
        return false;
    }
    const std::int32_t depthA = m_depth[std::size_t(a)];
    const std::int32_t depthB = m_depth[std::size_t(b)];
    // An ancestor stands before its descendants.
    if (depthA > depthB) {
        a = Lift(a, depthA - depthB);
        if (a == b) {
            return false;
        }
    } else if (depthB > depthA) {
        b = Lift(b, depthB - depthA);
        if (a == b) {
            return true;
        }
    }
    for (int level = m_levels - 1; level >= 0; --level) {
        if (Up(level, a) != Up(level, b)) {
            a = Up(level, a);
            b = Up(level, b);
        }
    }
    if (At(a).m_parent < 0) {
        return At(a).m_rootRank < At(b).m_rootRank;
    }
    return At(a).m_sequence > At(b).m_sequence;
}

void ChainBuilder::Emit(std::vector<std::int32_t>& order) const {
    for (const std::int32_t root : m_roots) {
        // Preorder without a stack: down to the first child, else on to the next sibling
        // of the nearest ancestor that has one.
        for (std::int32_t x = root;;) {
            order.push_back(x);
            if (At(x).m_firstChild >= 0) {
                x = At(x).m_firstChild;
                continue;
            }
            while (x != root && At(x).m_nextSibling < 0) {
                x = At(x).m_parent;
            }
            if (x == root) {
                break;
            }
            x = At(x).m_nextSibling;
        }
    }
    for (std::int32_t x = 0; x < m_size; ++x) {
        if (!At(x).m_placed) {
            order.push_back(x);
        }
    }
}

void ChainBuilder::EmitParents(std::vector<std::int32_t>& parents) const {
    parents.resize(m_nodes.size());
    for (std::size_t x = 0; x < m_nodes.size(); ++x) {
        parents[x] = m_nodes[x].m_parent;
    }
}

} // namespace

int OrderReferenceChains(std::span<const ChainKey> run, std::vector<std::int32_t>& order,
                         std::vector<std::int32_t>* parents) {
    order.clear();
    order.reserve(run.size());
    if (parents) {
        parents->assign(run.size(), -1);
    }
    ChainBuilder builder(run);
    if (!builder.HasRoots()) {
        order.resize(run.size());
        std::iota(order.begin(), order.end(), 0);
        return -1;
    }
    builder.Attach();
    builder.Emit(order);
    if (parents) {
        builder.EmitParents(*parents);
    }
    return 0;
}

} // namespace zor
