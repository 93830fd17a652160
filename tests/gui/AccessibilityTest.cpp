// What a screen reader finds: every control of every window and dialog the commands open has
// a name, the lists give their rows' texts, and the message display its message.
#include "platform/QtWindowMessage.h"
#include "reading/ConferenceListDialog.h"
#include "reading/MainCommands.h"
#include "reading/MainWindow.h"
#include "reading/MessageDisplay.h"
#include "reading/MessageDisplayAccessible.h"
#include "support/ReaderHome.h"
#include "ui/AccessibleNames.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <algorithm>
#include <map>
#include <memory>

using namespace zor;

namespace {

// Every command of the menus that opens a window or a dialog.
constexpr int kDialogCommands[] = {401, 403, 405, 408, 411, 431, 432, 434, 451, 452,
                                   453, 455, 458, 471, 481, 482, 492, 494, 504, 506};

QString NameOf(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

// "window: control" for each control of `window` that a screen reader cannot name.
QStringList Unnamed(QWidget* window) {
    QStringList unnamed;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() == window && !widget->isHidden() && IsNamedControl(widget) &&
            NameOf(widget).isEmpty()) {
            unnamed << QStringLiteral("%1 (%2): %3 %4")
                           .arg(window->windowTitle(), window->metaObject()->className(),
                                widget->metaObject()->className(), widget->objectName());
        }
    }
    return unnamed;
}

// The texts of an item view's cells as its accessible children give them.
QStringList CellTexts(QAbstractItemView* view) {
    QStringList texts;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
    for (int i = 0; table != nullptr && i < table->childCount(); ++i) {
        texts << table->child(i)->text(QAccessible::Name);
    }
    return texts;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ReaderHome> m_home;
    std::string m_demo;

private slots:
    void initTestCase() {
        InstallQtMessageBackend();
        InstallAccessibleNames();
        InstallMessageDisplayAccessible();
    }

    void init() {
        m_home = std::make_unique<test::ReaderHome>();
        m_demo = m_home->CopyIn(ZOR_DEMO_PACKET, "DEMO.QWK");
    }

    void cleanup() { m_home.reset(); }

    void NamesComeFromLabelsButtonsAndGroups() {
        QDialog dialog;
        auto* label = new QLabel(QStringLiteral("~From:"), &dialog);
        label->setGeometry(10, 10, 60, 20);
        auto* beside = new QLineEdit(&dialog);
        beside->setGeometry(75, 10, 100, 20);
        auto* below = new QLineEdit(&dialog);
        below->setGeometry(10, 32, 100, 20);
        auto* far = new QLineEdit(&dialog);
        far->setGeometry(400, 200, 50, 20);
        auto* button = new QPushButton(QStringLiteral("&Save && quit"), &dialog);
        button->setGeometry(10, 200, 80, 24);
        auto* group = new QGroupBox(QStringLiteral("&Order"), &dialog);
        group->setGeometry(200, 10, 150, 100);
        auto* inGroup = new QLineEdit(group);
        inGroup->setGeometry(10, 20, 50, 20);
        dialog.setWindowTitle(QStringLiteral("Dialog title"));
        dialog.resize(500, 300);
        dialog.show();

        QCOMPARE(NameOf(beside), QStringLiteral("From:"));
        QCOMPARE(NameOf(below), QStringLiteral("From:")); // the label above it
        QCOMPARE(NameOf(far), QStringLiteral("Dialog title"));
        QCOMPARE(NameOf(button), QStringLiteral("Save & quit"));
        QCOMPARE(NameOf(inGroup), QStringLiteral("Order"));
        // A name of the dialog's own is kept.
        QCOMPARE(SpokenText(QStringLiteral("Open ~Mail Packet...\tCtrl+O")),
                 QStringLiteral("Open Mail Packet..."));
    }

    void EveryWindowOfTheReaderNamesEveryControl() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        QStringList unnamed = Unnamed(&window);

        // Each modal dialog is looked at on top, then closed; the windows a command leaves
        // open are looked at once it returns.
        QTimer modal;
        connect(&modal, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                unnamed << Unnamed(dialog);
                dialog->reject();
            }
        });
        modal.start(20);
        int windows = 0;
        for (const int command : kDialogCommands) {
            SendMsg(window.Handle(), WM_COMMAND, command);
            QCoreApplication::sendPostedEvents(); // what the command left queued opens too
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top != &window && top->isVisible() && !top->inherits("QMenu")) {
                    ++windows;
                    unnamed << Unnamed(top);
                    top->close();
                }
            }
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join('\n')));
        QVERIFY(windows >= 5);
    }

    // What the mouse does on the tool bar, the keys or the menus (through their mnemonics)
    // do too.
    void EveryToolButtonIsReachableFromTheKeyboard() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        QStringList unreachable;
        for (const QToolButton* button : window.findChildren<QToolButton*>()) {
            bool isId = false;
            const int id = button->objectName().mid(2).toInt(&isId);
            if (!button->objectName().startsWith("id") || !isId) {
                continue;
            }
            // The buttons that run no menu command have a key that does the same: Reply is
            // New Reply (R), Page Down or Next is Space, Page Up is PgUp.
            static const std::map<int, int> kKeyEquivalents = {{Command::ReplyButton, 453},
                                                               {Command::PageDownOrNext, 213},
                                                               {Command::PageUpButton, 464}};
            int command = ToolButtonCommand(id) != 0 ? ToolButtonCommand(id) : id;
            if (const auto key = kKeyEquivalents.find(id); key != kKeyEquivalents.end()) {
                command = key->second;
            }
            const auto reachable = [command](const QAction* action) {
                const QList<QObject*> users = action->associatedObjects();
                return action->data().toInt() == command &&
                       (!action->shortcuts().isEmpty() ||
                        std::any_of(users.begin(), users.end(),
                                    [](QObject* o) { return qobject_cast<QMenu*>(o); }));
            };
            const QList<QAction*> actions = window.findChildren<QAction*>();
            if (std::none_of(actions.begin(), actions.end(), reachable)) {
                unreachable << button->objectName();
            }
        }
        QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(' ')));
    }

    void ListsAndTheDisplayGiveTheirText() {
        MainWindow window(m_demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        // The conference list is up after the load.
        QTreeView* conferences = nullptr;
        QTRY_VERIFY((conferences = [] {
                        for (QWidget* top : QApplication::topLevelWidgets()) {
                            if (auto* list = qobject_cast<ConferenceListDialog*>(top)) {
                                return list->findChild<QTreeView*>();
                            }
                        }
                        return static_cast<QTreeView*>(nullptr);
                    }()) != nullptr);
        QVERIFY(CellTexts(conferences).contains(QStringLiteral("Main Board")));

        // Main Board, then Choose Message: the message list.
        auto* packet = window.QueryPacket();
        QCOMPARE(SelectConference(*packet, 2), 0);
        SendMsg(window.Handle(), UM_CONFERENCECHANGED);
        SendMsg(window.Handle(), WM_COMMAND, Command::ChooseMessage);
        const auto messageRows = [&window] {
            QStringList rows;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->isVisible() && top != &window) {
                    for (QTreeView* view : top->findChildren<QTreeView*>()) {
                        rows << CellTexts(view);
                    }
                }
            }
            return rows.join('|');
        };
        // Its rows are filled by a thread of its own.
        QTRY_VERIFY2(messageRows().contains(QStringLiteral("MARY MODEM")),
                     qPrintable(messageRows()));

        auto* display = window.findChild<MessageDisplay*>();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(display);
        QVERIFY(!accessible->text(QAccessible::Name).isEmpty());
        QVERIFY(accessible->state().readOnly);
        // The text of the message shown (Main Board's first), line by line.
        const QString value = accessible->text(QAccessible::Value);
        QVERIFY2(value.startsWith(QStringLiteral("Hello everyone,\n\nThis board exists only inside "
                                                 "ZOR Mail's demo packet. Every message here\n")),
                 qPrintable(value));
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text != nullptr);
        QCOMPARE(text->characterCount(), int(value.size()));
        QCOMPARE(text->text(0, 5), value.left(5));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
