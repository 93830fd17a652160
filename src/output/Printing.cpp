#include "output/Printing.h"

#include "core/Settings.h"
#include "core/StatusText.h"
#include "core/UserMessages.h"
#include "output/MessageText.h"
#include "output/PrintDialog.h"
#include "output/PrintingLines.h"
#include "packet/QwkText.h"
#include "packet/ShownText.h"
#include "packet/TextEncoding.h"
#include "platform/MessageBox.h"
#include "platform/QtCp437.h"
#include "platform/Threads.h"
#include "ui/MessageFont.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cups/cups.h>
#include <fstream>
#include <mutex>

namespace zor {

namespace {

constexpr const char* kDocumentName = "Message From ZOR Mail/2";
constexpr std::size_t kFontAttributesSize = 56;
constexpr std::size_t kFaceSize = 48;
constexpr int kFirstPrintPointSize = 10;
constexpr double kTwipsPerInch = 1440;
// In twips: half an inch of margin, and labels one inch from the paper's left edge.
constexpr int kMargin = 720;
constexpr int kLabelX = 1440;
constexpr int kBoxDrawings = 20;
// The first page's text begins seven line heights below the top margin; the header box ends after
// five and a half.
constexpr int kFirstPageLine = 7;

std::mutex g_outputLock;
std::string g_outputFile;

std::string OutputFile() {
    std::lock_guard lock(g_outputLock);
    return g_outputFile;
}

// A notice for the main window to show; the thread owns no window.
void Notify(WindowHandle mainWindow, Text id, const std::string& text = {}) {
    PostMessageBox(mainWindow, id, WarningStyle, text);
}

// How a notice names the queue.
const std::string& QueueTitle(const PrintSettings& settings) {
    return settings.m_description.empty() ? settings.m_queueName : settings.m_description;
}

// A job of the queue with `bytes` as its one document in `format`; 0, or -1 when the job
// cannot be created (the queue is gone or the server unreachable), -2 when it fails on the
// way.
int SendJob(const std::string& queue, const std::string& bytes, const char* format) {
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), kDocumentName, 0, nullptr);
    if (job == 0) {
        return -1;
    }
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, kDocumentName, format, 1) !=
            HTTP_STATUS_CONTINUE ||
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) !=
            HTTP_STATUS_CONTINUE) {
        // The open request is ended before the cancel goes out over the same default connection,
        // and the cancel keeps a half-sent job from staying in the queue.
        cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
        cupsCancelJob(queue.c_str(), job);
        return -2;
    }
    return cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) == IPP_STATUS_OK ? 0 : -2;
}

int WriteRawFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk shows in the stream's state just as a failed open
    // does.
    out.close();
    return out ? 0 : -2;
}

// Tells the user of a print that did not reach the queue.
void ReportJob(const PrintJob& job, const PrintSettings& settings, int result) {
    if (result == -1) {
        Notify(job.m_mainWindow, Text::PrinterOpenFailed);
    } else if (result != 0) {
        Notify(job.m_mainWindow, Text::PrintJobFailed, QueueTitle(settings));
    }
}

void PrintRaw(const PrintJob& job, const PrintSettings& settings) {
    const std::string file = OutputFile();
    ReportJob(job, settings,
              file.empty() ? SendJob(settings.m_queueName, job.m_layout, CUPS_FORMAT_RAW)
                           : WriteRawFile(file, job.m_layout));
}

// The pages are painted into a PDF document, which the queue then gets as its job, so that
// a queue that fails to take it is noticed.
void PrintOutline(const PrintJob& job, const PrintSettings& settings) {
    QFont font;
    if (!QueryPrintFont(font)) {
        Notify(job.m_mainWindow, Text::OutlineFontNotSet);
        return;
    }
    const std::string file = OutputFile();
    QTemporaryFile spool;
    if (file.empty() && !spool.open()) {
        Notify(job.m_mainWindow, Text::PrinterOpenFailed);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file.empty() ? spool.fileName() : QString::fromStdString(file));
    ApplyJobProperties(printer, settings.m_jobProperties);
    printer.setDocName(QString::fromLatin1(kDocumentName));
    printer.setCreator(QStringLiteral("ZOR Mail/2"));
    printer.setFullPage(true); // the page's own corner is the origin of the geometry
    QPainter painter;
    if (!painter.begin(&printer)) {
        Notify(job.m_mainWindow, Text::PrinterOpenFailed);
        return;
    }
    PrintPages(painter, printer, job, font);
    if (!painter.end()) {
        Notify(job.m_mainWindow, Text::PrintJobFailed, QueueTitle(settings));
    } else if (file.empty()) {
        ReportJob(job, settings,
                  SendJob(settings.m_queueName, spool.readAll().toStdString(), CUPS_FORMAT_PDF));
    }
}

// Twips from the page's lower left corner, as the geometry is given, on the device.
class TwipsPage {
public:
    TwipsPage(QPainter& painter, QPrinter& printer)
        : m_painter(painter), m_scale(printer.resolution() / kTwipsPerInch) {
        const QSizeF inches = printer.paperRect(QPrinter::Inch).size();
        // Rounded: 842 points come back as 11.69444 inches, a twip short when cut.
        m_cx = static_cast<int>(std::lround(inches.width() * kTwipsPerInch));
        m_cy = static_cast<int>(std::lround(inches.height() * kTwipsPerInch));
    }
    int Width() const { return m_cx; }
    int Height() const { return m_cy; }
    double ToTwips(double device) const { return device / m_scale; }
    double DevicePerTwip() const { return m_scale; }
    QPointF At(double x, double y) const { return {x * m_scale, (m_cy - y) * m_scale}; }
    void Text(double x, double y, std::string_view text, bool utf8 = false) const {
        m_painter.drawText(At(x, y), utf8 ? QString::fromUtf8(text.data(), qsizetype(text.size()))
                                          : Cp437ToScreen(text));
    }

private:
    QPainter& m_painter;
    double m_scale;
    int m_cx = 0;
    int m_cy = 0;
};

void PrintHeader(QPainter& painter, const TwipsPage& page, const HeaderFields& fields, int h) {
    const double w =
        page.ToTwips(QFontMetricsF(painter.font(), painter.device()).averageCharWidth());
    const int cx = page.Width();
    const int cy = page.Height();
    const int y0 = cy - kMargin - h / 2 - h;
    // The right column starts 55 average characters after the left one, but at least 4320 twips
    // (three inches) from the paper's right edge. With w = 120 on paper 12240 wide, 8040 is
    // brought back to 7920.
    const double x2 = std::min<double>(kLabelX + 55 * w, cx - 4320);
    const std::string_view leftLabels[] = {"Date:", "From:", "To:", "Subject:"};
    const std::string_view leftValues[] = {fields.m_date, fields.m_from, fields.m_to,
                                           fields.m_subject};
    const std::string_view rightLabels[] = {"Number:", "Refer:", "Recvd:", "Conf:"};
    const std::string_view rightValues[] = {fields.m_number, fields.m_reference, fields.m_received,
                                            fields.m_conference};
    for (int line = 0; line < 4; ++line) {
        const int y = y0 - line * h;
        page.Text(kLabelX, y, leftLabels[line]);
        page.Text(kLabelX + 10 * w, y, leftValues[line]);
        page.Text(x2, y, rightLabels[line]);
        page.Text(x2 + 10 * w, y, rightValues[line]);
    }
    // A thick black outline, drawn again and again a twip wider and flatter each time.
    painter.save();
    painter.setPen(QPen(Qt::black, 2 * page.DevicePerTwip())); // thick: two twips
    painter.setBrush(Qt::NoBrush);
    double left = kMargin;
    double right = cx - kMargin;
    double top = cy - kMargin;
    double bottom = cy - kMargin - 5 * h - h / 2;
    // The pen is two twips wide and each rectangle moves by one, so the strokes overlap into a
    // solid band of about 21 twips.
    for (int i = 0; i < kBoxDrawings; ++i) {
        painter.drawRect(QRectF(page.At(left, top), page.At(right, bottom)));
        left -= 1;
        right += 1;
        top -= 1;
        bottom += 1;
    }
    painter.restore();
}

// The font's lines on the page, in twips: the step from one baseline to the next, and how far
// the glyphs reach above and below their baseline.
struct PrintLineMetrics {
    int m_height;
    double m_ascent;
    double m_descent;
};

// One page of lines from line `start`; true when text is left for another page. The glyphs
// keep inside the margins: the first line's below the top one, the last line's above the
// bottom one. A page without room for a line still takes one, so that every page moves on,
// except the first, whose text then starts on the next page.
bool PrintPageLines(const TwipsPage& page, std::string_view text, bool utf8, std::size_t& at,
                    int start, const PrintLineMetrics& metrics) {
    const double top = page.Height() - kMargin;
    double y = std::min(top - start * metrics.m_height, top - metrics.m_ascent);
    for (int n = 0;
         at < text.size() && (y - metrics.m_descent >= kMargin || (n == 0 && start == 0));
         ++n, y -= metrics.m_height) {
        page.Text(kMargin, y, NextPrintLine(text, utf8, at), utf8);
    }
    // Only the block fill or empty lines left: no blank sheet for them.
    constexpr char kBlanks[] = {' ', '\t', '\r', '\n', QwkLineEnd};
    return text.find_first_not_of(std::string_view(kBlanks, 5), at) != std::string_view::npos;
}

} // namespace

// Job properties values: the page size in points and the orientation, "595x842;0".
std::string PageLayoutValues(const QPageLayout& layout) {
    // The size is that of the upright sheet whatever the orientation, so landscape A4 gives
    // "595x842;1".
    const QSizeF size = layout.pageSize().size(QPageSize::Point);
    return QStringLiteral("%1x%2;%3")
        .arg(size.width())
        .arg(size.height())
        .arg(int(layout.orientation()))
        .toStdString();
}

void ApplyJobProperties(QPrinter& printer, std::span<const std::uint8_t> properties) {
    const QStringList values = QString::fromStdString(JobPropertiesValues(properties)).split(u';');
    const QStringList size = values.value(0).split(u'x');
    // Values without exactly one semicolon, or a size without exactly one x, leave the printer as
    // it is.
    if (values.size() != 2 || size.size() != 2) {
        return;
    }
    // A part that is no number reads as 0, which makes the size empty: the page size then stays,
    // while the orientation is still set.
    const QSizeF points(size[0].toDouble(), size[1].toDouble());
    if (points.isValid() && !points.isEmpty()) {
        printer.setPageSize(QPageSize(points, QPageSize::Point));
    }
    printer.setPageOrientation(values[1].toInt() == QPageLayout::Landscape ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait);
}

PrintSpooler SystemPrintSpooler() {
    PrintSpooler spooler;
    spooler.queues = [] {
        std::vector<PrintQueue> queues;
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
            PrintQueue queue;
            queue.m_name = info.printerName().toStdString();
            queue.m_description = info.description().toStdString();
            const std::string model = info.makeAndModel().toStdString();
            // A queue that reports no model gets its own name here, so two such queues do not end
            // up with the same driver string.
            queue.m_driver = "CUPS." + (model.empty() ? queue.m_name : model);
            QPageLayout layout(info.defaultPageSize(), QPageLayout::Portrait, QMarginsF());
            queue.m_defaultJobProperties =
                MakeJobProperties(DeviceOfDriver(queue.m_driver), PageLayoutValues(layout));
            queues.push_back(std::move(queue));
        }
        return queues;
    };
    spooler.defaultQueue = [] { return QPrinterInfo::defaultPrinterName().toStdString(); };
    return spooler;
}

void SetPrintOutputFile(const std::string& path) {
    std::lock_guard lock(g_outputLock);
    // An empty path sends later prints to the queue again. A print already started follows the new
    // path if it has not read the old one yet.
    g_outputFile = path;
}

std::shared_ptr<PrintJob> MakePrintJob(WindowHandle mainWindow, const Packet& packet,
                                       const MessageHeader& header) {
    auto job = std::make_shared<PrintJob>();
    job->m_mainWindow = mainWindow;
    if (FillHeaderFields(packet, header, job->m_fields) != 0) {
        return nullptr;
    }
    // The text up to, not including, the last byte of its last block.
    std::string storage;
    const std::string_view text = ShownBodyText(packet, header, storage);
    const std::string_view body = text.substr(0, text.empty() ? 0 : text.size() - 1);
    job->m_text = body.substr(0, body.find('\0'));
    job->m_utf8 = IsUtf8Message(packet, header);
    // Both the plain text and the boxed layout are prepared, since raw or outline is decided only
    // when PrintJobNow runs.
    job->m_layout = FormatMessageText(packet, header);
    return job;
}

int PrintMessage(WindowHandle mainWindow, const Packet& packet, const MessageHeader& header) {
    const std::shared_ptr<PrintJob> job = MakePrintJob(mainWindow, packet, header);
    if (!job) {
        return -1;
    }
    SendStatusText(mainWindow, StatusWords("Printing..."));
    return StartThread([job] { PrintJobNow(*job); }, 1024);
}

void PrintJobNow(const PrintJob& job) {
    PrintSettings settings;
    if (QueryPrintSetup(nullptr, &settings, false) != 1) {
        return;
    }
    if (IsToggleSet(Toggle::PrintRaw)) {
        PrintRaw(job, settings);
    } else {
        PrintOutline(job, settings);
    }
}

int QueryPrintSetup(QWidget* owner, PrintSettings* given, bool showDialog) {
    PrintSettings local;
    PrintSettings& settings = given != nullptr ? *given : local;
    const int index = PrepareQueueChoice(GetMainWindow(), settings);
    if (index < 0) {
        return 0;
    }
    if (showDialog) {
        std::stable_sort(settings.m_queues.begin(), settings.m_queues.end(),
                         [](const PrintQueue& a, const PrintQueue& b) {
                             return a.m_description < b.m_description;
                         });
        if (RunPrintDialog(owner, settings) == 2) {
            return 0;
        }
        // Only job properties of this dialog replace the stored ones.
        if (!settings.m_jobProperties.empty()) {
            Write(Key::PrintSetupSize, static_cast<std::int32_t>(settings.m_jobProperties.size()));
            Write(Key::PrintSetup, settings.m_jobProperties);
        }
    } else {
        settings.m_jobProperties = StoredJobProperties(settings.m_queues[index]);
    }
    CompleteQueueChoice(settings);
    return 1;
}

QFont DefaultPrintFont() {
    // The font the reader has already chosen for the text.
    QFont font = QueryMessageFont();
    font.setPointSize(kFirstPrintPointSize);
    return font;
}

bool QueryPrintFont(QFont& font) {
    std::vector<std::uint8_t> attributes;
    if (!Query(Key::PrintFont, attributes) || attributes.size() != kFontAttributesSize) {
        font = DefaultPrintFont();
        return !font.family().isEmpty();
    }
    const auto* bytes = reinterpret_cast<const char*>(attributes.data());
    font = QFont(QString::fromUtf8(bytes, static_cast<qsizetype>(strnlen(bytes, kFaceSize))));
    font.setWeight(QFont::Weight(attributes[kFaceSize] | attributes[kFaceSize + 1] << 8));
    font.setItalic(attributes[kFaceSize + 2] != 0);
    // The size is 16.16 fixed point; a plain number (the fallback 12) means whole points.
    const std::int32_t size = Query(Key::PrintFontSize);
    font.setPointSizeF(size >= 0x10000 ? size / 65536.0 : std::max(size, 1));
    return !font.family().isEmpty();
}

void StorePrintFont(const QFont& font) {
    std::vector<std::uint8_t> attributes(kFontAttributesSize, 0);
    const QByteArray face = font.family().toUtf8().left(kFaceSize - 1);
    std::copy(face.begin(), face.end(), attributes.begin());
    const int weight = font.weight();
    attributes[kFaceSize] = static_cast<std::uint8_t>(weight & 0xFF);
    attributes[kFaceSize + 1] = static_cast<std::uint8_t>(weight >> 8);
    attributes[kFaceSize + 2] = font.italic() ? 1 : 0;
    Write(Key::PrintFont, attributes);
    Write(Key::PrintFontSize, static_cast<std::int32_t>(font.pointSizeF() * 65536));
}

bool PrintPages(QPainter& painter, QPrinter& printer, const PrintJob& job, const QFont& font) {
    QFont shown = font;
    shown.setStyleStrategy(QFont::PreferOutline);
    painter.setFont(shown);
    painter.setPen(Qt::black);
    const int h = static_cast<int>(font.pointSizeF() * 20) + 40;
    if (h <= 0) {
        return false;
    }
    const TwipsPage page(painter, printer);
    const QFontMetricsF glyphs(painter.font(), painter.device());
    const PrintLineMetrics metrics{h, page.ToTwips(glyphs.ascent()),
                                   page.ToTwips(glyphs.descent())};
    PrintHeader(painter, page, job.m_fields, h);
    std::size_t at = 0;
    int start = kFirstPageLine;
    while (PrintPageLines(page, job.m_text, job.m_utf8, at, start, metrics)) {
        printer.newPage();
        start = 0;
    }
    return true;
}

} // namespace zor
