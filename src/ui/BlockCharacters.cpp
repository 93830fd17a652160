#include "ui/BlockCharacters.h"

#include <QPainter>

namespace zor {

namespace {

constexpr char32_t kFirstBlock = U'\u2580';
constexpr char32_t kLastBlock = U'\u259F';

// Quadrants, as bits.
enum : unsigned { UpperLeft = 1, UpperRight = 2, LowerLeft = 4, LowerRight = 8 };

// Eighths of a length, rounded; a cut at k eighths is the same for every shape, so that
// neighbouring shapes (upper and lower half) meet without a gap or an overlap.
int Eighths(int length, int eighths) {
    return (length * eighths + 4) / 8;
}

QColor Mix(const QColor& fg, const QColor& bg, int quarters) {
    const auto mixed = [quarters](int f, int b) { return (f * quarters + b * (4 - quarters)) / 4; };
    return QColor(mixed(fg.red(), bg.red()), mixed(fg.green(), bg.green()),
                  mixed(fg.blue(), bg.blue()));
}

// The quadrants of U+2596..U+259F.
unsigned QuadrantsOf(char32_t ch) {
    static constexpr unsigned kQuadrants[] = {
        LowerLeft,                           // ▖
        LowerRight,                          // ▗
        UpperLeft,                           // ▘
        UpperLeft | LowerLeft | LowerRight,  // ▙
        UpperLeft | LowerRight,              // ▚
        UpperLeft | UpperRight | LowerLeft,  // ▛
        UpperLeft | UpperRight | LowerRight, // ▜
        UpperRight,                          // ▝
        UpperRight | LowerLeft,              // ▞
        UpperRight | LowerLeft | LowerRight, // ▟
    };
    return kQuadrants[ch - U'\u2596'];
}

void PaintQuadrants(QPainter& painter, const QRect& cell, unsigned quadrants, const QColor& fg) {
    const int midX = Eighths(cell.width(), 4);
    const int midY = Eighths(cell.height(), 4);
    const int right = cell.width() - midX;
    const int lower = cell.height() - midY;
    if ((quadrants & UpperLeft) != 0) {
        painter.fillRect(cell.left(), cell.top(), midX, midY, fg);
    }
    if ((quadrants & UpperRight) != 0) {
        painter.fillRect(cell.left() + midX, cell.top(), right, midY, fg);
    }
    if ((quadrants & LowerLeft) != 0) {
        painter.fillRect(cell.left(), cell.top() + midY, midX, lower, fg);
    }
    if ((quadrants & LowerRight) != 0) {
        painter.fillRect(cell.left() + midX, cell.top() + midY, right, lower, fg);
    }
}

// The part of `cell` that a half or eighth block covers.
QRect BlockPart(const QRect& cell, char32_t ch) {
    const int w = cell.width();
    const int h = cell.height();
    if (ch == U'▀') {
        return {cell.left(), cell.top(), w, Eighths(h, 4)};
    }
    if (ch >= U'▁' && ch <= U'█') { // lower one to eight eighths
        const int top = Eighths(h, 8 - int(ch - U'▀'));
        return {cell.left(), cell.top() + top, w, h - top};
    }
    if (ch >= U'▉' && ch <= U'▏') { // left seven eighths to one eighth
        return {cell.left(), cell.top(), Eighths(w, 8 - int(ch - U'█')), h};
    }
    if (ch == U'▐') {
        const int left = Eighths(w, 4);
        return {cell.left() + left, cell.top(), w - left, h};
    }
    if (ch == U'▔') {
        return {cell.left(), cell.top(), w, Eighths(h, 1)};
    }
    // ▕, the right one eighth
    const int left = Eighths(w, 7);
    return {cell.left() + left, cell.top(), w - left, h};
}

} // namespace

bool IsBlockCharacter(char32_t ch) {
    return ch >= kFirstBlock && ch <= kLastBlock;
}

void PaintBlockCharacter(QPainter& painter, const QRect& cell, char32_t ch, const QColor& fg,
                         const QColor& bg) {
    if (ch >= U'░' && ch <= U'▓') {
        painter.fillRect(cell, Mix(fg, bg, int(ch - U'░') + 1));
        return;
    }
    painter.fillRect(cell, bg);
    if (ch >= U'▖') {
        PaintQuadrants(painter, cell, QuadrantsOf(ch), fg);
        return;
    }
    painter.fillRect(BlockPart(cell, ch), fg);
}

} // namespace zor
