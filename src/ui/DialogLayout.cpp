#include "ui/DialogLayout.h"

#include "ui/DialogUtil.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace zor {

namespace {

// Applies the dialog's resize events to its layout.
class LayoutWatcher : public QObject {
public:
    LayoutWatcher(QWidget* dialog, DialogLayout* layout) : m_dialog(dialog), m_layout(layout) {
        dialog->installEventFilter(this);
        LeaveFontChangesToLayout(dialog, true);
    }
    ~LayoutWatcher() override {
        if (m_dialog) {
            LeaveFontChangesToLayout(m_dialog, false);
        }
    }
    LayoutWatcher(const LayoutWatcher&) = delete;
    LayoutWatcher& operator=(const LayoutWatcher&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_dialog) {
            return false;
        }
        if (event->type() == QEvent::Resize) {
            const QPoint at = m_dialog->pos();
            ApplyDialogLayout(m_dialog, *m_layout, QRect(at, m_dialog->size()),
                              QRect(at, m_layout->applied));
        } else if (event->type() == QEvent::FontChange) {
            FollowDialogFont(m_dialog, *m_layout);
        }
        return false;
    }

private:
    QPointer<QWidget> m_dialog;
    DialogLayout* m_layout;
};

int Divisor(std::uint16_t divisor) {
    return divisor < 2 ? 1 : divisor;
}

// The share of a size change that a control with this divisor takes. Measured from the size at
// creation, so that many small steps add up to the share of their sum.
int Share(int newLength, int oldLength, int createdLength, int divisor) {
    return (newLength - createdLength) / divisor - (oldLength - createdLength) / divisor;
}

void FillStoredSize(LayoutItem& rule, const QWidget* control) {
    if (rule.width == 0) {
        rule.width = control->width();
    }
    if (rule.height == 0) {
        rule.height = control->height();
    }
}

} // namespace

std::unique_ptr<DialogLayout> CreateDialogLayout(QWidget* dialog, std::span<const LayoutItem> rules,
                                                 std::uint8_t trackFlags) {
    auto layout = std::make_unique<DialogLayout>();
    layout->created = dialog->geometry();
    layout->applied = dialog->size();
    layout->trackFlags = trackFlags;
    layout->rules.assign(rules.begin(), rules.end());
    for (LayoutItem& rule : layout->rules) {
        if (const QWidget* control = FindControl(dialog, rule.id)) {
            FillStoredSize(rule, control);
        }
    }
    layout->watcher = std::make_unique<LayoutWatcher>(dialog, layout.get());
    LimitDialogTracking(dialog, *layout);
    return layout;
}

void ApplyDialogLayout(QWidget* dialog, DialogLayout& layout, const QRect& newGeometry,
                       const QRect& oldGeometry) {
    const int dx = newGeometry.width() - oldGeometry.width();
    const int dy = newGeometry.height() - oldGeometry.height();
    layout.applied = newGeometry.size();
    if (dx == 0 && dy == 0) {
        return;
    }
    // Suspended only here when redrawing is on: a dialog inside another's layout finds it
    // already off (inherited), and turning it off and "back" itself would keep it off for good.
    const bool suspend = dialog->updatesEnabled();
    if (suspend) {
        dialog->setUpdatesEnabled(false);
    }
    for (LayoutItem& rule : layout.rules) {
        QWidget* control = FindControl(dialog, rule.id);
        if (control == nullptr) {
            continue;
        }
        FillStoredSize(rule, control);
        const int sx = Share(newGeometry.width(), oldGeometry.width(), layout.created.width(),
                             Divisor(rule.xDivisor));
        const int sy = Share(newGeometry.height(), oldGeometry.height(), layout.created.height(),
                             Divisor(rule.yDivisor));
        QRect geometry = control->geometry();
        // Qt counts y from the top: a control keeps its distance from the bottom edge unless
        // it moves up or grows, which keep its top where it was.
        int y = geometry.y() + dy;
        if (rule.flags & LayoutRule::MoveUp) {
            y -= sy;
        }
        if (rule.flags & LayoutRule::GrowHeight) {
            y -= sy;
            rule.height += sy;
            geometry.setHeight(std::max(rule.height, 0));
        }
        if (rule.flags & LayoutRule::MoveRight) {
            geometry.moveLeft(geometry.x() + sx);
        }
        if (rule.flags & LayoutRule::GrowWidth) {
            rule.width += sx;
            geometry.setWidth(std::max(rule.width, 0));
        }
        geometry.moveTop(y);
        if (geometry != control->geometry()) {
            control->setGeometry(geometry);
        }
    }
    if (suspend) {
        dialog->setUpdatesEnabled(true);
    }
}

namespace {

// A dialog still at its designed size takes the new one, as it would at creation; one the
// user (or its stored placement) sized keeps its size within the new limits. A dialog placed
// in another's units leaves its size to that one. A window's inner dialog (a main window's
// client area) has its window sized to fit, once the window's other parts (a menu bar) have
// taken the font too.
void FollowDesignedSize(QWidget* dialog, const QSize& designed) {
    if (dialog->isWindow()) {
        dialog->resize(designed);
    } else if (!IsPlacedInUnits(dialog)) {
        QWidget* window = dialog->window();
        if (!(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
            QTimer::singleShot(0, window, [window] { window->adjustSize(); });
        }
    }
}

} // namespace

void FollowDialogFont(QWidget* dialog, DialogLayout& layout) {
    const QPoint at = dialog->pos();
    const QSize before = layout.created.size();
    const QSize target = dialog->size();
    // The controls back where the rules found them, then placed again in the new font.
    ApplyDialogLayout(dialog, layout, QRect(at, before), QRect(at, layout.applied));
    const QSize designed = RescaleDialogSize(PlaceControlsAgain(dialog), dialog->font(), before);
    for (LayoutItem& rule : layout.rules) {
        if (const QWidget* control = FindControl(dialog, rule.id)) {
            rule.width = control->width();
            rule.height = control->height();
        }
    }
    layout.created = QRect(at, designed);
    layout.applied = designed;
    // The new limits first: the old ones would hold a smaller font's size back.
    LimitDialogTracking(dialog, layout);
    if (target == before) {
        FollowDesignedSize(dialog, designed);
    }
    ApplyDialogLayout(dialog, layout, QRect(at, dialog->size()), QRect(at, layout.applied));
    // After the window has taken its new size (a posted adjustSize runs first).
    QTimer::singleShot(0, dialog->window(), [window = dialog->window()] { FitToScreen(window); });
}

void LimitDialogTracking(QWidget* dialog, const DialogLayout& layout) {
    const QSize created = layout.created.size();
    const int minWidth =
        (layout.trackFlags & TrackLimit::ShrinkWidth) ? created.width() * 55 / 64 : created.width();
    const int minHeight =
        (layout.trackFlags & TrackLimit::ShrinkHeight) ? created.height() / 2 : created.height();
    const int maxWidth =
        (layout.trackFlags & TrackLimit::FixedMaxWidth) ? created.width() : QWIDGETSIZE_MAX;
    const int maxHeight =
        (layout.trackFlags & TrackLimit::FixedMaxHeight) ? created.height() : QWIDGETSIZE_MAX;
    dialog->setMinimumSize(minWidth, minHeight);
    dialog->setMaximumSize(maxWidth, maxHeight);
    FitToScreen(dialog);
}

void RefreshLayoutItemSize(QWidget* dialog, DialogLayout& layout, int id) {
    const QWidget* control = FindControl(dialog, id);
    if (control == nullptr) {
        return;
    }
    for (LayoutItem& rule : layout.rules) {
        if (rule.id == id) {
            rule.width = control->width();
            rule.height = control->height();
        }
    }
}

} // namespace zor
