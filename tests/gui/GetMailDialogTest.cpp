// The progress window of Get New Mail: what it says at each step, and that it fits its font.
#include "connect/GetMailDialog.h"

#include "support/LayoutChecks.h"
#include "transfer/MailTransfer.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace zor;

// Feeds made-up progress to the dialog, with no transfer behind it, and reads back what its
// labels, bar and button show, finding them by object name. ShowProgress moves the dialog from
// step to step, and a cancel comes back as the CancelRequested signal. The amount text is checked
// apart from the window, since TransferAmountText needs none.
class GetMailDialogTest : public QObject {
    Q_OBJECT

private slots:
    void AmountsReadAsSizesWithTheRate() {
        QCOMPARE(TransferAmountText(0, 0, 0), QStringLiteral("0 bytes, 0 bytes/s"));
        // 1536 / 1024 gives 1.5 kB. A total of 0, as in the other two cases, means the size is
        // unknown and leaves out the "of" part.
        QCOMPARE(TransferAmountText(1536, 3 * 1024 * 1024, 2048),
                 QStringLiteral("1.5 kB of 3.0 MB, 2.0 kB/s"));
        QCOMPARE(TransferAmountText(5 * 1024 * 1024, 0, 1024 * 1024),
                 QStringLiteral("5.0 MB, 1.0 MB/s"));
    }

    void ShowsEachStepAndCancelsOnce() {
        GetMailDialog dialog(nullptr, "Dove");
        dialog.show();
        auto* step = dialog.findChild<QLabel*>(QStringLiteral("id130"));
        auto* bar = dialog.findChild<QProgressBar*>(QStringLiteral("id131"));
        QCOMPARE(step->text(), QStringLiteral("Connecting to Dove…"));
        // Logging in moves no bytes yet: it still connects.
        dialog.ShowProgress({TransferStep::SendingReply, 0, 0, 0});
        QCOMPARE(step->text(), QStringLiteral("Connecting to Dove…"));
        dialog.ShowProgress({TransferStep::SendingReply, 500, 1000, 100});
        QCOMPARE(step->text(), QStringLiteral("Sending your replies to Dove…"));
        QCOMPARE(bar->maximum(), 1000);
        QCOMPARE(bar->value(), 500);
        // A board building its packet gives no size: the bar only shows that it works.
        dialog.ShowProgress({TransferStep::FetchingPacket, 0, 0, 0});
        QCOMPARE(step->text(), QStringLiteral("Fetching the new packet from Dove…"));
        // The maximum of 1000 from the step before must not linger: a range of 0 to 0 is what
        // makes Qt draw a busy bar.
        QCOMPARE(bar->maximum(), 0);

        QSignalSpy cancelled(&dialog, &GetMailDialog::CancelRequested);
        auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("id2"));
        cancel->click();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // Escape is a second way to cancel, and after the click it must not send the signal again.
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(!cancel->isEnabled());
        // It stays until the transfer has stopped.
        QVERIFY(dialog.isVisible());
    }

    void FitsItsFontAndIsPictured_data() { test::AddFontSizeRows(); }

    void FitsItsFontAndIsPictured() {
        QFETCH(int, points);
        const test::FontPoints font(points);
        GetMailDialog dialog(nullptr, "Dove-Net Hub of the Long Name");
        // Nine-digit amounts and a long board name make the texts wide, so the layout checks catch
        // a control that is too narrow for them.
        dialog.ShowProgress({TransferStep::FetchingPacket, 123456789, 987654321, 12345678});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        test::CheckFitsScreen(&dialog);
        test::CheckControlsFit(&dialog);
        test::SavePicture(dialog, QStringLiteral("GetMail"), points);
    }
};

QTEST_MAIN(GetMailDialogTest)
#include "GetMailDialogTest.moc"
