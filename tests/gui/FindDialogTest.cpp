// Find driven as a user drives it on the demo packet: the Find dialog with its options and
// history, the found list filled by the search thread, Goto with the found word shown
// inverted, Find Next and Find Previous at both ends, and both dialogs fitting their font.
#include "find/FindDialog.h"

#include "core/Paths.h"
#include "core/RawSettings.h"
#include "core/Settings.h"
#include "core/UserMessages.h"
#include "find/FindHistory.h"
#include "find/FoundListDialog.h"
#include "packet/SortOrder.h"
#include "platform/MessageBox.h"
#include "platform/QtWindowMessage.h"
#include "reading/HeaderBox.h"
#include "reading/MainWindow.h"
#include "reading/MessageDisplay.h"
#include "support/LayoutChecks.h"
#include "support/ModalDialog.h"
#include "support/ReaderHome.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>
#include <vector>

using namespace zor;

namespace {

// The demo packet's "QWK Readers" conference; message 202 there is to the user.
constexpr int QwkReaders = 3;
// Whole words in either case: "taglines" and "Taglines" both find the same number of rows with it.
constexpr unsigned FoldWord = FindFlag::CaseInsensitive | FindFlag::WholeWord;

// Controls carry their number in the object name, so 290 is looked up as "id290". The result is
// null when the number or the type T does not match, and the callers use it unchecked.
template <class T = QWidget> T* Control(const QWidget* dialog, int id) {
    return dialog->findChild<T*>(QStringLiteral("id%1").arg(id));
}

// Searches the top-level widgets because the tests do not create the list themselves. A hidden
// list is returned too, so callers check isVisible where it matters; null means there is none.
FoundListDialog* FoundList() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<FoundListDialog*>(widget)) {
            return dialog;
        }
    }
    return nullptr;
}

// Actions follow the same naming, with the command as their number.
QAction* ActionOf(const MainWindow& window, int id) {
    return window.findChild<QAction*>(QStringLiteral("id%1").arg(id));
}

// Runs Find (Command::StartFind) with these options and text, answering the Find dialog with Find.
void RunFind(const MainWindow& window, const QString& text, unsigned flags) {
    // The Find dialog takes its boxes and buttons from this setting when it is created, so it must
    // be written before the command is sent. The hook then has only the text to fill in.
    WriteIntOption("Find Toggles", std::int32_t(flags));
    // Has to be in place before SendMsg, which does not return while the modal dialog is open;
    // after that call there would be nothing left to answer.
    const test::OnModalDialog<FindDialog> find([text](FindDialog* dialog) {
        Control<QComboBox>(dialog, 290)->setEditText(text);
        Control<QPushButton>(dialog, 291)->click();
    });
    SendMsg(window.Handle(), WM_COMMAND, Command::StartFind);
    // Fails when the dialog never came up. The macro returns from this helper only, so the calling
    // test carries on with the failure recorded.
    QVERIFY(find.Done());
}

// Dark pixels of the display: inverted matches are drawn black on its white ground.
int DarkPixels(MessageDisplay& display) {
    // Takes the viewport alone, so that frame and scroll bars do not add to the count.
    const QImage image = display.viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only nearly black pixels count: black gives 0, white 255, and the lighter greys of
            // smoothed letter edges stay out.
            dark += qGray(image.pixel(x, y)) < 64 ? 1 : 0;
        }
    }
    return dark;
}

} // namespace

// A test gets a home of its own from init. Windows and dialogs are locals of the test, so they are
// gone before cleanup drops the home.
class FindDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ReaderHome> m_home;

    // The demo packet in a shown reading window.
    std::unique_ptr<MainWindow> OpenDemo() {
        auto window = std::make_unique<MainWindow>(m_home->CopyIn(ZOR_DEMO_PACKET, "DEMO.QWK"));
        // The packet is not there as soon as the window is constructed, hence the retries. On
        // failure the macro does a plain return, which a function returning a pointer cannot have,
        // so it sits in a lambda; the window is returned either way.
        [&] { QTRY_VERIFY(window->CurrentPacket() != nullptr); }();
        return window;
    }

    // Runs a search and waits until its hits are listed.
    FoundListDialog* Found(const MainWindow& window, const QString& text, unsigned flags,
                           int rows) {
        RunFind(window, text, flags);
        FoundListDialog* list = nullptr;
        // The lambda serves the same purpose as in OpenDemo. Visibility is waited for as well as
        // existence, because an earlier search may have left a hidden list behind.
        [&] {
            QTRY_VERIFY((list = FoundList()) != nullptr && list->isVisible());
            QCOMPARE(list->List()->CountRows(), rows);
        }();
        return list;
    }

private slots:
    void initTestCase() { InstallQtMessageBackend(); }

    void init() {
        m_home = std::make_unique<test::ReaderHome>();
        // Message boxes are answered with OK so that none waits for a user; the tests read which
        // ones came up from m_home->shown.
        m_home->answer = MBID_OK;
    }

    void cleanup() { m_home.reset(); }

    void GotoShowsTheFoundWordInverted() {
        const auto window = OpenDemo();
        // These commands stay disabled until a search has found something.
        QVERIFY(!ActionOf(*window, Command::FoundList)->isEnabled());
        QVERIFY(!ActionOf(*window, Command::FindNext)->isEnabled());
        // Message 202 is to the user: listed in "Personal" and in its own conference.
        FoundListDialog* list = Found(*window, QStringLiteral("taglines"),
                                      FoldWord | FindFlag::AllConferences | FindFlag::Message, 3);
        // The first hit is selected by the search itself. Rows 0 and 1 are the same message, 202,
        // once in each conference, and row 2 is message 203.
        QCOMPARE(list->List()->SelectedRow()->conference, PersonalConference);
        QCOMPARE(list->List()->Messages()->RowAt(1)->conference, QwkReaders);
        QCOMPARE(Control<QLabel>(list, 239)->text(), QStringLiteral("taglines"));
        // Counts rows, not different messages: 202 is counted twice.
        QCOMPARE(Control<QLabel>(list, 240)->text(), QStringLiteral("3"));
        QVERIFY(ActionOf(*window, Command::FoundList)->isEnabled() &&
                ActionOf(*window, Command::FindPrevious)->isEnabled());

        // Row 2 stands for position 2 in QwkReaders, which is what the packet must have as current
        // after Goto.
        QVERIFY(list->List()->SelectRow(2) != 0);
        Control<QPushButton>(list, 230)->click();
        const Packet& packet = *window->CurrentPacket();
        QCOMPARE(int(packet.m_currentConference), QwkReaders);
        QCOMPARE(packet.m_currentPosition, 2);
        auto* header = window->findChild<HeaderBox*>();
        QCOMPARE(header->FieldText(FieldNumber), std::string("203"));
        QVERIFY(!list->isVisible());
        QVERIFY(header->FieldsHighlighted());
        auto* display = window->findChild<MessageDisplay*>();
        // The window must be on screen before its pixels are compared.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const int highlighted = DarkPixels(*display);
        // Null with length 0 takes the highlight away. The same message drawn plain is then the
        // measure, so the check depends neither on the font nor on other dark parts; more than 20
        // extra dark pixels are required.
        display->HighlightText(nullptr, 0);
        QVERIFY2(highlighted > DarkPixels(*display) + 20, "the found word is drawn inverted");
        QVERIFY(m_home->shown.empty());

        // Ctrl+F shows the list again with its entries.
        SendMsg(window->Handle(), WM_COMMAND, Command::FoundList);
        QVERIFY(list->isVisible());
        QCOMPARE(list->List()->CountRows(), 3);
    }

    void FindNextAndPreviousStopAtBothEnds() {
        const auto window = OpenDemo();
        FoundListDialog* list = Found(*window, QStringLiteral("Taglines"),
                                      FoldWord | FindFlag::AllConferences | FindFlag::Message, 3);
        // The search left row 0 selected, so there is nothing before it: a message box appears,
        // the selection stays, and the command does not wrap round to the last row.
        SendMsg(window->Handle(), WM_COMMAND, Command::FindPrevious);
        QCOMPARE(m_home->shown, std::vector<Text>{Text::NoMatchBefore});
        QCOMPARE(list->List()->SelectedRowIndex(), 0);
        // Two steps take the selection from row 0 to row 2, the last of three.
        SendMsg(window->Handle(), WM_COMMAND, Command::FindNext);
        SendMsg(window->Handle(), WM_COMMAND, Command::FindNext);
        QCOMPARE(list->List()->SelectedRowIndex(), 2);
        QCOMPARE(window->CurrentPacket()->m_currentPosition, 2);
        QVERIFY(!list->isVisible());
        // One step past the end adds the second message box and leaves row 2 selected.
        SendMsg(window->Handle(), WM_COMMAND, Command::FindNext);
        QCOMPARE(m_home->shown, (std::vector<Text>{Text::NoMatchBefore, Text::NoMatchAfter}));
        QCOMPARE(list->List()->SelectedRowIndex(), 2);
        // The list's own buttons keep it shown.
        SendMsg(window->Handle(), WM_COMMAND, Command::FoundList);
        // Button 242 steps back, from row 2 to row 1. Unlike the window's commands, which hid the
        // list above, it leaves the list open.
        Control<QPushButton>(list, 242)->click();
        QCOMPARE(list->List()->SelectedRowIndex(), 1);
        QVERIFY(list->isVisible());
        // With whole word the query keeps its case.
        QCOMPARE(Control<QLabel>(list, 239)->text(), QStringLiteral("Taglines"));
    }

    void PlainCaseFreeSearchListsItsQueryInLowerCase() {
        const auto window = OpenDemo();
        FoundListDialog* list =
            Found(*window, QStringLiteral("OFFLINE READ"),
                  FindFlag::CaseInsensitive | FindFlag::AllConferences | FindFlag::Subject, 4);
        // Without FindFlag::WholeWord a case-insensitive query is shown folded to lower case, not
        // as it was typed.
        QCOMPARE(Control<QLabel>(list, 239)->text(), QStringLiteral("offline read"));
    }

    void FoundMessagesStayOnTheirMessagesInEveryOrder() {
        const auto window = OpenDemo();
        FoundListDialog* list = Found(*window, QStringLiteral("offline"),
                                      FoldWord | FindFlag::AllConferences | FindFlag::Any, 4);
        // A search still running could add rows between the two readings compared below.
        QTRY_VERIFY(!list->Searching());
        const Packet& packet = *window->CurrentPacket();
        // Turns each row's conference and position into the number of the message found there.
        // Sorting changes positions, so rows that were not moved along with their messages would
        // give other numbers.
        const auto foundNumbers = [&] {
            std::vector<std::string> numbers;
            for (int row = 0; row < list->List()->CountRows(); ++row) {
                const MessageRow* found = list->List()->Messages()->RowAt(row);
                const MessageHeader* header = nullptr;
                if (GetHeader(packet, found->conference, found->position, header) == 0) {
                    // Takes the whole fixed-size field by its size, without relying on a
                    // terminating zero.
                    numbers.emplace_back(header->m_number, sizeof header->m_number);
                }
            }
            return numbers;
        };
        const std::vector<std::string> before = foundNumbers();
        // Rows whose header cannot be read are skipped above, so the count shows that all four
        // were resolved.
        QCOMPARE(before.size(), std::size_t{4});
        for (const int order : SortOrders) {
            SendMsg(window->Handle(), WM_COMMAND, order);
            // Both the messages and the order of the rows must stay as they were, whichever order
            // the conferences are sorted in.
            QCOMPARE(foundNumbers(), before);
        }
    }

    void NoHitsAndClosingThePacketClearTheList() {
        const auto window = OpenDemo();
        RunFind(*window, QStringLiteral("xyzzy"),
                FoldWord | FindFlag::AllConferences | FindFlag::Any);
        // The search runs on after RunFind returns, so its message box has to be waited for.
        QTRY_COMPARE(m_home->shown, std::vector<Text>{Text::NoMessagesFound});
        FoundListDialog* list = FoundList();
        QVERIFY(list != nullptr && !list->isVisible());
        Found(*window, QStringLiteral("offline"),
              FoldWord | FindFlag::AllConferences | FindFlag::Any, 4);
        // Closed at once, before the search has reported.
        auto criteria = std::make_unique<FindCriteria>(FindCriteria{
            .m_text = "readers", .m_flags = FoldWord | FindFlag::AllConferences | FindFlag::Any});
        // Sent straight to the list, without the Find dialog, so that Close can follow at once.
        // Ownership of the criteria goes with the message; the test must not use them afterwards.
        SendMsg(list->Handle(), UM_STARTFIND, KeepPosted(std::move(criteria)));
        QVERIFY(list->Searching());
        SendMsg(window->Handle(), WM_COMMAND, Command::Close);
        // Checked without retries: Close must have stopped the search by the time it returns.
        QVERIFY(!list->Searching());
        QCOMPARE(list->List()->CountRows(), 0);
        QCOMPARE(Control<QLabel>(list, 239)->text(), QStringLiteral("None"));
        // The search has ended: what it posted is all queued now.
        QCoreApplication::sendPostedEvents();
        // Hits that were still queued when the packet closed must be dropped, not added to the
        // cleared list.
        QCOMPARE(list->List()->CountRows(), 0);
    }

    void FindDialogKeepsItsOptionsAndHistory() {
        // AllConferences shows up as box 294 and From as radio button 296 in the dialog below.
        WriteIntOption("Find Toggles", std::int32_t(FindFlag::AllConferences | FindFlag::From));
        RememberFindText("older");
        RememberFindText("newer");
        FindCriteria criteria;
        {
            FindDialog dialog(nullptr, criteria);
            QVERIFY(!Control<QCheckBox>(&dialog, 292)->isChecked());
            QVERIFY(Control<QCheckBox>(&dialog, 294)->isChecked());
            QVERIFY(Control<QRadioButton>(&dialog, 296)->isChecked());
            auto* text = Control<QComboBox>(&dialog, 290);
            // The history puts the latest text first, so "newer" is item 0 and "older" item 1.
            QCOMPARE(text->count(), 2);
            QCOMPARE(text->itemText(0), QStringLiteral("newer"));
            text->setEditText(QStringLiteral("Newest"));
            // Box 293 adds WholeWord to the options, while radio button 299 replaces From with
            // Any; that gives the flags expected below.
            Control<QCheckBox>(&dialog, 293)->setChecked(true);
            Control<QRadioButton>(&dialog, 299)->setChecked(true);
            Control<QPushButton>(&dialog, 291)->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        // The dialog fills the caller's criteria through the reference it was given, so they can
        // be read after it is gone.
        QCOMPARE(criteria.m_text, std::string("Newest"));
        const unsigned flags = FindFlag::WholeWord | FindFlag::AllConferences | FindFlag::Any;
        QCOMPARE(unsigned(criteria.m_flags), flags);
        QCOMPARE(unsigned(QueryIntOption("Find Toggles", 0)), flags);
        QCOMPARE(FindHistory().front(), std::string("Newest"));
        // Opened again: the last text, all selected; Cancel keeps the options too.
        FindDialog again(nullptr, criteria);
        auto* text = Control<QComboBox>(&again, 290);
        QCOMPARE(text->currentText(), QStringLiteral("Newest"));
        QCOMPARE(text->count(), 3);
        Control<QCheckBox>(&again, 293)->setChecked(false);
        // Button 2 cancels. The unticked box is stored all the same, leaving AllConferences and
        // Any.
        Control<QPushButton>(&again, 2)->click();
        QCOMPARE(unsigned(QueryIntOption("Find Toggles", 0)), flags & ~FindFlag::WholeWord);
    }

    // Qt Test runs the test of the same name once for each row; 0 points stands for the default
    // font.
    void DialogsFitTheirFontAndArePictured_data() {
        QTest::addColumn<int>("points");
        QTest::newRow("default") << 0;
        QTest::newRow("16pt") << 16;
    }

    void DialogsFitTheirFontAndArePictured() {
        QFETCH(int, points);
        // Set before any dialog is created, so that their layouts are measured with this font, and
        // kept until they are destroyed.
        const test::FontPoints font(points);
        FindCriteria criteria;
        FindDialog find(nullptr, criteria);
        find.show();
        QVERIFY(QTest::qWaitForWindowExposed(&find));
        test::CheckFitsScreen(&find);
        test::CheckControlsFit(&find);
        test::SavePicture(find, QStringLiteral("FindDialog"), points);

        const auto window = OpenDemo();
        FoundListDialog* list = Found(*window, QStringLiteral("offline"),
                                      FoldWord | FindFlag::AllConferences | FindFlag::Any, 4);
        QVERIFY(QTest::qWaitForWindowExposed(list));
        test::CheckFitsScreen(list);
        test::CheckControlsFit(list);
        test::SavePicture(*list, QStringLiteral("FoundList"), points);
        list->resize(list->size() + QSize(120, 80));
        // Lets the layout move the controls to the new size before they are checked.
        QCoreApplication::processEvents();
        test::CheckControlsFit(list);
        // As small as the user may make it: the count and the buttons at the right stay in.
        list->resize(list->minimumSize());
        QCoreApplication::processEvents();
        test::CheckControlsFit(list);
    }
};

QTEST_MAIN(FindDialogTest)
#include "FindDialogTest.moc"
