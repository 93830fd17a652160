/*
 * Checks the two list models, MessageRowModel and ConferenceRowModel, without a view, on packets
 * built in memory. BuildPacket makes the packet, AllocateRows gives a batch of a set capacity, the
 * fill functions add rows to it, and InsertRows hands batch and packet to the model. Cell then
 * reads back the text a view would draw. The model reads its texts from the packet at each call,
 * so the packet has to outlive the model, and a change in the packet shows without a new insert.
 */
#include "ui/ListModels.h"

#include "platform/National.h"
#include "reading/MessageOrder.h"
#include "support/PacketBuilder.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace zor;
using namespace zor::test;

namespace {

// Index of the first conference given to BuildPacket. Two others stand before it, "Personal" at 0
// and "Replies" at 1, so a packet built with two conferences lists four rows.
constexpr int Ordinary = FirstPacketConference;

// toString() makes an empty string of an invalid value, so an unread mark and an unreadable row
// look alike here. A test that has to tell them apart asks data() for isValid().
QString Cell(const QAbstractItemModel& model, int row, MessageColumn column,
             int role = Qt::DisplayRole) {
    return model.data(model.index(row, int(column)), role).toString();
}

QString Cell(const QAbstractItemModel& model, int row, ConferenceColumn column) {
    return model.data(model.index(row, int(column))).toString();
}

// Every position of a conference, as the message list fills them.
void FillConference(MessageRowModel& model, const Packet& packet, int conference,
                    int order = OrderSubjectNumber) {
    // QCOMPARE and QVERIFY return from this helper only. After a failure here the calling test
    // goes on with a model that was not filled, so the first failure reported is the one to look
    // at.
    std::int32_t count = 0;
    QCOMPARE(GetMessageCount(packet, conference, count), 0);
    auto batch = AllocateRows<MessageRow>(std::size_t(count));
    QVERIFY(batch);
    // The batch holds exactly `count` rows and positions run from 0, so row n of the model shows
    // position n. The tests index rows on that assumption.
    for (std::int32_t position = 0; position < count; ++position) {
        QCOMPARE(FillMessageRow(*batch, conference, position, order), 0);
    }
    model.InsertRows(packet, *batch);
}

// Conferences go in by index without gaps, so row and conference index are equal afterwards; the
// lookups in both directions are tested against that.
void FillAllConferences(ConferenceRowModel& model, const Packet& packet) {
    auto batch = AllocateRows<std::int32_t>(packet.m_conferences.size());
    for (int conference = 0; conference < int(packet.m_conferences.size()); ++conference) {
        FillConferenceRow(*batch, conference);
    }
    model.InsertRows(packet, *batch);
}

} // namespace

class ListModelsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Static, because only the address is handed over and the later tests run after this slot
        // has returned. With these settings 12/21/93 shows as 21.12.93 and 09:05 as 9:05, which
        // the expected texts depend on.
        static const NationalSettings national{1, ".", true, ":"};
        SetNationalSettingsForTest(&national);
    }

    void MessageRowsShowTheHeaderFields() {
        // The fields of a built message come in the order subject, number, from, to, date, time.
        // The 7 is the conference's own number, not its index.
        auto packet = BuildPacket({{7,
                                    "General",
                                    {{"RE: Lunch", "1234", "ALICE", "BOB", "12/21/93", "09:05"},
                                     {"Lunch", "99", "BOB", "ALICE", "12-21-93", "13:40"}}}});
        MessageRowModel model;
        // Attached while the model is still empty, so that the tester also sees the signals of the
        // insert. It is declared after the model and thus destroyed before it.
        QAbstractItemModelTester tester(&model);
        FillConference(model, *packet, Ordinary);

        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(Cell(model, 0, MessageColumn::From), QStringLiteral("ALICE"));
        QCOMPARE(Cell(model, 0, MessageColumn::To), QStringLiteral("BOB"));
        QCOMPARE(Cell(model, 0, MessageColumn::Subject), QStringLiteral("RE: Lunch"));
        QCOMPARE(Cell(model, 0, MessageColumn::Conference), QStringLiteral("General"));
        QCOMPARE(Cell(model, 0, MessageColumn::Number), QStringLiteral("1234"));
        QCOMPARE(Cell(model, 0, MessageColumn::Time), QStringLiteral("9:05"));
        // Slashes and dashes give the same date.
        QCOMPARE(Cell(model, 0, MessageColumn::Date), QStringLiteral("21.12.93"));
        QCOMPARE(Cell(model, 1, MessageColumn::Date), Cell(model, 0, MessageColumn::Date));
        QCOMPARE(model.data(model.index(0, int(MessageColumn::Date)), SortRole),
                 model.data(model.index(1, int(MessageColumn::Date)), SortRole));
        // Numbers order as numbers, not as text.
        QVERIFY(model.data(model.index(1, int(MessageColumn::Number)), SortRole).toUInt() <
                model.data(model.index(0, int(MessageColumn::Number)), SortRole).toUInt());
        // The mask drops the vertical half of the alignment, so only the right alignment of
        // numbers is required.
        QCOMPARE(model.data(model.index(0, int(MessageColumn::Number)), Qt::TextAlignmentRole)
                         .value<Qt::Alignment>() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
        QCOMPARE(model.headerData(int(MessageColumn::Read), Qt::Horizontal).toString(),
                 QStringLiteral("Read:"));
        QCOMPARE(model.headerData(int(MessageColumn::Number), Qt::Horizontal).toString(),
                 QStringLiteral("Msg#:"));
    }

    // The text keeps the two digits of the year, while the sort key needs a century: 26 has to
    // come after 99, as 2026 comes after 1999.
    void DatesShowTheYearAsWrittenAndOrderAcrossTheCentury() {
        auto packet = BuildPacket({{7,
                                    "General",
                                    {{"A", "1", "X", "Y", "12-20-26", "10:00"},
                                     {"B", "2", "X", "Y", "12-31-99", "10:00"}}}});
        MessageRowModel model;
        FillConference(model, *packet, Ordinary);
        QCOMPARE(Cell(model, 0, MessageColumn::Date), QStringLiteral("20.12.26"));
        QVERIFY(model.data(model.index(1, int(MessageColumn::Date)), SortRole).toLongLong() <
                model.data(model.index(0, int(MessageColumn::Date)), SortRole).toLongLong());
    }

    void HugeDateAndTimeFieldsStillOrder() {
        auto packet = BuildPacket({{7,
                                    "General",
                                    {{"A", "1", "X", "Y", "99999999", "99999"},
                                     {"B", "2", "X", "Y", "1/2/9999", "9:999"}}}});
        MessageRowModel model;
        FillConference(model, *packet, Ordinary);
        // The key is year * 10000 + month * 100 + day. Without a separator the whole field counts
        // as the month and the missing year as 2000, which gives 10019999900. That is beyond 32
        // bits, hence toLongLong().
        QCOMPARE(model.data(model.index(0, int(MessageColumn::Date)), SortRole).toLongLong(),
                 2000LL * 10000 + 99999999LL * 100);
        // A year of four digits is taken as it stands: month 1 and day 2 add 102 to 99990000.
        QCOMPARE(model.data(model.index(1, int(MessageColumn::Date)), SortRole).toLongLong(),
                 9999LL * 10000 + 102);
        // Minutes are not limited to 59: 9:999 becomes 540 + 999 = 1539.
        QCOMPARE(model.data(model.index(1, int(MessageColumn::Time)), SortRole).toInt(),
                 9 * 60 + 999);
    }

    void ReadMarkIsReadFromThePacketWhenDrawn() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(2)}});
        MessageRowModel model;
        QAbstractItemModelTester tester(&model);
        FillConference(model, *packet, Ordinary);
        QCOMPARE(Cell(model, 1, MessageColumn::Read), QString());

        // The mark is set after the insert and the model is not told. The cell still changes,
        // because the row holds no copy of the mark.
        QCOMPARE(MarkRead(*packet, Ordinary, 1, 1), 0);
        // The code page 437 check mark (0xFB), centred.
        QCOMPARE(Cell(model, 1, MessageColumn::Read), QString(QChar(0x221A)));
        QCOMPARE(model.data(model.index(1, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(Cell(model, 0, MessageColumn::Read), QString());
    }

    void KeyFollowsTheSortOrder_data() {
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("key");
        QTest::newRow("from") << int(OrderFrom) << "ALICE";
        QTest::newRow("to") << int(OrderTo) << "BOB";
        QTest::newRow("date") << int(OrderDate) << "12/21/93";
        QTest::newRow("number") << int(OrderNumber) << "1234";
        QTest::newRow("subject") << int(OrderSubject) << "Lunch";
        QTest::newRow("thread") << int(OrderSubjectChain) << "Lunch";
    }

    // The order given to FillMessageRow decides what KeyRole returns, whichever column is asked;
    // here it is the Read column. For both subject orders the reply prefix goes, also in lower
    // case and without a blank: "re:Lunch" gives "Lunch".
    void KeyFollowsTheSortOrder() {
        QFETCH(int, order);
        QFETCH(QString, key);
        auto packet = BuildPacket(
            {{7, "General", {{"re:Lunch", "1234", "ALICE", "BOB", "12/21/93", "09:05"}}}});
        MessageRowModel model;
        FillConference(model, *packet, Ordinary, order);
        QCOMPARE(Cell(model, 0, MessageColumn::Read, KeyRole), key);
    }

    void TypeAheadMatchesTheKey() {
        auto packet = BuildPacket(
            {{7,
              "General",
              {{"Apples", "1", "ZED"}, {"RE: Bananas", "2", "YVES"}, {"Cherries", "3", "XAVER"}}}});
        MessageRowModel model;
        FillConference(model, *packet, Ordinary, OrderSubject);
        // The search names the From column and the display text, yet "ban" finds the row from
        // YVES. match() compares the row's key, here the subject without "RE: ", and without
        // MatchCaseSensitive it ignores case.
        const QModelIndexList found =
            model.match(model.index(0, int(MessageColumn::From)), Qt::DisplayRole,
                        QStringLiteral("ban"), 1, Qt::MatchStartsWith | Qt::MatchWrap);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.front().row(), 1);
    }

    void BatchInsertsOnlyFilledRowsInOneStep() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(5)}});
        MessageRowModel model;
        QAbstractItemModelTester tester(&model);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        // Room for three rows, but two are filled: the unused one must not appear in the model.
        auto batch = AllocateRows<MessageRow>(3);
        for (std::int32_t position = 0; position < 2; ++position) {
            QCOMPARE(FillMessageRow(*batch, Ordinary, position, OrderSubject), 0);
        }
        model.InsertRows(*packet, *batch);
        QCOMPARE(model.rowCount(), 2);

        auto full = AllocateRows<MessageRow>(1);
        QCOMPARE(FillMessageRow(*full, Ordinary, 4, OrderSubject), 0);
        // A full batch refuses a further row with -1 and keeps what it has. The model then gains
        // position 4 only, whose message number is 5 because numbers start at 1.
        QCOMPARE(FillMessageRow(*full, Ordinary, 3, OrderSubject), -1);
        model.InsertRows(*packet, *full);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(Cell(model, 2, MessageColumn::Number), QStringLiteral("5"));
        // One signal for each InsertRows call, not for each row: three rows came in two steps.
        QCOMPARE(inserted.count(), 2);
    }

    // At 8 bytes a row this request exceeds the address space. The result has to test false; an
    // exception or a size that wrapped round would fail here.
    void OutOfMemoryAllocatesNothing() { QVERIFY(!AllocateRows<MessageRow>(std::size_t(-1) / 2)); }

    void RemoveConferenceRowsKeepsOtherConferences() {
        // The second argument holds the replies, which end up in RepliesConference.
        auto packet = BuildPacket({{7, "General", NumberedMessages(3)}},
                                  {{"My reply", "0"}, {"Another", "0"}});
        MessageRowModel model;
        QAbstractItemModelTester tester(&model);
        // Rows of several conferences interleaved, as a found list holds them.
        auto batch = AllocateRows<MessageRow>(5);
        FillMessageRow(*batch, Ordinary, 0, OrderSubject);
        FillMessageRow(*batch, RepliesConference, 0, OrderSubject);
        FillMessageRow(*batch, RepliesConference, 1, OrderSubject);
        FillMessageRow(*batch, Ordinary, 2, OrderSubject);
        FillMessageRow(*batch, RepliesConference, 1, OrderSubject);
        model.InsertRows(*packet, *batch);

        // The rows to remove lie in two separate runs, 1 to 2 and 4, and one position occurs
        // twice. The two ordinary rows must stay in their order, positions 0 and 2.
        model.RemoveConferenceRows(RepliesConference);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.RowAt(0)->position, 0);
        QCOMPARE(model.RowAt(1)->position, 2);
        QCOMPARE(model.RowAt(1)->conference, Ordinary);

        model.RemoveAllRows();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.RowAt(0));
    }

    void UnreadableHeaderShowsAnEmptyRow() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(2)}});
        // Clears the mark that says block 2 holds a header, which is the header of the second
        // message. Its row stays in the list, so later rows would keep their places, but gives
        // invalid data.
        packet->m_headerBlocks[2] = false;
        MessageRowModel model;
        QAbstractItemModelTester tester(&model);
        FillConference(model, *packet, Ordinary);
        QCOMPARE(model.rowCount(), 2);
        QVERIFY(!model.data(model.index(1, int(MessageColumn::Subject))).isValid());
        QCOMPARE(Cell(model, 0, MessageColumn::Subject), QStringLiteral("Subject 1"));
    }

    void ConferenceRowsShowNumberNameCountAndStatus() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(4)}, {12, "Empty", {}}});
        packet->m_conferences[Ordinary].m_readCount = 1;
        // The status shows a stored percentage, so this has to follow a change of m_readCount. One
        // of four read gives 25%; a conference without messages has no percentage and shows N/A.
        UpdateReadPercents(*packet);
        ConferenceRowModel model;
        QAbstractItemModelTester tester(&model);
        FillAllConferences(model, *packet);

        QCOMPARE(model.rowCount(), 4);
        // "Personal" and "Replies" carry numbers that are negative in 16 bits: they list 0.
        QCOMPARE(Cell(model, 0, ConferenceColumn::Number), QStringLiteral("0"));
        QCOMPARE(Cell(model, 1, ConferenceColumn::Number), QStringLiteral("0"));
        QCOMPARE(Cell(model, 1, ConferenceColumn::Name), QStringLiteral("Replies"));
        QCOMPARE(Cell(model, 2, ConferenceColumn::Number), QStringLiteral("7"));
        QCOMPARE(Cell(model, 2, ConferenceColumn::Count), QStringLiteral("4"));
        QCOMPARE(Cell(model, 2, ConferenceColumn::Status), QStringLiteral("25%"));
        QCOMPARE(Cell(model, 3, ConferenceColumn::Status), QStringLiteral("N/A"));
        // FindConferenceRow goes from conference to row and ConferenceRowAt from row to
        // conference. Both answer -1 when there is no match.
        QCOMPARE(model.FindConferenceRow(3), 3);
        QCOMPARE(model.FindConferenceRow(9), -1);
        QCOMPARE(model.ConferenceRowAt(2), Ordinary);
        QCOMPARE(model.ConferenceRowAt(4), -1);
        QCOMPARE(model.headerData(int(ConferenceColumn::Status), Qt::Horizontal).toString(),
                 QStringLiteral("Status:"));
        QCOMPARE(
            model.headerData(int(ConferenceColumn::Count), Qt::Horizontal, Qt::TextAlignmentRole)
                    .value<Qt::Alignment>() &
                Qt::AlignHorizontal_Mask,
            Qt::AlignRight);

        // The status follows the packet: the row reads it when drawn.
        packet->m_conferences[Ordinary].m_readCount = 4;
        UpdateReadPercents(*packet);
        QCOMPARE(Cell(model, 2, ConferenceColumn::Status), QStringLiteral("100%"));
        // A QWKE door's TOREADER.EXT names the area as selected.
        packet->m_conferences[Ordinary].m_subscribed = true;
        QCOMPARE(Cell(model, 2, ConferenceColumn::Status), QStringLiteral("Sub 100%"));
    }

    void HundredThousandMessagesListWithoutCopies() {
        // More messages than 16 bits can count, so a position cut to 65535 would show the wrong
        // subject in the last row.
        auto packet = BuildPacket({{7, "Huge", NumberedMessages(100000)}});
        MessageRowModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        FillConference(model, *packet, Ordinary);
        QCOMPARE(model.rowCount(), 100000);
        QCOMPARE(Cell(model, 99999, MessageColumn::Subject), QStringLiteral("Subject 100000"));
        // A row is its conference and position; its texts are the packet's bytes.
        static_assert(sizeof(MessageRow) == 8);
        // GetHeader points this into the packet's own image. Writing through it changes what the
        // row draws, which a copied text would not follow.
        MessageHeader* header = nullptr;
        QCOMPARE(GetHeader(*packet, Ordinary, 99999, header), 0);
        PutText(header->m_subject, "Changed in the packet");
        QCOMPARE(Cell(model, 99999, MessageColumn::Subject),
                 QStringLiteral("Changed in the packet"));
    }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is declared in a
// source file.
QTEST_MAIN(ListModelsTest)
#include "ListModelsTest.moc"
