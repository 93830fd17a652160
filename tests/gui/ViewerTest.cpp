/*
 * Checks the text viewer, from the bytes of a file to the pixels in its window, and the bulletin
 * list that chooses a file for it. Most tests put a file into a temporary work directory, open it
 * with ShowFile and then compare three things: the cells of the parsed screen, the scroll
 * positions, and grabbed images of single cells. Parsing goes on in steps from the event loop, so
 * a test has to wait until IsParsing() is false before it relies on the line count. Viewing the
 * current message runs a modal dialog, whose checks are set up before the call.
 */
#include "viewer/Viewer.h"

#include "core/StatusText.h"
#include "core/UserMessages.h"
#include "logic/PacketTestSupport.h"
#include "platform/QtWindowMessage.h"
#include "support/LayoutChecks.h"
#include "support/ModalDialog.h"
#include "support/PacketBuilder.h"
#include "support/Rendering.h"
#include "ui/DialogUtil.h"
#include "ui/Help.h"
#include "viewer/BulletinDialog.h"
#include "viewer/TerminalView.h"
#include "viewer/ViewerDialog.h"

#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace zor;
using namespace zor::test;

namespace {

std::string NumberedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    return text;
}

// The pixels of the cell at a text row and column as the window shows it now.
QImage CellImage(TerminalView* view, int row, int column) {
    const QSize cell = view->CellSize();
    // Window column 0 is the margin, hence the + 1: unscrolled, text column 0 starts one cell
    // width from the left. The row counts from the top line shown, so a cell that is scrolled out
    // of view gives no useful image.
    const QRect box((column + 1 - view->FirstColumn()) * cell.width(),
                    (row - view->TopLine()) * cell.height(), cell.width(), cell.height());
    return view->viewport()->grab(box).toImage();
}

// Sum of the three channel differences, from 0 for equal colours to 765 for black against white.
int Distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// True when some pixel (of a glyph, smoothed at its edges) is nearer `fg` than `bg`.
bool ShowsColour(const QImage& image, const QColor& fg, const QColor& bg = Qt::black) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A tie counts as background. With green (0, 170, 0) on black, a pixel (0, 100, 0) is
            // 70 from the text colour and 100 from black, so it counts; (0, 80, 0) is 90 and 80
            // away and does not.
            if (Distance(image.pixelColor(x, y), fg) < Distance(image.pixelColor(x, y), bg)) {
                return true;
            }
        }
    }
    return false;
}

// The part after '#' of the page in the first visible top-level text browser; empty when no help
// is shown.
QString ShownHelpAnchor() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* help = qobject_cast<QTextBrowser*>(window); help && help->isVisible()) {
            return help->source().fragment();
        }
    }
    return {};
}

// Takes what the dialogs address to the main window.
struct MainWindowStandIn : QWidget, MessageWindow {
    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam) override {
        // Only status texts are kept, in the order they arrive; other messages are ignored and
        // answered with 0.
        if (msg == UM_STATUSTEXT) {
            status << QString::fromStdString(TakeStatusText(mp1).m_utf8);
        }
        return 0;
    }
    // Registered as both the widget and the receiver of its messages. SetMainWindow needs this
    // handle before status texts come here.
    WindowHandle handle = RegisterWindow(this, this);
    QStringList status;
};

} // namespace

class ViewerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PacketHome> m_home;

    // Writes the bytes as a work file, opens the viewer on it and returns once the window is
    // exposed and the parse has ended, so callers can read cells and grab pixels at once.
    std::unique_ptr<ViewerDialog> ShowFile(const std::string& name, const std::string& bytes) {
        m_home->Put(name, bytes);
        auto dialog =
            std::make_unique<ViewerDialog>(nullptr, QStringLiteral("Test"), FindWorkFile(name));
        dialog->show();
        // The checks sit in lambdas because the macros return without a value on failure, which
        // this function cannot do.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(dialog.get())); }();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!dialog->View()->IsParsing(), 60000); }();
        return dialog;
    }

private slots:
    void initTestCase() { InstallQtMessageBackend(); }
    void init() { m_home = std::make_unique<PacketHome>(); }
    void cleanup() { m_home.reset(); }

    void AnsiWelcomeShowsItsColoursAndGlyphs() {
        m_home->CopyFrom(ZOR_TEST_DATA "/samples/ANSI_DEMO");
        std::unique_ptr<Packet> packet;
        QCOMPARE(m_home->Open(packet), 0);
        QCOMPARE(AvailableWorkTexts(*packet) & 1, 1);
        auto dialog = std::make_unique<ViewerDialog>(nullptr, QStringLiteral("Welcome"),
                                                     FindWorkFile(packet->m_bbs.m_welcomeFile));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        TerminalView* view = dialog->View();
        QTRY_VERIFY(!view->IsParsing());
        // The view counts five blank rows after the text, here and in the other tests: two lines
        // of text make 7.
        QCOMPARE(view->LineCount(), 2 + 5);
        // Each row of text is checked at its first and last coloured character and at the space
        // after it, which is back to grey (7) on black (0). This pins both ends of the coloured
        // run.
        const struct {
            int row, column;
            char32_t ch;
            int fg, bg;
        } cells[] = {
            {0, 0, U'W', 2, 0}, {0, 23, U'K', 2, 0}, {0, 24, U' ', 7, 0},
            {1, 0, U'S', 4, 0}, {1, 28, U'n', 4, 0}, {1, 29, U' ', 7, 0},
        };
        for (const auto& c : cells) {
            const TerminalCell cell = view->Screen().Cell(c.row, c.column);
            QCOMPARE(cell.ch, c.ch);
            QCOMPARE(int(cell.fg), c.fg);
            QCOMPARE(int(cell.bg), c.bg);
            // A space leaves no ink, so there is no text colour to look for.
            if (c.ch != U' ') {
                QVERIFY(ShowsColour(CellImage(view, c.row, c.column),
                                    TerminalView::PaletteColour(c.fg)));
            }
        }
        // Green, then blue as ESC [ 32 m and ESC [ 34 m ask.
        QCOMPARE(TerminalView::PaletteColour(2), QColor(0x00, 0xAA, 0x00));
        QCOMPARE(TerminalView::PaletteColour(4), QColor(0x00, 0x00, 0xAA));
    }

    void DialogsFitTheirFontAndArePictured_data() { AddFontSizeRows(); }

    void DialogsFitTheirFontAndArePictured() {
        QFETCH(int, points);
        const FontPoints font(points);
        // Bright yellow on blue, followed by block, line and symbol bytes of code page 437, then a
        // reset.
        auto viewer = ShowFile("ART.ANS", "\x1B[1;33;44m\xDB\xDF\xDC\xC9\xCD\xBB\x01\x1B[0m");
        // The viewer covers its placeholder, which is hidden.
        CheckFitsScreen(viewer.get());
        CheckControlsFit(viewer.get());
        QVERIFY(!FindControl(viewer.get(), 320)->isVisible());
        SavePicture(*viewer, QStringLiteral("Viewer"), points);
        // An empty packet is enough, as only the layout and the picture matter here.
        Packet packet;
        BulletinDialog bulletins(nullptr, packet, {"BLT-1.1", "BLT-2.5"});
        bulletins.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bulletins));
        CheckFitsScreen(&bulletins);
        CheckControlsFit(&bulletins);
        SavePicture(bulletins, QStringLiteral("Bulletins"), points);
    }

    void BlocksAndLineCharactersArePainted() {
        auto dialog = ShowFile("ART.ANS", "\x1B[1;33;44m\xDB\xDF\xDC\xC9\xCD\xBB\x01\x1B[0m");
        TerminalView* view = dialog->View();
        // Bold adds 8 to the colour: ESC [ 1;33 gives 3 + 8 = 11. The background 44 stays at 4.
        const QColor yellow = TerminalView::PaletteColour(11);
        const QColor blue = TerminalView::PaletteColour(4);
        // The full block fills its cell; the half blocks split it between the two colours.
        const QImage full = CellImage(view, 0, 0);
        // Two opposite corners, so a block that falls short of its cell on any side is noticed.
        QCOMPARE(full.pixelColor(0, 0), yellow);
        QCOMPARE(full.pixelColor(full.width() - 1, full.height() - 1), yellow);
        const QImage upper = CellImage(view, 0, 1);
        // Byte 0xDF, the upper half block: text colour at the top of the cell, background at the
        // bottom. Byte 0xDC below is the reverse.
        QCOMPARE(upper.pixelColor(0, 0), yellow);
        QCOMPARE(upper.pixelColor(0, upper.height() - 1), blue);
        const QImage lower = CellImage(view, 0, 2);
        QCOMPARE(lower.pixelColor(0, 0), blue);
        QCOMPARE(lower.pixelColor(0, lower.height() - 1), yellow);
        // Byte 0x01 at column 6 has to appear as its code page 437 glyph and not be taken as a
        // control character.
        for (const auto& [column, ch] : {std::pair{3, U'╔'}, {4, U'═'}, {5, U'╗'}, {6, U'☺'}}) {
            QCOMPARE(view->Screen().Cell(0, column).ch, ch);
            // These cells have a blue background, so blue replaces the default black in the
            // comparison.
            QVERIFY(ShowsColour(CellImage(view, 0, column), yellow, blue));
        }
        // The margin column stays black.
        const QImage margin =
            view->viewport()->grab(QRect(QPoint(0, 0), view->CellSize())).toImage();
        QVERIFY(!ShowsColour(margin, yellow) && !ShowsColour(margin, blue));
    }

    void BlockArtJoinsWithoutSeams_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<qreal>("ratio");
        // Four font sizes at two pixel ratios make eight rows, named like "8pt@1" and "8pt@2".
        for (const int points : {8, 11, 13, 17}) {
            for (const qreal ratio : {1.0, 2.0}) {
                QTest::addRow("%dpt@%g", points, ratio) << points << ratio;
            }
        }
    }

    // Rows of full blocks and of dark shades cover their cells and the rows between them: no
    // pixel of the background (nor a blend with it) shows through.
    void BlockArtJoinsWithoutSeams() {
        QFETCH(int, points);
        QFETCH(qreal, ratio);
        const QFont programFont = QApplication::font();
        QFont font = programFont;
        font.setPointSize(points);
        // Set before ShowFile builds the dialog, so that the view measures its cells in this size.
        QApplication::setFont(font);
        const std::string blocks(6, '\xDB');
        const std::string shades(6, '\xB2');
        // Rows 0 and 1 are full blocks, rows 2 and 3 dark shades, all yellow on blue.
        auto dialog = ShowFile("ART.ANS", "\x1B[1;33;44m" + blocks + "\r\n" + blocks + "\r\n" +
                                              shades + "\r\n" + shades + "\r\n\x1B[0m");
        // Restored before the first check, because a failing check leaves the function at once and
        // would pass the changed font on to the next test.
        QApplication::setFont(programFont);
        TerminalView* view = dialog->View();
        const QSize cell = view->CellSize();
        const QImage image = RenderAt(view->viewport(), ratio);
        // Text column 0 is window column 1, after the margin.
        const auto band = [&](int row) {
            // Six cells wide and two rows high, so the border between the two rows lies inside the
            // area: band(0) holds the full blocks, band(2) the shades.
            return QRect(cell.width(), row * cell.height(), 6 * cell.width(), 2 * cell.height());
        };
        const QColor yellow = TerminalView::PaletteColour(11);
        QCOMPARE(PixelsOtherThan(image, band(0), yellow), 0);
        // The shade's colour is not known beforehand, so it is taken from the first pixel of row
        // 2. The image holds device pixels, so the position is multiplied by the ratio.
        const QColor shade = image.pixelColor(QPoint(cell.width(), 2 * cell.height()) * ratio);
        // A shade equal to either colour would mean that it was painted as a full block or not at
        // all.
        QVERIFY(shade != yellow && shade != TerminalView::PaletteColour(4));
        // Every pixel has to match the sample, so the shade is one flat colour and not a pattern
        // of dots.
        QCOMPARE(PixelsOtherThan(image, band(2), shade), 0);
    }

    // The glyphs are drawn in the font the cells are measured in: an "M" of a monospace font
    // nearly fills its cell, whatever the program's font size.
    void GlyphsFillTheCellsTheyAreMeasuredFor() {
        const QFont programFont = QApplication::font();
        QFont small = programFont;
        small.setPointSize(8);
        QApplication::setFont(small);
        auto dialog = ShowFile("ROW.TXT", "MMMMMMMMMM\r\n");
        // Column 5 of ten, so the cell has an M on both sides as in running text.
        const QImage cell = CellImage(dialog->View(), 0, 5);
        const QColor grey = TerminalView::PaletteColour(7);
        // Start values for an empty range: without any ink the width comes to -1 - width + 1,
        // which is negative and fails the check below.
        int left = cell.width(), right = -1;
        for (int y = 0; y < cell.height(); ++y) {
            for (int x = 0; x < cell.width(); ++x) {
                if (Distance(cell.pixelColor(x, y), grey) <
                    Distance(cell.pixelColor(x, y), Qt::black)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        // Put back before the check, which leaves the function when it fails.
        QApplication::setFont(programFont);
        QVERIFY2(
            right - left + 1 >= cell.width() * 7 / 10,
            qPrintable(QStringLiteral("ink %1 of %2").arg(right - left + 1).arg(cell.width())));
    }

    void KeysScrollByLinesPagesAndColumns() {
        auto dialog = ShowFile("LIST.TXT", NumberedLines(100));
        TerminalView* view = dialog->View();
        const int rows = view->VisibleRows();
        // 105 is the 100 lines of text plus the five blank rows.
        const int largest = ViewerLargestTopLine(105, rows);
        QVERIFY(view->verticalScrollBar()->isVisible());
        QCOMPARE(view->verticalScrollBar()->maximum(), largest);
        QTest::keyClick(dialog.get(), Qt::Key_End);
        QCOMPARE(view->TopLine(), largest);
        // The last text line stands right above the blank rows.
        QCOMPARE(view->Screen().Cell(99, 5).ch, U'9');
        QTest::keyClick(dialog.get(), Qt::Key_Home);
        QCOMPARE(view->TopLine(), 0);
        QTest::keyClick(dialog.get(), Qt::Key_Down);
        QCOMPARE(view->TopLine(), 1);
        // A page is all the visible rows, with no line kept over. The top line goes 0, 1, 1 +
        // rows, rows and back to 0.
        QTest::keyClick(dialog.get(), Qt::Key_PageDown);
        QCOMPARE(view->TopLine(), 1 + rows);
        QTest::keyClick(dialog.get(), Qt::Key_Up);
        QCOMPARE(view->TopLine(), rows);
        QTest::keyClick(dialog.get(), Qt::Key_PageUp);
        QCOMPARE(view->TopLine(), 0);

        // Narrowed to 60 columns: the horizontal bar reaches the 80th text column.
        QVERIFY(!view->horizontalScrollBar()->isVisible());
        // The width of the columns beyond 60, in pixels, so the resize takes away whole columns.
        const int narrower = (view->VisibleColumns() - 60) * view->CellSize().width();
        dialog->resize(dialog->width() - narrower, dialog->height());
        QTRY_COMPARE(view->VisibleColumns(), 60);
        QTRY_VERIFY(view->horizontalScrollBar()->isVisible());
        // 80 text columns and the margin make 81; 60 of them are visible, which leaves 21 to
        // scroll.
        QCOMPARE(view->horizontalScrollBar()->maximum(), 21);
        QTest::keyClick(dialog.get(), Qt::Key_Right);
        QCOMPARE(view->FirstColumn(), 1);
        QTest::keyClick(dialog.get(), Qt::Key_Left);
        // The second Left finds the view already at column 0 and must not go below it.
        QTest::keyClick(dialog.get(), Qt::Key_Left);
        QCOMPARE(view->FirstColumn(), 0);
        // Close keeps to the lower right corner.
        const QWidget* close = FindControl(dialog.get(), 2);
        // Four dialog units, turned into pixels, remain between the button and the right edge.
        // right() is the last pixel inside a rectangle, hence the - 1.
        QCOMPARE(close->geometry().right() + DialogSize(dialog.get(), 4, 4).width(),
                 dialog->width() - 1);
    }

    void ShortTextHasNoScrollBars() {
        auto dialog = ShowFile("SHORT.TXT", "one\ntwo\nthree");
        TerminalView* view = dialog->View();
        // The last line counts although it has no line end, and a bare "\n" is enough to end the
        // others.
        QCOMPARE(view->LineCount(), 3 + 5);
        // With 20 rows or more the 8 lines fit, which is why no bar is expected.
        QVERIFY(view->VisibleRows() >= 20);
        QVERIFY(!view->verticalScrollBar()->isVisible());
        QVERIFY(!view->horizontalScrollBar()->isVisible());
    }

    void EscapeSpaceAndKeypadEnterClose() {
        const struct {
            Qt::Key key;
            // Qt tells the keypad's Enter from Return by its key code and marks it with the keypad
            // modifier, so it needs a case of its own.
            Qt::KeyboardModifiers modifiers;
        } keys[] = {{Qt::Key_Escape, {}}, {Qt::Key_Space, {}}, {Qt::Key_Enter, Qt::KeypadModifier}};
        for (const auto& k : keys) {
            // A new dialog for each key, since the key before has closed the last one.
            auto dialog = ShowFile("SHORT.TXT", "text");
            QTest::keyClick(dialog.get(), k.key, k.modifiers);
            QVERIFY(!dialog->isVisible());
        }
    }

    void LongFileParsesInStepsWhileTheWindowGoesOn() {
        m_home->Put("NEWFILES.DAT", NumberedLines(50000));
        // Built directly, as ShowFile would only return after the parse had ended.
        ViewerDialog dialog(nullptr, QStringLiteral("New Files"), FindWorkFile("NEWFILES.DAT"));
        // The constructor returned with the parse under way: the rest comes in steps.
        QVERIFY(dialog.View()->IsParsing());
        QVERIFY(dialog.View()->Screen().RowCount() < 50000);
        dialog.show();
        // Waiting here runs the event loop, which is what lets the remaining steps happen.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.View()->IsParsing(), 100000);
        QCOMPARE(dialog.View()->LineCount(), 50000 + 5);
        QTest::keyClick(&dialog, Qt::Key_End);
        QCOMPARE(dialog.View()->Screen().Cell(49999, 5).ch, U'4');
    }

    void ProgressGoesToTheMainWindow() {
        MainWindowStandIn main;
        // Has to come before ShowFile, because the texts are sent while the file is parsed.
        SetMainWindow(main.handle);
        // 250 lines of 9 or 10 bytes: under 16384 bytes, so every 10th line is reported.
        auto dialog = ShowFile("LIST.TXT", NumberedLines(250));
        QCOMPARE(main.status.size(), 25 + 1);
        QCOMPARE(main.status.front(), QStringLiteral("Parsing Line 0"));
        QCOMPARE(main.status[24], QStringLiteral("Parsing Line 240"));
        QCOMPARE(main.status.back(), QStringLiteral("Done!"));
        SetMainWindow(nullptr);
    }

    // F1 shows the topic of the viewer (15) and of the bulletin list (19).
    void F1ShowsTheTopicOfEachDialog() {
        for (const int window : {15, 19}) {
            const HelpPlace place = PlaceOfHelp(window, 0);
            QVERIFY(!place.file.isEmpty());
            // Appended, so that two topics with the same file do not overwrite each other.
            std::ofstream(GetProgramDir() + place.file.toStdString(), std::ios::app)
                << "<h1 id=\"" << place.anchor.toStdString() << "\">Topic</h1>";
        }
        std::ofstream(GetProgramDir() + "ZORMAIL.html") << "<html><body>Index</body></html>";
        // The pages are written first, so that they exist when the help starts.
        CreateHelpInstance(nullptr);
        QVERIFY(IsHelpAvailable());
        auto dialog = ShowFile("LIST.TXT", NumberedLines(3));
        QTest::keyClick(dialog.get(), Qt::Key_F1);
        QCOMPARE(ShownHelpAnchor(), PlaceOfHelp(15, 0).anchor);
        Packet packet;
        BulletinDialog bulletins(nullptr, packet, {"BLT-1.1"});
        bulletins.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bulletins));
        QTest::keyClick(&bulletins, Qt::Key_F1);
        QCOMPARE(ShownHelpAnchor(), PlaceOfHelp(19, 0).anchor);
        DestroyHelpInstance();
    }

    void MissingFileShowsNoViewer() {
        QCOMPARE(ViewWorkFile(nullptr, "Welcome", "NOSUCH.ANS"), 0);
        m_home->Put("x", "outside");
        // The path leaves the work directory and comes back to the file just written. The file
        // therefore exists, and the 0 comes from the form of the name.
        QCOMPARE(
            ViewWorkFile(nullptr, "Welcome", "../" + m_home->WorkDir().filename().string() + "/x"),
            0);
    }

    void BulletinListEndsWithTheChosenFile() {
        Packet packet;
        packet.m_conferences.resize(1);
        // "BLT-2.5" is bulletin 5 of conference 2, so it is listed under the name "Chat". The
        // packet has no conference 1, so "BLT-1.1" keeps its file name.
        packet.m_conferences[0].m_number = 2;
        packet.m_conferences[0].m_name = "Chat";
        const std::vector<std::string> names{"BLT-1.1", "BLT-2.5"};
        const struct {
            int row; // -1: nothing selected
            bool cancel;
            // The dialog's result is the index of the chosen row, -1 without a selection, or the
            // cancel value, which wins even when a row is selected.
            int result;
        } cases[] = {
            {1, false, 1}, {0, false, 0}, {-1, false, -1}, {1, true, BulletinListCancelled}};
        for (const auto& c : cases) {
            BulletinDialog dialog(nullptr, packet, names);
            auto* list = qobject_cast<QListWidget*>(FindControl(&dialog, 370));
            QCOMPARE(list->item(1)->text(), QStringLiteral("Conference:  Chat,  Bulletin #: 5"));
            QCOMPARE(list->item(0)->text(), QStringLiteral("BLT-1.1"));
            // Removes any selection the dialog started with, so that the case with row -1 really
            // has none.
            list->clearSelection();
            if (c.row >= 0) {
                list->setCurrentRow(c.row);
            }
            dialog.show();
            QTest::mouseClick(FindControl(&dialog, c.cancel ? 2 : 1), Qt::LeftButton);
            QCOMPARE(dialog.result(), c.result);
        }
        BulletinDialog dialog(nullptr, packet, names);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* list = qobject_cast<QListWidget*>(FindControl(&dialog, 370));
        // Item positions are relative to the list's viewport, so the mouse events below go to the
        // viewport and not to the list.
        const QRect second = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(dialog.result(), 1);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    }

    void EnterRightAfterTheBulletinListOpensViewsTheFirst() {
        Packet packet;
        BulletinDialog dialog(nullptr, packet, {"BLT-1.1", "BLT-2.5"});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The list must have the focus without a click, as the key below goes to whichever widget
        // has it.
        QCOMPARE(dialog.focusWidget(), FindControl(&dialog, 370));
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        // The index of the first row, although the test selected nothing.
        QCOMPARE(dialog.result(), 0);
    }

    void CurrentMessageIsViewedThroughATemporaryFile() {
        m_home->CopyFrom(ZOR_TEST_DATA "/samples/ANSI_DEMO");
        std::unique_ptr<Packet> packet;
        QCOMPARE(m_home->Open(packet), 0);
        QCOMPARE(SelectConference(*packet, FirstPacketConference), 0);
        QCOMPARE(SelectMessage(*packet, 0), 0);
        // Set as the last step of the handler. A failed check there only leaves the handler, so
        // this flag tells whether it ran to its end.
        bool shown = false;
        OnModalDialog<ViewerDialog> check([&](ViewerDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("View Message"));
            // The temporary file exists as long as the viewer is open, and must be gone once
            // ViewCurrentMessage has returned.
            QVERIFY(std::filesystem::exists(m_home->WorkDir() / "ZORVIEW"));
            QTRY_VERIFY(!dialog->View()->IsParsing());
            // The header box of the saved text, in code page 437 line characters.
            QCOMPARE(dialog->View()->Screen().Cell(0, 0).ch, U'┌');
            shown = true;
        });
        ViewCurrentMessage(nullptr, *packet);
        QVERIFY(check.Done());
        QVERIFY(shown);
        QVERIFY(!std::filesystem::exists(m_home->WorkDir() / "ZORVIEW"));
    }

    // A coloured UTF-8 message shows as the display shows it: its colours, its accents, and
    // Japanese characters each over two cells.
    void CurrentMessageShowsItsColoursAndUtf8() {
        std::unique_ptr<Packet> packet = BuildPacket({{7, "General", {TestMessage{}}}});
        QCOMPARE(SelectConference(*packet, FirstPacketConference), 0);
        // The CHRS line declares UTF-8. The literal is split after \x01 because the C that follows
        // would be read as another hex digit. The last Japanese character starts with the byte
        // 0xE3, which elsewhere ends a line of the message, so the text must not be cut there. The
        // plain line feed after it does start a new row.
        PutMessage(*packet, {},
                   "\x01"
                   "CHRS: UTF-8 4\xE3\x1B[1;31mCaf\xC3\xA9\x1B[0m |10\xE6\x97\xA5\xE6\x9C\xAC"
                   "\xE3\x81\xAE\n|07grey\xE3");
        packet->m_conferences[FirstPacketConference].m_index = {1};
        QCOMPARE(SelectMessage(*packet, 0), 0);
        m_home->Put("placeholder", ""); // the work directory
        bool shown = false;
        OnModalDialog<ViewerDialog> check([&](ViewerDialog* dialog) {
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            TerminalView* view = dialog->View();
            QTRY_VERIFY(!view->IsParsing());
            const TerminalScreen& screen = view->Screen();
            constexpr int Body = 6; // below the box of header fields
            // The lower left corner of the box is on row 5. The CHRS line takes up no row, so the
            // text starts right below.
            QCOMPARE(screen.Cell(Body - 1, 0).ch, U'└');
            // "Café" fills columns 0 to 3 in bright red (1 + 8 = 9), and the reset leaves the
            // space grey. |10 then sets colour 10. Each Japanese character has width 2, so they
            // start at 5, 7 and 9, and the right half at column 6 has character 0 and width 0.
            const struct {
                int column;
                char32_t ch;
                int fg, width;
            } cells[] = {
                {0, U'C', 9, 1}, {3, U'é', 9, 1},   {4, U' ', 7, 1},   {5, U'日', 10, 2},
                {6, 0, -1, 0},   {7, U'本', 10, 2}, {9, U'の', 10, 2},
            };
            for (const auto& c : cells) {
                const TerminalCell cell = screen.Cell(Body, c.column);
                QCOMPARE(cell.ch, c.ch);
                QCOMPARE(int(cell.width), c.width);
                if (c.fg >= 0) { // the right half of a wide character takes its colours
                    QCOMPARE(int(cell.fg), c.fg);
                }
            }
            // The line feed moved on to the next row, and |07 was taken as a colour and not shown
            // as text.
            QCOMPARE(screen.Cell(Body + 1, 0).ch, U'g');
            QCOMPARE(int(screen.Cell(Body + 1, 0).fg), 7);
            QVERIFY(ShowsColour(CellImage(view, Body, 0), TerminalView::PaletteColour(9)));
            // The right half of 日 is painted with the character.
            QVERIFY(ShowsColour(CellImage(view, Body, 6), TerminalView::PaletteColour(10)));
            shown = true;
            // Closes the modal viewer, so that ViewCurrentMessage below can return.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        ViewCurrentMessage(nullptr, *packet);
        QVERIFY(check.Done());
        QVERIFY(shown);
    }
};

QTEST_MAIN(ViewerTest)
#include "ViewerTest.moc"
