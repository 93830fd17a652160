#include "output/Printing.h"

#include "core/Settings.h"
#include "core/UserMessages.h"
#include "output/MessageText.h"
#include "output/PrintDialog.h"
#include "platform/QtCp437.h"
#include "platform/QtWindowMessage.h"
#include "reading/MainWindow.h"
#include "support/LayoutChecks.h"
#include "support/ModalDialog.h"
#include "support/PacketBuilder.h"
#include "support/PostedNotices.h"
#include "support/ReaderHome.h"
#include "ui/DialogUtil.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPageLayout>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>
#include <fstream>
#include <iterator>
#include <memory>

using namespace zor;
using namespace zor::test;

namespace {

// Letter paper: 15840 twips high; at 10 points a line is 240 twips, so the first page holds
// (15840 - 1440) / 240 - 7 + 2 = 55 lines and every further page 62.
const std::string kLetter = "612x792;0";
constexpr int kFirstPageLines = 55;
constexpr int kLaterPageLines = 62;

PrintQueue TestQueue(const std::string& name) {
    return {name, name + " printer", "CUPS.Test", MakeJobProperties("Test", kLetter)};
}

void UseQueues(std::vector<PrintQueue> queues) {
    SetPrintSpooler({[queues] { return queues; }, [] { return std::string(); }});
}

std::string LineText(int n) {
    return "Line " + QString::number(n).rightJustified(3, u'0').toStdString();
}

// The PDF's text, one entry per page.
QStringList PdfPages(const QString& pdf) {
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(20000) || tool.exitCode() != 0) {
        return {};
    }
    // The font's ligatures ("ffl") come back as one character each; compatibility
    // normalisation spells them out again.
    QStringList pages = QString::fromUtf8(tool.readAllStandardOutput())
                            .normalized(QString::NormalizationForm_KC)
                            .split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

QString FirstLineOf(const QString& page) {
    for (const QString& line : page.split(u'\n')) {
        if (!line.trimmed().isEmpty()) {
            return line.trimmed();
        }
    }
    return {};
}

std::string ReadFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

class PrintingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ReaderHome> m_home;
    std::unique_ptr<Packet> m_packet;
    QString m_pdf;
    const std::vector<std::uint8_t> m_storedSetup = MakeJobProperties("Test", "595x842;1");

    const MessageHeader& LongMessage(int lines) {
        std::string body;
        for (int n = 1; n <= lines; ++n) {
            body += LineText(n) + "  \xE3";
        }
        TestMessage fields;
        fields.from = "JOHN SMITH";
        fields.subject = "Paper";
        fields.number = "4711";
        const MessageHeader& header = PutMessage(*m_packet, fields, body);
        m_packet->m_conferences[FirstPacketConference].m_index = {1};
        SelectMessage(*m_packet, 0);
        return header;
    }

    std::shared_ptr<PrintJob> Job(const MessageHeader& header,
                                  WindowHandle window = PostedNotices::Window()) {
        return MakePrintJob(window, *m_packet, header);
    }

private slots:
    void init() {
        InstallQtMessageBackend(); // again after a test that recorded the messages
        m_home = std::make_unique<ReaderHome>();
        m_home->answer = MBID_OK;
        m_packet = BuildPacket({{7, "General", {TestMessage{}}}});
        QCOMPARE(SelectConference(*m_packet, FirstPacketConference), 0);
        UseQueues({TestQueue("office")});
        m_pdf = QString::fromStdString(m_home->Dir() + "print.pdf");
        SetPrintOutputFile(m_pdf.toStdString());
        StorePrintFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    }

    void cleanup() {
        SetPrintOutputFile("");
        SetPrintSpooler({});
        m_packet.reset();
        m_home.reset();
    }

    void OutlinePrintContinuesAtTheTopOfTheNextPage() {
        const PostedNotices notices;
        PrintJobNow(*Job(LongMessage(kFirstPageLines + kLaterPageLines)));
        QCOMPARE(notices.Numbers(), std::vector<int>{});
        const QStringList pages = PdfPages(m_pdf);
        QCOMPARE(pages.size(), 2);
        // The header box on the first page, the text below it.
        for (const char* shown : {"Date:", "From:", "JOHN SMITH", "Subject:", "Paper", "Number:",
                                  "4711", "Refer:", "Recvd:", "No", "Conf:", "General"}) {
            QVERIFY2(pages[0].contains(QLatin1String(shown)), shown);
        }
        QVERIFY(pages[0].indexOf(QLatin1String("Subject:")) <
                pages[0].indexOf(QLatin1String("Line 001")));
        QVERIFY(pages[0].contains(QString::fromStdString(LineText(kFirstPageLines))));
        // The second page starts on the top line with the next line of text; no header.
        QCOMPARE(FirstLineOf(pages[1]), QString::fromStdString(LineText(kFirstPageLines + 1)));
        QVERIFY(!pages[1].contains(QLatin1String("Date:")));
        QVERIFY(
            pages[1].contains(QString::fromStdString(LineText(kFirstPageLines + kLaterPageLines))));
    }

    // The text as shown: no colour codes, a UTF-8 body in its own characters.
    void OutlinePrintShowsTheShownText() {
        const MessageHeader& header = PutMessage(
            *m_packet, {},
            "\x01"
            "CHRS: UTF-8 4\xE3\x1B[1;31mCaf\xC3\xA9\x1B[0m \xE2\x82\xAC 5 |10cr\xC3\xA8me\xE3");
        PrintJobNow(*Job(header));
        const QStringList pages = PdfPages(m_pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY2(pages[0].contains(QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC 5 cr\xC3\xA8me")),
                 qPrintable(pages[0]));
        QVERIFY(!pages[0].contains(QLatin1String("31m")));
        QVERIFY(!pages[0].contains(QLatin1String("CHRS")));
    }

    void RawPrintSendsTheTextLayoutUnchanged() {
        SetToggle(Toggle::PrintRaw, true);
        const MessageHeader& header = LongMessage(3);
        PrintJobNow(*Job(header));
        const std::string layout = FormatMessageText(*m_packet, header);
        QVERIFY(layout.find("Line 003") != std::string::npos);
        QCOMPARE(ReadFile(m_pdf), layout);
    }

    void FailuresAreToldThroughTheMainWindow_data() {
        QTest::addColumn<bool>("raw");
        QTest::addColumn<bool>("font");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("message");
        QTest::newRow("outline without a print font") << false << false << QString() << 114;
        QTest::newRow("outline on a device that cannot open")
            << false << true << QStringLiteral("missing/print.pdf") << 40;
        QTest::newRow("raw job that fails on its way")
            << true << true << QStringLiteral("missing/print.raw") << 240;
    }

    void FailuresAreToldThroughTheMainWindow() {
        QFETCH(bool, raw);
        QFETCH(bool, font);
        QFETCH(QString, output);
        QFETCH(int, message);
        SetToggle(Toggle::PrintRaw, raw);
        if (!font) {
            WriteDataOption("PrintFont", {});
            CloseSettings();
            std::ofstream(m_home->Dir() + "ZORMAIL.INI", std::ios::trunc) << "[ZORMail]\n";
            OpenSettings(m_home->Dir() + "ZORMAIL.INI");
        }
        if (!output.isEmpty()) {
            SetPrintOutputFile(m_home->Dir() + output.toStdString());
        }
        const PostedNotices notices;
        PrintJobNow(*Job(LongMessage(3)));
        QCOMPARE(notices.Numbers(), std::vector<int>{message});
    }

    void WithoutQueuesNothingPrintsAndMessage39Shows() {
        UseQueues({});
        const PostedNotices notices;
        PrintJobNow(*Job(LongMessage(3)));
        QCOMPARE(m_home->shown, std::vector<int>{39});
        QVERIFY(!QFile::exists(m_pdf));
    }

    void PrintingOptionsChooseQueueAndMode() {
        UseQueues({TestQueue("zeta"), TestQueue("alpha")});
        WriteStringOption("PrintQ", "zeta");
        WriteIntOption("PrintSetupSize", std::int32_t(m_storedSetup.size()));
        WriteDataOption("PrintSetup", m_storedSetup);
        const OnModalDialog<PrintDialog> shown([](PrintDialog* dialog) {
            auto* queues = qobject_cast<QListWidget*>(FindControl(dialog, 360));
            // Sorted by description, the stored queue selected.
            QCOMPARE(queues->item(0)->text(), QStringLiteral("alpha printer"));
            QCOMPARE(queues->currentItem()->text(), QStringLiteral("zeta printer"));
            auto* setFont = FindControl(dialog, 364);
            QVERIFY(setFont->isEnabled());
            QTest::mouseClick(FindControl(dialog, 362), Qt::LeftButton, {}, QPoint(4, 6));
            QVERIFY(!setFont->isEnabled());
            QTest::mouseClick(FindControl(dialog, 363), Qt::LeftButton, {}, QPoint(4, 6));
            QVERIFY(setFont->isEnabled());
            QTest::mouseClick(FindControl(dialog, 362), Qt::LeftButton, {}, QPoint(4, 6));
            queues->setCurrentRow(0);
            QTest::mouseClick(FindControl(dialog, 1), Qt::LeftButton);
        });
        PrintSettings settings;
        QCOMPARE(QueryPrintSetup(nullptr, &settings, true), 1);
        QVERIFY(shown.Done());
        QCOMPARE(settings.m_queueName, std::string("alpha"));
        QCOMPARE(QueryStringOption("PrintQ", "", 256), std::string("alpha"));
        QVERIFY(IsToggleSet(Toggle::PrintRaw));
        // Job properties were not set in the dialog: those stored before stay.
        QCOMPARE(QueryIntOption("PrintSetupSize", 0), std::int32_t(m_storedSetup.size()));
        std::vector<std::uint8_t> setup;
        QVERIFY(QueryDataOption("PrintSetup", setup, 100));
        QCOMPARE(setup, m_storedSetup);
    }

    void CancelInPrintingOptionsKeepsEverything() {
        WriteStringOption("PrintQ", "office");
        const OnModalDialog<PrintDialog> shown([](PrintDialog* dialog) {
            QTest::mouseClick(FindControl(dialog, 363), Qt::LeftButton, {}, QPoint(4, 6));
            QTest::mouseClick(FindControl(dialog, 2), Qt::LeftButton);
        });
        SetToggle(Toggle::PrintRaw, true);
        QCOMPARE(QueryPrintSetup(nullptr, nullptr, true), 0);
        QVERIFY(shown.Done());
        QVERIFY(IsToggleSet(Toggle::PrintRaw));
        QCOMPARE(QueryIntOption("PrintSetupSize", 0), 0);
    }

    // Job properties offer the paper and its orientation, which are kept, and nothing else;
    // Esc after setting them keeps them as Cancel does.
    void JobPropertiesOfferWhatIsKeptAndEscKeepsThem() {
        WriteStringOption("PrintQ", "office");
        const OnModalDialog<PrintDialog> shown([](PrintDialog* dialog) {
            const OnModalDialog<QDialog> properties(
                [](QDialog* job) {
                    const QList<QWidget*> offered = job->findChildren<QWidget*>(
                        QRegularExpression(QStringLiteral("^id")), Qt::FindDirectChildrenOnly);
                    QCOMPARE(offered.size(), 5); // paper, two orientations, OK and Cancel
                    auto* paper = qobject_cast<QComboBox*>(FindControl(job, 366));
                    QCOMPARE(paper->currentText(), QPageSize(QPageSize::Letter).name());
                    QVERIFY(qobject_cast<QRadioButton*>(FindControl(job, 367))->isChecked());
                    paper->setFocus();
                    QTest::keyClicks(paper, QStringLiteral("A5"));
                    QCOMPARE(paper->currentText(), QPageSize(QPageSize::A5).name());
                    QTest::mouseClick(FindControl(job, 368), Qt::LeftButton, {}, QPoint(4, 6));
                    QTest::mouseClick(FindControl(job, 1), Qt::LeftButton);
                },
                [](QDialog* job) { return job->objectName() == QStringLiteral("jobProperties"); });
            QTest::mouseClick(FindControl(dialog, 361), Qt::LeftButton);
            QVERIFY(properties.Done());
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        PrintSettings settings;
        QCOMPARE(QueryPrintSetup(nullptr, &settings, true), 1);
        QVERIFY(shown.Done());
        const std::string a5Landscape = PageLayoutValues(
            QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF()));
        QCOMPARE(JobPropertiesValues(settings.m_jobProperties), a5Landscape);
        std::vector<std::uint8_t> stored;
        QVERIFY(QueryDataOption("PrintSetup", stored, 100));
        QCOMPARE(JobPropertiesValues(stored), a5Landscape);
    }

    void FitsItsFontAndIsPictured_data() { AddFontSizeRows(); }

    void FitsItsFontAndIsPictured() {
        QFETCH(int, points);
        const FontPoints font(points);
        UseQueues({TestQueue("office"), TestQueue("a queue with a long description")});
        const OnModalDialog<PrintDialog> shown([points](PrintDialog* dialog) {
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            CheckControlsFit(dialog);
            SavePicture(*dialog, QStringLiteral("PrintingOptions"), points);
        });
        QueryPrintSetup(nullptr, nullptr, true);
        QVERIFY(shown.Done());
    }

    // A demo message printed from its tool button: the header box and every line of it.
    void DemoMessagePrintsFromTheToolButton() {
        MainWindow window(m_home->CopyIn(ZOR_DEMO_PACKET, "DEMO.QWK"));
        QTRY_VERIFY_WITH_TIMEOUT(window.CurrentPacket() != nullptr, 20000);
        constexpr int QwkReaders = 3;
        QCOMPARE(SelectConference(const_cast<Packet&>(*window.CurrentPacket()), QwkReaders), 0);
        SendMsg(window.Handle(), UM_CONFERENCECHANGED);
        const MessageHeader* header = nullptr;
        QVERIFY(GetCurrentHeader(*window.CurrentPacket(), header) == 0 && header != nullptr);
        auto* print = window.findChild<QToolButton*>(QStringLiteral("id156"));
        QTRY_VERIFY(print->isEnabled());
        QTest::mouseClick(print, Qt::LeftButton);
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("id210"))->text(),
                 QStringLiteral("Printing..."));
        QStringList pages;
        QTRY_VERIFY_WITH_TIMEOUT((pages = PdfPages(m_pdf)).size() >= 1, 20000);
        const QString text = pages.join(u'\n').simplified();
        for (const char* label :
             {"Date:", "From:", "To:", "Subject:", "Number:", "Refer:", "Recvd:", "Conf:"}) {
            QVERIFY2(text.contains(QLatin1String(label)), label);
        }
        QVERIFY(text.contains(Cp437ToScreen(FieldText(header->m_from)).simplified()));
        const std::string body(GetMessageText(*window.CurrentPacket(), *header));
        int lines = 0;
        for (const QString& line : Cp437ToScreen(body).split(QChar(Cp437ToScreen("\xE3")[0]))) {
            if (!line.simplified().isEmpty()) {
                QVERIFY2(text.contains(line.simplified()), qPrintable(line));
                ++lines;
            }
        }
        QVERIFY(lines >= 2);
        QCOMPARE(m_home->shown, std::vector<int>{});
    }
};

QTEST_MAIN(PrintingTest)
#include "PrintingTest.moc"
