// What one search looks for: the text, where and how. The found list fills in the packet
// and itself before the search starts.
#pragma once

#include "platform/WindowMessage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zor {

struct Packet;

// The option bits of a search, as the Find dialog sets them and "Find Toggles" keeps them.
namespace FindFlag {
constexpr unsigned CaseInsensitive = 0x01;
constexpr unsigned WholeWord = 0x02;
constexpr unsigned AllConferences = 0x04;
// Exactly one of the field bits is set.
constexpr unsigned To = 0x10;
constexpr unsigned From = 0x20;
constexpr unsigned Subject = 0x40;
constexpr unsigned Message = 0x80;
constexpr unsigned Any = 0x100;
constexpr unsigned Fields = To | From | Subject | Message | Any;
} // namespace FindFlag

constexpr std::size_t MaxFindText = 255;

struct FindCriteria {
    const Packet* m_packet = nullptr;
    WindowHandle m_foundList = nullptr;
    std::string m_text; // at most MaxFindText characters, code page 437
    std::uint16_t m_flags = 0;
};

// What shows a found message: it inverts the matches of the last search.
class FindHighlight {
public:
    // Shows the matches of `text` inverted, in the fields and the text that the FindFlag bits
    // of `flags` name; 1 when something was highlighted. A null text only removes the
    // highlight.
    virtual int HighlightText(const char* text, unsigned flags) = 0;

protected:
    ~FindHighlight() = default;
};

} // namespace zor
