/*
 * Checks the question whether to trust a board's certificate, and what is saved after each answer.
 * AskTrustCertificate returns while its dialog is still open and reports through a callback, so
 * the tests ask, find the dialog among the top-level windows, work it, and then wait for the
 * answer to arrive. Two boards are saved before each test and the question is about the second
 * one, so a certificate stored with the wrong board shows up.
 */
#include "connect/TrustCertificateDialog.h"

#include "core/Boards.h"
#include "core/Settings.h"
#include "support/LayoutChecks.h"
#include "support/TempHome.h"
#include "ui/DialogUtil.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <optional>

using namespace zor;
using namespace zor::test;

namespace {

// Compared as text both in the field and in the saved board, so its case and colons have to
// survive unchanged.
const QString kFingerprint = QStringLiteral(
    "3F:A9:07:C2:5B:E1:44:90:D8:6A:1C:F3:77:0B:E2:59:AD:14:C8:36:9E:F0:52:7B:0D:A4:E8:13:6C:95:"
    "B2:4F");

// Both boards get the same bbsId and differ only in name and host, so a lookup by bbsId alone
// could not tell them apart.
Board TestBoard(const char* name, const char* host) {
    Board board;
    board.name = name;
    board.bbsId = "TEST";
    board.host = host;
    return board;
}

// Only a visible window counts, so a dialog that was closed but still exists is passed over. Null
// when there is none.
QDialog* TrustDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("TrustCertificateDialog") &&
            window->isVisible()) {
            return qobject_cast<QDialog*>(window);
        }
    }
    return nullptr;
}

} // namespace

class TrustCertificateDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    // Parent of each dialog. It is shared by the tests, while the home and the settings are made
    // anew.
    QWidget m_window;

    std::shared_ptr<std::optional<bool>> Ask() {
        // Empty means not answered yet, which differs from an answer of false. The callback shares
        // ownership, so it can still write here should it run after the test has let go.
        auto answer = std::make_shared<std::optional<bool>>();
        AskTrustCertificate(&m_window, TestBoard("Second Board", "second.example.org"),
                            kFingerprint, [answer](bool trusted) { *answer = trusted; });
        // QTRY_VERIFY leaves with a bare return on failure, which only a function without a result
        // allows; hence the lambda. After a failure Ask() still returns and the test is marked as
        // failed.
        [] { QTRY_VERIFY(TrustDialog() != nullptr); }();
        return answer;
    }

private slots:
    void init() {
        m_home = std::make_unique<TempHome>();
        OpenSettings(m_home->Dir() + "ZORMAIL.INI");
        // The tests rely on this order: index 0 is the bystander, index 1 the board that is asked
        // about.
        const std::vector<Board> boards{TestBoard("First Board", "first.example.org"),
                                        TestBoard("Second Board", "second.example.org")};
        QVERIFY(SaveBoards(boards));
        m_window.show();
    }

    void cleanup() {
        CloseSettings();
        m_home.reset();
    }

    void ShowsTheFingerprintAndTrustRemembersItWithItsBoard() {
        const auto answer = Ask();
        QDialog* dialog = TrustDialog();
        auto* shown = qobject_cast<QLineEdit*>(FindControl(dialog, 151));
        QCOMPARE(shown->text(), kFingerprint);
        QVERIFY(shown->isReadOnly());
        const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
            return label->text().contains(QLatin1String("second.example.org")) &&
                   label->text().contains(QLatin1String("Second Board"));
        }));
        // Enter alone trusts nothing.
        QVERIFY(qobject_cast<QPushButton*>(FindControl(dialog, 2))->isDefault());
        QTest::mouseClick(FindControl(dialog, 1), Qt::LeftButton);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, true);
        // Loaded again from the settings, so this checks what was saved and not a copy in memory.
        const std::vector<Board> boards = LoadBoards();
        QCOMPARE(boards[1].certificate, kFingerprint.toStdString());
        QCOMPARE(boards[0].certificate, std::string());
    }

    void CancelAndEscapeTrustNothing_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }

    void CancelAndEscapeTrustNothing() {
        QFETCH(bool, escape);
        const auto answer = Ask();
        if (escape) {
            QTest::keyClick(TrustDialog(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(FindControl(TrustDialog(), 2), Qt::LeftButton);
        }
        // Escape has to report false through the callback as Cancel does; merely closing without
        // an answer would time out here.
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, false);
        QCOMPARE(LoadBoards()[1].certificate, std::string());
    }

    void FitsItsFontAndIsPictured_data() { AddFontSizeRows(); }

    void FitsItsFontAndIsPictured() {
        QFETCH(int, points);
        const FontPoints font(points);
        const auto answer = Ask();
        QDialog* dialog = TrustDialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        CheckFitsScreen(dialog);
        CheckControlsFit(dialog);
        SavePicture(*dialog, QStringLiteral("TrustCertificate"), points);
        dialog->reject();
        // Waiting for the answer ends this dialog within its own row, before the next row looks
        // for one.
        QTRY_VERIFY(answer->has_value());
    }
};

QTEST_MAIN(TrustCertificateDialogTest)
#include "TrustCertificateDialogTest.moc"
