/*
 * Tests the message view end to end: most tests build a Fixture, which writes a small packet,
 * opens it, and puts a HeaderBox and a MessageDisplay on it. A test then selects a message, shows
 * it, and drives the display with window messages, Qt events or changed settings. Results are read
 * back from the layout and view state, from the header's labels, and from the pixels of a grabbed
 * image. What the display sends to the main window ends up in OwnerWindow. Settings must be
 * written before the showing or the UM_LOADCOLOURS message that is to pick them up, and posted
 * work must be run before its effect is checked.
 */
#include "reading/MessageDisplay.h"

#include "core/RawSettings.h"
#include "core/Settings.h"
#include "core/StatusText.h"
#include "logic/PacketTestSupport.h"
#include "platform/QtWindowMessage.h"
#include "reading/HeaderBox.h"
#include "reading/MouseForwarding.h"
#include "resources/StringTable.h"
#include "support/Rendering.h"
#include "support/ToolTips.h"
#include "ui/DialogUtil.h"

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <vector>

using namespace zor;
using namespace zor::test;

namespace {

// A stand-in for the main window: it only records what reaches it.
class OwnerWindow : public QWidget, public MessageWindow {
public:
    // Registers the object both as the widget and as the receiver of its messages, then makes it
    // the main window, so whatever is sent there lands in HandleMessage.
    OwnerWindow() : m_handle(RegisterWindow(this, this)) { SetMainWindow(m_handle); }
    // Takes the main window back, so that the handle of a destroyed object does not stay behind as
    // the main window for the next test.
    ~OwnerWindow() override { SetMainWindow(nullptr); }
    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam) override {
        // Status texts are recorded here too, so a test that compares the whole list also proves
        // that no status text came in between.
        m_messages.push_back(msg);
        if (msg == UM_STATUSTEXT) {
            // Only this message carries a text in its first parameter; for others the parameters
            // are ignored.
            m_statusTexts.emplace_back(TakeStatusText(mp1).m_utf8);
        }
        return 0;
    }
    WindowHandle m_handle;
    std::vector<std::uint32_t> m_messages;
    std::vector<std::string> m_statusTexts;
};

// A header and its text lines (each ended by 0xE3), padded to whole blocks.
std::string Message(RawHeaderFields fields, const std::vector<std::string>& lines) {
    std::string body;
    for (const std::string& line : lines) {
        body += line + "\xE3";
    }
    // The outer remainder keeps a body that already fills its blocks from gaining one more. With
    // blocks of 128 bytes, a body of 130 gets 126 blanks, and one of 256 gets (128 - 0) % 128 = 0.
    body.append((BlockSize - body.size() % BlockSize) % BlockSize, ' ');
    // The count includes the header's own block, so a body of two blocks gives "3" and no lines at
    // all give "1". A count set by the caller is overwritten, but only in this copy of the fields.
    fields.blocks = std::to_string(1 + body.size() / BlockSize);
    return RawHeader(fields) + body;
}

std::vector<std::string> Numbered(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back("Line " + std::to_string(i));
    }
    return lines;
}

// Lines of the quoted message: 0 normal, 1-2 quotes, 3 normal, 5-6 tagline.
const std::vector<std::string> kQuoted{
    "Hello Jane,", "JD> You wrote this",         "JD> and this too.", "Here is my answer.", "",
    "---",         " * Origin: Test BBS (1:2/3)"};

// The find's rule for the tests: plain substring search.
bool Substring(std::string_view pattern, std::string_view field, unsigned, std::size_t& at) {
    // The search respects case, and the unnamed number is ignored. On a miss `at` holds npos, so
    // it may only be used after a true result.
    at = field.find(pattern);
    return at != std::string_view::npos;
}

// How many pixels of a band of lines (window rows from the top) pass the test.
template <class Test> int CountPixels(const QImage& image, int top, int bottom, Test test) {
    int count = 0;
    // The band is clipped to the image and its bottom row is excluded. A line scrolled out of view
    // therefore counts 0 instead of reading outside the image.
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += test(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return count;
}

bool IsBlue(const QColor& c) {
    // The gap between the limits leaves out the blended edges of letters: a pale (200, 200, 255)
    // at the rim of blue text on white fails because its red is not under 100.
    return c.blue() > 150 && c.red() < 100 && c.green() < 100;
}
bool IsRed(const QColor& c) {
    return c.red() > 150 && c.blue() < 100 && c.green() < 100;
}
bool IsDark(const QColor& c) {
    // All three channels must be low, so saturated text colours such as pure red or blue do not
    // count as dark.
    return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}
bool IsGreen(const QColor& c) {
    return c.green() > 150 && c.red() < 100 && c.blue() < 100;
}
bool IsYellow(const QColor& c) {
    return c.red() > 150 && c.green() > 150 && c.blue() < 100;
}
bool IsLight(const QColor& c) {
    // The limit lies well below white so that light grey text on black counts as well as a white
    // highlight box.
    return c.red() > 160 && c.green() > 160 && c.blue() > 160;
}

// The right edge of what a band of rows shows in `test`'s colour; -1 for nothing.
template <class Test> int RightEdge(const QImage& image, int top, int bottom, Test test) {
    // The start value lies left of column 0, so a hit in the first column can be told from no hit.
    int edge = -1;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (test(image.pixelColor(x, y))) {
                edge = std::max(edge, x);
            }
        }
    }
    return edge;
}

// The same coloured lines twice, so that a second showing lays them out anew.
const std::vector<std::string> kColoured{"\x1B[1;31mRed words\x1B[0m plain", "|10Green words",
                                         "\x01h\x01yYellow"};

// A paragraph far wider than the window, then a quoted one.
std::vector<std::string> LongLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) {
        // Each paragraph starts with its own "ParaN" and goes on with word0 to word29, all
        // separated by single blanks where a line may break.
        std::string line = "Para" + std::to_string(i);
        for (int w = 0; w < 30; ++w) {
            line += " word" + std::to_string(w);
        }
        lines.push_back(line);
    }
    // The quoted line is the 31st and repeats the first paragraph behind a quote mark, so it has
    // to wrap as well.
    lines.push_back("JD> " + lines[0]);
    return lines;
}

void ProcessPosted() {
    // Delivers what is already queued, then lets the event loop handle what is waiting besides,
    // such as window system events. Needed after a show, a resize or a click whose effect is
    // checked next.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

// Qt Test runs the private slots without arguments as tests and feeds a test from the slot of the
// same name ending in _data. Tests build their own windows and packets, so one test's scrolling or
// marks do not carry into another.
class MessageDisplayTest : public QObject {
    Q_OBJECT

    static std::string PlainMessages() {
        // Position 0 holds quotes and a tagline and is addressed to the user, position 1 is
        // private and 60 lines long, and position 2 has a tab and a line of 310 characters. Tests
        // rely on these positions and sizes.
        return Message({.number = "1", .to = "Demo User", .from = "Jane Doe", .subject = "Quoting"},
                       kQuoted) +
               Message({.status = '*', .number = "2", .from = "Long Writer"}, Numbered(60)) +
               Message({.number = "3", .from = "Tabs"},
                       {"a\tb", std::string(300, 'w') + " wide line"});
    }

    // The ready-made surroundings of a test: an open packet with its first conference selected,
    // and a display on the screen with nothing shown in it yet.
    struct Fixture {
        // `poll`: VOTING.DAT makes the record after the messages a poll of its own.
        explicit Fixture(const std::string& messages = PlainMessages(), bool poll = false) {
            m_home.Put("CONTROL.DAT", ControlText({{0, "Main"}}));
            // The size of this image is the file offset of the record that is appended after it,
            // so the messages must be complete before the offset is taken.
            const std::string image = FirstBlock() + messages;
            char offset[16];
            // VOTING.DAT names a record by its offset in hexadecimal: with 1152 bytes before it
            // the section is "[480]".
            std::snprintf(offset, sizeof offset, "[%zx]\n", image.size());
            // This record is written in either case, but without VOTING.DAT it does not count as a
            // message: the plain packet shows "Message 1 of 3", the one with the poll "of 4".
            m_home.Put("MESSAGES.DAT",
                       image + RawHeader({.status = 'V', .number = "4", .blocks = "1"}));
            if (poll) {
                // One poll with two answers and one vote for it. The vote is a bit mask: 0x2 has
                // bit 1 set, which is PollAnswer1, so the tally must show 0 for Yes and 1 for No.
                m_home.Put("VOTING.DAT", std::string(offset) +
                                             "[poll:<4@bbs>]\nPollAnswer0 = Yes\n"
                                             "PollAnswer1 = No\n\n[vote:<5@bbs>]\n"
                                             "Votes = 0x2\nIn-Reply-To: <4@bbs>\n");
            }
            // The second call runs only if the packet opened, since it needs the packet the first
            // one delivers.
            if (m_home.Open(m_packet) != 0 ||
                SelectConference(*m_packet, FirstPacketConference) != 0) {
                // A failed QVERIFY would merely return from the constructor and let the test go on
                // with a null packet; qFatal ends the run instead.
                qFatal("test packet did not open");
            }
            // The header must exist first, because the display gets a plain pointer to it.
            m_header = std::make_unique<HeaderBox>();
            m_display = std::make_unique<MessageDisplay>(m_header.get());
            // Set before any HighlightText, so the searches of these tests follow plain substring
            // rules.
            m_display->SetTextMatcher(Substring);
            // Small enough that 60 lines need several pages and the 310 characters run off the
            // right edge, and large enough for the seven quoted lines.
            m_display->resize(500, 300);
            m_display->show();
            if (!QTest::qWaitForWindowExposed(m_display.get())) {
                qFatal("display not exposed");
            }
            // Work posted by the constructor and by show() is done here, so that a test starts
            // with settled measurements.
            ProcessPosted();
        }
        void Show(std::int32_t position) {
            // The result is not checked, so the position must be one the packet has. Selecting and
            // showing are separate steps: the display shows whatever message the packet has
            // selected.
            SelectMessage(*m_packet, position);
            m_display->ShowCurrentMessage(m_packet.get());
        }
        // Labels are found by object name, "id" and the number. The result is used without a null
        // check, so the id must belong to a QLabel of the header.
        QString Field(int id) const { return m_header->findChild<QLabel*>(Id(id))->text(); }
        // The fixture does not show the header window, so isVisible() would be false for each
        // flag. isHidden() tells whether the flag itself was hidden.
        bool FlagShown(int id) const { return !m_header->findChild<QLabel*>(Id(id))->isHidden(); }
        static QString Id(int id) { return QStringLiteral("id%1").arg(id); }
        MsgParam Scroll(std::uint32_t msg, std::uint16_t code, std::int16_t position = 0) {
            // Scroll code and position share one parameter of two 16-bit halves, so a negative
            // position travels as its bit pattern: -10000 becomes 55536 and has to be read as
            // signed again. The tests expect 1 when the view moved and 0 when it was already at
            // its limit.
            return SendMsg(m_display->Handle(), msg, 0,
                           MakeParam(static_cast<std::uint16_t>(position), code));
        }
        int Per() const { return LinesPerPage(m_display->View()); }
        // Grabs the viewport without the scroll bars, so that image coordinates are those in which
        // the lines are painted.
        QImage Grab() const { return m_display->viewport()->grab().toImage(); }
        // The rows of line i on the screen.
        std::pair<int, int> Band(int line) const {
            const DisplayView& view = m_display->View();
            const int top = (line - view.m_topLine) * view.m_lineHeight;
            return {top, top + view.m_lineHeight};
        }

        // The order matters: members are destroyed from the last to the first, so the display goes
        // before the header it points to and before the packet whose text it shows, and the main
        // window outlives them.
        PacketHome m_home;
        OwnerWindow m_owner;
        std::unique_ptr<Packet> m_packet;
        std::unique_ptr<HeaderBox> m_header;
        std::unique_ptr<MessageDisplay> m_display;
    };

private slots:
    // Qt Test calls this once before the first test, so the backend is in place when the first
    // Fixture registers a window.
    void initTestCase() { InstallQtMessageBackend(); }

    void ShowingAMessageFillsTheHeaderAndMarksItRead() {
        Fixture f;
        f.Show(0);
        QCOMPARE(f.Field(FieldTo), QStringLiteral("Demo User"));
        QCOMPARE(f.Field(FieldFrom), QStringLiteral("Jane Doe"));
        QCOMPARE(f.Field(FieldSubject), QStringLiteral("Quoting"));
        QCOMPARE(f.Field(FieldNumber), QStringLiteral("1"));
        QCOMPARE(f.Field(FieldReceived), QStringLiteral("No"));
        QCOMPARE(f.Field(FieldConference), QStringLiteral("Main"));
        QCOMPARE(f.Field(MessageCounter), QStringLiteral("Message 1 of 3"));
        QVERIFY(f.FlagShown(FlagToYou));
        QVERIFY(!f.FlagShown(FlagPrivate));
        // The flag tells whether the message had been read before this showing. It stays hidden
        // although the packet, asked below, already has the message marked.
        QVERIFY(!f.FlagShown(FlagRead));
        // The blanks that pad the body to a whole block follow the last line end and must not
        // become an eighth line.
        QCOMPARE(f.m_display->Layout().m_lines.size(), kQuoted.size());
        int read = 0;
        QCOMPARE(IsRead(*f.m_packet, -1, read), 0);
        QCOMPARE(read, 1);

        f.Show(1);
        QVERIFY(!f.FlagShown(FlagToYou));
        QVERIFY(f.FlagShown(FlagPrivate));
        QCOMPARE(f.Field(MessageCounter), QStringLiteral("Message 2 of 3"));
        // Back to the first: it was read before this showing.
        f.Show(0);
        QVERIFY(f.FlagShown(FlagRead));
    }

    void APollShowsItsTallyUnderItsText() {
        Fixture f(PlainMessages(), true);
        f.Show(3);
        QCOMPARE(f.Field(MessageCounter), QStringLiteral("Message 4 of 4"));
        QStringList lines;
        for (const DisplayLine& line : f.m_display->Layout().m_lines) {
            // A line is a pointer and a length into the text and has no terminating null, so it
            // may not be read as a C string.
            lines << QString::fromLatin1(line.m_start, qsizetype(line.m_length));
        }
        // The first line is empty because the poll's record consists of its header alone; the
        // tally follows it.
        QCOMPARE(lines,
                 QStringList({"", "Votes in this packet: 1", "     0   1. Yes", "     1   2. No"}));
        // A message that is no poll shows no tally.
        f.Show(0);
        QCOMPARE(f.m_display->Layout().m_lines.size(), kQuoted.size());
    }

    void NoPacketClearsTheHeaderAndTheText() {
        Fixture f;
        // Something has to be shown first, or empty fields would prove nothing about the clearing.
        f.Show(1);
        f.m_display->ShowCurrentMessage(nullptr);
        for (const int id : {FieldDate, FieldFrom, FieldTo, FieldSubject, FieldNumber,
                             FieldReference, FieldReceived, FieldConference}) {
            QVERIFY2(f.Field(id).isEmpty(), qPrintable(Fixture::Id(id)));
        }
        for (const int id : {FlagRead, FlagToYou, FlagPrivate}) {
            QVERIFY(!f.FlagShown(id));
        }
        QCOMPARE(f.Field(MessageCounter), QStringLiteral("No Message"));
        QVERIFY(f.m_display->Layout().m_lines.empty());
        QVERIFY(!f.m_display->verticalScrollBar()->isEnabled());
    }

    void TheSameMessageAgainKeepsItsPlace() {
        Fixture f;
        f.Show(1);
        QCOMPARE(f.Scroll(WM_VSCROLL, SB_SLIDERTRACK, 5), 1);
        // Shown again without a new selection, as happens when only the surroundings were
        // refreshed: the scroll position stays.
        f.m_display->ShowCurrentMessage(f.m_packet.get());
        QCOMPARE(f.m_display->View().m_topLine, 5);
        f.Show(0);
        f.Show(1);
        QCOMPARE(f.m_display->View().m_topLine, 0);
    }

    void PagingStopsOnTheLastPage() {
        Fixture f;
        f.Show(1);
        const int per = f.Per();
        const int largest = LargestTopLine(60, per);
        QCOMPARE(f.m_display->View().m_largestTopLine, largest);
        QVERIFY(f.m_display->verticalScrollBar()->isEnabled());
        QCOMPARE(f.m_display->verticalScrollBar()->maximum(), largest);
        int pages = 0;
        // The loop ends with the first page step that moves nothing. After each step the slider
        // must stand where the view does, since both can start a movement.
        while (f.Scroll(WM_VSCROLL, SB_PAGEDOWN) == 1) {
            ++pages;
            QCOMPARE(f.m_display->verticalScrollBar()->value(), f.m_display->View().m_topLine);
        }
        QCOMPARE(f.m_display->View().m_topLine, largest);
        // Guards the loop above: with fewer than two steps it would hardly have tested paging.
        QVERIFY(pages > 1);
        QCOMPARE(f.Scroll(WM_VSCROLL, SB_LINEDOWN), 0);
        // A position far below zero is brought back to 0. The result is 1 because the view did
        // move from the last page to the first.
        QCOMPARE(f.Scroll(WM_VSCROLL, SB_SLIDERTRACK, -10000), 1);
        QCOMPARE(f.m_display->View().m_topLine, 0);
        QCOMPARE(f.Scroll(WM_VSCROLL, SB_PAGEUP), 0);

        // The scroll bar's own page step goes through the same rule.
        f.m_display->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        // A page step keeps one line of the old page in sight: with 20 lines a page it goes from 0
        // to 19.
        QCOMPARE(f.m_display->View().m_topLine, per - 1);
        QCOMPARE(f.m_display->verticalScrollBar()->value(), per - 1);
        // So does the wheel, which moves the slider.
        QWheelEvent wheel(QPointF(10, 10), f.m_display->viewport()->mapToGlobal(QPointF(10, 10)),
                          QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // An angle of -120 is one notch of a usual wheel towards the user, which Qt turns into
        // wheelScrollLines() single steps. With the usual 3, the top line goes from per - 1 to per
        // + 2.
        QCoreApplication::sendEvent(f.m_display->viewport(), &wheel);
        QCOMPARE(f.m_display->View().m_topLine, per - 1 + QApplication::wheelScrollLines());
        QCOMPARE(f.m_display->verticalScrollBar()->value(), f.m_display->View().m_topLine);

        // A short message does not scroll.
        f.Show(0);
        QVERIFY(!f.m_display->verticalScrollBar()->isEnabled());
        QCOMPARE(f.Scroll(WM_VSCROLL, SB_PAGEDOWN), 0);
    }

    void ScrollsSidewaysOverTheLongestLine() {
        Fixture f;
        // Must be off before the message is laid out, because wrapped lines would leave nothing to
        // scroll sideways.
        WriteStringOption("Wrap Long Lines", "0");
        f.Show(2);
        const DisplayView& view = f.m_display->View();
        // The longest line has 300 letters and the 10 characters of " wide line"; the document is
        // 20 columns wider than that.
        QCOMPARE(view.m_documentWidth, view.m_charWidth * (310 + 20));
        QVERIFY(f.m_display->horizontalScrollBar()->isEnabled());
        QCOMPARE(f.Scroll(WM_HSCROLL, SB_LINERIGHT), 1);
        QCOMPARE(view.m_offset, view.m_emIncrement);
        QCOMPARE(f.Scroll(WM_HSCROLL, SB_PAGERIGHT), 1);
        // A page sideways is 16 of the small steps, added to the one already made.
        QCOMPARE(view.m_offset, 17 * view.m_emIncrement);
        // Goes past the end on purpose: the offset must stop at its largest value, and the step
        // after that must report 0.
        QCOMPARE(f.Scroll(WM_HSCROLL, SB_SLIDERTRACK, 10000), 1);
        QCOMPARE(view.m_offset, view.m_largestOffset);
        QCOMPARE(f.m_display->horizontalScrollBar()->value(), view.m_largestOffset);
        QCOMPARE(f.Scroll(WM_HSCROLL, SB_LINERIGHT), 0);
        // A new message starts at the left edge again.
        f.Show(1);
        QCOMPARE(view.m_offset, 0);
        QVERIFY(!f.m_display->horizontalScrollBar()->isEnabled());
    }

    void PaintsQuotesAndTaglineInTheirColours() {
        Fixture f;
        f.Show(0);
        // Taken once, so that the bands counted below come from the same painting.
        const QImage image = f.Grab();
        image.save(QCoreApplication::applicationDirPath() + "/MessageDisplayTest-quoted.png");
        const auto count = [&](int line, auto test) {
            const auto [top, bottom] = f.Band(line);
            return CountPixels(image, top, bottom, test);
        };
        QVERIFY(count(0, IsDark) > 0);
        // Both directions are needed: a quote line must show blue, and a normal line none, or a
        // window painted blue throughout would pass.
        QCOMPARE(count(0, IsBlue), 0);
        QVERIFY(count(1, IsBlue) > 0);
        QVERIFY(count(2, IsBlue) > 0);
        QCOMPARE(count(3, IsBlue), 0);
        QVERIFY(count(5, IsRed) > 0);
        QVERIFY(count(6, IsRed) > 0);
        QCOMPARE(count(3, IsRed), 0);
        // The seven lines end well above the bottom right corner, so this pixel shows the plain
        // background.
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::white));
    }

    void BlockArtJoinsWithoutSeams_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("coloured");
        for (const int points : {8, 11, 13, 17}) {
            for (const qreal ratio : {1.0, 2.0}) {
                for (const bool coloured : {false, true}) {
                    // Sixteen rows, named after their values: 11 points at ratio 2 with colours is
                    // "11pt@2 coloured".
                    QTest::addRow("%dpt@%g%s", points, ratio, coloured ? " coloured" : "")
                        << points << ratio << coloured;
                }
            }
        }
    }

    // Two rows of full blocks, in the class colour or in a board's, are one solid area: no
    // pixel of the background (nor a blend with it) between the cells or the rows.
    void BlockArtJoinsWithoutSeams() {
        QFETCH(int, points);
        QFETCH(qreal, ratio);
        QFETCH(bool, coloured);
        // 0xDB is the full block of code page 437, U+2588 in Unicode. The codes before it ask for
        // bright yellow on blue, so a seam would show in blue there.
        const std::string blocks = (coloured ? "\x1B[1;33;44m" : "") + std::string(6, '\xDB');
        Fixture f(Message({.number = "1"}, {blocks, blocks}));
        QFont font = f.m_display->font();
        font.setPointSize(points);
        f.m_display->setFont(font);
        // The message is shown after the font change, so layout and cell size belong to the size
        // under test.
        f.Show(0);
        const DisplayView& view = f.m_display->View();
        const int width = QFontMetrics(font).horizontalAdvance(QString(6, QChar(0x2588)));
        // The area is in logical pixels, six cells wide and two lines high. The image holds
        // `ratio` times as many pixels each way, hence the factor when a pixel is looked up.
        const QRect area(LineStartX(view), 0, width, 2 * view.m_lineHeight);
        const QImage image = RenderAt(f.m_display->viewport(), ratio);
        const QColor colour = image.pixelColor(area.topLeft() * ratio);
        // Without this check blocks that were not painted at all would pass, since the area would
        // then be one solid background.
        QVERIFY(colour != image.pixelColor(image.width() - 1, image.height() - 1));
        QCOMPARE(PixelsOtherThan(image, area, colour), 0);
    }

    void ColoursComeFromTheSettingsOnLoadColours() {
        Fixture f;
        f.Show(0);
        WriteIntOption("MsgTxtBkGnd", 0x00FF00);
        WriteIntOption("MsgTxtQuote", 0xFF0000);
        // The stored values reach the shown message through this message; the test writes both
        // options first, so one reload takes in both.
        SendMsg(f.m_display->Handle(), UM_LOADCOLOURS);
        const QImage image = f.Grab();
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), QColor(0, 255, 0));
        const auto [top, bottom] = f.Band(1);
        QVERIFY(CountPixels(image, top, bottom, IsRed) > 0);

        // A colour dropped on the window becomes the background and is kept.
        QMimeData colour;
        colour.setColorData(QColor(0x12, 0x34, 0x56));
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &colour, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(f.m_display->viewport(), &enter);
        // In a real drag Qt delivers the drop only to a widget that accepted the drag as it
        // entered.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &colour, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.m_display->viewport(), &drop);
        // The colour is stored as one number with red in the highest byte: 0x12, 0x34 and 0x56
        // become 0x123456.
        QCOMPARE(QueryIntOption("MsgTxtBkGnd", 0), 0x123456);
        const QImage dropped = f.Grab();
        QCOMPARE(dropped.pixelColor(dropped.width() - 1, dropped.height() - 1),
                 QColor(0x12, 0x34, 0x56));
    }

    // Both columns of values share the gained width; the flags keep to the right edge.
    void HeaderBoxWidensBothColumnsAndKeepsTheFlagsRight() {
        HeaderBox header;
        header.show();
        const auto geometry = [&](int id) { return FindControl(&header, id)->geometry(); };
        const QRect from = geometry(FieldFrom);
        const QRect conference = geometry(FieldConference);
        const QRect read = geometry(FlagRead);
        const QRect box = geometry(202);
        header.resize(header.width() + 100, header.height());
        // Of the 100 pixels gained, this column takes 50 at its right edge.
        QCOMPARE(geometry(FieldFrom), from.adjusted(0, 0, 50, 0));
        // The second column is pushed right by the 50 of the first and gains its own 50, so its
        // left edge moves by 50 and its right edge by 100.
        QCOMPARE(geometry(FieldConference), conference.adjusted(50, 0, 100, 0));
        QCOMPARE(geometry(FlagRead).x(), read.x() + 100);
        // QRect::right() is the last column inside the rectangle, so a control that touches the
        // edge ends at width - 1.
        QCOMPARE(geometry(203).right(), header.width() - 1);
        QCOMPARE(geometry(202).width(), box.width() + 100);
    }

    void CutFieldShowsWholeInATip_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "DOVE-Net Synchronet Programming Discussion";
        // Qt takes a tip that looks like HTML for rich text. This name must come out with its
        // angle brackets, not in bold.
        QTest::newRow("like markup") << "<b>DOVE-Net</b> Synchronet Programming Discussion";
    }

    void CutFieldShowsWholeInATip() {
        QFETCH(QString, name);
        HeaderBox header;
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        HeaderFields fields;
        fields.m_conference = name.toStdString();
        header.ShowFields(fields);
        // The field's text stays whole even though the label can only show a part of it.
        QCOMPARE(header.FieldText(FieldConference), fields.m_conference);
        auto* field = qobject_cast<QLabel*>(FindControl(&header, FieldConference));
        const QString whole = QString::fromStdString(fields.m_conference);
        const int needed = field->fontMetrics().horizontalAdvance(whole);
        // A precondition of the test: should the name fit the label in some font, there would be
        // no cut text and no tip to look for.
        QVERIFY2(needed > field->width(), "the test cuts the name");
        AskTipAt(field, field->rect().center());
        QCOMPARE(ShownTip(), whole);

        header.resize(header.width() + 2 * needed, header.height()); // the column's half
        AskTipAt(field, field->rect().center());
        // Now the name fits, so asking for a tip must take the old one away. Qt hides a tip with a
        // delay, hence the waiting form of the check.
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void HighlightInvertsTheMatchesOfTheText() {
        Fixture f;
        f.Show(0);
        const auto [top, bottom] = f.Band(3);
        // Counted before the search, because the letters of the line are dark themselves and only
        // the increase belongs to the box.
        const int before = CountPixels(f.Grab(), top, bottom, IsDark);
        QCOMPARE(f.m_display->HighlightText("answer", FindFlag::Message), 1);
        const QImage image = f.Grab();
        image.save(QCoreApplication::applicationDirPath() + "/MessageDisplayTest-highlight.png");
        const DisplayView& view = f.m_display->View();
        // "answer" stands at column 11 of "Here is my answer.": its box turns dark.
        const QFontMetrics metrics(f.m_display->font());
        const int x = LineStartX(view) + metrics.horizontalAdvance(QStringLiteral("Here is my "));
        const int boxWidth = 6 * view.m_charWidth;
        // Half the box is enough, because the letters inside it are now light and take their part
        // of the area.
        QVERIFY(CountPixels(image, top, bottom, IsDark) >
                before + boxWidth * view.m_lineHeight / 2);
        // The box reaches four fifths of a line above the baseline.
        const int boxTop = LineBaseline(view, 3) - view.m_lineHeight * 4 / 5 + 1;
        // Probed near the upper edge of the box, two pixels to either side of its left border, to
        // show that the box starts at the match and not at the line.
        QVERIFY(IsDark(image.pixelColor(x + 2, boxTop)));
        QVERIFY(!IsDark(image.pixelColor(x - 2, boxTop)));
        // Lines without a match look as before.
        const auto [otherTop, otherBottom] = f.Band(0);
        QCOMPARE(CountPixels(image, otherTop, otherBottom, IsDark) > boxWidth * 4, false);

        // A null pattern removes the highlight, and the line must come back with exactly as many
        // dark pixels as before.
        QCOMPARE(f.m_display->HighlightText(nullptr, FindFlag::Message), 0);
        QCOMPARE(CountPixels(f.Grab(), top, bottom, IsDark), before);
    }

    void HighlightScrollsAFarMatchIntoView() {
        Fixture f;
        f.Show(1);
        const int per = f.Per();
        QCOMPARE(f.m_display->HighlightText("Line 50", FindFlag::Message), 1);
        QCOMPARE(f.m_display->View().m_topLine,
                 std::min(50 - per / 2, f.m_display->View().m_largestTopLine));
        QCOMPARE(f.m_display->verticalScrollBar()->value(), f.m_display->View().m_topLine);
        // A match already on the page leaves the view where it is.
        const int top = f.m_display->View().m_topLine;
        QCOMPARE(f.m_display->HighlightText("Line 5", FindFlag::Message), 1);
        QCOMPARE(f.m_display->View().m_topLine, top);
    }

    // A match that starts on one piece of a wrapped line and ends on the next.
    void HighlightCoversAMatchAcrossAWrapBreak() {
        std::vector<std::string> lines = Numbered(40);
        std::string paragraph = "alpha0";
        for (int w = 1; w < 60; ++w) {
            paragraph += " alpha" + std::to_string(w);
        }
        lines.push_back(paragraph);
        Fixture f(Message({.number = "1"}, lines));
        // Narrow, so the paragraph breaks into several pieces. Resized before the message is
        // shown, so there is only one layout to consider.
        f.m_display->resize(320, 300);
        ProcessPosted();
        f.Show(0);
        const MessageLayout& layout = f.m_display->Layout();
        const auto piece = [&](std::size_t i) {
            const DisplayLine& line = layout.m_lines[i];
            return std::string(line.m_start, line.m_length);
        };
        // 40 numbered lines and at least three pieces, so piece 41 is a middle one.
        QVERIFY(layout.m_lines.size() > 42);
        const std::string first = piece(40); // ends in a blank where it was broken
        // The search starts before the closing blank. In "alpha0 alpha1 " with 14 characters it
        // begins at 12 and finds the blank at 6, so the last word starts at 7.
        const std::size_t lastWord = first.find_last_of(' ', first.size() - 2) + 1;
        const std::string second = piece(41);
        const std::string nextWord = second.substr(0, second.find(' '));
        // The closing blank of the first piece belongs to the pattern, which is "alpha1 alpha2" if
        // the break falls between those words. It is found only if the search looks at the
        // unbroken paragraph.
        const std::string pattern = first.substr(lastWord) + nextWord;
        QCOMPARE(f.m_display->HighlightText(pattern.c_str(), FindFlag::Message), 1);
        const DisplayView& view = f.m_display->View();
        // The view goes to the match's first piece, as for a match on one line.
        QCOMPARE(view.m_topLine, std::min(40 - f.Per() / 2, view.m_largestTopLine));

        const QImage image = f.Grab();
        image.save(QCoreApplication::applicationDirPath() + "/MessageDisplayTest-wrapfind.png");
        const QFontMetrics metrics(f.m_display->font());
        const auto width = [&](const std::string& text) {
            return metrics.horizontalAdvance(QString::fromStdString(text));
        };
        const auto boxTop = [&](int line) {
            // One row inside the upper edge of the highlight box, above most strokes of the
            // letters, so the pixel shows the box's colour and not the text's.
            return LineBaseline(view, line) - view.m_lineHeight * 4 / 5 + 1;
        };
        // The end of the first piece is inverted from the start of the match on...
        const int start = LineStartX(view) + width(first.substr(0, lastWord));
        QVERIFY(!IsDark(image.pixelColor(start - 2, boxTop(40))));
        QVERIFY(IsDark(image.pixelColor(start + 2, boxTop(40))));
        // The box includes the blank at the break, so it is still dark two pixels before the end
        // of the piece.
        QVERIFY(IsDark(image.pixelColor(start + width(first.substr(lastWord)) - 2, boxTop(40))));
        // ...and the next piece up to the match's end.
        const int end = LineStartX(view) + width(nextWord);
        QVERIFY(IsDark(image.pixelColor(LineStartX(view) + 2, boxTop(41))));
        QVERIFY(IsDark(image.pixelColor(end - 2, boxTop(41))));
        QVERIFY(!IsDark(image.pixelColor(end + 2, boxTop(41))));
    }

    void HighlightedFieldsGetTheirColoursBackWithTheNextMessage() {
        Fixture f;
        f.Show(0);
        const auto* from = f.m_header->findChild<QLabel*>(Fixture::Id(FieldFrom));
        const auto* to = f.m_header->findChild<QLabel*>(Fixture::Id(FieldTo));
        // Read before the search, since the highlight replaces this very colour.
        const QColor normal = from->palette().color(QPalette::WindowText);
        // Searches the header's fields along with the text. "Jane Doe" in From matches and gets
        // inverted, while "Demo User" in To must keep its colours.
        QCOMPARE(f.m_display->HighlightText("Jane", FindFlag::Any), 1);
        QCOMPARE(from->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(from->palette().color(QPalette::Window), QColor(Qt::black));
        QCOMPARE(to->palette().color(QPalette::WindowText), normal);
        QCOMPARE(f.m_display->HighlightText("nobody", FindFlag::To), 0);

        f.Show(1);
        QCOMPARE(from->palette().color(QPalette::WindowText), normal);
    }

    void FontComesFromTheSettingsAndIsSavedWithTheWindow() {
        // The fixture's own display was made before the option is written, so the test needs a
        // second one to see the font being read.
        Fixture f;
        const std::string text = "15.Helv Bold";
        // Stored as bare bytes without a terminating null: the point size, a dot and the name of
        // the face.
        WriteDataOption("MainWnd Font",
                        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        {
            HeaderBox header;
            // Declared after the header and so destroyed before it. Its destruction at the end of
            // this block is what saves the font.
            MessageDisplay display(&header);
            QCOMPARE(display.font().pointSize(), 15);
            QVERIFY(display.font().bold());
            ProcessPosted();
            QCOMPARE(display.View().m_lineHeight, QFontMetrics(display.font()).height());
            QFont font = display.font();
            font.setPointSize(11);
            display.setFont(font);
            // A font set later is measured at once, without running posted events as above.
            QCOMPARE(display.View().m_lineHeight, QFontMetrics(font).height());
        }
        std::vector<std::uint8_t> saved;
        QVERIFY(QueryDataOption("MainWnd Font", saved, 64));
        // Only the size has changed; face and style are written back as they were read.
        QCOMPARE(std::string(saved.begin(), saved.end()), std::string("11.Helv Bold"));
    }

    // Every message of the real sample packets that load shows and pages to its end, its
    // lines inside its own text.
    void RealPacketsShowAndPageThrough() {
        for (const char* sample : {"ANSI_DEMO", "PCBOARD15", "TESTBBS", "VISION3"}) {
            PacketHome home;
            home.CopyFrom(std::string(ZOR_TEST_DATA) + "/samples/" + sample);
            std::unique_ptr<Packet> packet;
            QCOMPARE(home.Open(packet), 0);
            HeaderBox header;
            MessageDisplay display(&header);
            display.resize(400, 200);
            display.show();
            ProcessPosted();
            int shown = 0;
            for (int c = 0; c < int(packet->m_conferences.size()); ++c) {
                if (SelectConference(*packet, c) != 0) {
                    continue;
                }
                // Positions run from 0 until the packet refuses one, so the message count need not
                // be known.
                for (std::int32_t p = 0; SelectMessage(*packet, p) == 0; ++p) {
                    display.ShowCurrentMessage(packet.get());
                    const MessageHeader* current = nullptr;
                    QCOMPARE(GetCurrentHeader(*packet, current), 0);
                    const char* body = current->Body();
                    // The block count includes the header, so the body ends one block sooner: a
                    // count of 3 means two blocks of text.
                    const char* end = body + std::size_t(current->BlockCount() - 1) * BlockSize;
                    // A coloured text is shown from the text without its codes.
                    const std::string& decoded = display.DecodedText();
                    const auto inside = [](const DisplayLine& line, const char* from,
                                           const char* to) {
                        return line.m_start >= from && line.m_start + line.m_length <= to;
                    };
                    for (const DisplayLine& line : display.Layout().m_lines) {
                        // A line may point into the packet's text or into the decoded one, but it
                        // must lie wholly inside one of them.
                        QVERIFY(inside(line, body, end) ||
                                inside(line, decoded.data(), decoded.data() + decoded.size()));
                    }
                    int steps = 0;
                    while (SendMsg(display.Handle(), WM_VSCROLL, 0, MakeParam(0, SB_PAGEDOWN)) ==
                           1) {
                        // Each successful step has to move the view by a line or more, so there
                        // cannot be more steps than lines. This also keeps a view that reports
                        // movement without moving from looping forever.
                        QVERIFY(++steps <= int(display.Layout().m_lines.size()));
                    }
                    // The image is thrown away; the point is that the last page of a real message
                    // can be painted.
                    display.viewport()->grab();
                    ++shown;
                }
            }
            // A sample in which no message could be selected would otherwise pass without a single
            // check.
            QVERIFY2(shown > 0, sample);
            display.ShowCurrentMessage(nullptr);
        }
    }

    void CodesShowAsColoursOnBlackOrAreStripped() {
        Fixture f(Message({.number = "1"}, kColoured) + Message({.number = "2"}, kColoured));
        f.Show(0);
        QVERIFY(f.m_display->ShowsCodeColours());
        QImage image = f.Grab();
        image.save(QCoreApplication::applicationDirPath() + "/MessageDisplayTest-coloured.png");
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::black));
        // The image is captured by reference, so after the assignment further down the same
        // function counts in the new painting.
        const auto count = [&](int line, auto test) {
            const auto [top, bottom] = f.Band(line);
            return CountPixels(image, top, bottom, test);
        };
        QVERIFY(count(0, IsRed) > 0);
        QVERIFY(count(0, IsLight) > 0); // "plain" after the reset: light grey
        QVERIFY(count(1, IsGreen) > 0);
        QVERIFY(count(2, IsYellow) > 0);
        // The colour of the first line must end with its reset and not run on into the next line.
        QCOMPARE(count(1, IsRed), 0);
        std::string work;
        const auto text = [&](int line) {
            // The returned text may lie in `work`, which the next call reuses, so it is copied.
            return std::string(
                PrepareLineText(f.m_display->Layout().m_lines[std::size_t(line)], false, 0, work));
        };
        QCOMPARE(text(0), std::string("Red words plain"));
        QCOMPARE(text(1), std::string("Green words"));
        QCOMPARE(text(2), std::string("Yellow"));

        // Without colours (the shown message when the settings change, and the next one): the
        // user's colours and the same text, never the codes.
        WriteStringOption("Message Colors", "0");
        // The first round re-reads the setting for the message on the screen, the second shows
        // message 2, which is laid out with the colours already off.
        for (const bool next : {false, true}) {
            if (next) {
                f.Show(1);
            } else {
                SendMsg(f.m_display->Handle(), UM_LOADCOLOURS);
            }
            QVERIFY(!f.m_display->ShowsCodeColours());
            image = f.Grab();
            QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::white));
            QCOMPARE(count(0, IsRed), 0);
            QCOMPARE(count(1, IsGreen), 0);
            QCOMPARE(text(0), std::string("Red words plain"));
        }
    }

    void FindHighlightsTheShownCharactersOfAColouredLine() {
        Fixture f(Message({.number = "1"}, kColoured));
        f.Show(0);
        const DisplayView& view = f.m_display->View();
        const QFontMetrics metrics(f.m_display->font());
        // "words" follows "Red " on the screen; the codes before it take no room.
        const int x = LineStartX(view) + metrics.horizontalAdvance(QStringLiteral("Red "));
        const int boxTop = LineBaseline(view, 0) - view.m_lineHeight * 4 / 5 + 1;
        // Checked before the search, so the light pixel found afterwards can only come from the
        // highlight. On the black background of coloured text the inverted box is light.
        QVERIFY(!IsLight(f.Grab().pixelColor(x + 1, boxTop)));
        QCOMPARE(f.m_display->HighlightText("words", FindFlag::Message), 1);
        const QImage image = f.Grab();
        QVERIFY(IsLight(image.pixelColor(x + 1, boxTop)));
        QVERIFY(!IsLight(image.pixelColor(x - 2, boxTop)));
        const int end = x + metrics.horizontalAdvance(QStringLiteral("words"));
        // The box must end with the word. Were the codes counted as characters, both of its edges
        // would be shifted.
        QVERIFY(IsLight(image.pixelColor(end - 2, boxTop)));
        QVERIFY(!IsLight(image.pixelColor(end + 2, boxTop)));
    }

    void LongLinesWrapAndAResizeKeepsTheTopLine() {
        Fixture f(Message({.number = "1"}, LongLines()));
        f.Show(0);
        const MessageLayout& layout = f.m_display->Layout();
        const DisplayView& view = f.m_display->View();
        // Of 31 lines, so on average the paragraphs break into more than two pieces each, except
        // that a few could break into fewer.
        QVERIFY(layout.m_lines.size() > 60);
        QVERIFY(!f.m_display->horizontalScrollBar()->isEnabled());
        // Every piece of the quoted paragraph shows its quote mark; no line runs off the edge.
        const QFontMetrics metrics(f.m_display->font());
        std::string work;
        int quoted = 0;
        for (const DisplayLine& line : layout.m_lines) {
            const QString shown =
                QString::fromStdString(std::string(PrepareLineText(line, false, 0, work)));
            // Measured on the text as it is painted, which for later pieces of a quote includes
            // the repeated mark.
            QVERIFY(LineStartX(view) + metrics.horizontalAdvance(shown) <= view.m_width);
            if (line.m_class == LineQuote) {
                ++quoted;
                QVERIFY(std::string(PrepareLineText(line, false, 0, work)).starts_with("JD> "));
            }
        }
        QVERIFY(quoted > 1);

        QCOMPARE(f.Scroll(WM_VSCROLL, SB_SLIDERTRACK, 40), 1);
        // Remembers a place in the text and not a line number, because the new layout numbers its
        // lines differently while the text stays where it is.
        const char* top = layout.m_lines[std::size_t(view.m_topLine)].m_start;
        const std::size_t before = layout.m_lines.size();
        f.m_display->resize(f.m_display->width() * 2, f.m_display->height());
        ProcessPosted();
        // `layout` is a reference to the display's own layout and now shows the new one: twice the
        // width needs fewer pieces.
        QVERIFY(layout.m_lines.size() < before);
        const auto topHoldsTheText = [&] {
            const DisplayLine& now = layout.m_lines[std::size_t(view.m_topLine)];
            // After the change the remembered place may fall in the middle of a longer line, so
            // the top line must contain it, not start with it.
            return now.m_start <= top && top < now.m_start + now.m_length;
        };
        QVERIFY(topHoldsTheText());
        QCOMPARE(f.m_display->verticalScrollBar()->value(), view.m_topLine);

        // Switched off, the lines run on as they are, and the top line stays.
        WriteStringOption("Wrap Long Lines", "0");
        SendMsg(f.m_display->Handle(), UM_LOADCOLOURS);
        QVERIFY(topHoldsTheText());
        // Unwrapped, there is one line for each of the 31 in the message.
        QCOMPARE(layout.m_lines.size(), LongLines().size());
        QVERIFY(f.m_display->horizontalScrollBar()->isEnabled());
    }

    // Art is shown as the rows the terminal leaves, each whole however narrow the window.
    void ArtIsShownAsItsRowsAndNeverWrapped() {
        const std::string row = "\x1B[1;34m" + std::string(78, '\xDB');
        // The second row goes up one line and 78 columns left and writes "UP" in yellow over the
        // first two cells of the first row.
        Fixture f(Message({.number = "1"}, {row, row + "\x1B[A\x1B[78D\x1B[1;33mUP"}));
        f.Show(0);
        const MessageLayout& layout = f.m_display->Layout();
        QCOMPARE(int(layout.m_lines.size()), 2);
        std::string work;
        // Two letters and the 76 blocks they left standing make up the row's 78 columns again.
        QCOMPARE(std::string(PrepareLineText(layout.m_lines[0], false, 0, work)),
                 "UP" + std::string(76, '\xDB'));
        // The rows are wider than the window, and since they are not wrapped the rest is reached
        // by scrolling.
        QVERIFY(f.m_display->horizontalScrollBar()->isEnabled());
        const auto [top, bottom] = f.Band(0);
        QVERIFY(CountPixels(f.Grab(), top, bottom, IsYellow) > 0);
    }

    // Codes that expand never run past the line, and a text that would grow past its bound is
    // cut there: what fits is shown, and the status line says so.
    void ACutMessageShowsWhatFitsAndSaysSo() {
        // Each line is two bytes and its end, but grows to 80 columns when decoded. The 16000
        // lines would come to 1,280,000 characters from 48,000 bytes.
        const std::vector<std::string> lines(16000, "\x01\xFF");
        Fixture f(Message({.number = "1"}, lines));
        WriteStringOption("Wrap Long Lines", "0");
        f.Show(0);
        const MessageLayout& layout = f.m_display->Layout();
        // Bounded on both sides: a good part of the text must be there, and yet not the whole of
        // it.
        QVERIFY(layout.m_lines.size() > 1000);
        QVERIFY(layout.m_lines.size() < lines.size());
        QCOMPARE(int(layout.m_longest), 80);
        QCOMPARE(f.m_owner.m_statusTexts.back(), LoadMessageString(Text::MessageTooBig));
        // The next message, whole, says nothing of the kind.
        f.m_owner.m_statusTexts.clear();
        f.Show(1);
        QVERIFY(f.m_owner.m_statusTexts.empty());
    }

    // A big coloured message is decoded off the window thread: an event posted before it is
    // handled while the text is still on its way, and the text then comes in whole.
    static std::vector<std::string> BigColouredLines(const std::string& word) {
        // For "big" each line has 5 bytes of code, 203 of text and its end, 418,000 bytes in all,
        // enough to be decoded in the background. Qt Test does not run this as a test, since it
        // takes an argument and returns a value.
        return std::vector<std::string>(2000, "\x1B[32m" + word + std::string(200, 'x'));
    }

    void ABigMessageIsDecodedWhileTheWindowAnswers() {
        Fixture f(Message({.number = "1"}, BigColouredLines("big")));
        WriteStringOption("Wrap Long Lines", "0");
        bool answered = false;
        bool pendingWhenAnswered = false;
        // Queued before the message is shown, but it can only run once the event loop does, which
        // is in the first QTRY_VERIFY below.
        QTimer::singleShot(0, f.m_display.get(), [&] {
            answered = true;
            pendingWhenAnswered = f.m_display->DecodePending();
        });
        f.Show(0);
        // Checked before any event is handled: the call returned without waiting for the text, so
        // there are no lines yet.
        QVERIFY(f.m_display->Layout().m_lines.empty());
        QTRY_VERIFY(answered);
        // The value was taken inside the timer's call, so it proves that the window answered while
        // the decoding was still going on.
        QVERIFY(pendingWhenAnswered);
        QTRY_VERIFY(!f.m_display->DecodePending());
        const MessageLayout& layout = f.m_display->Layout();
        QCOMPARE(int(layout.m_lines.size()), 2000);
        QVERIFY(f.m_display->ShowsCodeColours());
        std::string work;
        QCOMPARE(std::string(PrepareLineText(layout.m_lines[0], false, 0, work)).substr(0, 3),
                 std::string("big"));
        // The last status text is still the one about preparing, so no notice of a cut text
        // followed.
        QCOMPARE(f.m_owner.m_statusTexts.back(), LoadMessageString(Text::PreparingBigMessage));
    }

    // A message shown while a big one is decoded wins over the late result.
    void AMessageShownMeanwhileWinsOverALateDecoding() {
        Fixture f(Message({.number = "1"}, BigColouredLines("big")) +
                  Message({.number = "2"}, {"Small one"}));
        WriteStringOption("Wrap Long Lines", "0");
        f.Show(0);
        // Makes sure the first decoding is really under way, or there would be no late result to
        // lose.
        QVERIFY(f.m_display->DecodePending());
        f.Show(1);
        QTRY_VERIFY(!f.m_display->DecodePending());
        const MessageLayout& layout = f.m_display->Layout();
        // The late text would have brought 2000 lines.
        QCOMPARE(int(layout.m_lines.size()), 1);
        std::string work;
        QCOMPARE(std::string(PrepareLineText(layout.m_lines[0], false, 0, work)),
                 std::string("Small one"));
    }

    // A UTF-8 body shows its accents; the same bytes unmarked are code page 437 characters.
    void Utf8BodyShowsItsAccents() {
        // The literal is split after the control byte because C is a hexadecimal digit: written in
        // one piece, the escape would swallow it.
        const std::vector<std::string> lines{"\x01"
                                             "CHRS: UTF-8 4",
                                             "Caf\xC3\xA9 cr\xC3\xA8me"};
        // The second message has the same text line without the line that names the character set.
        Fixture f(Message({.number = "1"}, lines) + Message({.number = "2"}, {lines[1]}));
        const QFontMetrics metrics(f.m_display->font());
        const int start = LineStartX(f.m_display->View());
        f.Show(0);
        QCOMPARE(int(f.m_display->Layout().m_lines.size()), 1); // the kludge is no line
        const auto [top, bottom] = f.Band(0);
        const int utf8 = RightEdge(f.Grab(), top, bottom, IsDark);
        const int width = metrics.horizontalAdvance(QString::fromUtf8("Caf\xC3\xA9 cr\xC3\xA8me"));
        // The last dark pixel and the computed width differ by the blank margin of the last
        // letter, so up to one character of difference is allowed.
        QVERIFY(std::abs(utf8 - (start + width)) < metrics.averageCharWidth());
        f.Show(1);
        const int cp437 = RightEdge(f.Grab(), top, bottom, IsDark);
        // The text has 10 characters but 12 bytes, as each accented letter takes two. Read as code
        // page 437 each byte is a character, so the line ends about two columns further right.
        QVERIFY(cp437 > utf8 + metrics.averageCharWidth());
    }

    void MouseButtonTwoGoesToTheMainWindow() {
        Fixture f;
        // As in the reading window, whose client area forwards too: one click, one message.
        ForwardButton2ToMain(f.m_header.get());
        QTest::mouseClick(f.m_display->viewport(), Qt::RightButton);
        QTest::mouseClick(f.m_header->findChild<QWidget*>(Fixture::Id(202)), Qt::RightButton);
        // The clicks reach the main window as posted messages, so the list is complete only after
        // this.
        ProcessPosted();
        // Compared as a whole, so a click forwarded twice, by the inner control and by the window
        // around it, would show.
        QCOMPARE(f.m_owner.m_messages,
                 (std::vector<std::uint32_t>{WM_BUTTON2CLICK, WM_BUTTON2CLICK}));
        f.m_owner.m_messages.clear();
        QWidget* flags = f.m_header->findChild<QWidget*>(Fixture::Id(203));
        QTest::mousePress(flags, Qt::LeftButton);
        // The right button goes down while the left is still held, which makes a chord. It must
        // arrive as one message, without a click of button two when the right button is released.
        QTest::mousePress(flags, Qt::RightButton);
        QTest::mouseRelease(flags, Qt::RightButton);
        QTest::mouseRelease(flags, Qt::LeftButton);
        ProcessPosted();
        QCOMPARE(f.m_owner.m_messages, (std::vector<std::uint32_t>{WM_CHORD}));
    }
};

// Supplies a main function with a QApplication, which the widgets need. The moc output is included
// below because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(MessageDisplayTest)
#include "MessageDisplayTest.moc"
