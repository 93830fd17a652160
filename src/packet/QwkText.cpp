/*
 * Trims QWK text, cuts it to field size and formats local times for message headers.
 */
#include "packet/QwkText.h"

namespace zor {

std::string_view WithoutBlockFill(std::string_view body) {
    // The explicit length 2 keeps the NUL in the set; a C string would end before it.
    const std::size_t end = body.find_last_not_of(std::string_view(" \0", 2));
    return body.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

void TrimTrailingControl(std::string& text) {
    // Compared unsigned, so that bytes from 0x80 up, such as QwkLineEnd, are not taken for control
    // characters.
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') {
        text.pop_back();
    }
}

std::string FitField(std::string_view text, std::size_t size) {
    // A size of 26 keeps 25 characters.
    return std::string(text.substr(0, size == 0 ? 0 : size - 1));
}

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

namespace {
std::string FormatTime(const char* format, const std::tm& time) {
    char text[16];
    return std::string(text, std::strftime(text, sizeof text, format, &time));
}
} // namespace

std::string QwkDate(const std::tm& time) {
    return FormatTime("%m-%d-%y", time);
}

std::string QwkTime(const std::tm& time) {
    return FormatTime("%H:%M", time);
}

} // namespace zor
