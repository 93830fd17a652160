/*
 * Arranges messages so that each thread root is followed directly by its replies, depth first.
 * FindParents gives each message at most one parent, by Message-ID where possible and otherwise by
 * the chain parent; CutCycles then turns these links into a forest. OrderMessageThreads groups the
 * children by parent, sorts each group and walks the trees from their roots. The result holds
 * input positions, each exactly once, and roots keep their input order. Cycles must be cut before
 * the walk, since a cycle has no root and its messages would be left out.
 */
#include "reading/MessageThreads.h"

#include <algorithm>
#include <bit>
#include <tuple>

namespace zor {

namespace {

constexpr std::int32_t None = -1;

// The parent of each message and whether In-Reply-To gave it.
struct Parents {
    std::vector<std::int32_t> m_of;
    std::vector<bool> m_byId;
};

std::uint64_t HashOf(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325u; // FNV-1a
    for (const char c : text) {
        hash = (hash ^ std::uint8_t(c)) * 0x100000001b3u;
    }
    return hash;
}

// The first message of each Message-ID, open addressing over one flat table: a node-based
// map spends most of the order's time on its cache misses.
class IdTable {
public:
    // The slot count is a power of two above twice the number of keys, so a free slot remains and
    // Probe ends: 3 keys give bit_ceil(7) = 8 slots and mask 7. With no keys there is one free
    // slot, and Find returns None. The table keeps only a view of the keys, which must outlive it.
    explicit IdTable(std::span<const ThreadKey> keys)
        : m_keys(keys), m_mask(std::bit_ceil(keys.size() * 2 + 1) - 1), m_slots(m_mask + 1, None),
          m_hashes(m_mask + 1, 0) {
        for (std::size_t x = 0; x < keys.size(); ++x) {
            const std::string_view id = keys[x].m_messageId;
            if (id.empty()) {
                continue;
            }
            const std::uint64_t hash = HashOf(id);
            const std::size_t slot = Probe(id, hash);
            // A later message with the same Message-ID finds the slot taken and is left out, so
            // replies go to the earliest one.
            if (m_slots[slot] == None) {
                m_slots[slot] = std::int32_t(x);
                m_hashes[slot] = hash;
            }
        }
    }
    std::int32_t Find(std::string_view id) const { return m_slots[Probe(id, HashOf(id))]; }

private:
    // The slot holding `id`, or the free one where it would go.
    std::size_t Probe(std::string_view id, std::uint64_t hash) const {
        std::size_t slot = std::size_t(hash) & m_mask;
        while (m_slots[slot] != None &&
               (m_hashes[slot] != hash || m_keys[std::size_t(m_slots[slot])].m_messageId != id)) {
            slot = (slot + 1) & m_mask;
        }
        return slot;
    }

    std::span<const ThreadKey> m_keys;
    std::size_t m_mask;
    std::vector<std::int32_t> m_slots;
    std::vector<std::uint64_t> m_hashes;
};

Parents FindParents(std::span<const ThreadKey> keys) {
    const auto size = std::int32_t(keys.size());
    const IdTable byId(keys);
    Parents parents{std::vector<std::int32_t>(keys.size(), None),
                    std::vector<bool>(keys.size(), false)};
    for (std::int32_t x = 0; x < size; ++x) {
        const ThreadKey& key = keys[std::size_t(x)];
        const std::int32_t found = key.m_inReplyTo.empty() ? None : byId.Find(key.m_inReplyTo);
        // A message that names itself, or an ID not in the list, falls through to the chain
        // parent, which is range-checked here too.
        if (found != None && found != x) {
            parents.m_of[std::size_t(x)] = found;
            parents.m_byId[std::size_t(x)] = true;
        } else if (key.m_chainParent >= 0 && key.m_chainParent < size && key.m_chainParent != x) {
            parents.m_of[std::size_t(x)] = key.m_chainParent;
        }
    }
    return parents;
}

// Each message has one parent, so every cycle is met by following parents from some
// message; each message is walked once.
void CutCycles(std::vector<std::int32_t>& parent) {
    enum : std::uint8_t { Unseen, OnPath, Done };
    std::vector<std::uint8_t> state(parent.size(), Unseen);
    std::vector<std::int32_t> path;
    for (std::size_t start = 0; start < parent.size(); ++start) {
        path.clear();
        std::int32_t x = std::int32_t(start);
        while (x != None && state[std::size_t(x)] == Unseen) {
            state[std::size_t(x)] = OnPath;
            path.push_back(x);
            x = parent[std::size_t(x)];
        }
        // Ending on a Done message means the path joined one walked earlier, whose cycle, if it
        // had one, is already cut.
        if (x != None && state[std::size_t(x)] == OnPath) {
            // The cycle is the end of the path from x on.
            const auto cycle = std::find(path.begin(), path.end(), x);
            // The earliest message of the cycle becomes the root. With parents 0 to 2, 2 to 1 and
            // 1 to 0, message 0 loses its parent and the thread runs 0, 1, 2.
            parent[std::size_t(*std::min_element(cycle, path.end()))] = None;
        }
        for (const std::int32_t member : path) {
            state[std::size_t(member)] = Done;
        }
    }
}

} // namespace

std::vector<std::int32_t> OrderMessageThreads(std::span<const ThreadKey> keys) {
    Parents parents = FindParents(keys);
    CutCycles(parents.m_of);
    // Children of each message, grouped as one list (by parent) and put in their order.
    const auto size = keys.size();
    // After the running sum, the children of p occupy first[p] up to but not including first[p +
    // 1]. Parents {-1, 0, 0, 1} give first = {0, 2, 3, 3, 3} and children = {1, 2, 3}, and the
    // final order is 0, 1, 3, 2.
    std::vector<std::int32_t> first(size + 1, 0);
    for (const std::int32_t p : parents.m_of) {
        if (p != None) {
            ++first[std::size_t(p) + 1];
        }
    }
    for (std::size_t x = 0; x < size; ++x) {
        first[x + 1] += first[x];
    }
    std::vector<std::int32_t> children(static_cast<std::size_t>(first[size]));
    std::vector<std::int32_t> filled(first.begin(), first.end() - 1);
    for (std::size_t x = 0; x < size; ++x) {
        if (const std::int32_t p = parents.m_of[x]; p != None) {
            children[std::size_t(filled[std::size_t(p)]++)] = std::int32_t(x);
        }
    }
    // Replies placed by the chain come first, in input order; those placed by In-Reply-To follow
    // by message number, with position settling ties.
    const auto rank = [&](std::int32_t x) {
        const bool byId = parents.m_byId[std::size_t(x)];
        return std::tuple(byId, byId ? keys[std::size_t(x)].m_number : 0, x);
    };
    for (std::size_t p = 0; p < size; ++p) {
        std::sort(children.begin() + first[p], children.begin() + first[p + 1],
                  [&](std::int32_t a, std::int32_t b) { return rank(a) < rank(b); });
    }
    std::vector<std::int32_t> order;
    order.reserve(size);
    std::vector<std::int32_t> stack;
    for (std::size_t root = 0; root < size; ++root) {
        if (parents.m_of[root] != None) {
            continue;
        }
        stack.push_back(std::int32_t(root));
        while (!stack.empty()) {
            const std::int32_t x = stack.back();
            stack.pop_back();
            order.push_back(x);
            // Pushed last to first, so the first child is popped next and its whole subtree is
            // listed before its siblings.
            for (std::int32_t c = first[std::size_t(x) + 1]; c > first[std::size_t(x)]; --c) {
                stack.push_back(children[std::size_t(c - 1)]);
            }
        }
    }
    return order;
}

} // namespace zor
