/*
 * Drives the conference list dialog through window messages and button clicks, then checks its
 * rows, the packet and the messages its owner receives. Each test gives m_owner a packet before
 * creating the dialog, because the dialog works on the owner's packet; the list has no rows until
 * UM_FILLCONFERENCES is sent. Rows name conferences by their index in m_conferences, and commands
 * on the selected row change the packet itself. The option to show conferences without messages is
 * shared between dialogs through the "Toggles" setting.
 */
#include "reading/ConferenceListDialog.h"

#include "core/Settings.h"
#include "support/ListDialogFixture.h"
#include "support/PacketBuilder.h"

#include <QCheckBox>
#include <QPushButton>
#include <vector>

using namespace zor;
using namespace zor::test;

namespace {

// Gives indexes into m_conferences, top row first, not conference numbers: a built packet with
// conferences 7 and 9 lists them as 2 and 3.
std::vector<int> ListedConferences(const ListView& list) {
    std::vector<int> conferences;
    for (int row = 0; row < list.CountRows(); ++row) {
        conferences.push_back(list.Conferences()->ConferenceRowAt(row));
    }
    return conferences;
}

} // namespace

class ConferenceListDialogTest : public QObject, public ListDialogFixture {
    Q_OBJECT

private slots:
    void initTestCase() { InstallQtMessageBackend(); }
    void init() { StartTest(); }
    void cleanup() { EndTest(); }

    void SampleConferencesWithMessagesAreListed() {
        m_home->CopyFrom(ZOR_TEST_DATA "/samples/VISION3");
        std::unique_ptr<Packet> packet;
        QCOMPARE(m_home->Open(packet), 0);
        // The owner gets a plain pointer. The packet is declared before the dialog, so it is
        // destroyed after it.
        m_owner->packet = packet.get();
        auto dialog = Create<ConferenceListDialog>();
        QVERIFY(dialog->isHidden());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Conferences"));

        SendMsg(dialog->Handle(), UM_FILLCONFERENCES);
        // The expected rows are worked out from the packet: a conference belongs when its m_index
        // is not empty. Going through them by rising index makes the comparison check the order as
        // well.
        std::vector<int> expected;
        for (int conference = 0; conference < int(packet->m_conferences.size()); ++conference) {
            if (!packet->m_conferences[std::size_t(conference)].m_index.empty()) {
                expected.push_back(conference);
            }
        }
        // Two empty lists would also compare equal, and a single row would say nothing about
        // order.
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

        // No second UM_FILLCONFERENCES is sent: ticking the box must refill the list by itself.
        Click(dialog.get(), 235);
        Drain();
        // Two conferences were built but four are listed: indexes 0 and 1 come ahead of them in
        // the packet, and both show the number 0.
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
        // The line above replaced the whole stored value after the click. Both bits can be found
        // only if the closing dialog reads the option afresh and adds its own bit, instead of
        // writing back a copy read earlier.
        dialog.reset();
        QCOMPARE(QueryIntOption("Toggles", 0),
                 int(Toggle::ConferenceJumping | Toggle::ShowAllConferences));
        auto again = Create<ConferenceListDialog>();
        QVERIFY(Control<QCheckBox>(again.get(), 235)->isChecked());
    }

    void GotoMakesTheConferenceCurrent() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(3)}, {9, "Empty", {}}});
        m_owner->packet = packet.get();
        // Must be stored before the dialog is created, which is when the box takes its state.
        // Without it "Empty" would not be listed and there would be no row 3 to select.
        WriteIntOption("Toggles", int(Toggle::ShowAllConferences));
        auto dialog = Create<ConferenceListDialog>();
        SendMsg(dialog->Handle(), UM_FILLCONFERENCES);
        dialog->show();

        // A conference without messages is refused: nothing changes, the dialog stays.
        QCOMPARE(dialog->List()->SelectRow(3), 1);
        Click(dialog.get(), 230);
        Drain();
        // -1 means that no conference has been selected in the packet yet.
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
        // The one conference is selected once listed: Enter opens it.
        dialog->List()->LeadingPane()->setFocus();
        // Return could act both on the list and on a default button; the count of 1 below rules
        // out a second notification.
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
        // An empty list names no conference (not even the current one).
        Click(dialog.get(), 233);
        QVERIFY(!packet->m_membershipChanged);

        SendMsg(dialog->Handle(), UM_FILLCONFERENCES);
        // Filling selects the first row without any SelectRow call, and the clicks below act on
        // it.
        QCOMPARE(dialog->List()->SelectedConference(), Ordinary);
        const Conference& general = packet->m_conferences[Ordinary];
        const QAbstractItemModel& rows = *dialog->List()->Conferences();
        const auto status = [&rows](int row) {
            return rows.data(rows.index(row, int(ConferenceColumn::Status))).toString();
        };
        // Attached after the fill, so it counts only what the two clicks report: one change each.
        QSignalSpy redrawn(&rows, &QAbstractItemModel::dataChanged);
        Click(dialog.get(), 233);
        // The mask leaves other flags out of the comparison. The two requests exclude each other:
        // after the click on 234 only DropRequested may remain.
        QCOMPARE(general.m_flags & (Conference::AddRequested | Conference::DropRequested),
                 int(Conference::AddRequested));
        QCOMPARE(status(0), QStringLiteral("Add 0%"));
        Click(dialog.get(), 234);
        QCOMPARE(general.m_flags & (Conference::AddRequested | Conference::DropRequested),
                 int(Conference::DropRequested));
        QCOMPARE(status(0), QStringLiteral("Drop 0%"));
        QCOMPARE(redrawn.count(), 2);
        QCOMPARE(packet->m_conferences[Ordinary + 1].m_flags, std::uint8_t{0});
        QCOMPARE(status(1), QStringLiteral("0%"));
    }

    void SelectionFollowsTheCurrentConference() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(1)},
                                   {8, "Empty", {}},
                                   {9, "Other", NumberedMessages(1)}});
        m_owner->packet = packet.get();
        auto dialog = Create<ConferenceListDialog>();
        SendMsg(dialog->Handle(), UM_FILLCONFERENCES);
        // Index 3 has no messages and is left out, so rows and indexes part here: row 1 is
        // conference 4.
        QCOMPARE(ListedConferences(*dialog->List()), (std::vector<int>{2, 4}));
        QCOMPARE(SelectConference(*packet, Ordinary), 0);

        SendMsg(dialog->Handle(), UM_SELECTCURRENTCONFERENCE);
        QCOMPARE(dialog->List()->SelectedConference(), Ordinary);
        // Next and Previous count from the packet's current conference, not from the selected row.
        // Ordinary is still current while 4 is selected, so Previous below looks for a row before
        // Ordinary and finds none.
        SendMsg(dialog->Handle(), UM_SELECTNEXTCONFERENCE);
        QCOMPARE(dialog->List()->SelectedConference(), 4);
        // Nothing before the first row: the selection stays.
        SendMsg(dialog->Handle(), UM_SELECTPREVIOUSCONFERENCE);
        QCOMPARE(dialog->List()->SelectedConference(), 4);

        // Now 4 is current, so Previous reaches Ordinary. Selecting the current conference then
        // returns to 4, and Next has no row after it, so the selection stays there.
        QCOMPARE(SelectConference(*packet, 4), 0);
        SendMsg(dialog->Handle(), UM_SELECTPREVIOUSCONFERENCE);
        QCOMPARE(dialog->List()->SelectedConference(), Ordinary);
        SendMsg(dialog->Handle(), UM_SELECTCURRENTCONFERENCE);
        SendMsg(dialog->Handle(), UM_SELECTNEXTCONFERENCE);
        QCOMPARE(dialog->List()->SelectedConference(), 4);
    }
};

QTEST_MAIN(ConferenceListDialogTest)
#include "ConferenceListDialogTest.moc"
