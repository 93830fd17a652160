// A message body with colour codes of every family: decoded (ANSI art drawn on the terminal),
// laid out and wrapped. No code survives as bytes and every byte keeps its colour.
#include "packet/ColourCodes.h"
#include "reading/MessageLayout.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    zor::ColouredText decoded;
    zor::DecodeColourCodes(body, decoded);
    if (decoded.m_attributes.size() != decoded.m_text.size() ||
        decoded.m_text.find('\x1B') != std::string_view::npos) {
        std::abort();
    }
    zor::MessageLayout source;
    zor::SplitMessageText(source, decoded.m_text.data(), decoded.m_text.size(), size % 2 == 0);
    zor::MessageLayout shown;
    zor::WrapMessageLines(source, 1 + size % 97, size % 2 == 0, shown);
    return 0;
}
