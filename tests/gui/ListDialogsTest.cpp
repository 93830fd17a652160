#include "core/Settings.h"
#include "core/UserMessages.h"
#include "logic/PacketTestSupport.h"
#include "reading/BookmarkDialog.h"
#include "reading/ConferenceListDialog.h"
#include "reading/MessageListDialog.h"
#include "reading/MessageOrder.h"
#include "support/LayoutChecks.h"
#include "support/PacketBuilder.h"
#include "ui/DialogUtil.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace zor;
using namespace zor::test;

namespace {

constexpr int Ordinary = FirstPacketConference;

// Stands in for the main window: answers the packet and sort order queries, records what
// the dialogs send, and answers UM_SHOWMESSAGE as the main window does (the message list is
// told to select the current message).
class StandInOwner : public QWidget, public MessageWindow {
public:
    StandInOwner() : m_handle(RegisterWindow(this, this)) {}

    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam) override {
        switch (msg) {
        case UM_QUERYPACKET:
            return reinterpret_cast<MsgParam>(packet);
        case UM_QUERYSORTORDER:
            return OrderSubjectNumber;
        case UM_STATUSTEXT:
            statusTexts.emplace_back(reinterpret_cast<const char*>(mp1));
            break;
        case UM_SHOWMESSAGE:
            PostMsg(messageList, UM_SELECTCURRENTMESSAGE);
            break;
        default:
            break;
        }
        received.push_back(msg);
        return 0;
    }

    int Count(std::uint32_t msg) const {
        return int(std::count(received.begin(), received.end(), msg));
    }

    WindowHandle m_handle;
    Packet* packet = nullptr;
    WindowHandle messageList = nullptr;
    std::vector<std::uint32_t> received;
    std::vector<std::string> statusTexts;
};

void Drain() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

template <class T = QWidget> T* Control(const QWidget* dialog, int id) {
    return qobject_cast<T*>(FindControl(dialog, id));
}

void Click(const QWidget* dialog, int id) {
    QAbstractButton* button = Control<QAbstractButton>(dialog, id);
    QVERIFY(button);
    button->click();
}

std::vector<int> ListedConferences(const ListView& list) {
    std::vector<int> conferences;
    for (int row = 0; row < list.CountRows(); ++row) {
        conferences.push_back(list.Conferences()->ConferenceRowAt(row));
    }
    return conferences;
}

} // namespace

class ListDialogsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PacketHome> m_home;
    std::unique_ptr<StandInOwner> m_owner;

    template <class Dialog> std::unique_ptr<Dialog> Create() {
        auto dialog = std::make_unique<Dialog>(m_owner->m_handle);
        if constexpr (std::is_same_v<Dialog, MessageListDialog>) {
            m_owner->messageList = dialog->Handle();
        }
        return dialog;
    }

private slots:
    void initTestCase() { InstallQtMessageBackend(); }

    void init() {
        m_home = std::make_unique<PacketHome>();
        m_owner = std::make_unique<StandInOwner>();
    }

    void cleanup() {
        m_owner.reset();
        m_home.reset();
    }

    // Conference list

    void SampleConferencesWithMessagesAreListed() {
        m_home->CopyFrom(ZOR_TEST_DATA "/samples/VISION3");
        std::unique_ptr<Packet> packet;
        QCOMPARE(m_home->Open(packet), 0);
        m_owner->packet = packet.get();
        auto dialog = Create<ConferenceListDialog>();
        QVERIFY(dialog->isHidden());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Conferences"));

        SendMsg(dialog->Handle(), UM_FILLCONFERENCES);
        std::vector<int> expected;
        for (int conference = 0; conference < int(packet->m_conferences.size()); ++conference) {
            if (!packet->m_conferences[std::size_t(conference)].m_index.empty()) {
                expected.push_back(conference);
            }
        }
        QVERIFY(expected.size() >= 2);
        QCOMPARE(ListedConferences(*dialog->List()), expected);

        SendMsg(dialog->Handle(), UM_CLEARCONFERENCES);
        QCOMPARE(dialog->List()->CountRows(), 0);
    }

    void ShowAllListsConferencesWithoutMessages() {
        auto packet = BuildPacket({{7, "General", {}}, {9, "Other", {}}});
        m_owner->packet = packet.get();
        auto dialog = Create<ConferenceListDialog>();
        SendMsg(dialog->Handle(), UM_FILLCONFERENCES);
        QCOMPARE(dialog->List()->CountRows(), 0);

        Click(dialog.get(), 235);
        Drain();
        QCOMPARE(ListedConferences(*dialog->List()), (std::vector<int>{0, 1, 2, 3}));
        const QAbstractItemModel& rows = *dialog->List()->Conferences();
        QCOMPARE(rows.data(rows.index(0, int(ConferenceColumn::Number))).toString(),
                 QStringLiteral("0"));
        QCOMPARE(rows.data(rows.index(1, int(ConferenceColumn::Number))).toString(),
                 QStringLiteral("0"));
        QCOMPARE(rows.data(rows.index(3, int(ConferenceColumn::Status))).toString(),
                 QStringLiteral("N/A"));

        // The choice is kept in "Toggles" beside the other bits.
        WriteIntOption("Toggles", int(Toggle::ConferenceJumping));
        dialog.reset();
        QCOMPARE(QueryIntOption("Toggles", 0),
                 int(Toggle::ConferenceJumping | Toggle::ShowAllConferences));
        auto again = Create<ConferenceListDialog>();
        QVERIFY(Control<QCheckBox>(again.get(), 235)->isChecked());
    }

    void GotoMakesTheConferenceCurrent() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(3)}, {9, "Empty", {}}});
        m_owner->packet = packet.get();
        WriteIntOption("Toggles", int(Toggle::ShowAllConferences));
        auto dialog = Create<ConferenceListDialog>();
        SendMsg(dialog->Handle(), UM_FILLCONFERENCES);
        dialog->show();

        // A conference without messages is refused: nothing changes, the dialog stays.
        QCOMPARE(dialog->List()->SelectRow(3), 1);
        Click(dialog.get(), 230);
        Drain();
        QCOMPARE(packet->m_currentConference, -1);
        QCOMPARE(m_owner->Count(UM_CONFERENCECHANGED), 0);
        QVERIFY(dialog->isVisible());

        QCOMPARE(dialog->List()->SelectRow(2), 1);
        Click(dialog.get(), 230);
        Drain();
        QCOMPARE(packet->m_currentConference, Ordinary);
        QCOMPARE(m_owner->Count(UM_CONFERENCECHANGED), 1);
        QVERIFY(dialog->isHidden());
    }

    void EnterOnTheListGoesOnce() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(3)}});
        m_owner->packet = packet.get();
        auto dialog = Create<ConferenceListDialog>();
        SendMsg(dialog->Handle(), UM_FILLCONFERENCES);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->List()->SelectRow(0);
        dialog->List()->LeadingPane()->setFocus();
        QTest::keyClick(dialog->List()->LeadingPane(), Qt::Key_Return);
        Drain();
        QCOMPARE(packet->m_currentConference, Ordinary);
        QCOMPARE(m_owner->Count(UM_CONFERENCECHANGED), 1);
    }

    void AddAndDropMarkTheSelectedConference() {
        auto packet =
            BuildPacket({{7, "General", NumberedMessages(1)}, {9, "Other", NumberedMessages(1)}});
        m_owner->packet = packet.get();
        auto dialog = Create<ConferenceListDialog>();
        SendMsg(dialog->Handle(), UM_FILLCONFERENCES);
        const Conference& general = packet->m_conferences[Ordinary];

        // Without a selected row nothing is requested (not even for the current conference).
        Click(dialog.get(), 233);
        QVERIFY(!packet->m_membershipChanged);

        QCOMPARE(dialog->List()->SelectRow(0), 1);
        Click(dialog.get(), 233);
        QCOMPARE(general.m_flags & (Conference::AddRequested | Conference::DropRequested),
                 int(Conference::AddRequested));
        Click(dialog.get(), 234);
        QCOMPARE(general.m_flags & (Conference::AddRequested | Conference::DropRequested),
                 int(Conference::DropRequested));
        QCOMPARE(packet->m_conferences[Ordinary + 1].m_flags, std::uint8_t{0});
    }

    void SelectionFollowsTheCurrentConference() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(1)},
                                   {8, "Empty", {}},
                                   {9, "Other", NumberedMessages(1)}});
        m_owner->packet = packet.get();
        auto dialog = Create<ConferenceListDialog>();
        SendMsg(dialog->Handle(), UM_FILLCONFERENCES);
        QCOMPARE(ListedConferences(*dialog->List()), (std::vector<int>{2, 4}));
        QCOMPARE(SelectConference(*packet, Ordinary), 0);

        SendMsg(dialog->Handle(), UM_SELECTCURRENTCONFERENCE);
        QCOMPARE(dialog->List()->SelectedConference(), Ordinary);
        SendMsg(dialog->Handle(), UM_SELECTNEXTCONFERENCE);
        QCOMPARE(dialog->List()->SelectedConference(), 4);
        // Nothing before the first row: the selection stays.
        SendMsg(dialog->Handle(), UM_SELECTPREVIOUSCONFERENCE);
        QCOMPARE(dialog->List()->SelectedConference(), 4);

        QCOMPARE(SelectConference(*packet, 4), 0);
        SendMsg(dialog->Handle(), UM_SELECTPREVIOUSCONFERENCE);
        QCOMPARE(dialog->List()->SelectedConference(), Ordinary);
        SendMsg(dialog->Handle(), UM_SELECTCURRENTCONFERENCE);
        SendMsg(dialog->Handle(), UM_SELECTNEXTCONFERENCE);
        QCOMPARE(dialog->List()->SelectedConference(), 4);
    }

    // Message list

    void RefillListsTheCurrentConference() {
        m_home->CopyFrom(ZOR_TEST_DATA "/samples/VISION3");
        std::unique_ptr<Packet> packet;
        QCOMPARE(m_home->Open(packet), 0);
        m_owner->packet = packet.get();
        SortMessages(*packet, OrderSubjectNumber, nullptr);
        int conference = Ordinary;
        while (packet->m_conferences[std::size_t(conference)].m_index.size() < 2) {
            ++conference;
        }
        QCOMPARE(SelectConference(*packet, conference), 0);
        QCOMPARE(SelectMessage(*packet, 1), 0);
        auto dialog = Create<MessageListDialog>();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Messages"));

        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        const ListView& list = *dialog->List();
        const std::size_t count = packet->m_conferences[std::size_t(conference)].m_index.size();
        QCOMPARE(list.CountRows(), int(count));
        for (int row = 0; row < list.CountRows(); ++row) {
            const MessageHeader* header = nullptr;
            QCOMPARE(GetHeader(*packet, conference, row, header), 0);
            QCOMPARE(list.Messages()->HeaderAt(row), header);
        }
        QCOMPARE(m_owner->statusTexts,
                 (std::vector<std::string>{"Adding...", "Merging...", "Done!"}));
        QCOMPARE(m_owner->Count(UM_SHOWMESSAGE), 1);
        QCOMPARE(list.SelectedRowIndex(), 1);
        QCOMPARE(dialog->ShownConference(), conference);
    }

    void SameConferenceIsNotListedAgain() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(4)}});
        m_owner->packet = packet.get();
        QCOMPARE(SelectConference(*packet, Ordinary), 0);
        auto dialog = Create<MessageListDialog>();
        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        Drain();
        // Without a current message the first one becomes current and selected.
        QCOMPARE(packet->m_currentPosition, 0);
        QCOMPARE(dialog->List()->SelectedRowIndex(), 0);

        m_owner->statusTexts.clear();
        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        QVERIFY(m_owner->statusTexts.empty());
        QCOMPARE(dialog->List()->CountRows(), 4);

        // A new sort order clears the list first; then it is listed again.
        SendMsg(dialog->Handle(), UM_CLEARMESSAGES);
        QCOMPARE(dialog->List()->CountRows(), 0);
        QCOMPARE(dialog->ShownConference(), -1);
        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        QCOMPARE(dialog->List()->CountRows(), 4);
        QCOMPARE(m_owner->statusTexts.size(), std::size_t{3});
    }

    void GotoSelectsTheMessageAndHides() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(6)}});
        m_owner->packet = packet.get();
        QCOMPARE(SelectConference(*packet, Ordinary), 0);
        auto dialog = Create<MessageListDialog>();
        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        dialog->show();
        Drain();
        m_owner->received.clear();

        QCOMPARE(dialog->List()->SelectRow(3), 1);
        Click(dialog.get(), 230);
        Drain();
        QCOMPARE(packet->m_currentPosition, 3);
        QCOMPARE(m_owner->Count(UM_SHOWMESSAGE), 1);
        QVERIFY(dialog->isHidden());
    }

    void KeepDialogOpenFollowsTheReadingPosition() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(6)}});
        m_owner->packet = packet.get();
        QCOMPARE(SelectConference(*packet, Ordinary), 0);
        auto dialog = Create<MessageListDialog>();
        Control<QCheckBox>(dialog.get(), 231)->setChecked(true);
        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

        dialog->List()->SelectRow(2);
        dialog->List()->LeadingPane()->setFocus();
        QTest::keyClick(dialog->List()->LeadingPane(), Qt::Key_Return);
        Drain();
        QCOMPARE(packet->m_currentPosition, 2);
        QVERIFY(dialog->isVisible());

        // The reader moves on; the list follows.
        QCOMPARE(SelectMessage(*packet, 5), 0);
        SendMsg(dialog->Handle(), UM_SELECTCURRENTMESSAGE);
        QCOMPARE(dialog->List()->SelectedRowIndex(), 5);

        dialog.reset();
        QVERIFY(IsToggleSet(Toggle::KeepMessageListOpen));
        QVERIFY(QueryIntOption("MsgDlg VBar", 0) > 0);
    }

    // Bookmarks

    void BookmarkIsAddedOnceAndHandedOverAsItsValue() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(3)}}, NumberedMessages(2));
        m_owner->packet = packet.get();
        auto dialog = Create<BookmarkDialog>();
        const WindowHandle bookmarks = dialog->Handle();
        for (const auto& [conference, position] :
             {std::pair{Ordinary, 2}, {Ordinary, 2}, {Ordinary, 3}, {RepliesConference, 1}}) {
            SendMsg(bookmarks, UM_ADDBOOKMARK, BookmarkDialog::BookmarkValue(conference, position));
        }
        QCOMPARE(SendMsg(bookmarks, UM_QUERYBOOKMARKCOUNT), MsgParam{2});
        QCOMPARE(SendMsg(bookmarks, UM_QUERYBOOKMARK, 0), MsgParam{Ordinary << 16 | 2});
        QCOMPARE(SendMsg(bookmarks, UM_QUERYBOOKMARK, 1), MsgParam{RepliesConference << 16 | 1});
        QCOMPARE(m_owner->statusTexts,
                 (std::vector<std::string>{"Bookmark Dropped.", "Bookmark Dropped."}));
        // Reply positions shift when a reply is killed: only the replies' bookmarks go.
        SendMsg(bookmarks, UM_REPLYKILLED);
        QCOMPARE(SendMsg(bookmarks, UM_QUERYBOOKMARKCOUNT), MsgParam{1});
        QCOMPARE(SendMsg(bookmarks, UM_QUERYBOOKMARK, 0), MsgParam{Ordinary << 16 | 2});
        SendMsg(bookmarks, UM_CLEARBOOKMARKS);
        QCOMPARE(SendMsg(bookmarks, UM_QUERYBOOKMARKCOUNT), MsgParam{0});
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
        m_owner->received.clear();

        QCOMPARE(dialog->List()->SelectRow(0), 1);
        Click(dialog.get(), 230);
        Drain();
        QCOMPARE(int(packet->m_currentConference), Ordinary + 1);
        QCOMPARE(packet->m_currentPosition, 3);
        QCOMPARE(m_owner->Count(UM_CONFERENCECHANGED), 1);
        QCOMPARE(m_owner->Count(UM_SHOWMESSAGE), 1);
        QVERIFY(dialog->isHidden());
    }

    void ListAppearanceAndSplitBarAreRestored() {
        WriteIntOption("MsgDlg BkGnd", 0x123456);
        const std::string font = "14.Helv Bold";
        WriteDataOption("MsgDlg Font",
                        std::span(reinterpret_cast<const std::uint8_t*>(font.data()), font.size()));
        WriteIntOption("MsgDlg VBar", 250);
        auto dialog = Create<MessageListDialog>();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QWidget* viewport = dialog->List()->LeadingPane()->viewport();
        QCOMPARE(viewport->palette().color(QPalette::Base).rgb() & 0xFFFFFFu, 0x123456u);
        QCOMPARE(viewport->font().pointSize(), 14);
        QCOMPARE(dialog->List()->SplitBarPosition(), 250);
    }

    void ListDialogsFitTheirFontAndArePictured_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("kind");
        for (const int points : {0, 16}) {
            for (const char* kind : {"ConferenceList", "MessageList", "BookmarkList"}) {
                QTest::addRow("%s %dpt", kind, points) << points << QString::fromLatin1(kind);
            }
        }
    }

    void ListDialogsFitTheirFontAndArePictured() {
        QFETCH(int, points);
        QFETCH(QString, kind);
        const test::FontPoints font(points);
        m_home->CopyFrom(ZOR_TEST_DATA "/samples/VISION3");
        std::unique_ptr<Packet> packet;
        QCOMPARE(m_home->Open(packet), 0);
        m_owner->packet = packet.get();
        int conference = Ordinary;
        while (SelectConference(*packet, conference) != 0) {
            QVERIFY(++conference < int(packet->m_conferences.size()));
        }
        std::unique_ptr<QDialog> dialog;
        if (kind == QStringLiteral("ConferenceList")) {
            auto list = Create<ConferenceListDialog>();
            SendMsg(list->Handle(), UM_FILLCONFERENCES);
            dialog = std::move(list);
        } else if (kind == QStringLiteral("MessageList")) {
            auto list = Create<MessageListDialog>();
            SendMsg(list->Handle(), UM_REFILLMESSAGES);
            dialog = std::move(list);
        } else {
            auto list = Create<BookmarkDialog>();
            SendMsg(list->Handle(), UM_ADDBOOKMARK, BookmarkDialog::BookmarkValue(conference, 0));
            dialog = std::move(list);
        }
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        Drain();
        test::CheckControlsFit(dialog.get());
        test::SavePicture(*dialog, kind, points);
        dialog->resize(dialog->size() + QSize(120, 80));
        Drain();
        test::CheckControlsFit(dialog.get());
    }

    void HundredThousandMessagesListAtOnce() {
        auto packet = BuildPacket({{7, "Huge", NumberedMessages(100000)}});
        m_owner->packet = packet.get();
        QCOMPARE(SelectConference(*packet, Ordinary), 0);
        QCOMPARE(SelectMessage(*packet, 99998), 0);
        auto dialog = Create<MessageListDialog>();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        SendMsg(dialog->Handle(), UM_REFILLMESSAGES);
        Drain();
        QCOMPARE(dialog->List()->CountRows(), 100000);
        QCOMPARE(dialog->List()->SelectedRowIndex(), 99998);
        QTreeView* pane = dialog->List()->LeadingPane();
        const QModelIndex selected = pane->model()->index(99998, 0);
        QVERIFY(pane->visualRect(selected).intersects(pane->viewport()->rect()));
    }
};

QTEST_MAIN(ListDialogsTest)
#include "ListDialogsTest.moc"
