// Block and shade characters (U+2580..U+259F: half and eighth blocks, the full block, the
// shades and the quadrants) drawn as shapes that fill their whole cell. A font's glyphs for
// them leave thin gaps between rows and cells, and block art must join.
#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace zor {

bool IsBlockCharacter(char32_t ch);

// Paints block character `ch` over the whole of `cell`: its shape in `fg`, the rest in `bg`.
// The shades are `fg` mixed into `bg` by a quarter, a half and three quarters.
void PaintBlockCharacter(QPainter& painter, const QRect& cell, char32_t ch, const QColor& fg,
                         const QColor& bg);

} // namespace zor
