// Printing a message: raw (the text layout as bytes, a raw job of the queue) or with an
// outline font (a header box and the message lines, painted on the printer's pages). Each
// print runs on a thread of its own; its failures reach the user through the main window.
#pragma once

#include "output/PrintingQueues.h"
#include "packet/HeaderFields.h"
#include "packet/Packet.h"

#include <QFont>
#include <memory>
#include <string>

class QPageLayout;
class QPainter;
class QPrinter;
class QWidget;

namespace zor {

// What the print thread prints, copied from the packet when the print is asked for, so that
// the packet may close while a slow printer works.
struct PrintJob {
    WindowHandle m_mainWindow = nullptr;
    HeaderFields m_fields;
    std::string m_text;   // the body without colour codes, lines ending in 0xE3
    bool m_utf8 = false;  // m_text is UTF-8, else code page 437
    std::string m_layout; // the boxed text layout, for raw printing
};

// The queues of CUPS, through Qt Print Support.
PrintSpooler SystemPrintSpooler();

// Prints go into this file instead of a queue (a PDF for outline prints, the bytes for raw
// ones); empty to print on the queues again.
void SetPrintOutputFile(const std::string& path);

// The job for a message of the packet; nullptr when its header cannot be read.
std::shared_ptr<PrintJob> MakePrintJob(WindowHandle mainWindow, const Packet& packet,
                                       const MessageHeader& header);

// Shows "Printing..." and starts the print thread; the thread id, or -1 when nothing starts.
int PrintMessage(WindowHandle mainWindow, const Packet& packet, const MessageHeader& header);

// The print thread's work, on the calling thread.
void PrintJobNow(const PrintJob& job);

// 1 when a queue was chosen and `settings` (a record of the caller's, or none) is ready to
// print; 0 otherwise. With `showDialog` the user chooses in "Printing Options".
int QueryPrintSetup(QWidget* owner, PrintSettings* settings, bool showDialog);

// Job properties of a page layout, and a printer set up from them.
std::string PageLayoutValues(const QPageLayout& layout);
void ApplyJobProperties(QPrinter& printer, std::span<const std::uint8_t> properties);

// The print font until one is chosen: the message font at 10 points.
QFont DefaultPrintFont();
// The print font kept in "PrintFont" and "PrintFontSize"; until one is chosen, the default.
// False when the font names no face.
bool QueryPrintFont(QFont& font);
void StorePrintFont(const QFont& font);

// Outline printing on an open painter: the header, then the text over as many pages as it
// takes. False when the font gives no line height.
bool PrintPages(QPainter& painter, QPrinter& printer, const PrintJob& job, const QFont& font);

} // namespace zor
