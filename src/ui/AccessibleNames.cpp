#include "ui/AccessibleNames.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <limits>

namespace zor {

namespace {

// A label further away than this many of its lines belongs to something else.
constexpr int kLabelReachLines = 3;

// Controls made of other widgets: what lies inside them is theirs. A scroll area of views,
// lists and texts is one (a plain scroll area only holds other controls).
bool IsCompoundControl(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QTabBar*>(widget) != nullptr ||
           (qobject_cast<const QAbstractScrollArea*>(widget) != nullptr &&
            qobject_cast<const QScrollArea*>(widget) == nullptr);
}

bool IsControlKind(const QWidget* widget) {
    if (IsCompoundControl(widget) || qobject_cast<const QAbstractButton*>(widget) != nullptr) {
        return true;
    }
    if (qobject_cast<const QAbstractSlider*>(widget) != nullptr) {
        return qobject_cast<const QScrollBar*>(widget) == nullptr;
    }
    // A widget of our own that takes the keyboard is a control; a notebook is not.
    return widget->focusPolicy() != Qt::NoFocus &&
           qobject_cast<const QTabWidget*>(widget) == nullptr;
}

QString ButtonText(const QAbstractButton& button) {
    QString text = button.text();
    if (text.isEmpty()) {
        if (const auto* tool = qobject_cast<const QToolButton*>(&button);
            tool != nullptr && tool->defaultAction() != nullptr) {
            text = tool->defaultAction()->text();
        }
    }
    if (text.isEmpty()) {
        text = button.property("hint").toString();
    }
    return SpokenText(text);
}

QLabel* BuddyLabel(const QWidget* control) {
    for (QLabel* label : control->window()->findChildren<QLabel*>()) {
        if (label->buddy() == control) {
            return label;
        }
    }
    return nullptr;
}

// How far `label` is from labelling `control`: beside it on its left in the same row, or
// above it where their columns overlap. Max when it labels nothing there.
int LabelDistance(const QWidget& label, const QWidget& control) {
    const QRect l = label.geometry();
    const QRect c = control.geometry();
    const int reach = kLabelReachLines * label.fontMetrics().height();
    const bool sameRow = l.top() < c.bottom() && c.top() < l.bottom();
    if (sameRow && l.right() <= c.left() && c.left() - l.right() <= reach) {
        return c.left() - l.right();
    }
    const bool sameColumn = l.left() < c.right() && c.left() < l.right();
    if (sameColumn && l.bottom() <= c.top() && c.top() - l.bottom() <= reach) {
        return c.top() - l.bottom() + reach; // one beside it is the nearer label
    }
    return std::numeric_limits<int>::max();
}

QString NeighbourLabel(const QWidget* control) {
    const QWidget* parent = control->parentWidget();
    if (parent == nullptr) {
        return {};
    }
    const QLabel* nearest = nullptr;
    int best = std::numeric_limits<int>::max();
    for (const QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->isHidden() || label->text().isEmpty()) {
            continue;
        }
        if (const int distance = LabelDistance(*label, *control); distance < best) {
            best = distance;
            nearest = label;
        }
    }
    return nearest != nullptr ? SpokenText(nearest->text()) : QString();
}

QString GroupTitle(const QWidget* control) {
    for (const QWidget* w = control->parentWidget(); w != nullptr && !w->isWindow();
         w = w->parentWidget()) {
        if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
            return SpokenText(group->title());
        }
    }
    return {};
}

// Qt's own name stays where it has one (a button's text follows the button); the others get
// their label's, once, when they are first shown.
void NameControl(QWidget* widget) {
    if (!widget->accessibleName().isEmpty() || !IsNamedControl(widget)) {
        return;
    }
    const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (accessible == nullptr || accessible->text(QAccessible::Name).isEmpty()) {
        widget->setAccessibleName(LabelNameOf(widget));
    }
}

class AccessibleNamer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window names all its controls as it is shown, those on pages not yet shown (a
        // notebook's other tabs) among them; a control shown later names itself.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            NameControl(widget);
            if (widget->isWindow()) {
                for (QWidget* control : widget->findChildren<QWidget*>()) {
                    NameControl(control);
                }
            }
        }
        return false;
    }
};

} // namespace

QString SpokenText(QString text) {
    text = text.left(text.indexOf('\t'));
    text.remove('~');
    QString spoken;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i; // "&&" stands for one "&"
        }
        spoken += text[i];
    }
    return spoken.simplified();
}

bool IsNamedControl(const QWidget* widget) {
    if (widget->isWindow() || widget->objectName().startsWith("qt_") ||
        qobject_cast<const QLabel*>(widget) != nullptr || !IsControlKind(widget)) {
        return false;
    }
    // The parts of a combination box, a spin box or a list are theirs, its pop-up among them.
    for (const QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (IsCompoundControl(w)) {
            return false;
        }
    }
    return true;
}

QString LabelNameOf(const QWidget* control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        if (QString text = ButtonText(*button); !text.isEmpty()) {
            return text;
        }
    }
    if (const QLabel* buddy = BuddyLabel(control)) {
        return SpokenText(buddy->text());
    }
    for (QString name :
         {NeighbourLabel(control), GroupTitle(control), SpokenText(control->toolTip()),
          SpokenText(control->window()->windowTitle())}) {
        if (!name.isEmpty()) {
            return name;
        }
    }
    return {};
}

void InstallAccessibleNames() {
    qApp->installEventFilter(new AccessibleNamer(qApp));
}

} // namespace zor
