// Find in Archive as a user meets it: two packets of two boards opened one after the other
// go into the archive in the background; a word only the first had finds its message, shown
// in its colours, and Show Thread lists its answer from the second packet.
#include "reading/ArchiveWindow.h"

#include "compose/MessageEditor.h"
#include "core/Paths.h"
#include "core/RawSettings.h"
#include "core/ReadingHost.h"
#include "core/TextUtil.h"
#include "logic/PacketTestSupport.h"
#include "packet/ReplyStore.h"
#include "platform/QtWindowMessage.h"
#include "reading/MainWindow.h"
#include "reading/MessageDisplay.h"
#include "reading/PacketArchiving.h"
#include "support/ReaderHome.h"
#include "support/WrittenPackets.h"
#include "ui/DialogUtil.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>
#include <cstring>
#include <fstream>
#include <memory>

using namespace zor;
using test::WritePacket;

namespace {

// Compares the number each action carries in data() with `id` and returns the first match, or
// nullptr. The callers trigger the result at once, so the id must belong to an action the window
// has already made. An action without a number in data() reads as 0.
QAction* ActionOf(MainWindow& window, int id) {
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

// Both tests follow one path: write two packets, open them one after the other, wait until each is
// in the archive, then search. The fixture's `shown` collects the messages put to the user, and
// its `answer` is what a question gets.
class ArchiveWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ReaderHome> m_home;

private slots:
    void initTestCase() { InstallQtMessageBackend(); }
    // A new home for each test function, so the messages and packets of one test cannot be taken
    // for those of the next.
    void init() { m_home = std::make_unique<test::ReaderHome>(); }
    void cleanup() { m_home.reset(); }

    void FindsAMessageOfTheFirstPacketAndItsThreadAcrossBoth() {
        // The byte 0xE3 ends a line in a QWK message. The escape codes colour one word only, so
        // the same word tells whether the search sees text without codes and whether the display
        // still has the colours.
        const std::string first = WritePacket(
            m_home->Path(), "ONEBBS",
            {{"10", "Alice", "Jam recipe", "Orange \x1B[1;33mmarmalade\x1B[0m needs sugar.\xE3",
              "Message-ID: <a@one>\n"},
             {"11", "Bob", "Weather", "Rain again.\xE3", "Message-ID: <b@one>\n"}});
        // The In-Reply-To line naming <a@one> is the link between the two packets; board, message
        // number and author all differ.
        const std::string second =
            WritePacket(m_home->Path(), "TWOBBS",
                        {{"500", "Carol", "Re: Jam recipe", "Thanks, I will try it.\xE3",
                          "Message-ID: <c@two>\nIn-Reply-To: <a@one>\n"}});
        QVERIFY(!first.empty() && !second.empty());

        MainWindow window(first);
        auto* archiving = window.findChild<PacketArchiving*>();
        QVERIFY(archiving != nullptr);
        // A spy counts only what is emitted after it is attached. The count of 1 below therefore
        // needs the first packet's Finished to come after the window's constructor has returned.
        QSignalSpy added(archiving, &PacketArchiving::Finished);
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 60000);
        // The second argument is compared with the number of messages in the packet just added: 2
        // for the first, and 1 for the second further down.
        QCOMPARE(added.at(0).at(1).toLongLong(), 2);
        window.OpenHandedPacket(second);
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 2, 60000);
        QCOMPARE(added.at(1).at(1).toLongLong(), 1);
        QCOMPARE(window.CurrentPacket()->m_bbs.m_bbsId, "TWOBBS");
        // Archiving two packets in the background must not have put up any message.
        QVERIFY(m_home->shown.empty());

        ActionOf(window, Command::FindInArchive)->trigger();
        auto* archive = window.findChild<ArchiveWindow*>();
        QVERIFY(archive != nullptr);
        QTRY_VERIFY(archive->isVisible());
        // Attached before any typing, because the thread step further down compares its count
        // before and after the click.
        QSignalSpy listed(archive, &ArchiveWindow::ResultsListed);
        // No Enter follows: typing alone has to start the search, and the retrying check below
        // gives the results time to come.
        QTest::keyClicks(archive->QueryField(), QStringLiteral("marmalade"));
        QTRY_COMPARE(archive->Results()->topLevelItemCount(), 1);
        QTreeWidgetItem* found = archive->Results()->topLevelItem(0);
        QCOMPARE(found->text(0), QStringLiteral("ONEBBS"));
        QCOMPARE(found->text(3), QStringLiteral("Alice"));
        QCOMPARE(found->text(4), QStringLiteral("Jam recipe"));
        // Column 5 keeps the excerpt under its own role, with the found word set between the
        // characters 1 and 2.
        QVERIFY(found->data(5, Qt::UserRole + 1)
                    .toString()
                    .contains(QStringLiteral("\x01marmalade\x02")));

        QSignalSpy shown(archive, &ArchiveWindow::MessageShown);
        // Making the row current is enough to show its message, so the spy has to exist before
        // this line.
        archive->Results()->setCurrentItem(found);
        QTRY_COMPARE(shown.count(), 1);
        QCOMPARE(archive->Shown()->m_subject, "Jam recipe");
        QVERIFY(archive->Display()->ShowsCodeColours());
        // The sentence is found in one piece only if the colour codes around "marmalade" are gone
        // from the decoded text.
        QVERIFY(archive->Display()->DecodedText().find("Orange marmalade needs sugar.") !=
                std::string::npos);

        // Nine typed letters may have listed results several times, so the test waits for one
        // listing more than before instead of a fixed count.
        const int before = listed.count();
        archive->findChild<QPushButton*>(QStringLiteral("ShowThread"))->click();
        QTRY_VERIFY(listed.count() > before);
        // "Weather" refers to nothing and stays out. The answer from TWOBBS is listed although it
        // lacks the searched word, and it comes after the message it answers.
        QCOMPARE(archive->Results()->topLevelItemCount(), 2);
        QCOMPARE(archive->Results()->topLevelItem(0)->text(4), QStringLiteral("Jam recipe"));
        QCOMPARE(archive->Results()->topLevelItem(1)->text(0), QStringLiteral("TWOBBS"));
        QCOMPARE(archive->Results()->topLevelItem(1)->text(4), QStringLiteral("Re: Jam recipe"));

        // Reply answers a message of the open packet, and says why it cannot answer another.
        const auto choose = [&](int row) {
            // The row must differ from the current one, since choosing the current row again
            // changes nothing and the wait would run out.
            const int before = shown.count();
            archive->Results()->setCurrentItem(archive->Results()->topLevelItem(row));
            QTRY_COMPARE(shown.count(), before + 1);
        };
        auto* reply = archive->findChild<QPushButton*>(QStringLiteral("Reply"));
        // Row 1 is Carol's message from TWOBBS, the packet that is open.
        choose(1);
        reply->click();
        QTRY_COMPARE(window.findChildren<MessageEditor*>().size(), 1);
        MessageEditor* editor = window.findChildren<MessageEditor*>().front();
        QVERIFY(editor->windowTitle().contains(QStringLiteral("Reply")));
        // Set before close(), so that a question asked while the editor closes is answered with
        // Yes.
        m_home->answer = MBID_YES;
        editor->close();
        // The list is looked at first, so `editor` is not touched once the window has no editors
        // left.
        QTRY_VERIFY(window.findChildren<MessageEditor*>().isEmpty() || !editor->isVisible());
        m_home->answer = MBID_NO;
        // Row 0 is from ONEBBS, which is in the archive but is not the open packet.
        choose(0);
        reply->click();
        QCOMPARE(m_home->shown.back(), Text::ArchiveNoBoardPacket);

        // A word of the second packet alone finds none of the first.
        QTest::keyClicks(archive->QueryField(), QStringLiteral(" board:twobbs"));
        // The keys are added to the word already there. "marmalade" occurs in ONEBBS only, so
        // together with the board condition no row is left.
        QTRY_COMPARE(archive->Results()->topLevelItemCount(), 0);
        archive->QueryField()->setText(QStringLiteral("thanks"));
        // The message has "Thanks," with a capital and a comma, and the lower-case word has to
        // find it all the same.
        QTRY_COMPARE(archive->Results()->topLevelItemCount(), 1);
        QCOMPARE(archive->Results()->topLevelItem(0)->text(0), QStringLiteral("TWOBBS"));
    }

    // A message only the first of two packets of one board had is answered from the archive
    // into the second packet's replies, quoted as Reply quotes, and packed as an answer to it.
    void RepliesToAMessageOfAnEarlierPacketOfTheOpenBoard() {
        // The packed replies are looked for in this folder at the end of the test.
        WriteStringOption("Reply Path", m_home->Path());
        const std::string first =
            WritePacket(m_home->Path(), "ONEBBS",
                        {{"10", "Alice", "Jam recipe", "Orange marmalade needs sugar.\xE3",
                          "Message-ID: <a@one>\n"}});
        // Both packets are of one board, so the second gets a folder of its own. Message 10 is
        // missing from it and can come from the archive only.
        const std::string second =
            WritePacket(m_home->Path() + "/later", "ONEBBS",
                        {{"11", "Bob", "Weather", "Rain again.\xE3", "Message-ID: <b@one>\n"}});
        QVERIFY(!first.empty() && !second.empty());
        MainWindow window(first);
        auto* archiving = window.findChild<PacketArchiving*>();
        QSignalSpy added(archiving, &PacketArchiving::Finished);
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 60000);
        window.OpenHandedPacket(second);
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 2, 60000);
        // The test reads and changes the packet through `open`, so it must be the one the window
        // shows.
        QCOMPARE(QueryPacket(), window.CurrentPacket());
        Packet& open = *QueryPacket();
        QCOMPARE(open.m_bbs.m_bbsId, "ONEBBS");

        ActionOf(window, Command::FindInArchive)->trigger();
        auto* archive = window.findChild<ArchiveWindow*>();
        QVERIFY(archive != nullptr);
        QSignalSpy shown(archive, &ArchiveWindow::MessageShown);
        QTest::keyClicks(archive->QueryField(), QStringLiteral("marmalade"));
        QTRY_COMPARE(archive->Results()->topLevelItemCount(), 1);
        archive->Results()->setCurrentItem(archive->Results()->topLevelItem(0));
        QTRY_COMPARE(shown.count(), 1);
        auto* reply = archive->findChild<QPushButton*>(QStringLiteral("Reply"));

        // Without the message's conference the packet has nowhere to put the reply.
        const std::uint16_t conference = open.m_conferences[FirstPacketConference].m_number;
        open.m_conferences[FirstPacketConference].m_number = 7;
        reply->click();
        QCOMPARE(m_home->shown.back(), Text::ArchiveNoConference);
        QVERIFY(window.findChildren<MessageEditor*>().isEmpty());
        // With the number put back, the same click opens an editor, which shows that the
        // conference number alone had stopped it.
        open.m_conferences[FirstPacketConference].m_number = conference;

        reply->click();
        QTRY_COMPARE(window.findChildren<MessageEditor*>().size(), 1);
        MessageEditor* editor = window.findChildren<MessageEditor*>().front();
        const auto* answered =
            qobject_cast<QPlainTextEdit*>(FindControl(editor, EditorControl::MessagePane));
        // Quote works on the text of this pane, so wait until the message is in it.
        QTRY_VERIFY(answered->toPlainText().contains(QStringLiteral("marmalade")));
        qobject_cast<QPushButton*>(FindControl(editor, EditorControl::Quote))->click();
        const QString quoted =
            qobject_cast<QPlainTextEdit*>(FindControl(editor, EditorControl::ReplyPane))
                ->toPlainText();
        QVERIFY2(quoted.contains(QString::fromStdString(BuildQuotePrefix("Alice") +
                                                        "Orange marmalade needs sugar.")),
                 qPrintable(quoted));
        qobject_cast<QPushButton*>(FindControl(editor, EditorControl::Save))->click();
        QTRY_COMPARE(open.m_replyCount, 1);
        const MessageHeader* stored = nullptr;
        // The saved reply is the first entry of the replies' own conference. Its reference is 10,
        // Alice's number in the earlier packet, though the open one holds only message 11.
        QCOMPARE(GetHeader(open, RepliesConference, 0, stored), 0);
        QCOMPARE(FieldText(stored->m_to), "Alice");
        QCOMPARE(FieldText(stored->m_subject), "Jam recipe");
        QCOMPARE(FieldText(stored->m_reference), "10");
        QCOMPARE(stored->ConferenceNumber(), conference);

        QCOMPARE(PackRepliesNow(open), 0);
        const std::string rep = m_home->Path() + "/ONEBBS.REP";
        const std::string msg = test::UnzippedMember(rep, "ONEBBS.MSG");
        // There must be more than the leading block and the message's header block, or the reply
        // would have no text.
        QVERIFY(msg.size() > 2 * BlockSize);
        // The reference field starts at byte 108 of the header, which is the second block: with
        // blocks of 128 bytes, at 128 + 108 = 236. It is 8 characters wide and padded with spaces.
        QCOMPARE(msg.substr(BlockSize + 108, 8), std::string("10      "));
        QVERIFY(msg.find(BuildQuotePrefix("Alice") + "Orange marmalade") != std::string::npos);
        QVERIFY(test::UnzippedMember(rep, "HEADERS.DAT").find("In-Reply-To: <a@one>\r\n") !=
                std::string::npos);
    }
};

// The class is declared in a .cpp file, so its generated moc code has to be included after it.
QTEST_MAIN(ArchiveWindowTest)
#include "ArchiveWindowTest.moc"
