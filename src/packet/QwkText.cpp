/*
 * Strips trailing control bytes in place and cuts text to field widths.
 */
#include "packet/QwkText.h"

namespace zor {

void TrimTrailingControl(std::string& text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') {
        text.pop_back();
    }
}

std::string FitField(std::string_view text, std::size_t size) {
    // Size 8 keeps 7 bytes; 0 and 1 keep none.
    return std::string(text.substr(0, size == 0 ? 0 : size - 1));
}

} // namespace zor
