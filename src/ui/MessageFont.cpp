/*
 * Keeps the message font under the main window's font setting and falls back to the system's fixed
 * font when no usable one is stored.
 */
#include "ui/MessageFont.h"

#include "ui/WindowPlacement.h"

#include <QFontDatabase>

namespace zor {

QFont QueryMessageFont() {
    return QueryFontOption(Key::WindowFont, WindowName::MainWnd)
        .value_or(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void WriteMessageFont(const QFont& font) {
    WriteFontOption(Key::WindowFont, WindowName::MainWnd, font);
}

} // namespace zor
