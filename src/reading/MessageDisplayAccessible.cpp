#include "reading/MessageDisplayAccessible.h"

#include "platform/QtCp437.h"
#include "reading/MessageDisplay.h"

#include <QAccessibleWidget>
#include <string>

namespace zor {

namespace {

class MessageDisplayAccessible : public QAccessibleWidget {
public:
    explicit MessageDisplayAccessible(MessageDisplay* display)
        : QAccessibleWidget(display, QAccessible::Document) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return QStringLiteral("Message text");
        }
        if (kind != QAccessible::Value) {
            return QAccessibleWidget::text(kind);
        }
        const auto* display = static_cast<const MessageDisplay*>(widget());
        QString value;
        std::string work;
        for (const DisplayLine& line : display->Layout().m_lines) {
            value += Cp437ToScreen(PrepareLineText(line, false, 0, work));
            value += '\n';
        }
        return value;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        return state;
    }
};

QAccessibleInterface* Create(const QString& className, QObject* object) {
    if (className == QLatin1String("zor::MessageDisplay") && object->isWidgetType()) {
        return new MessageDisplayAccessible(static_cast<MessageDisplay*>(object));
    }
    return nullptr;
}

} // namespace

void InstallMessageDisplayAccessible() {
    QAccessible::installFactory(Create);
}

} // namespace zor
