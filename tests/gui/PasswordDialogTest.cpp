/*
 * Checks the dialog that asks for a board's password: what it says, what it hands back and whether
 * it fits its font. Ask opens it through AskBoardPassword and returns while it is still up, so a
 * case then finds it among the top-level windows, types or clicks, and waits for the callback to
 * fill the shared answer. Each case has to close its dialog, as the next one looks for it by name
 * and visibility.
 */
#include "connect/PasswordDialog.h"

#include "core/Boards.h"
#include "support/LayoutChecks.h"
#include "ui/DialogUtil.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <optional>

using namespace zor;
using namespace zor::test;

namespace {

// Looks for a visible window, so a dialog that is closed but not yet deleted is passed over. Gives
// null when none is up.
QDialog* PasswordDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("BoardPasswordDialog") && window->isVisible()) {
            return qobject_cast<QDialog*>(window);
        }
    }
    return nullptr;
}

bool SaysSomewhere(const QDialog* dialog, const char* words) {
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(), [words](const QLabel* label) {
        return label->text().contains(QLatin1String(words));
    });
}

} // namespace

class PasswordDialogTest : public QObject {
    Q_OBJECT

    QWidget m_window;

    // The answer has three states: an empty outer optional means no reply yet, an empty inner one
    // means cancelled, and a filled inner one holds the typed text. It is shared because the
    // callback writes to it after Ask has returned.
    std::shared_ptr<std::optional<std::optional<QString>>> Ask(bool refused, bool noStore) {
        Board board;
        board.name = "Local Board";
        board.host = "bbs.example.org";
        board.user = "sysop";
        auto answer = std::make_shared<std::optional<std::optional<QString>>>();
        AskBoardPassword(&m_window, board, refused, noStore,
                         [answer](const std::optional<QString>& typed) { *answer = typed; });
        // QTRY_VERIFY leaves its function with a bare return when it fails, which does not compile
        // in one that returns a value, so it gets a void lambda of its own.
        [] { QTRY_VERIFY(PasswordDialog() != nullptr); }();
        return answer;
    }

private slots:
    void initTestCase() { m_window.show(); }

    void SaysWhyItAsksAndGivesWhatWasTyped() {
        const auto answer = Ask(true, true);
        QDialog* dialog = PasswordDialog();
        QVERIFY(SaysSomewhere(dialog, "bbs.example.org refused the password of sysop"));
        QVERIFY(SaysSomewhere(dialog, "keeps it only until it ends"));
        auto* field = qobject_cast<QLineEdit*>(FindControl(dialog, 150));
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QTest::keyClicks(field, QStringLiteral("typed once"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(answer->has_value());
        // The first star goes through the shared pointer, the second through the outer optional,
        // which is why has_value is awaited first.
        QCOMPARE(**answer, std::optional(QStringLiteral("typed once")));
    }

    void CancelGivesNone() {
        const auto answer = Ask(false, false);
        QDialog* dialog = PasswordDialog();
        QVERIFY(SaysSomewhere(dialog, "The password of sysop at bbs.example.org"));
        QVERIFY(!SaysSomewhere(dialog, "keeps it only"));
        // Text is typed before cancelling to show that it is dropped and not passed on.
        QTest::keyClicks(FindControl(dialog, 150), QStringLiteral("not sent"));
        QTest::mouseClick(FindControl(dialog, 2), Qt::LeftButton);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, std::nullopt);
    }

    void FitsItsFontAndIsPictured_data() { AddFontSizeRows(); }

    void FitsItsFontAndIsPictured() {
        QFETCH(int, points);
        const FontPoints font(points);
        const auto answer = Ask(true, true);
        QDialog* dialog = PasswordDialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        CheckFitsScreen(dialog);
        CheckControlsFit(dialog);
        SavePicture(*dialog, QStringLiteral("BoardPassword"), points);
        // Closing the dialog brings the callback, and it keeps the next row's search from finding
        // this one.
        dialog->reject();
        QTRY_VERIFY(answer->has_value());
    }
};

QTEST_MAIN(PasswordDialogTest)
#include "PasswordDialogTest.moc"
