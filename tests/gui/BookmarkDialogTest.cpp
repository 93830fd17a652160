/*
 * Drives a BookmarkDialog with window messages and a button click, then checks its bookmark list,
 * the owner's status texts and the packet's current place. Each test builds a packet in memory,
 * gives the owner a raw pointer to it and creates the dialog after that, so the packet outlives
 * the dialog. StartTest and EndTest of the fixture wrap each test.
 */
#include "reading/BookmarkDialog.h"

#include "support/ListDialogFixture.h"
#include "support/PacketBuilder.h"

#include <vector>

using namespace zor;
using namespace zor::test;

class BookmarkDialogTest : public QObject, public ListDialogFixture {
    Q_OBJECT

private slots:
    void initTestCase() { InstallQtMessageBackend(); }
    void init() { StartTest(); }
    void cleanup() { EndTest(); }

    void BookmarkIsAddedOnceAndHandedOverAsItsValue() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(3)}}, NumberedMessages(2));
        m_owner->packet = packet.get();
        auto dialog = Create<BookmarkDialog>();
        const WindowHandle bookmarks = dialog->Handle();
        // Four sends leave two values: the second (Ordinary, 2) repeats the first, and position 3
        // lies past a conference of three messages counted from 0. A value holds the conference
        // above bit 16 and the position below.
        for (const auto& [conference, position] :
             {std::pair{Ordinary, 2}, {Ordinary, 2}, {Ordinary, 3}, {RepliesConference, 1}}) {
            SendMsg(bookmarks, UM_ADDBOOKMARK, BookmarkDialog::BookmarkValue(conference, position));
        }
        QCOMPARE(dialog->Bookmarks(),
                 (std::vector<std::uint32_t>{Ordinary << 16 | 2, RepliesConference << 16 | 1}));
        QCOMPARE(m_owner->statusTexts,
                 (std::vector<std::string>{"Bookmark Dropped.", "Bookmark Dropped."}));
        // Reply positions shift when a reply is killed: only the replies' bookmarks go.
        SendMsg(bookmarks, UM_REPLYKILLED);
        QCOMPARE(dialog->Bookmarks(), std::vector<std::uint32_t>{Ordinary << 16 | 2});
        SendMsg(bookmarks, UM_CLEARBOOKMARKS);
        QVERIFY(dialog->Bookmarks().empty());
    }

    void GotoBookmarkSwitchesTheConferenceAndHides() {
        auto packet =
            BuildPacket({{7, "General", NumberedMessages(3)}, {8, "Other", NumberedMessages(4)}});
        m_owner->packet = packet.get();
        QCOMPARE(SelectConference(*packet, Ordinary), 0);
        auto dialog = Create<BookmarkDialog>();
        SendMsg(dialog->Handle(), UM_ADDBOOKMARK, BookmarkDialog::BookmarkValue(Ordinary + 1, 3));
        dialog->show();
        Drain();
        // Forgets what selecting, adding and showing sent, so that the counts below belong to the
        // click alone.
        m_owner->received.clear();

        QCOMPARE(dialog->List()->SelectedRowIndex(), 0);
        Click(dialog.get(), 230);
        Drain();
        QCOMPARE(int(packet->m_currentConference), Ordinary + 1);
        QCOMPARE(packet->m_currentPosition, 3);
        QCOMPARE(m_owner->Count(UM_CONFERENCECHANGED), 1);
        QCOMPARE(m_owner->Count(UM_SHOWMESSAGE), 1);
        QVERIFY(dialog->isHidden());
    }
};

QTEST_MAIN(BookmarkDialogTest)
#include "BookmarkDialogTest.moc"
