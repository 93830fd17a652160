/*
 * Checks stealing a tagline from the current message, from the dialog's first proposal to the
 * bytes left in the tagline file. Each test starts with a fresh home, its own settings and a
 * packet whose first message is selected. It then calls StealTagline, which stays inside the
 * dialog until that closes, so the code that works the dialog has to be set up with WhenShown
 * beforehand. What was stored is read back from disk afterwards.
 */
#include "compose/StealTaglineDialog.h"

#include "core/RawSettings.h"
#include "core/Settings.h"
#include "packet/Packet.h"
#include "platform/QtWindowMessage.h"
#include "support/LayoutChecks.h"
#include "support/MessageRecorder.h"
#include "support/ModalDialog.h"
#include "support/PacketBuilder.h"
#include "support/TempHome.h"
#include "ui/DialogUtil.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

using namespace zor;
using namespace zor::test;

namespace {

// The message's last line: our own tear line form with the tagline after it.
const std::string kBody =
    std::string("Hello there\xE3\xE3---\xE3 \xFE ZOR/2 1.2g \xFE ") + "Never trust a cat\xE3";

// Binary mode keeps line ends and code page bytes as they are stored. A file that cannot be opened
// reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `work` on the Steal Tagline dialog once it is up, while the result lives.
test::OnModalDialog<> WhenShown(std::function<void(QDialog&)> work) {
    // The lambda holds its own copy of `work`, as the parameter is gone by the time the dialog
    // comes up.
    return test::OnModalDialog<>([work](QDialog* dialog) { work(*dialog); });
}

// The cast gives null for any other class of control, so 410 has to stay the number of a line
// edit.
QLineEdit* TaglineField(const QDialog& dialog) {
    return qobject_cast<QLineEdit*>(FindControl(&dialog, 410));
}

} // namespace

class StealTaglineDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<Packet> m_packet;
    // Path only: init() does not create the file, so a test that needs earlier taglines writes
    // them itself.
    std::string m_taglines;

private slots:
    void initTestCase() { InstallQtMessageBackend(); }

    // The order matters: the settings file lies in the new home, the option needs open settings,
    // and the body is put in place before the message is selected.
    void init() {
        m_home = std::make_unique<TempHome>();
        OpenSettings(m_home->Dir() + "ZORMAIL.INI");
        m_taglines = m_home->Dir() + "TAGLINES.ZOR";
        WriteStringOption("Tagline File", m_taglines);
        m_packet = BuildPacket({{7, "General", {TestMessage{}}}});
        PutMessage(*m_packet, TestMessage{}, kBody);
        QCOMPARE(SelectConference(*m_packet, FirstPacketConference), 0);
        QCOMPARE(SelectMessage(*m_packet, 0), 0);
    }

    // Undoes init() backwards, so that the settings are closed while their directory still exists.
    void cleanup() {
        m_packet.reset();
        CloseSettings();
        m_home.reset();
    }

    // No dialog handler is set up here. Comparing the whole list of texts also rules out a second
    // message.
    void WithoutATaglineFileSaysSoAndShowsNothing() {
        WriteStringOption("Tagline File", "");
        MessageRecorder recorder;
        StealTagline(*m_packet, nullptr);
        QCOMPARE(recorder.Texts(), std::vector<Text>{Text::NoTaglineFileToSteal});
    }

    void ProposedTaglineIsStolenOntoALineOfItsOwn() {
        // The unnamed stream is closed at the end of this statement, before the dialog touches the
        // file. The text has no line end, so the steal has to put one in front of its own line.
        std::ofstream(m_taglines, std::ios::binary) << "An old one";
        const auto shown = WhenShown([](QDialog& dialog) {
            QCOMPARE(TaglineField(dialog)->text(), QStringLiteral("Never trust a cat"));
            const auto* lines = dialog.findChild<QListWidget*>();
            // The body splits at its 0xE3 bytes into "Hello there", an empty line, "---" and the
            // line with the tagline: four lines, three entries.
            QCOMPARE(lines->count(), 3); // the empty line has no entry
            qobject_cast<QPushButton*>(FindControl(&dialog, 1))->click();
            QVERIFY(!dialog.isVisible());
        });
        StealTagline(*m_packet, nullptr);
        QCOMPARE(ReadFile(m_taglines), std::string("An old one\nNever trust a cat"));
    }

    void PickedLineIsEditedAndStoredInTheCodePage() {
        const auto shown = WhenShown([](QDialog& dialog) {
            auto* lines = dialog.findChild<QListWidget*>();
            // Choosing a row replaces the proposed tagline in the field with that line.
            lines->setCurrentRow(0);
            QCOMPARE(TaglineField(dialog)->text(), QStringLiteral("Hello there"));
            // A character the code page has, and one it lacks: that one shows as '?'.
            TaglineField(dialog)->setText(QStringLiteral("Hello \u00e9t\u00e9 \u263a"));
            qobject_cast<QPushButton*>(FindControl(&dialog, 1))->click();
        });
        StealTagline(*m_packet, nullptr);
        // In code page 437 é is the byte 0x82. The file is new here, so no line end comes first.
        QCOMPARE(ReadFile(m_taglines), std::string("Hello \x82t\x82 ?"));
    }

    void CancelWritesNothing() {
        const auto shown = WhenShown(
            [](QDialog& dialog) { qobject_cast<QPushButton*>(FindControl(&dialog, 2))->click(); });
        StealTagline(*m_packet, nullptr);
        // The file did not exist before, so its absence shows that Cancel did not even create it.
        QVERIFY(!QFile::exists(QString::fromStdString(m_taglines)));
    }

    void FitsItsFontAndIsPictured_data() { AddFontSizeRows(); }

    void FitsItsFontAndIsPictured() {
        QFETCH(int, points);
        // Has to be set before StealTagline builds the dialog, and lives until the test ends.
        const FontPoints font(points);
        const auto shown = WhenShown([points](QDialog& dialog) {
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            CheckFitsScreen(&dialog);
            CheckControlsFit(&dialog);
            SavePicture(dialog, QStringLiteral("StealTagline"), points);
        });
        StealTagline(*m_packet, nullptr);
    }
};

// Makes the QApplication that widgets need and runs the slots. The moc output is included below
// because the class is declared in this source file.
QTEST_MAIN(StealTaglineDialogTest)
#include "StealTaglineDialogTest.moc"
