// The help pages and F1: every place the program can ask for holds a written topic, the links
// between the pages lead somewhere, the pages are found where the program is built and where it
// is installed, and F1 in a window (or a menu, or a modal dialog) opens the topic of what has
// the focus.
#include "ui/Help.h"

#include "compose/MessageEditor.h"
#include "core/RawSettings.h"
#include "core/Settings.h"
#include "core/UserMessages.h"
#include "find/FindDialog.h"
#include "packet/Packet.h"
#include "platform/QtMessageBox.h"
#include "platform/QtWindowMessage.h"
#include "reading/ConferenceListDialog.h"
#include "reading/MainCommands.h"
#include "reading/MainWindow.h"
#include "support/ModalDialog.h"
#include "support/ReaderHome.h"
#include "ui/DialogUtil.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace zor;

namespace {

// Checks the help from its tables outwards. PlaceOfPanel and PlaceOfHelp turn panel, window and
// control numbers into a page and an anchor, and the first tests hold these places against the
// pages in the source tree, without any window. The later tests press F1 in live windows and read
// the page and anchor from the address that the help browser shows. Both sides are written as
// "file#anchor", so tables, expected values and browser compare as plain text. Each window test
// starts from a fresh home and waits in OpenDemo until the packet is loaded.
const QString kPages = QStringLiteral(ZOR_SOURCE_DIR "/src/resources/help");

// A page that can't be read gives an empty text, so the topic looked for in it is simply not found
// and the check fails with its name.
QString PageText(const QString& file) {
    QFile page(QDir(kPages).filePath(file));
    return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
}

// The block that carries the anchor, as the help window scrolls to it.
QTextBlock AnchorBlock(const QTextDocument& document, const QString& anchor) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Qt keeps anchor names in the character format of the text and not in the block, so each
        // fragment of a block has to be asked.
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().anchorNames().contains(anchor)) {
                return block;
            }
        }
    }
    return {};
}

// A topic: a heading at the anchor, then a sentence of at least six words.
void CheckTopic(const HelpPlace& place) {
    // Names the place in each failure message, as many places go through this one check.
    const QString where = place.file + "#" + place.anchor;
    QTextDocument document;
    document.setHtml(PageText(place.file));
    const QTextBlock heading = AnchorBlock(document, place.anchor);
    QVERIFY2(heading.isValid(), qPrintable(where));
    QVERIFY2(heading.blockFormat().headingLevel() > 0 && !heading.text().trimmed().isEmpty(),
             qPrintable(where));
    // Five or more words, each followed by something that is not a word, then one more word and
    // later a full stop or colon. "Press F1 to open this page." matches with exactly six words;
    // "Open the help." has three and fails.
    static const QRegularExpression sentence(QStringLiteral("(\\w+\\W+){5,}\\w+.*[.:]"));
    // Only the block right after the heading counts; a sentence further down does not make up for
    // a missing one.
    QVERIFY2(sentence.match(heading.next().text()).hasMatch(), qPrintable(where));
}

// Gives null while the help is closed or hidden, so it also serves as the condition of a wait.
QTextBrowser* VisibleHelp() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("helpWindow") && widget->isVisible()) {
            return qobject_cast<QTextBrowser*>(widget);
        }
    }
    return nullptr;
}

// Builds the same "file#anchor" form as the expected values in the tests.
QString Shown(const QTextBrowser* help) {
    return help->source().fileName() + "#" + help->source().fragment();
}

// F1 as the user presses it, on what has the focus.
void PressF1(QWidget* at) {
    QTest::keyClick(at, Qt::Key_F1);
}

// Actions carry their command number in the object name, such as id403. An unknown number finds no
// action, which no menu contains, so the result is null.
QMenu* MenuOf(const MainWindow& window, int item) {
    auto* action = window.findChild<QAction*>(QStringLiteral("id%1").arg(item));
    for (QMenu* menu : window.findChildren<QMenu*>()) {
        if (menu->actions().contains(action)) {
            return menu;
        }
    }
    return nullptr;
}

} // namespace

class HelpTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ReaderHome> m_home;

    // The packet loads while the event loop runs, hence the wait of up to 60 seconds. Null tells
    // the caller that loading failed; QVERIFY can't be used here because the function returns a
    // value.
    std::unique_ptr<MainWindow> OpenDemo() {
        auto window = std::make_unique<MainWindow>(m_home->CopyIn(ZOR_DEMO_PACKET, "DEMO.QWK"));
        if (!QTest::qWaitFor([&] { return window->CurrentPacket() != nullptr; }, 60000)) {
            return nullptr;
        }
        return window;
    }

private slots:
    void initTestCase() { InstallQtMessageBackend(); }

    void init() {
        m_home = std::make_unique<test::ReaderHome>();
        // Both options are written before a window is made. The internal editor has to be on,
        // because the editor test looks for a MessageEditor inside the main window after New
        // Reply.
        WriteIntOption("Toggles", Toggle::InternalEditor);
        WriteStringOption("Reply Path", GetProgramDir());
    }

    void cleanup() { m_home.reset(); }

    // Every panel, what F1 shows in each window of the table and on each of its controls, and
    // the index and the page on using help.
    void EveryPlaceHoldsATopic() {
        // These three places are named here by hand; the loops below add those that come from the
        // tables.
        std::vector<HelpPlace> places = {{QStringLiteral("ZORMAIL.html"), QStringLiteral("index")},
                                         {QStringLiteral("ZORMAIL.html"), QStringLiteral("using")},
                                         {QStringLiteral("ZORMAIL.html"), QStringLiteral("start")}};
        for (const int panel : HelpPanels()) {
            places.push_back(PlaceOfPanel(panel));
        }
        for (const HelpWindow& window : HelpTable()) {
            QVERIFY(!PlaceOfPanel(window.extendedPanel).file.isEmpty());
            // Control 0 stands for the window without a particular control.
            places.push_back(PlaceOfHelp(window.window, 0));
            for (const HelpItem& item : window.items) {
                QVERIFY(!PlaceOfPanel(item.panel).file.isEmpty());
                // An item covers a range of control numbers, so both of its ends are looked up; a
                // range of one number just checks the same place twice.
                places.push_back(PlaceOfHelp(window.window, item.first));
                places.push_back(PlaceOfHelp(window.window, item.last));
            }
        }
        for (const HelpPlace& place : places) {
            CheckTopic(place);
            // A failed QVERIFY2 in CheckTopic returns from that function only. Without this test
            // the loop would go on after the first failure.
            if (QTest::currentTestFailed()) {
                return;
            }
        }
    }

    void EveryLinkLeadsToATopic() {
        // Splits a link into page and anchor: "setup.html#panel600" gives both, "#index" gives an
        // empty page, and "keys.html" gives an empty anchor.
        static const QRegularExpression link(QStringLiteral("href=\"([^\"#]*)#?([^\"]*)\""));
        const QStringList files = QDir(kPages).entryList({QStringLiteral("*.html")});
        // An empty or wrong folder would let the loop below pass without checking a link.
        QVERIFY(files.size() > 1);
        for (const QString& file : files) {
            for (const auto& match : link.globalMatch(PageText(file))) {
                // A link without a page points into the page that holds it.
                const QString target = match.captured(1).isEmpty() ? file : match.captured(1);
                const QString anchor = match.captured(2);
                const QString where = file + " -> " + target + "#" + anchor;
                // The target has to be one of the listed pages, so a link that leaves the help
                // fails here as well.
                QVERIFY2(files.contains(target), qPrintable(where));
                // The anchor is searched for in the source text, so the pages have to write it as
                // an id attribute in double quotes.
                QVERIFY2(anchor.isEmpty() || PageText(target).contains("id=\"" + anchor + "\""),
                         qPrintable(where));
            }
        }
    }

    void F1ShowsTheTopicOfTheFocusedControl_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("shown");
        // Keeps the table below to one line a case: window number, control number, and the place
        // expected for them.
        const auto row = [](const char* name, int window, int control, const char* shown) {
            QTest::newRow(name) << window << control << QString::fromLatin1(shown);
        };
        row("main window", 1, 201, "reading.html#panel400");
        row("tool button", 1, 161, "reading.html#panel410");
        row("File menu", 1, 409, "reading.html#panel402");
        row("Setup menu's file edits", 1, 424, "reading.html#panel403");
        row("thread sort order", 1, 425, "reading.html#panel403");
        row("product information item", 1, 506, "ZORMAIL.html#panel2000");
        row("conference list", 3, 232, "lists.html#panel520");
        // The frame is not the list itself, yet it leads to the same topic as the row above.
        row("conference list frame", 3, 601, "lists.html#panel520");
        row("found list Next", 8, 243, "lists.html#panel510");
        row("find options", 9, 293, "find.html#panel1002");
        row("find fields", 9, 299, "find.html#panel1001");
        row("header fields", 7, 284, "replies.html#panel1100");
        row("editor reply pane", 21, 457, "replies.html#panel1101");
        row("editor Import", 21, 465, "replies.html#panel1101");
        row("packet information OK", 12, 1, "dialogs.html#dialog12");
        row("viewer Close", 15, 2, "dialogs.html#dialog15");
        row("bulletin list", 19, 370, "dialogs.html#dialog19");
        row("save question", 13, 3, "dialogs.html#dialog13");
        row("open packet", 256, 16384, "files.html#panel530");
        row("notebook tabs", 30, 420, "setup.html#panel600");
        row("General check box", 30, 278, "setup.html#panel610");
        row("tagline file field", 30, 253, "setup.html#panel614");
        row("editor field", 30, 256, "setup.html#panel616");
        row("line length", 30, 272, "setup.html#panel621");
        row("quote mask", 30, 264, "setup.html#panel622");
        row("random tagline", 30, 259, "setup.html#panel623");
        row("ARJ pack", 30, 337, "setup.html#panel630");
        row("footer text", 30, 400, "setup.html#panel640");
        row("colour", 30, 387, "setup.html#panel650");
        row("font", 30, 480, "setup.html#panel660");
        row("board list", 30, 340, "setup.html#panel670");
        row("transfer timeout", 30, 344, "setup.html#panel670");
        // A window that is not in the table gives an empty place, which leaves just the separator.
        row("unknown window", 99, 1, "#");
    }

    void F1ShowsTheTopicOfTheFocusedControl() {
        QFETCH(int, window);
        QFETCH(int, control);
        QFETCH(QString, shown);
        const HelpPlace place = PlaceOfHelp(window, control);
        QCOMPARE(place.file + "#" + place.anchor, shown);
    }

    void PagesAreFoundBuiltAndInstalled() {
        // In the build tree the pages are found in the program's own directory; once installed,
        // the search has to get from bin to share/zormail. The second half needs an installed tree
        // under the prefix before the test runs.
        QCOMPARE(FindHelpPages(QStringLiteral(ZOR_PROGRAM_DIR)), QDir::cleanPath(ZOR_PROGRAM_DIR));
        const QString prefix = QStringLiteral(ZOR_INSTALL_PREFIX);
        QCOMPARE(FindHelpPages(prefix + "/bin"), QDir::cleanPath(prefix + "/share/zormail"));
        for (const QString& file : QDir(kPages).entryList({QStringLiteral("*.html")})) {
            // Finding the directory is not enough: every page of the source tree must have been
            // installed in it.
            QVERIFY2(QFile::exists(prefix + "/share/zormail/" + file), qPrintable(file));
        }
    }

    void F1InTheMainWindowAndItsMenus() {
        auto window = OpenDemo();
        QVERIFY(window);
        QVERIFY(m_home->shown.empty()); // no Text::HelpLoadFailed
        QWidget* display = FindControl(window.get(), 201);
        display->setFocus();
        PressF1(display);
        QTextBrowser* help = VisibleHelp();
        QVERIFY(help != nullptr);
        QCOMPARE(Shown(help), QStringLiteral("reading.html#panel400"));

        // One command of each menu with the topic of that menu. The help window opened above stays
        // open, and the same pointer is read again in each round.
        for (const auto& [item, shown] :
             {std::pair{403, "reading.html#panel402"}, std::pair{423, "reading.html#panel403"}}) {
            QMenu* menu = MenuOf(*window, item);
            QVERIFY(menu != nullptr);
            menu->popup(window->mapToGlobal(QPoint(10, 10)));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            // Highlights the item as the arrow keys would, so that F1 has a current item to go by.
            menu->setActiveAction(window->findChild<QAction*>(QStringLiteral("id%1").arg(item)));
            PressF1(menu);
            QCOMPARE(Shown(help), QString::fromLatin1(shown));
            menu->close();
        }
        QVERIFY(m_home->shown.empty());
    }

    void F1InTheConferenceListAndTheEditor() {
        auto window = OpenDemo();
        QVERIFY(window);
        SendMsg(window->Handle(), WM_COMMAND, Command::ChooseConference);
        ConferenceListDialog* conferences = window->findChild<ConferenceListDialog*>();
        QTRY_VERIFY(conferences->isVisible());
        QWidget* list = FindControl(conferences, 232);
        list->setFocus();
        // The key goes to the widget that really holds the focus, which may be a part inside the
        // list and not the list itself.
        PressF1(QApplication::focusWidget());
        QTRY_VERIFY(VisibleHelp() != nullptr);
        QCOMPARE(Shown(VisibleHelp()), QStringLiteral("lists.html#panel520"));
        conferences->hide();

        auto& packet = *window->QueryPacket();
        // The conference is chosen in the packet directly, so the window has to be told with the
        // message below before a reply is started. A result of 0 means success.
        QCOMPARE(SelectConference(packet, 2), 0); // Main Board
        SendMsg(window->Handle(), UM_CONFERENCECHANGED);
        SendMsg(window->Handle(), WM_COMMAND, Command::NewReply);
        MessageEditor* editor = window->findChild<MessageEditor*>();
        QVERIFY(editor != nullptr);
        auto* reply = FindControl(editor, EditorControl::ReplyPane);
        reply->setFocus();
        PressF1(reply);
        QCOMPARE(Shown(VisibleHelp()), QStringLiteral("replies.html#panel1101"));
        // Still the editor's page on a button outside the editor's items.
        PressF1(FindControl(editor, 465));
        QCOMPARE(Shown(VisibleHelp()), QStringLiteral("replies.html#panel1101"));
        // The editor is closed by the test, so it is not left open when the main window goes.
        editor->close();
    }

    // A modal dialog blocks every other window: the help window goes along with the dialog so
    // that it can be used, and stays open when the dialog ends.
    void HelpInAModalDialogTakesInputAndOutlivesIt() {
        auto window = OpenDemo();
        QVERIFY(window);
        QTextBrowser* help = nullptr;
        // This has to be set up before the command is sent: the command runs the dialog and comes
        // back only when it has ended, so the steps in here run in between.
        const test::OnModalDialog<FindDialog> find([&](FindDialog* dialog) {
            QWidget* option = FindControl(dialog, 293);
            option->setFocus();
            PressF1(option);
            // The pointer is kept outside the callback, so the end of the test can tell whether
            // the same help window lived on.
            QTRY_VERIFY((help = VisibleHelp()) != nullptr);
            QCOMPARE(Shown(help), QStringLiteral("find.html#panel1002"));
            QToolButton* index = nullptr;
            for (QToolButton* button : help->findChild<QToolBar*>()->findChildren<QToolButton*>()) {
                if (button->text().contains(QStringLiteral("Index"))) {
                    index = button;
                }
            }
            // The button is known only by its text, so a changed label is reported here and not as
            // a crash in the click.
            QVERIFY(index != nullptr);
            // Through the window system, which drops the input of a blocked window.
            QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {},
                              index->mapTo(help, index->rect().center()));
            QCOMPARE(Shown(help), QStringLiteral("ZORMAIL.html#index"));
        });
        SendMsg(window->Handle(), WM_COMMAND, Command::StartFind);
        // Proves that the dialog came up and the steps ran; without it, a command that opens
        // nothing could go unnoticed.
        QVERIFY(find.Done());
        QVERIFY(help != nullptr);
        QTRY_VERIFY(VisibleHelp() == help);
        // Qt deletes children along with their parent, so a help window still owned by the dialog
        // would go with it.
        QVERIFY(help->parentWidget() == nullptr);
        QVERIFY(m_home->shown.empty());
    }

    void MissingTopicSaysSo() {
        auto window = OpenDemo();
        QVERIFY(window);
        // Passes when the page was removed and also when it was not there to begin with; either
        // way the command below finds no page.
        QVERIFY(QFile::remove(QString::fromStdString(GetProgramDir()) + "keys.html") ||
                !QFile::exists(QString::fromStdString(GetProgramDir()) + "keys.html"));
        SendMsg(window->Handle(), WM_COMMAND, Command::HelpKeys);
        // Comparing the whole list demands exactly one message, so a second one or another text
        // fails too.
        QCOMPARE(m_home->shown, std::vector<Text>{Text::HelpDisplayFailed});
    }
};

QTEST_MAIN(HelpTest)
#include "HelpTest.moc"
