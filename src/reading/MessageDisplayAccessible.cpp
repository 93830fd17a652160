/*
 * Gives accessibility tools a read-only text view of a MessageDisplay. Create is the factory that
 * Qt calls once InstallMessageDisplayAccessible has registered it, and it wraps the widget in an
 * adapter. The adapter keeps no text: its value, ranges and character count are rebuilt from the
 * display's current layout on each call, so they follow a new message or a new wrap.
 */
#include "reading/MessageDisplayAccessible.h"

#include "reading/MessageDisplay.h"

#include <QAccessibleWidget>
#include <string>

namespace zor {

namespace {

// Read-only: no caret and no selection of its own, so a screen reader reads it by its text.
class MessageDisplayAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit MessageDisplayAccessible(MessageDisplay* display)
        : QAccessibleWidget(display, QAccessible::Document) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast picks the text interface's own base subobject; with two base classes, a plain
        // `this` passed as void* could point at the wrong one.
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        // A name set on the widget wins over this default.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return QStringLiteral("Message text");
        }
        return kind == QAccessible::Value ? WholeText() : QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        return state;
    }

    // QAccessibleTextInterface
    QString text(int startOffset, int endOffset) const override {
        // Offsets count QString units of WholeText, line breaks included, and endOffset is
        // exclusive: 2 to 5 gives three units.
        return WholeText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(WholeText().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    // The lines as laid out, each ending in a line break.
    QString WholeText() const {
        const auto* display = static_cast<const MessageDisplay*>(widget());
        QString value;
        std::string work;
        for (const DisplayLine& line : display->Layout().m_lines) {
            // Tabs stay tabs here, and a wrapped quote piece includes its repeated mark, as on the
            // screen.
            value += display->ToScreen(PrepareLineText(line, false, 0, work));
            value += '\n';
        }
        return value;
    }
};

QAccessibleInterface* Create(const QString& className, QObject* object) {
    if (className == QLatin1String("zor::MessageDisplay") && object->isWidgetType()) {
        return new MessageDisplayAccessible(static_cast<MessageDisplay*>(object));
    }
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

} // namespace

void InstallMessageDisplayAccessible() {
    QAccessible::installFactory(Create);
}

} // namespace zor
