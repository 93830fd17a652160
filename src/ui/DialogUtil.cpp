#include "ui/DialogUtil.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QString>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <cstdint>

namespace zor {

namespace {

// The pixels per unit as a fraction: a quarter of the average character width across, an
// eighth of the line height down. A font too small to measure still gives 1 pixel a unit.
struct UnitBase {
    int numerator;
    int denominator;
};

UnitBase Horizontal(const QFontMetrics& metrics) {
    return {std::max(metrics.averageCharWidth(), 1), 4};
}

UnitBase Vertical(const QFontMetrics& metrics) {
    return {std::max(metrics.height(), 1), 8};
}

// One coordinate in pixels, rounded to the nearest pixel (halves away from zero).
int ToPixels(int units, UnitBase base) {
    const std::int64_t scaled = static_cast<std::int64_t>(units) * base.numerator;
    const std::int64_t half = base.denominator / 2;
    return static_cast<int>((scaled >= 0 ? scaled + half : scaled - half) / base.denominator);
}

// The pixel length between the edges at `start` and `start + length`.
int Extent(int start, int length, UnitBase base) {
    if (length <= 0) {
        return 0;
    }
    return std::max(ToPixels(start + length, base) - ToPixels(start, base), 1);
}

} // namespace

QRect DialogRect(const QFontMetrics& metrics, int x, int y, int width, int height) {
    const UnitBase across = Horizontal(metrics);
    const UnitBase down = Vertical(metrics);
    return {ToPixels(x, across), ToPixels(y, down), Extent(x, width, across),
            Extent(y, height, down)};
}

QSize DialogSize(const QFontMetrics& metrics, int width, int height) {
    return {Extent(0, width, Horizontal(metrics)), Extent(0, height, Vertical(metrics))};
}

QRect DialogRect(const QWidget* dialog, int x, int y, int width, int height) {
    return DialogRect(QFontMetrics(dialog->font()), x, y, width, height);
}

QSize DialogSize(const QWidget* dialog, int width, int height) {
    return DialogSize(QFontMetrics(dialog->font()), width, height);
}

QWidget* FindControl(const QWidget* dialog, int id) {
    return dialog->findChild<QWidget*>(QStringLiteral("id%1").arg(id));
}

QRect DialogRect(const QWidget* dialog, const UnitRect& units) {
    return DialogRect(dialog, units.x, units.y, units.width, units.height);
}

void NameAndPlaceControl(QWidget* dialog, QWidget* control, int id, const UnitRect& units) {
    control->setObjectName(QStringLiteral("id%1").arg(id));
    control->setGeometry(DialogRect(dialog, units));
}

bool ShowCutTextTip(const QHelpEvent& event, QWidget* over, const QString& text,
                    const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) > width) {
        // On one line, and a subject that looks like markup is shown as it is written.
        const QString tip =
            Qt::mightBeRichText(text)
                ? QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped())
                : text;
        QToolTip::showText(event.globalPos(), tip, over);
    } else {
        QToolTip::hideText();
    }
    return true;
}

void ReduceSystemMenu(QWidget* dialog) {
    constexpr Qt::WindowFlags removed = Qt::WindowMinimizeButtonHint |
                                        Qt::WindowMaximizeButtonHint |
                                        Qt::WindowContextHelpButtonHint | Qt::WindowShadeButtonHint;
    constexpr Qt::WindowFlags kept = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    const bool visible = dialog->isVisible();
    dialog->setWindowFlags((dialog->windowFlags() & ~removed) | kept);
    // Changing the flags hides a shown window.
    if (visible) {
        dialog->show();
    }
}

} // namespace zor
