// Votes as a user casts them in the main window: the Vote dialog from the keyboard, an
// up-vote, Write New Poll, and what the window shows of them after the packet is reopened.
#include "compose/VoteDialog.h"

#include "core/UserMessages.h"
#include "logic/PacketTestSupport.h"
#include "platform/QtWindowMessage.h"
#include "reading/ConferenceListDialog.h"
#include "reading/HeaderBox.h"
#include "reading/MainCommands.h"
#include "reading/MainWindow.h"
#include "reading/MessageDisplay.h"
#include "support/ModalDialog.h"
#include "support/PollPacket.h"
#include "support/ReaderHome.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>
#include <memory>

using namespace zor;

namespace {

constexpr int General = FirstPacketConference + 1;

Packet& OpenedPacket(const MainWindow& window) {
    return *window.QueryPacket();
}

std::string ShownSubject(const MainWindow& window) {
    return window.findChild<HeaderBox*>()->FieldText(FieldSubject);
}

// Shows the message of the General conference with that subject, stepping there with N in
// the active window (the conference list that a load shows is put away).
void ShowGeneral(MainWindow& window, const std::string& subject) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<ConferenceListDialog*>(widget)) {
            widget->hide();
        }
    }
    QCOMPARE(SelectConference(OpenedPacket(window), General), 0);
    SendMsg(window.Handle(), UM_CONFERENCECHANGED);
    window.activateWindow();
    QTRY_VERIFY(window.isActiveWindow());
    QTRY_VERIFY(!ShownSubject(window).empty());
    if (ShownSubject(window) != subject) {
        QTest::keyClick(&window, Qt::Key_N);
    }
    QTRY_COMPARE(ShownSubject(window), subject);
}

QStringList ShownLines(const MainWindow& window) {
    QStringList lines;
    for (const DisplayLine& line : window.findChild<MessageDisplay*>()->Layout().m_lines) {
        lines << QString::fromLatin1(line.m_start, int(line.m_length));
    }
    return lines;
}

QString Subject(const Packet& packet, int conference, std::int32_t position) {
    const MessageHeader* header = nullptr;
    return GetHeader(packet, conference, position, header) == 0
               ? QString::fromLatin1(header->m_subject)
               : QString();
}

} // namespace

class VoteDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ReaderHome> m_home;
    std::string m_packet;

private slots:
    void initTestCase() { InstallQtMessageBackend(); }

    void init() {
        m_home = std::make_unique<test::ReaderHome>();
        m_packet = test::WritePollPacket(m_home->Dir());
        QVERIFY(!m_packet.empty());
    }
    void cleanup() { m_home.reset(); }

    // V opens the answers; Space ticks the one with the focus, Tab goes to the next; a third
    // answer is refused, Enter votes. The poll then shows the vote, also once the packet is closed
    // and reopened.
    void VoteWithTheKeyboardAndSeeItAfterReopening() {
        {
            MainWindow window(m_packet);
            QTRY_VERIFY(window.CurrentPacket() != nullptr);
            ShowGeneral(window, "Editors");
            QTRY_VERIFY(ShownLines(window).contains(QStringLiteral("     0   2. emacs")));
            bool boxes = false;
            const test::OnModalDialog<VoteDialog> vote([&](VoteDialog* dialog) {
                boxes = dialog->findChildren<QCheckBox*>().size() == 3;
                const auto press = [dialog](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
                    QTest::keyClick(dialog->focusWidget(), key, modifiers);
                };
                QTRY_COMPARE(dialog->focusWidget()->objectName(), QStringLiteral("answer0"));
                press(Qt::Key_Space); // vi
                press(Qt::Key_Tab);
                press(Qt::Key_Space); // emacs
                press(Qt::Key_Tab);
                press(Qt::Key_Space); // nano
                press(Qt::Key_Return);
                QVERIFY2(dialog->isVisible(), "three answers of a poll that takes two");
                press(Qt::Key_Backtab, Qt::ShiftModifier);
                press(Qt::Key_Space); // not emacs
                press(Qt::Key_Return);
            });
            QTest::keyClick(&window, Qt::Key_V);
            QVERIFY(vote.Done());
            QVERIFY(boxes);
            QCOMPARE(m_home->shown, std::vector<Text>{Text::VoteTooManyAnswers});
            QTRY_VERIFY(ShownLines(window).contains(QStringLiteral("You voted: vi, nano")));
            QCOMPARE(Subject(OpenedPacket(window), RepliesConference, 0),
                     QStringLiteral("Vote: Editors"));
            QCOMPARE(OpenedPacket(window).m_replyCount, 1);
            SendMsg(window.Handle(), WM_COMMAND, Command::Close); // packs the vote
            QVERIFY(window.CurrentPacket() == nullptr);
        }
        QVERIFY(std::filesystem::exists(m_home->Dir() + "TESTBBS.REP"));
        MainWindow window(m_packet);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        ShowGeneral(window, "Editors");
        QTRY_VERIFY(ShownLines(window).contains(QStringLiteral("You voted: vi, nano")));
    }

    // A poll that takes one answer offers round buttons, one answer with text each: the arrow
    // keys move the pick.
    void OneAnswerPollOffersRadioButtons() {
        const VoteChoices choices{"Editors?", {"vi", "", "nano"}, 1, 0x1, {}};
        VoteDialog dialog(choices, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.findChildren<QRadioButton*>().size(), 2);
        QVERIFY(dialog.findChildren<QCheckBox*>().isEmpty());
        QCOMPARE(dialog.Picked(), 0x1u);
        QTRY_COMPARE(dialog.focusWidget()->objectName(), QStringLiteral("answer0"));
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Down);
        QCOMPARE(dialog.Picked(), 0x4u);
    }

    // U up-votes the message shown; the header box says so beside its number, and a second
    // vote on it (D) takes the first one's place.
    void UpVoteShowsInTheHeaderBox() {
        MainWindow window(m_packet);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        ShowGeneral(window, "Hello");
        QTest::keyClick(&window, Qt::Key_U);
        auto* header = window.findChild<HeaderBox*>();
        QTRY_COMPARE(header->FieldText(FieldNumber), std::string("2  (votes +0 -0, yours +)"));
        QTest::keyClick(&window, Qt::Key_D);
        QTRY_COMPARE(header->FieldText(FieldNumber), std::string("2  (votes +0 -0, yours -)"));
        QCOMPARE(OpenedPacket(window).m_replyCount, 1);
        QCOMPARE(Subject(OpenedPacket(window), RepliesConference, 0),
                 QStringLiteral("Down-vote: Hello"));
        QVERIFY(m_home->shown.empty());
    }

    // Write New Poll: a poll of one answer is refused and the dialog stays; with two it is
    // stored in the Replies conference.
    void WriteNewPollStoresThePoll() {
        MainWindow window(m_packet);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        ShowGeneral(window, "Hello");
        bool stayed = false;
        const test::OnModalDialog<PollDialog> poll([&](PollDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("question"))
                ->setText(QStringLiteral("Tabs or spaces?"));
            auto* answers = dialog->findChild<QPlainTextEdit*>(QStringLiteral("answers"));
            answers->setPlainText(QStringLiteral("tabs\n"));
            QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("question")),
                            Qt::Key_Return);
            stayed = dialog->isVisible();
            answers->setPlainText(QStringLiteral("tabs\nspaces\n"));
            dialog->findChild<QComboBox*>(QStringLiteral("results"))->setCurrentIndex(1);
            QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("question")),
                            Qt::Key_Return);
        });
        window.findChild<QAction*>(QStringLiteral("id%1").arg(Command::WriteNewPoll))->trigger();
        QVERIFY(poll.Done());
        QVERIFY(stayed);
        QCOMPARE(m_home->shown, std::vector<Text>{Text::PollNeedsAnswers});
        const Packet& packet = OpenedPacket(window);
        QCOMPARE(packet.m_replyCount, 1);
        QCOMPARE(Subject(packet, RepliesConference, 0), QStringLiteral("Poll: Tabs or spaces?"));
        const MessageHeader* stored = nullptr;
        QCOMPARE(GetHeader(packet, RepliesConference, 0, stored), 0);
        const StoredVote vote = StoredVoteOf(packet, *stored);
        QCOMPARE(vote.m_answers, (std::vector<std::string>{"tabs", "spaces"}));
        QCOMPARE(vote.m_results, 1);
        QCOMPARE(vote.m_conference, std::uint16_t(1));
    }
};

QTEST_MAIN(VoteDialogTest)
#include "VoteDialogTest.moc"
