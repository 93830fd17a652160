/*
 * Builds the text the viewer's terminal displays for one message. The encoding is settled first,
 * since both the frame and the search for line breaks depend on it. The body is then decoded to
 * text with one attribute per byte, and written between the frame's head and tail.
 */
#include "viewer/ViewerMessage.h"

#include "output/MessageText.h"
#include "packet/BodyKludges.h"
#include "packet/ColourCodes.h"
#include "packet/ShownText.h"
#include "packet/TextEncoding.h"

#include <new>

namespace zor {

namespace {

// The body's text and the colour of each of its bytes; a body without codes is all in the
// default colour.
ColouredText ColouredBody(std::string_view body) {
    ColouredText coloured;
    if (HasColourCodes(body)) {
        DecodeColourCodes(body, coloured);
    } else {
        coloured.m_text = body;
        // One attribute per byte here too, because AppendColouredBody indexes text and attributes
        // with the same position.
        coloured.m_attributes.assign(body.size(), DefaultAttribute);
    }
    return coloured;
}

// The body's lines with CR LF between them, a colour sequence wherever the colour changes.
void AppendColouredBody(std::string& out, const ColouredText& body, bool utf8) {
    // Text ends at the first NUL; without one, find gives npos and substr keeps it all.
    const std::string_view text = std::string_view(body.m_text).substr(0, body.m_text.find('\0'));
    // -1 means no sequence written yet. The value outlives each line, so a colour running over a
    // line break is not sent again.
    int shown = -1;
    std::size_t at = 0;
    while (at < text.size()) {
        const LineBreak found = FindLineBreak(text, at, utf8);
        for (std::size_t i = at; i < found.m_end; ++i) {
            // Compared after the mapping: two attributes that become the same readable one cause
            // no new sequence.
            const ColourAttribute a = ReadableAttribute(body.m_attributes[i]);
            if (a != shown) {
                AppendAttributeSgr(out, a);
                shown = a;
            }
            out += text[i];
        }
        // A last line that runs to the end of the text gets no CR LF.
        if (found.m_end < text.size()) {
            out += "\r\n";
        }
        at = found.m_next;
    }
    // Without this the frame's tail would take on the body's last colour.
    if (shown != -1 && shown != DefaultAttribute) {
        AppendAttributeSgr(out, DefaultAttribute);
    }
}

} // namespace

ViewerMessage FormatViewerMessage(const Packet& packet, const MessageHeader& header) {
    try {
        ViewerMessage shown;
        shown.m_utf8 = IsUtf8Message(packet, header);
        MessageTextFrame frame =
            FormatMessageFrame(packet, header, shown.m_utf8 ? TextForm::Utf8 : TextForm::Cp437);
        shown.m_text = std::move(frame.m_head);
        AppendColouredBody(shown.m_text, ColouredBody(GetShownMessageText(packet, header)),
                           shown.m_utf8);
        shown.m_text += frame.m_tail;
        return shown;
    } catch (const std::bad_alloc&) {
        // Whatever was built so far is dropped, and m_utf8 is false again.
        return {};
    }
}

} // namespace zor
