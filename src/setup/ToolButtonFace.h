// The faces of the reading window's tool buttons: a pale grey button with a black outline and
// bevelled edges, raised or pressed, with its picture centred over it.
#pragma once

#include <QRect>
#include <QSize>
#include <QToolButton>

namespace zor {

// The picture of a button of `button` pixels: 20 x 18 on a button of 30 x 24, growing with it.
QSize ToolPictureSize(QSize button);
// Where the picture lies: centred, one pixel right of and above the middle, and when pressed
// one pixel further right and down.
QRect ToolPictureRect(QSize button, QSize picture, bool pressed);

// Draws the face and the picture of `button` in its present state.
void PaintToolButton(QToolButton& button);

// A tool button whose picture keeps to its size, which follows the window's font.
class ToolButton : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override { PaintToolButton(*this); }
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace zor
