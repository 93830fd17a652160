// Paints a window into an image at a given device pixel ratio and looks at its pixels.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <cmath>

namespace zor::test {

inline QImage RenderAt(QWidget* widget, qreal ratio) {
    QImage image(widget->size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget->render(&image);
    return image;
}

// How many device pixels inside `logical` (in the widget's pixels) are not `colour`.
inline int PixelsOtherThan(const QImage& image, const QRect& logical, const QColor& colour) {
    const qreal ratio = image.devicePixelRatio();
    int count = 0;
    for (int y = int(std::ceil(logical.top() * ratio));
         y < int((logical.bottom() + 1) * ratio) && y < image.height(); ++y) {
        for (int x = int(std::ceil(logical.left() * ratio));
             x < int((logical.right() + 1) * ratio) && x < image.width(); ++x) {
            count += image.pixelColor(x, y) != colour ? 1 : 0;
        }
    }
    return count;
}

} // namespace zor::test
