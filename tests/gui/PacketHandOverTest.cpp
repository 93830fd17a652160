// The running reader's side of a hand-over: the window opens the handed packet as Open Mail
// Packet would, but never from under a dialog the user is answering.
#include "reading/PacketHandOver.h"

#include "platform/QtWindowMessage.h"
#include "reading/MainWindow.h"
#include "support/ReaderHome.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace zor;

class PacketHandOverTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ReaderHome> m_home;

private slots:
    void initTestCase() { InstallQtMessageBackend(); }
    void init() { m_home = std::make_unique<test::ReaderHome>(); }
    void cleanup() { m_home.reset(); }

    void HandedPacketWaitsBehindAQuestionThenReplacesTheOpenOne() {
        const std::string demo = m_home->CopyIn(ZOR_DEMO_PACKET, "DEMO.QWK");
        const std::string other = m_home->CopyIn(ZOR_TEST_DATA "/packets/VISION3.QWK", "V.QWK");
        MainWindow window(demo);
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        PacketHandOver handOver(window);

        // A question of the user's is up when the packet comes: it stays, and the packet
        // waits behind it.
        QMessageBox question(QMessageBox::Question, "ZOR Mail", "Question?",
                             QMessageBox::Yes | QMessageBox::No, &window);
        bool openedUnderIt = true;
        QTimer::singleShot(0, [&] {
            handOver.Receive(QString::fromStdString(other));
            QTimer::singleShot(600, [&] {
                openedUnderIt = window.CurrentPacket() == nullptr ||
                                window.CurrentPacket()->m_bbs.m_bbsId != "ZORDEMO";
                QVERIFY(question.isVisible());
                question.reject();
            });
        });
        question.exec();
        QVERIFY(!openedUnderIt);
        QTRY_VERIFY(window.CurrentPacket() != nullptr &&
                    window.CurrentPacket()->m_bbs.m_bbsId != "ZORDEMO");
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(PacketHandOverTest)
#include "PacketHandOverTest.moc"
