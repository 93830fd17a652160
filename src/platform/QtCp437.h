// Code page 437 text in Qt's widgets: what a packet holds, shown, and what a user types,
// stored.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace zor {

QString Cp437ToScreen(std::string_view cp437);
// Line and paragraph separators become line ends; what code page 437 lacks becomes "?".
std::string ScreenToCp437(const QString& text);

} // namespace zor
