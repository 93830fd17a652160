/*
 * Checks the packet information dialog by reading its controls back by number and comparing their
 * texts with the packet and summary it was built from. The packets come either from the sample
 * folder, opened through PacketHome, or from BuildPacket, and GetPacketSummary fills the summary
 * that goes to the dialog along with the BbsInfo. Most cases build the dialog directly, while the
 * last one goes through RunPacketInfoDialog to see the modal run and its clean-up.
 */
#include "reading/PacketInfoDialog.h"

#include "logic/PacketTestSupport.h"
#include "support/LayoutChecks.h"
#include "support/ModalDialog.h"
#include "support/PacketBuilder.h"
#include "ui/DialogUtil.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <string>

using namespace zor;
using namespace zor::test;

namespace {

// A control that is absent or is no label gives "<missing>" rather than a null pointer, so the
// caller's comparison fails with a readable text.
QString Field(const QWidget& dialog, int id) {
    const auto* label = qobject_cast<const QLabel*>(FindControl(&dialog, id));
    return label ? label->text() : QStringLiteral("<missing>");
}

} // namespace

class PacketInfoDialogTest : public QObject {
    Q_OBJECT

    PacketHome m_home;

    // The ViSiON/3 sample, opened.
    bool OpenSample(std::unique_ptr<Packet>& packet, PacketSummary& summary) {
        m_home.CopyFrom(ZOR_TEST_DATA "/samples/VISION3");
        return m_home.Open(packet) == 0 && GetPacketSummary(*packet, summary) == 0;
    }

private slots:
    void SamplePacketIsSummarised() {
        std::unique_ptr<Packet> packet;
        PacketSummary summary;
        QVERIFY(OpenSample(packet, summary));
        const QString file = QStringLiteral(ZOR_TEST_DATA "/packets/VISION3.QWK");
        // The packet was opened from the sample folder, so the path of the packed file is put in
        // by hand. Without it the size in field 310 would have no file to come from.
        summary.m_path = file.toStdString();
        PacketInfoDialog dialog(packet->m_bbs, summary, nullptr);
        // This is the size of the messages in whole blocks, block count times BlockSize, not the
        // size of the packed file.
        QCOMPARE(Field(dialog, 301),
                 QStringLiteral("%1 Bytes").arg(packet->m_blockCount * int(BlockSize)));
        // The packet file itself, beside the size of its messages.
        QCOMPARE(Field(dialog, 310), QStringLiteral("%1 Bytes").arg(QFileInfo(file).size()));
        QCOMPARE(Field(dialog, 311), QStringLiteral("VISION3"));
        QCOMPARE(Field(dialog, 302), QString::number(packet->m_messageCount));
        QCOMPARE(Field(dialog, 303), QStringLiteral("0"));
        // "Personal" and "Replies" count too.
        QCOMPARE(Field(dialog, 300), QString::number(packet->m_conferences.size()));
        QCOMPARE(Field(dialog, 306), QString::fromStdString(packet->m_bbs.m_bbsName.substr(0, 79)));
        QCOMPARE(Field(dialog, 304), QString::fromStdString(packet->m_bbs.m_packetDate));
        QStringList frames;
        for (const QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
            frames << group->title();
        }
        // Sorted because only the set of frame titles matters here, not the order in which
        // findChildren meets them.
        frames.sort();
        QCOMPARE(frames, (QStringList{" From BBS: ", " Packet: "}));
    }

    void FitsItsFontAndIsPictured_data() { AddFontSizeRows(); }

    void FitsItsFontAndIsPictured() {
        QFETCH(int, points);
        // Made before the dialog and destroyed after it, so the dialog spends its whole life under
        // this row's font size.
        const FontPoints font(points);
        std::unique_ptr<Packet> packet;
        PacketSummary summary;
        QVERIFY(OpenSample(packet, summary));
        PacketInfoDialog dialog(packet->m_bbs, summary, nullptr);
        dialog.show();
        // The fit checks measure real geometry, so they wait until the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        CheckFitsScreen(&dialog);
        CheckControlsFit(&dialog);
        SavePicture(dialog, QStringLiteral("PacketInfo"), points);
    }

    void EmptyTextsReadNotAvailable() {
        auto packet = BuildPacket({{7, "General", NumberedMessages(3)}}, {{"Reply"}});
        PacketSummary summary;
        GetPacketSummary(*packet, summary);
        summary.m_path = "/nonexistent/GONE.QWK"; // a resumed packet whose file has gone
        // An empty BbsInfo leaves the board's texts blank and the missing file leaves no size, so
        // all eight fields fall back to "N/A". The counts still come from the summary: one
        // conference plus "Personal" and "Replies" makes 3.
        PacketInfoDialog dialog(BbsInfo{}, summary, nullptr);
        for (const int id : {304, 305, 306, 307, 308, 309, 310, 311}) {
            QCOMPARE(Field(dialog, id), QStringLiteral("N/A"));
        }
        QCOMPARE(Field(dialog, 302), QStringLiteral("3"));
        QCOMPARE(Field(dialog, 303), QStringLiteral("1"));
        QCOMPARE(Field(dialog, 300), QStringLiteral("3"));
        QCOMPARE(Field(dialog, 301), QStringLiteral("512 Bytes"));
    }

    // Each text is longer than its field keeps. The name goes from 90 characters to 79, the
    // address from 12 times 8, or 96, to 79, and the packet date from 25 to 19.
    void LongTextsAreCut() {
        BbsInfo bbs;
        bbs.m_bbsName = std::string(90, 'N');
        bbs.m_sysop = std::string(40, 'S');
        bbs.m_bbsPhone = std::string(30, '5');
        bbs.m_packetDate = std::string(25, '1');
        for (int i = 0; i < 12; ++i) {
            bbs.m_bbsCity += "Address ";
        }
        PacketInfoDialog dialog(bbs, PacketSummary{}, nullptr);
        // The name and the address wrap within their room.
        for (const int id : {306, 307}) {
            const auto* label = qobject_cast<const QLabel*>(FindControl(&dialog, id));
            QVERIFY(label->wordWrap());
            // The height the wrapped text needs at the label's present width must not exceed the
            // height the label has, or lines would be lost.
            QVERIFY(label->heightForWidth(label->width()) <= label->height());
        }
        QCOMPARE(Field(dialog, 307).size(), 79);
        QCOMPARE(Field(dialog, 306).size(), 79);
        QCOMPARE(Field(dialog, 308).size(), 29);
        QCOMPARE(Field(dialog, 309).size(), 19);
        QCOMPARE(Field(dialog, 304).size(), 19);
    }

    void OkCloses() {
        auto packet = BuildPacket({});
        QWidget owner;
        // Set up before the dialog runs, because RunPacketInfoDialog returns only once the dialog
        // has closed. Control 1 is the OK button.
        const test::OnModalDialog<PacketInfoDialog> ok([&owner](PacketInfoDialog* dialog) {
            QCOMPARE(dialog->parentWidget(), &owner);
            qobject_cast<QPushButton*>(FindControl(dialog, 1))->click();
            QVERIFY(!dialog->isVisible());
        });
        RunPacketInfoDialog(*packet, &owner);
        // Done() proves that the handler met the dialog; without it the checks inside could be
        // passed over unnoticed. The next check shows that no closed dialog stays behind as a
        // child of the owner.
        QVERIFY(ok.Done());
        QVERIFY(!owner.findChild<PacketInfoDialog*>());
    }
};

QTEST_MAIN(PacketInfoDialogTest)
#include "PacketInfoDialogTest.moc"
