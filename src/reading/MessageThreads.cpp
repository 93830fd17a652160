#include "reading/MessageThreads.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace zor {

namespace {

constexpr std::int32_t None = -1;

// The parent of each message and whether In-Reply-To gave it.
struct Parents {
    std::vector<std::int32_t> m_of;
    std::vector<bool> m_byId;
};

Parents FindParents(std::span<const ThreadKey> keys) {
    const auto size = std::int32_t(keys.size());
    std::unordered_map<std::string_view, std::int32_t> byId;
    byId.reserve(keys.size());
    for (std::int32_t x = 0; x < size; ++x) {
        if (!keys[std::size_t(x)].m_messageId.empty()) {
            byId.try_emplace(keys[std::size_t(x)].m_messageId, x);
        }
    }
    Parents parents{std::vector<std::int32_t>(keys.size(), None),
                    std::vector<bool>(keys.size(), false)};
    for (std::int32_t x = 0; x < size; ++x) {
        const ThreadKey& key = keys[std::size_t(x)];
        const auto found = key.m_inReplyTo.empty() ? byId.end() : byId.find(key.m_inReplyTo);
        if (found != byId.end() && found->second != x) {
            parents.m_of[std::size_t(x)] = found->second;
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
        if (x != None && state[std::size_t(x)] == OnPath) {
            // The cycle is the end of the path from x on.
            const auto cycle = std::find(path.begin(), path.end(), x);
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
            for (std::int32_t c = first[std::size_t(x) + 1]; c > first[std::size_t(x)]; --c) {
                stack.push_back(children[std::size_t(c - 1)]);
            }
        }
    }
    return order;
}

} // namespace zor
