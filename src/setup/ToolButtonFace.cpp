/*
 * Draws a tool button in layers: pale fill and black outline, then grey and white bevel lines,
 * then the icon. A resize derives the icon size from the new button size, and painting reads that
 * stored size back to place the picture. The pressed state selects the bevel and also shifts the
 * picture by one pixel.
 */
#include "setup/ToolButtonFace.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace zor {

namespace {

const QColor kPaleGray(0xCC, 0xCC, 0xCC);
const QColor kDarkGray(0x80, 0x80, 0x80);

namespace Edge {
constexpr unsigned TopLeft = 0x01;
constexpr unsigned BottomRight = 0x02;
constexpr unsigned CutCorners = 0x10;
constexpr unsigned Fill = 0x20;
constexpr unsigned Outline = Fill | CutCorners | TopLeft | BottomRight;
} // namespace Edge

// The edges of `r` (inclusive pixels) in one colour; cut corners leave the corner pixels out.
void DrawEdges(QPainter& painter, const QRect& r, const QColor& colour, unsigned flags) {
    if ((flags & Edge::Fill) != 0) {
        // The fill covers the whole rectangle, so corner pixels that the lines leave out stay pale
        // grey.
        painter.fillRect(r, kPaleGray);
    }
    const int cut = (flags & Edge::CutCorners) != 0 ? 1 : 0;
    painter.setPen(colour);
    if ((flags & Edge::TopLeft) != 0) {
        painter.drawLine(r.left(), r.bottom() - cut, r.left(), r.top() + cut);
        painter.drawLine(r.left() + cut, r.top(), r.right() - cut, r.top());
    }
    if ((flags & Edge::BottomRight) != 0) {
        painter.drawLine(r.left() + cut, r.bottom(), r.right() - cut, r.bottom());
        painter.drawLine(r.right(), r.bottom() - cut, r.right(), r.top() + cut);
    }
}

} // namespace

QSize ToolPictureSize(QSize button) {
    // At least one pixel each way, so a tiny button never yields a zero or negative size.
    return {std::max(1, button.width() - 10), std::max(1, button.height() - 6)};
}

QRect ToolPictureRect(QSize button, QSize picture, bool pressed) {
    const int offset = pressed ? 1 : 0;
    // Counted from the bottom edge, as the picture's lower left corner.
    const int above = (button.height() - picture.height()) / 2 + 1 - offset;
    // For a 20 x 18 picture on a 30 x 24 button, the top left is (6, 2), or (7, 3) when pressed.
    return {QPoint((button.width() - picture.width()) / 2 + 1 + offset,
                   button.height() - above - picture.height()),
            picture};
}

void PaintToolButton(QToolButton& button) {
    QPainter painter(&button);
    const bool pressed = button.isDown();
    QRect r = button.rect();
    DrawEdges(painter, r, Qt::black, Edge::Outline);
    // Steps inside the outline so that the bevel doesn't paint over it.
    r.adjust(1, 1, -1, -1);
    if (pressed) {
        DrawEdges(painter, r, kDarkGray, Edge::TopLeft);
        r.adjust(1, 1, -1, -1);
        DrawEdges(painter, r, kDarkGray, Edge::TopLeft);
    } else {
        DrawEdges(painter, r, Qt::white, Edge::TopLeft);
        // Drawn after the white lines: both pairs include the top right and bottom left pixels,
        // which end up grey.
        DrawEdges(painter, r, kDarkGray, Edge::BottomRight);
        r.adjust(1, 1, -1, -1);
        DrawEdges(painter, r, kDarkGray, Edge::BottomRight);
    }
    const QRect picture = ToolPictureRect(button.size(), button.iconSize(), pressed);
    button.icon().paint(&painter, picture, Qt::AlignCenter,
                        button.isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

void ToolButton::resizeEvent(QResizeEvent* event) {
    setIconSize(ToolPictureSize(event->size()));
    QToolButton::resizeEvent(event);
}

} // namespace zor
