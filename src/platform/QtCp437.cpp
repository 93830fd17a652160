/*
 * Converts between code page 437 and QString by way of UTF-8, turning Qt's own separators into
 * line feeds before encoding.
 */
#include "platform/QtCp437.h"

#include "platform/Cp437.h"

namespace zor {

QString Cp437ToScreen(std::string_view cp437) {
    return QString::fromStdString(Cp437ToUtf8(cp437));
}

std::string ScreenToCp437(const QString& text) {
    QString lines = text;
    lines.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    return Utf8ToCp437(lines.toStdString());
}

} // namespace zor
