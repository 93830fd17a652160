// The reading window's archive as it meets trouble: a damaged archive is told plainly,
// reading goes on, and the archive is rebuilt on request and takes the packet then; with
// the archive switched off nothing is added.
#include "reading/PacketArchiving.h"

#include "archive/Archive.h"
#include "core/Settings.h"
#include "platform/QtWindowMessage.h"
#include "reading/MainWindow.h"
#include "support/ReaderHome.h"
#include "support/WrittenPackets.h"

#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace zor;
using test::WritePacket;

// Each case gets its own ReaderHome and a freshly written packet of two messages, so a count of 2
// below means the whole packet reached the archive.
class PacketArchivingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ReaderHome> m_home;
    std::string m_packet;

    // Opens a second Archive on the default path and lets it go on return. The -1 keeps an archive
    // that does not open apart from an empty one, which would give 0.
    std::int64_t ArchivedCount() {
        Archive archive;
        return archive.Open(Archive::DefaultPath()) == ArchiveStatus::Ok ? archive.MessageCount()
                                                                         : -1;
    }

private slots:
    void initTestCase() { InstallQtMessageBackend(); }
    void init() {
        m_home = std::make_unique<test::ReaderHome>();
        m_packet =
            WritePacket(m_home->Path(), "ONEBBS",
                        {{"1", "Alice", "Hello", "Hello there.\xE3", "Message-ID: <1@one>\n"},
                         {"2", "Bob", "Again", "Hi again.\xE3", "Message-ID: <2@one>\n"}});
        QVERIFY(!m_packet.empty());
    }
    void cleanup() { m_home.reset(); }

    // The inner braces close the stream, so all 8192 bytes are on disk before the window looks for
    // its archive.
    void ADamagedArchiveIsToldAndRebuiltOnRequest() {
        { std::ofstream(Archive::DefaultPath(), std::ios::binary) << std::string(8192, 'Z'); }
        // The answer has to be in place before the question is put, as nothing here waits for the
        // question itself.
        m_home->answer = MBID_YES; // rebuild it
        MainWindow window(m_packet);
        auto* archiving = window.findChild<PacketArchiving*>();
        QSignalSpy finished(archiving, &PacketArchiving::Finished);
        // The add meets the damage, the rebuild answers, and the packet is added after it.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, 60000);
        // Argument 0 of Finished is the status as an int, argument 1 the number of messages added.
        // Signal 0 is the add that met the damage, signal 1 the rebuild, signal 2 the repeated add
        // of both messages.
        QCOMPARE(finished.at(0).at(0).toInt(), int(ArchiveStatus::Damaged));
        QCOMPARE(finished.at(2).at(0).toInt(), int(ArchiveStatus::Ok));
        QCOMPARE(finished.at(2).at(1).toLongLong(), 2);
        QCOMPARE(m_home->shown, (std::vector<Text>{Text::ArchiveDamaged, Text::ArchiveRebuilt}));
        QVERIFY(window.CurrentPacket() != nullptr);
        QVERIFY(std::filesystem::exists(Archive::DefaultPath() + ".damaged"));
        QCOMPARE(ArchivedCount(), 2);
    }

    void ADamagedArchiveLeftAsItIsLeavesReadingAlone() {
        { std::ofstream(Archive::DefaultPath(), std::ios::binary) << std::string(8192, 'Z'); }
        MainWindow window(m_packet); // every question answered No
        auto* archiving = window.findChild<PacketArchiving*>();
        QSignalSpy finished(archiving, &PacketArchiving::Finished);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        QCOMPARE(m_home->shown, std::vector<Text>{Text::ArchiveDamaged});
        QVERIFY(window.CurrentPacket() != nullptr);
        // The size is still that of the bytes written above: declining the rebuild left the file
        // in place.
        QCOMPARE(std::filesystem::file_size(Archive::DefaultPath()), 8192u);
    }

    void NothingIsAddedWithTheArchiveSwitchedOff() {
        Store(Key::ArchiveMessages, 0);
        QCOMPARE(Query(Key::ArchiveMessages), 0);
        QVERIFY(!std::filesystem::exists(Archive::DefaultPath()));
        {
            // The window is destroyed at the end of this block, so the check after it also covers
            // what closing might write.
            MainWindow window(m_packet);
            QTRY_VERIFY_WITH_TIMEOUT(window.CurrentPacket() != nullptr, 60000);
        }
        QVERIFY(!std::filesystem::exists(Archive::DefaultPath()));
        QVERIFY(m_home->shown.empty());
    }
};

QTEST_MAIN(PacketArchivingTest)
#include "PacketArchivingTest.moc"
