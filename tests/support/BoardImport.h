// A reply packet read back the way Synchronet's REP import reads it, for asserting what the
// board would post: HEADERS.DAT split into sections keyed by header offset, To, Subject,
// Utf8 and In-Reply-To taken from them, each body split at LF when its section says UTF-8
// and at 0xE3 otherwise, and a Ctrl-A taken with the byte after it as a colour code.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zor::test {

struct ImportedMessage {
    std::string m_to;      // HEADERS.DAT's, else the QWK header's
    std::string m_subject; // the same
    std::string m_inReplyTo;
    bool m_utf8 = false;
    std::vector<std::string> m_lines; // as posted, colour codes taken out
};

inline std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t\r");
    return first == std::string_view::npos ? std::string()
                                           : std::string(text.substr(first, last - first + 1));
}

// Section offset -> key -> value.
inline std::map<std::size_t, std::map<std::string, std::string>>
SplitHeaderSections(std::string_view text) {
    std::map<std::size_t, std::map<std::string, std::string>> sections;
    std::map<std::string, std::string>* current = nullptr;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = Trimmed(text.substr(at, end - at));
        at = end + 1;
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            current = &sections[std::stoul(line.substr(1, line.size() - 2), nullptr, 16)];
        } else if (const std::size_t split = line.find_first_of(":=");
                   current != nullptr && split != std::string::npos) {
            (*current)[Trimmed(line.substr(0, split))] = Trimmed(line.substr(split + 1));
        }
    }
    return sections;
}

inline std::string WithoutColourCodes(std::string_view line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\x01') {
            ++i; // the code's letter goes with it
        } else {
            out += line[i];
        }
    }
    return out;
}

inline std::vector<ImportedMessage> ImportReplies(std::string_view msg, std::string_view headers) {
    constexpr std::size_t block = 128;
    const auto sections = SplitHeaderSections(headers);
    std::vector<ImportedMessage> messages;
    for (std::size_t at = block; at + block <= msg.size();) {
        const std::size_t blocks = std::stoul(std::string(msg.substr(at + 116, 6)));
        ImportedMessage message;
        message.m_to = Trimmed(msg.substr(at + 21, 25));
        message.m_subject = Trimmed(msg.substr(at + 71, 25));
        if (const auto found = sections.find(at); found != sections.end()) {
            const auto& keys = found->second;
            const auto value = [&keys](const char* key) {
                const auto it = keys.find(key);
                return it == keys.end() ? std::string() : it->second;
            };
            message.m_to = keys.contains("To") ? value("To") : message.m_to;
            message.m_subject = keys.contains("Subject") ? value("Subject") : message.m_subject;
            message.m_inReplyTo = value("In-Reply-To");
            message.m_utf8 = value("Utf8") == "true";
        }
        std::string_view body = msg.substr(at + block, (blocks - 1) * block);
        body = body.substr(0, body.find_last_not_of(std::string_view(" \0", 2)) + 1);
        const char lineEnd = message.m_utf8 ? '\n' : '\xE3';
        for (std::size_t from = 0; from < body.size();) {
            const std::size_t end = std::min(body.find(lineEnd, from), body.size());
            message.m_lines.push_back(WithoutColourCodes(body.substr(from, end - from)));
            from = end + 1;
        }
        messages.push_back(std::move(message));
        at += blocks * block;
    }
    return messages;
}

} // namespace zor::test
