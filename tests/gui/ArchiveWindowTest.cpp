// Find in Archive as a user meets it: two packets of two boards opened one after the other
// go into the archive in the background; a word only the first had finds its message, shown
// in its colours, and Show Thread lists its answer from the second packet.
#include "reading/ArchiveWindow.h"

#include "compose/MessageEditor.h"
#include "core/Paths.h"
#include "platform/QtWindowMessage.h"
#include "reading/MainWindow.h"
#include "reading/MessageDisplay.h"
#include "reading/PacketArchiving.h"
#include "support/ReaderHome.h"
#include "support/WrittenPackets.h"

#include <QAction>
#include <QLineEdit>
#include <QProcess>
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

QAction* ActionOf(MainWindow& window, int id) {
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

class ArchiveWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ReaderHome> m_home;

private slots:
    void initTestCase() { InstallQtMessageBackend(); }
    void init() { m_home = std::make_unique<test::ReaderHome>(); }
    void cleanup() { m_home.reset(); }

    void FindsAMessageOfTheFirstPacketAndItsThreadAcrossBoth() {
        const std::string first = WritePacket(
            m_home->Path(), "ONEBBS",
            {{"10", "Alice", "Jam recipe", "Orange \x1B[1;33mmarmalade\x1B[0m needs sugar.\xE3",
              "Message-ID: <a@one>\n"},
             {"11", "Bob", "Weather", "Rain again.\xE3", "Message-ID: <b@one>\n"}});
        const std::string second =
            WritePacket(m_home->Path(), "TWOBBS",
                        {{"500", "Carol", "Re: Jam recipe", "Thanks, I will try it.\xE3",
                          "Message-ID: <c@two>\nIn-Reply-To: <a@one>\n"}});
        QVERIFY(!first.empty() && !second.empty());

        MainWindow window(first);
        auto* archiving = window.findChild<PacketArchiving*>();
        QVERIFY(archiving != nullptr);
        QSignalSpy added(archiving, &PacketArchiving::Finished);
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 15000);
        QCOMPARE(added.at(0).at(1).toLongLong(), 2);
        window.OpenHandedPacket(second);
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 2, 15000);
        QCOMPARE(added.at(1).at(1).toLongLong(), 1);
        QCOMPARE(window.CurrentPacket()->m_bbs.m_bbsId, "TWOBBS");
        QVERIFY(m_home->shown.empty());

        ActionOf(window, Command::FindInArchive)->trigger();
        auto* archive = window.findChild<ArchiveWindow*>();
        QVERIFY(archive != nullptr);
        QTRY_VERIFY(archive->isVisible());
        QSignalSpy listed(archive, &ArchiveWindow::ResultsListed);
        QTest::keyClicks(archive->QueryField(), QStringLiteral("marmalade"));
        QTRY_COMPARE(archive->Results()->topLevelItemCount(), 1);
        QTreeWidgetItem* found = archive->Results()->topLevelItem(0);
        QCOMPARE(found->text(0), QStringLiteral("ONEBBS"));
        QCOMPARE(found->text(3), QStringLiteral("Alice"));
        QCOMPARE(found->text(4), QStringLiteral("Jam recipe"));
        QVERIFY(found->data(5, Qt::UserRole + 1)
                    .toString()
                    .contains(QStringLiteral("\x01marmalade\x02")));

        QSignalSpy shown(archive, &ArchiveWindow::MessageShown);
        archive->Results()->setCurrentItem(found);
        QTRY_COMPARE(shown.count(), 1);
        QCOMPARE(archive->Shown()->m_subject, "Jam recipe");
        QVERIFY(archive->Display()->ShowsCodeColours());
        QVERIFY(archive->Display()->DecodedText().find("Orange marmalade needs sugar.") !=
                std::string::npos);

        const int before = listed.count();
        archive->findChild<QPushButton*>(QStringLiteral("ShowThread"))->click();
        QTRY_VERIFY(listed.count() > before);
        QCOMPARE(archive->Results()->topLevelItemCount(), 2);
        QCOMPARE(archive->Results()->topLevelItem(0)->text(4), QStringLiteral("Jam recipe"));
        QCOMPARE(archive->Results()->topLevelItem(1)->text(0), QStringLiteral("TWOBBS"));
        QCOMPARE(archive->Results()->topLevelItem(1)->text(4), QStringLiteral("Re: Jam recipe"));

        // Reply answers a message of the open packet, and says why it cannot answer another.
        const auto choose = [&](int row) {
            const int before = shown.count();
            archive->Results()->setCurrentItem(archive->Results()->topLevelItem(row));
            QTRY_COMPARE(shown.count(), before + 1);
        };
        auto* reply = archive->findChild<QPushButton*>(QStringLiteral("Reply"));
        choose(1);
        reply->click();
        QTRY_COMPARE(window.findChildren<MessageEditor*>().size(), 1);
        MessageEditor* editor = window.findChildren<MessageEditor*>().front();
        QVERIFY(editor->windowTitle().contains(QStringLiteral("Reply")));
        m_home->answer = MBID_YES;
        editor->close();
        QTRY_VERIFY(window.findChildren<MessageEditor*>().isEmpty() || !editor->isVisible());
        m_home->answer = MBID_NO;
        choose(0);
        reply->click();
        QCOMPARE(m_home->shown.back(), Text::ArchiveNoBoardPacket);

        // A word of the second packet alone finds none of the first.
        QTest::keyClicks(archive->QueryField(), QStringLiteral(" board:twobbs"));
        QTRY_COMPARE(archive->Results()->topLevelItemCount(), 0);
        archive->QueryField()->setText(QStringLiteral("thanks"));
        QTRY_COMPARE(archive->Results()->topLevelItemCount(), 1);
        QCOMPARE(archive->Results()->topLevelItem(0)->text(0), QStringLiteral("TWOBBS"));
    }
};

QTEST_MAIN(ArchiveWindowTest)
#include "ArchiveWindowTest.moc"
