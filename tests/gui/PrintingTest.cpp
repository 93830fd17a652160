/*
 * Prints messages through PrintJobNow into a file instead of to a printer, then checks what came
 * out. For outline prints the file is a PDF, which pdftotext and pdffonts read back as pages,
 * positioned lines or font names; a raw print is compared byte by byte. The spooler, the output
 * path, the options and the packet are shared state that init sets up and cleanup takes down
 * around a test. Tests of the dialogs register a handler first and then make the call that opens
 * the dialog, because the call returns only after the dialog has closed.
 */
#include "output/Printing.h"

#include "core/RawSettings.h"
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
#include "ui/WindowPlacement.h"

#include <QComboBox>
#include <QFile>
#include <QFontDialog>
#include <QLabel>
#include <QListWidget>
#include <QPageLayout>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

using namespace zor;
using namespace zor::test;

namespace {

// Width and height in points, then the orientation: 612 by 792 is US Letter, 0 is portrait and 1
// landscape.
const std::string kLetter = "612x792;0";
// Half an inch, at 72 points to the inch.
constexpr double kMarginPoints = 36;

// The description is the name with " printer" added, so "alpha" is listed as "alpha printer", the
// text the queue list is checked for.
PrintQueue TestQueue(const std::string& name, const std::string& paper = kLetter) {
    return {name, name + " printer", "CUPS.Test", MakeJobProperties("Test", paper)};
}

// The list is captured by value because the spooler calls the lambda after this function has
// returned.
void UseQueues(std::vector<PrintQueue> queues) {
    SetPrintSpooler({[queues] { return queues; }, [] { return std::string(); }});
}

std::string LineText(int n) {
    return "Line " + QString::number(n).rightJustified(3, u'0').toStdString();
}

// The PDF's text, one entry per page.
QStringList PdfPages(const QString& pdf) {
    QProcess tool;
    // With -layout the text keeps its place on the page as spaces and line breaks; the last "-"
    // sends it to standard output.
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) {
        return {};
    }
    // The font's ligatures ("ffl") come back as one character each; compatibility
    // normalisation spells them out again.
    QStringList pages = QString::fromUtf8(tool.readAllStandardOutput())
                            .normalized(QString::NormalizationForm_KC)
                            .split(u'\f');
    // pdftotext ends a page with a form feed, so the split leaves an empty piece after the last
    // one: a single page comes out as two pieces. Without this the page counts would be one too
    // high.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

// A line of words as pdftotext places them, in points from the page's top.
struct PdfLine {
    QString text;
    double top = 0;
    // Measured from the page's top like the other edge, so the space below a line is the page's
    // height minus this.
    double bottom = 0;
};

struct PdfPage {
    double height = 0;
    std::vector<PdfLine> lines;
};

// The PDF's pages with their lines of text, words on the same baseline joined.
std::vector<PdfPage> PdfLines(const QString& pdf) {
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) {
        return {};
    }
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    // Either alternative can match: a page tag fills group 1 with the height, a word fills groups
    // 2 to 4 with its top, bottom and text. Which groups are set tells the two apart.
    static const QRegularExpression item(
        QStringLiteral(R"re(<page width="[\d.]+" height="([\d.]+)">|<word xMin="[\d.]+" )re"
                       R"re(yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfPage> pages;
    for (const QRegularExpressionMatch& match : item.globalMatch(html)) {
        // Matches come in the order of the output, and a page's tag stands before its words, so a
        // page has been added by the time the code below takes pages.back().
        if (match.capturedLength(1) > 0) {
            pages.push_back({match.captured(1).toDouble(), {}});
            continue;
        }
        const double top = match.captured(2).toDouble();
        std::vector<PdfLine>& lines = pages.back().lines;
        // A word is compared only with the line added last, so joining relies on the words of a
        // line following one another. The small tolerance takes up rounding in the printed
        // coordinates.
        if (lines.empty() || std::abs(lines.back().top - top) > 0.01) {
            lines.push_back({match.captured(4), top, match.captured(3).toDouble()});
        } else {
            lines.back().text += u' ' + match.captured(4);
        }
    }
    return pages;
}

// Skips the blank lines that -layout can put above the text and drops the indentation; a page
// without text gives an empty string.
QString FirstLineOf(const QString& page) {
    for (const QString& line : page.split(u'\n')) {
        if (!line.trimmed().isEmpty()) {
            return line.trimmed();
        }
    }
    return {};
}

// Opened as binary so that line ends arrive unchanged. A file that cannot be opened reads as an
// empty string, so the caller's comparison has to expect some content.
std::string ReadFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// Qt Test runs the private slots as tests, calling init before and cleanup after each test
// function and each of its data rows. A slot with the suffix _data supplies the rows for the test
// of the same name.
class PrintingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ReaderHome> m_home;
    std::unique_ptr<Packet> m_packet;
    // Where a job's output lands unless a test sets another path; it lies in the home's directory.
    QString m_pdf;
    // A4 landscape, unlike the Letter portrait that TestQueue gives its queues, so a test can tell
    // stored job properties from a queue's own.
    const std::vector<std::uint8_t> m_storedSetup = MakeJobProperties("Test", "595x842;1");

    // Puts a message of the given number of lines into m_packet and makes it the current one.
    // Fixed header fields give the tests known words to look for in the header box.
    const MessageHeader& LongMessage(int lines) {
        std::string body;
        for (int n = 1; n <= lines; ++n) {
            // The byte 0xE3 ends a line in the text of a QWK message.
            body += LineText(n) + "  \xE3";
        }
        TestMessage fields;
        fields.from = "JOHN SMITH";
        fields.subject = "Paper";
        fields.number = "4711";
        const MessageHeader& header = PutMessage(*m_packet, fields, body);
        // The index is filled before SelectMessage asks for position 0.
        m_packet->m_conferences[FirstPacketConference].m_index = {1};
        SelectMessage(*m_packet, 0);
        return header;
    }

    // By default the job reports to the window that PostedNotices supplies, so a test can read the
    // reports with Texts().
    std::shared_ptr<PrintJob> Job(const MessageHeader& header,
                                  WindowHandle window = PostedNotices::Window()) {
        return MakePrintJob(window, *m_packet, header);
    }

private slots:
    void init() {
        InstallQtMessageBackend(); // again after a test that recorded the messages
        m_home = std::make_unique<ReaderHome>();
        // Message boxes are answered with OK, so none of them waits for a user; the home also
        // lists which were shown.
        m_home->answer = MBID_OK;
        m_packet = BuildPacket({{7, "General", {TestMessage{}}}});
        QCOMPARE(SelectConference(*m_packet, FirstPacketConference), 0);
        UseQueues({TestQueue("office")});
        m_pdf = QString::fromStdString(m_home->Dir() + "print.pdf");
        // From here on a print goes into the PDF in the home's directory and not to a printer.
        SetPrintOutputFile(m_pdf.toStdString());
        // A fixed face and size keep the number of lines on a page predictable. Tests of other
        // fonts store their own over it.
        StorePrintFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    }

    // The output path and the spooler are set through free functions and would outlast this test,
    // so they are reset here. The packet goes before the home that was created ahead of it.
    void cleanup() {
        SetPrintOutputFile("");
        SetPrintSpooler({});
        m_packet.reset();
        m_home.reset();
    }

    void OutlinePrintContinuesAtTheTopOfTheNextPage() {
        // Must exist before the job runs, or a failure the job posts would not be recorded.
        const PostedNotices notices;
        PrintJobNow(*Job(LongMessage(100)));
        QCOMPARE(notices.Texts(), std::vector<Text>{});
        const QStringList pages = PdfPages(m_pdf);
        // At 10 points a line takes 12, so the 720 points between Letter's margins hold at most 60
        // lines. A hundred lines therefore need a second page, and two are enough although the
        // header box takes room on the first.
        QCOMPARE(pages.size(), 2);
        // The header box on the first page, the text below it.
        for (const char* shown : {"Date:", "From:", "JOHN SMITH", "Subject:", "Paper", "Number:",
                                  "4711", "Refer:", "Recvd:", "No", "Conf:", "General"}) {
            QVERIFY2(pages[0].contains(QLatin1String(shown)), shown);
        }
        QVERIFY(pages[0].indexOf(QLatin1String("Subject:")) <
                pages[0].indexOf(QLatin1String("Line 001")));
        // The second page starts on the top line with the next line of text; no header.
        const QStringList firstPage = pages[0].trimmed().split(u'\n');
        const int firstPageLines = firstPage.last().trimmed().mid(5).toInt();
        // Also fails when the page ends in something other than a numbered line, since toInt then
        // gives 0.
        QVERIFY(firstPageLines > 40);
        QCOMPARE(FirstLineOf(pages[1]), QString::fromStdString(LineText(firstPageLines + 1)));
        QVERIFY(!pages[1].contains(QLatin1String("Date:")));
        QVERIFY(pages[1].contains(QString::fromStdString(LineText(100))));
    }

    void OutlinePrintKeepsEveryLineInsideTheMargins_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("paper");
        // Five sizes on three papers make 15 rows. The papers are A4 portrait, Letter portrait and
        // A4 landscape, so both the page height and the line height vary.
        for (const int points : {8, 10, 12, 20, 36}) {
            for (const char* paper : {"595x842;0", "612x792;0", "595x842;1"}) {
                QTest::addRow("%d pt on %s", points, paper) << points << QString::fromLatin1(paper);
            }
        }
    }

    // Every page as full as the margins allow: no line's glyphs reach into the half inch at the
    // top or the bottom, and one line more would. pdftotext and Qt measure a font's glyphs
    // apart by a few hundredths of a point.
    void OutlinePrintKeepsEveryLineInsideTheMargins() {
        QFETCH(int, points);
        QFETCH(QString, paper);
        UseQueues({TestQueue("office", paper.toStdString())});
        StorePrintFont(QFont(QStringLiteral("DejaVu Sans"), points));
        // For 10 points that is 200 twips plus 40, and 240 twips at 20 to the point make 12
        // points.
        const double step = points + 2; // the line height: the size in twips and 40 more
        PrintJobNow(*Job(LongMessage(150)));
        const std::vector<PdfPage> pages = PdfLines(m_pdf);
        // Even the smallest font needs two pages: 8 points give lines of 10, and the 770 points
        // inside A4's margins hold 77 of the 150. So the check for a full page below has at least
        // one page to work on.
        QVERIFY(pages.size() >= 2);
        int next = 1;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const PdfPage& page = pages[p];
            std::vector<PdfLine> lines;
            // Keeps the numbered lines only; the header box on the first page has lines of its
            // own.
            std::copy_if(page.lines.begin(), page.lines.end(), std::back_inserter(lines),
                         [](const PdfLine& line) { return line.text.startsWith(u"Line "); });
            QVERIFY(!lines.empty());
            for (const PdfLine& line : lines) {
                // The counter runs on across pages, so a line missing or doubled at a page break
                // shows up at once.
                QCOMPARE(line.text, QString::fromStdString(LineText(next++)));
            }
            const double below = page.height - lines.back().bottom;
            QVERIFY2(below >= kMarginPoints - 0.2,
                     qPrintable(QStringLiteral("page %1: %2 pt below").arg(p + 1).arg(below)));
            if (p + 1 < pages.size()) {
                // One more line would lower the space below by one step. At 10 points, 47 points
                // left would become 35, less than the margin, so the page is full; 49 would become
                // 37 and there was still room. The last page is exempt because the text simply
                // ends there.
                QVERIFY2(below - step < kMarginPoints + 0.2,
                         qPrintable(QStringLiteral("page %1: room for another line: %2 pt below, "
                                                   "top %3, %4 lines")
                                        .arg(p + 1)
                                        .arg(below)
                                        .arg(lines.front().top)
                                        .arg(lines.size())));
            }
            // On the first page the header box stands above the text, so the top margin is checked
            // from the second page on.
            if (p > 0) {
                QVERIFY2(lines.front().top >= kMarginPoints - 0.2,
                         qPrintable(QStringLiteral("page %1 top").arg(p + 1)));
            }
        }
        // One past the last number: all 150 lines were seen, in order.
        QCOMPARE(next, 151);
    }

    // A first print asks nothing: the message display's font at 10 points.
    void WithoutAPrintFontTheMessageFontPrintsAtTenPoints() {
        WriteDataOption("PrintFont", {});
        // The settings are closed before the file is overwritten and opened again afterwards, so
        // the options come from an INI file that holds nothing but its section heading. This also
        // drops the print font that init stored.
        CloseSettings();
        std::ofstream(m_home->Dir() + "ZORMAIL.INI", std::ios::trunc) << "[ZORMail]\n";
        OpenSettings(m_home->Dir() + "ZORMAIL.INI");
        // Another face than init stores and another size than 10, so the result shows that the
        // face is taken from this option and the size is not.
        WriteFontOption(Key::WindowFont, "MainWnd", QFont(QStringLiteral("DejaVu Serif"), 16));
        const PostedNotices notices;
        PrintJobNow(*Job(LongMessage(3)));
        QCOMPARE(notices.Texts(), std::vector<Text>{});
        QProcess fonts;
        // pdffonts lists the fonts used in the PDF by their PostScript names, hence the search for
        // "DejaVuSerif" without a space.
        fonts.start(QStringLiteral("pdffonts"), {m_pdf});
        QVERIFY(fonts.waitForFinished(60000) && fonts.exitCode() == 0);
        QVERIFY(QString::fromUtf8(fonts.readAllStandardOutput()).contains(u"DejaVuSerif"));
        const std::vector<PdfPage> pages = PdfLines(m_pdf);
        QCOMPARE(pages.size(), std::size_t{1});
        std::vector<PdfLine> lines;
        std::copy_if(pages[0].lines.begin(), pages[0].lines.end(), std::back_inserter(lines),
                     [](const PdfLine& line) { return line.text.startsWith(u"Line "); });
        QCOMPARE(lines.size(), std::size_t{3});
        // Baselines 12 points apart: the line height of 10 points.
        QCOMPARE(qRound((lines[2].top - lines[1].top) * 10), 120);
    }

    // Set Font starts from the font a print would use: the message font at 10 points, also
    // when the stored print font names no face.
    void SetFontStartsFromTheDefaultPrintFont() {
        WriteFontOption(Key::WindowFont, "MainWnd", QFont(QStringLiteral("DejaVu Serif"), 16));
        for (const bool stored : {false, true}) {
            // The first round stores no bytes, the second a record of 56 zero bytes; both have to
            // lead to the same offered font.
            WriteDataOption("PrintFont", std::vector<std::uint8_t>(stored ? 56 : 0, 0));
            QFont offered;
            const OnModalDialog<PrintDialog> shown([&offered](PrintDialog* dialog) {
                // Registered before the click on Set Font, because that click does not return
                // until the font dialog has closed.
                const OnModalDialog<QFontDialog> font(
                    [&offered](QFontDialog* fonts) { offered = fonts->currentFont(); });
                // Control 363 selects outline printing, the mode in which Set Font, control 364,
                // is enabled.
                QTest::mouseClick(FindControl(dialog, 363), Qt::LeftButton, {}, QPoint(4, 6));
                QTest::mouseClick(FindControl(dialog, 364), Qt::LeftButton);
                QVERIFY(font.Done());
            });
            QueryPrintSetup(nullptr, nullptr, true);
            QVERIFY(shown.Done());
            // The handler fills this variable by reference while QueryPrintSetup runs, so it is
            // read only after that call.
            QCOMPARE(offered.family(), QStringLiteral("DejaVu Serif"));
            QCOMPARE(offered.pointSize(), 10);
        }
    }

    // A UTF-8 message prints each line whole, though its characters start with 0xE3.
    void OutlinePrintOfJapaneseKeepsItsLinesWhole() {
        // The fifth character is E3 81 AE: taking each 0xE3 byte for a line end would cut the
        // first line there.
        const std::string lines[] = {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE"
                                     "\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88",
                                     "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1"
                                     "\xE3\x81\xAF\xE4\xB8\x96\xE7\x95\x8C"};
        // The CHRS line declares the body as UTF-8. The first text line ends in a line feed, the
        // second in an 0xE3 with the letter L after it, which cannot continue a UTF-8 character,
        // so both kinds of line end are covered. The literal is split after \x01 because the C of
        // CHRS would otherwise be read as part of the hex escape.
        const MessageHeader& header =
            PutMessage(*m_packet, {},
                       "\x01"
                       "CHRS: UTF-8 4\xE3" +
                           lines[0] + "\n" + lines[1] + "\xE3" + "Line 3\xE3");
        PrintJobNow(*Job(header));
        const QStringList pages = PdfPages(m_pdf);
        QCOMPARE(pages.size(), 1);
        QStringList printed;
        for (const QString& line : pages[0].split(u'\n')) {
            if (!line.trimmed().isEmpty()) {
                printed.append(line.trimmed());
            }
        }
        // Only the last three lines that are not blank count, as the header box comes before them.
        QCOMPARE(printed.mid(printed.size() - 3),
                 (QStringList{QString::fromStdString(lines[0]), QString::fromStdString(lines[1]),
                              QStringLiteral("Line 3")}));
    }

    // The text as shown: no colour codes, a UTF-8 body in its own characters.
    void OutlinePrintShowsTheShownText() {
        // Has both kinds of colour code, the escape sequences ESC[1;31m and ESC[0m and the pipe
        // code |10. All of them must go while the accented letters and the euro sign stay.
        const MessageHeader& header = PutMessage(
            *m_packet, {},
            "\x01"
            "CHRS: UTF-8 4\xE3\x1B[1;31mCaf\xC3\xA9\x1B[0m \xE2\x82\xAC 5 |10cr\xC3\xA8me\xE3");
        PrintJobNow(*Job(header));
        const QStringList pages = PdfPages(m_pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY2(pages[0].contains(QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC 5 cr\xC3\xA8me")),
                 qPrintable(pages[0]));
        // Would be found if only the escape byte had been dropped and the rest of the sequence
        // printed.
        QVERIFY(!pages[0].contains(QLatin1String("31m")));
        QVERIFY(!pages[0].contains(QLatin1String("CHRS")));
    }

    void RawPrintSendsTheTextLayoutUnchanged() {
        SetToggle(Toggle::PrintRaw, true);
        const MessageHeader& header = LongMessage(3);
        PrintJobNow(*Job(header));
        const std::string layout = FormatMessageText(*m_packet, header);
        // Shows that the expected layout really holds the message, so the comparison below cannot
        // succeed on two empty strings.
        QVERIFY(layout.find("Line 003") != std::string::npos);
        QCOMPARE(ReadFile(m_pdf), layout);
    }

    void FailuresAreToldThroughTheMainWindow_data() {
        QTest::addColumn<bool>("raw");
        QTest::addColumn<QString>("output");
        QTest::addColumn<Text>("message");
        // The directory "missing" is not created, so the output cannot be opened. The two print
        // modes report this with different messages.
        QTest::newRow("outline on a device that cannot open")
            << false << QStringLiteral("missing/print.pdf") << Text::PrinterOpenFailed;
        QTest::newRow("raw job that fails on its way")
            << true << QStringLiteral("missing/print.raw") << Text::PrintJobFailed;
    }

    void FailuresAreToldThroughTheMainWindow() {
        QFETCH(bool, raw);
        QFETCH(QString, output);
        QFETCH(Text, message);
        SetToggle(Toggle::PrintRaw, raw);
        SetPrintOutputFile(m_home->Dir() + output.toStdString());
        // The recorder stands in for the main window, since Job uses its window by default.
        // Exactly one notice is expected.
        const PostedNotices notices;
        PrintJobNow(*Job(LongMessage(3)));
        QCOMPARE(notices.Texts(), std::vector<Text>{message});
    }

    void WithoutQueuesNothingPrintsAndMessage39Shows() {
        UseQueues({});
        const PostedNotices notices;
        PrintJobNow(*Job(LongMessage(3)));
        // This message is found among the boxes the home recorded, not among the notices posted to
        // the job's window.
        QCOMPARE(m_home->shown, std::vector<Text>{Text::NoPrintQueues});
        QVERIFY(!QFile::exists(m_pdf));
    }

    void PrintingOptionsChooseQueueAndMode() {
        // Given in descending order, so the sorting in the dialog is visible.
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
            // Control 362 selects raw printing, which uses no font and so disables Set Font; 363
            // enables it again.
            QTest::mouseClick(FindControl(dialog, 362), Qt::LeftButton, {}, QPoint(4, 6));
            QVERIFY(!setFont->isEnabled());
            QTest::mouseClick(FindControl(dialog, 363), Qt::LeftButton, {}, QPoint(4, 6));
            QVERIFY(setFont->isEnabled());
            // Raw is selected last and the first queue is picked, so OK, control 1, has a changed
            // mode and a changed queue to store.
            QTest::mouseClick(FindControl(dialog, 362), Qt::LeftButton, {}, QPoint(4, 6));
            queues->setCurrentRow(0);
            QTest::mouseClick(FindControl(dialog, 1), Qt::LeftButton);
        });
        PrintSettings settings;
        QCOMPARE(QueryPrintSetup(nullptr, &settings, true), 1);
        QVERIFY(shown.Done());
        // The choice has to reach both the caller's settings and the stored option.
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
            // Control 2 is Cancel. The click before it chose outline, so raw being still set
            // afterwards shows that the choice was dropped.
            QTest::mouseClick(FindControl(dialog, 2), Qt::LeftButton);
        });
        // Takes effect before the handler's clicks, since those run only once QueryPrintSetup
        // opens the dialog.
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
                    // Counts direct children whose object name begins with "id", which leaves out
                    // the inner widgets of the combo box.
                    const QList<QWidget*> offered = job->findChildren<QWidget*>(
                        QRegularExpression(QStringLiteral("^id")), Qt::FindDirectChildrenOnly);
                    QCOMPARE(offered.size(), 5); // paper, two orientations, OK and Cancel
                    auto* paper = qobject_cast<QComboBox*>(FindControl(job, 366));
                    // The starting values are those of the queue: Letter and portrait, as in
                    // kLetter.
                    QCOMPARE(paper->currentText(), QPageSize(QPageSize::Letter).name());
                    QVERIFY(qobject_cast<QRadioButton*>(FindControl(job, 367))->isChecked());
                    paper->setFocus();
                    // Typing into the focused box selects the entry that begins with these
                    // letters.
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
        // Returns 1 although Esc closed the dialog, because job properties were set; a Cancel
        // without them returns 0.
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
        // The long description puts the width of the queue list to the test.
        UseQueues({TestQueue("office"), TestQueue("a queue with a long description")});
        const OnModalDialog<PrintDialog> shown([points](PrintDialog* dialog) {
            // Sizes are checked only once the window is on screen and its layout has been done.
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
        // The window loads the packet after its constructor has returned, so this waits while
        // events are processed.
        QTRY_VERIFY(window.CurrentPacket() != nullptr);
        constexpr int QwkReaders = 3;
        // The window hands out a const packet, but selecting changes it. The message sent next
        // tells the window to show the new conference.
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
        // The print runs on after the click. PdfPages gives an empty list as long as the PDF
        // cannot be read, so the check is repeated until a page is there.
        QTRY_VERIFY((pages = PdfPages(m_pdf)).size() >= 1);
        // Runs of white space become one space, so the spacing that -layout adds does not disturb
        // the searches.
        const QString text = pages.join(u'\n').simplified();
        for (const char* label :
             {"Date:", "From:", "To:", "Subject:", "Number:", "Refer:", "Recvd:", "Conf:"}) {
            QVERIFY2(text.contains(QLatin1String(label)), label);
        }
        QVERIFY(text.contains(Cp437ToScreen(FieldText(header->m_from)).simplified()));
        const std::string body(GetMessageText(*window.CurrentPacket(), *header));
        int lines = 0;
        // The body is converted to Unicode first, so its line ends are no longer the byte 0xE3 but
        // the character that byte stands for in code page 437, the Greek letter pi.
        for (const QString& line : Cp437ToScreen(body).split(QChar(Cp437ToScreen("\xE3")[0]))) {
            if (!line.simplified().isEmpty()) {
                QVERIFY2(text.contains(line.simplified()), qPrintable(line));
                ++lines;
            }
        }
        // Makes sure the loop compared something; an empty body would pass it without a single
        // check.
        QVERIFY(lines >= 2);
        QCOMPARE(m_home->shown, std::vector<Text>{});
    }
};

QTEST_MAIN(PrintingTest)
#include "PrintingTest.moc"
