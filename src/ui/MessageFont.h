// The font of the message text: where it is kept and what stands in until the user chooses
// one. The message display shows it, and printing starts from it.
#pragma once

#include <QFont>

namespace zor {

// The stored message font; a monospace face until one is chosen, as QWK text is laid out in
// columns.
QFont QueryMessageFont();
// Keeps `font` as the message font.
void WriteMessageFont(const QFont& font);

} // namespace zor
