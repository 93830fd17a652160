/*
 * Returns the font stored in the options, or the system's fixed-pitch font without one.
 */
#include "reading/MessageFont.h"

#include "ui/WindowPlacement.h"

#include <QFontDatabase>

namespace zor {

QFont QueryMessageFont() {
    return QueryFontOption(MessageFontKey)
        .value_or(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

} // namespace zor
