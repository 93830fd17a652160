// The two forms of a reply's text: editor text (CP437, LF or CR LF line ends) and the QWK
// body, whose lines end with the byte 0xE3. Quoting, the reflowing formatter and the file
// handed to the external editor.
#pragma once

#include "packet/Packet.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zor {

struct FormattedText {
    std::string m_text; // the QWK form written (0xE3 line ends), trailing breaks included
    std::size_t m_end;  // just after the last byte that is neither blank nor line break
};

// What becomes of the source line ends after a line broken for length: quoted text the
// program lays out itself joins them into the paragraph; the user's own text keeps every
// line end typed.
enum class SourceLines { Join, Keep };
// The QWK form of `source` (up to a NUL), reflowed to "Reply Line Length" - prefixLength.
// Short lines keep their ends; with SourceLines::Join a paragraph broken for length joins its
// following lines until an empty, indented or quoted line.
FormattedText FormatReplyText(std::string_view source, int prefixLength,
                              SourceLines lines = SourceLines::Join);
// The QWK form without reflowing; m_end: after the last non-blank byte (breaks included).
FormattedText CopyReplyText(std::string_view source);
// Editor text (CP437 bytes, LF line ends) to insert into the reply pane; empty selection -> "".
std::string QuoteSelection(std::string_view selection, const MessageHeader& answered);
// Writes REPLY.MSG in the work directory, in UTF-8 with CR LF line ends. message: the
// answered message, the edited reply (editMode), or nullptr for a new message. 0, or -1 when
// the file was not created.
int WriteReplyEditFile(const Packet& packet, const MessageHeader* message, bool editMode);

} // namespace zor
