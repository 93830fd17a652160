/*
 * Converts designed geometry from font-based units to pixels, places controls by it, and keeps
 * dialogs within the screen. Placing a control stores its units on it as a property; the first
 * placement in a dialog also stores the dialog's font and attaches a watcher for font changes. On
 * such a change PlaceControlsAgain swaps the stored font for the present one and hands back the
 * old, which the caller needs to rescale the size limits. FitToScreen then caps sizes at the room
 * that ScreenRoom finds, and KeepOnScreen moves a window back into the available area.
 */
#include "ui/DialogUtil.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QString>
#include <QStyle>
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
    // 64 bits keep the product from overflowing. With a character width of 7, 5 units give (35 +
    // 2) / 4 = 9 pixels; as division truncates toward zero, -5 units need the half subtracted to
    // give -9.
    const std::int64_t scaled = static_cast<std::int64_t>(units) * base.numerator;
    const std::int64_t half = base.denominator / 2;
    return static_cast<int>((scaled >= 0 ? scaled + half : scaled - half) / base.denominator);
}

// The pixel length between the edges at `start` and `start + length`.
int Extent(int start, int length, UnitBase base) {
    if (length <= 0) {
        return 0;
    }
    // The length depends on the start, because both edges are rounded: with a character width of
    // 7, one unit from 1 spans pixels 2 to 4, but one unit from 2 spans 4 to 5.
    return std::max(ToPixels(start + length, base) - ToPixels(start, base), 1);
}

// The nearest number of units to `pixels`: exact for a length that came from units, as one
// unit is at least a pixel.
int ToUnits(int pixels, UnitBase base) {
    // The inverse of ToPixels: with a character width of 7, 9 pixels give (36 + 3) / 7 = 5 units.
    const std::int64_t scaled = static_cast<std::int64_t>(pixels) * base.denominator;
    const std::int64_t half = base.numerator / 2;
    return static_cast<int>((scaled >= 0 ? scaled + half : scaled - half) / base.numerator);
}

// A length in pixels of the font `from` in those of `to`; "no limit" stays so.
int RescaleLength(int pixels, UnitBase from, UnitBase to) {
    // Going from a character width of 6 to 8, 90 pixels are 60 units and become 120 pixels. A
    // length of 0 stays 0, so an unset minimum remains unset.
    return pixels >= QWIDGETSIZE_MAX ? pixels : Extent(0, ToUnits(pixels, from), to);
}

QRect RescaleRect(const QFontMetrics& from, const QFontMetrics& to, const QRect& pixels) {
    const UnitBase across = Horizontal(from);
    const UnitBase down = Vertical(from);
    return DialogRect(to, ToUnits(pixels.x(), across), ToUnits(pixels.y(), down),
                      ToUnits(pixels.width(), across), ToUnits(pixels.height(), down));
}

// The units lie on the control, as a QRect holding units instead of pixels; the two properties
// below lie on the dialog.
constexpr char kUnitsProperty[] = "zorDialogUnits";
constexpr char kUnitFontProperty[] = "zorUnitFont";
constexpr char kLayoutFollowsProperty[] = "zorLayoutFollowsFont";

// Places a dialog's controls again when its font changes.
class UnitWatcher : public QObject {
public:
    // The dialog is the parent, so it deletes the watcher with itself, and parent() serves as the
    // pointer to it.
    explicit UnitWatcher(QWidget* dialog) : QObject(dialog) { dialog->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FontChange && watched == parent() &&
            !watched->property(kLayoutFollowsProperty).toBool()) {
            FollowFont(static_cast<QWidget*>(watched));
        }
        // The event is not consumed, so the dialog still handles its own font change.
        return false;
    }

private:
    static void FollowFont(QWidget* dialog) {
        // Must come first: this call overwrites the stored font, and its return value is then the
        // only record of the old one.
        const QFont before = PlaceControlsAgain(dialog);
        const QSize minimum = RescaleDialogSize(before, dialog->font(), dialog->minimumSize());
        const QSize maximum = RescaleDialogSize(before, dialog->font(), dialog->maximumSize());
        // Both old limits have been read by now. The maximum is lifted first, as the old one could
        // hold the dialog below a larger new minimum.
        dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        dialog->setMinimumSize(minimum);
        dialog->setMaximumSize(maximum);
        if (dialog->isWindow()) {
            dialog->resize(RescaleDialogSize(before, dialog->font(), dialog->size()));
        }
        FitToScreen(dialog);
    }
};

} // namespace

QRect DialogRect(const QFontMetrics& metrics, int x, int y, int width, int height) {
    const UnitBase across = Horizontal(metrics);
    const UnitBase down = Vertical(metrics);
    return {ToPixels(x, across), ToPixels(y, down), Extent(x, width, across),
            Extent(y, height, down)};
}

QSize DialogSize(const QFontMetrics& metrics, int width, int height) {
    // Measured from 0, so the dialog's edge falls on the same pixel as the edge of a control that
    // ends at that unit.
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

void PlaceUnnamedControl(QWidget* dialog, QWidget* control, const UnitRect& units) {
    // The stored font doubles as the mark that a watcher exists; without this test each control
    // would add another one.
    if (!dialog->property(kUnitFontProperty).isValid()) {
        dialog->setProperty(kUnitFontProperty, dialog->font());
        new UnitWatcher(dialog);
    }
    // Kept because the geometry set below is already rounded: placing again from units adds no
    // rounding error, however often the font changes.
    control->setProperty(kUnitsProperty, QRect(units.x, units.y, units.width, units.height));
    control->setGeometry(DialogRect(dialog, units));
}

void NameAndPlaceControl(QWidget* dialog, QWidget* control, int id, const UnitRect& units) {
    control->setObjectName(QStringLiteral("id%1").arg(id));
    PlaceUnnamedControl(dialog, control, units);
}

QPushButton* PlaceButton(QWidget* dialog, const char* text, int id, const UnitRect& units) {
    return PlaceControl(dialog, new QPushButton(QString::fromLatin1(text), dialog), id, units);
}

QFont PlaceControlsAgain(QWidget* dialog) {
    const QVariant stored = dialog->property(kUnitFontProperty);
    const QFont before = stored.isValid() ? stored.value<QFont>() : dialog->font();
    dialog->setProperty(kUnitFontProperty, dialog->font());
    const QFontMetrics from(before);
    const QFontMetrics to(dialog->font());
    // Direct children only, since deeper ones are positioned relative to their own parent, not to
    // this dialog.
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) {
            continue;
        }
        if (IsPlacedInUnits(child)) {
            const QRect units = child->property(kUnitsProperty).toRect();
            child->setGeometry(DialogRect(to, units.x(), units.y(), units.width(), units.height()));
        } else if (dialog->layout() == nullptr) {
            // Placed by hand from units too, only not through the helper.
            child->setGeometry(RescaleRect(from, to, child->geometry()));
        }
    }
    return before;
}

bool IsPlacedInUnits(const QWidget* control) {
    return control->property(kUnitsProperty).isValid();
}

QSize RescaleDialogSize(const QFont& from, const QFont& to, const QSize& pixels) {
    const QFontMetrics before(from);
    const QFontMetrics after(to);
    return {RescaleLength(pixels.width(), Horizontal(before), Horizontal(after)),
            RescaleLength(pixels.height(), Vertical(before), Vertical(after))};
}

void LeaveFontChangesToLayout(QWidget* dialog, bool leave) {
    // The watcher stays installed and reads this at each font change, so passing false hands the
    // changes back to it.
    dialog->setProperty(kLayoutFollowsProperty, leave);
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
        // Takes away a tip still showing from another text.
        QToolTip::hideText();
    }
    return true;
}

QMargins WindowFrameMargins(const QWidget* window) {
    const QRect inner = window->geometry();
    const QRect frame = window->frameGeometry();
    // Equal rectangles mean that no frame is known yet, so even a visible window then falls
    // through to the style's measures.
    if (window->isVisible() && frame != inner) {
        return {inner.left() - frame.left(), inner.top() - frame.top(),
                frame.right() - inner.right(), frame.bottom() - inner.bottom()};
    }
    const QStyle* style = window->style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    return {border, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), border, border};
}

QSize ScreenRoom(const QWidget* widget) {
    const QWidget* window = widget->window();
    const QScreen* screen = window->screen();
    if (screen == nullptr) {
        // A default QSize is empty, which FitToScreen takes as a sign to change nothing.
        return {};
    }
    const QMargins frame = WindowFrameMargins(window);
    QSize room = screen->availableGeometry().size().shrunkBy(frame);
    // If the window's hint is 25 pixels higher than the dialog's, the room shrinks by 25. A
    // negative difference counts as 0, so it never enlarges the room.
    if (widget != window) {
        // Before the window is laid out only the hints tell what lies around the dialog.
        room -= (window->sizeHint() - widget->sizeHint()).expandedTo({0, 0});
    }
    return room.expandedTo({0, 0});
}

void FitToScreen(QWidget* widget) {
    const QSize room = ScreenRoom(widget);
    if (room.isEmpty()) {
        return;
    }
    const QSize minimum = widget->minimumSize();
    // Lowered before the resize below, which could not go under the old minimum. Each dimension is
    // capped alone: 1000x800 in a room of 1200x700 becomes 1000x700.
    if (minimum.width() > room.width() || minimum.height() > room.height()) {
        widget->setMinimumSize(minimum.boundedTo(room));
    }
    // An inner dialog only has its minimum capped, and a maximized or full-screen window keeps the
    // size that its state gives it.
    if (!widget->isWindow() ||
        (widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        return;
    }
    if (widget->width() > room.width() || widget->height() > room.height()) {
        widget->resize(widget->size().boundedTo(room));
    }
    // A window not yet placed is left to the window manager, which places it on the screen.
    if (widget->isVisible() || widget->testAttribute(Qt::WA_Moved)) {
        KeepOnScreen(widget);
    }
}

void KeepOnScreen(QWidget* window) {
    if (window->screen() == nullptr ||
        (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        return;
    }
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->geometry().marginsAdded(WindowFrameMargins(window));
    // right() is the last pixel inside, hence the + 1: in an area from 0 to 1919, a frame 400 wide
    // at 1700 goes to 1520. The inner max keeps the upper bound from falling below the lower,
    // which std::clamp does not allow; a frame too large for the area is aligned to its left or
    // top edge.
    const int x =
        std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int y =
        std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    if (x != frame.x() || y != frame.y()) {
        // Moved by the difference, not to x and y, because the frame's margins may be the style's
        // estimate.
        window->move(window->pos() + QPoint(x - frame.x(), y - frame.y()));
    }
}

void ReduceSystemMenu(QWidget* dialog) {
    constexpr Qt::WindowFlags removed = Qt::WindowMinimizeButtonHint |
                                        Qt::WindowMaximizeButtonHint |
                                        Qt::WindowContextHelpButtonHint | Qt::WindowShadeButtonHint;
    constexpr Qt::WindowFlags kept = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // Read before the flags change, as the window would no longer report itself visible
    // afterwards.
    const bool visible = dialog->isVisible();
    // CustomizeWindowHint turns off the default title bar hints, so the title, system menu and
    // close button have to be asked for by name. Flags in neither set, such as the window type,
    // pass through.
    dialog->setWindowFlags((dialog->windowFlags() & ~removed) | kept);
    // Changing the flags hides a shown window.
    if (visible) {
        dialog->show();
    }
}

} // namespace zor
