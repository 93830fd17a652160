/*
 * Cuts a text into lines in one forward pass, handing out views into it, not copies.
 */
#include "packet/ListFile.h"

namespace zor {

namespace {

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

void ForEachListEntry(std::string_view text, const std::function<bool(std::string_view)>& entry) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        while (pos < text.size() && !IsLineEnd(text[pos])) {
            ++pos;
        }
        const std::string_view line = text.substr(start, pos - start);
        // Only a text that starts with a line end gives an empty line here.
        if (!line.empty() && line.front() != '#' && !entry(line)) {
            return;
        }
        // Skipping the whole run takes "a\r\n\r\nb" straight from "a" to "b".
        while (pos < text.size() && IsLineEnd(text[pos])) {
            ++pos;
        }
    }
}

} // namespace zor
