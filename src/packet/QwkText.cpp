#include "packet/QwkText.h"

#include <limits>

namespace zor {

std::int32_t ParseDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min(value * 10 + (text[i] - '0'), limit);
    }
    value = negative ? -value : std::min(value, limit - 1);
    return static_cast<std::int32_t>(value);
}

void TrimTrailingControl(std::string& text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') {
        text.pop_back();
    }
}

std::string FitField(std::string_view text, std::size_t size) {
    return std::string(text.substr(0, size == 0 ? 0 : size - 1));
}

} // namespace zor
