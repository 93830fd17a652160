/*
 * Checks that a window's placement, maximized state, fonts and list colour pass through the
 * settings store into a new window, and that font texts convert both ways. Most placement tests
 * save one ListWindow under a name such as "ConfDlg" and restore another from it, at times reading
 * the stored bytes in between; others write the bytes themselves to try values that a restore must
 * refuse. The name plus a suffix such as " Size" forms the key. Every test gets its own temporary
 * home and settings file, so nothing stored by one reaches the next.
 */
#include "ui/WindowPlacement.h"

#include "core/Paths.h"
#include "core/RawSettings.h"
#include "core/Settings.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <memory>
#include <vector>

using namespace zor;

namespace {

// A list dialog as the program builds them: a window with its list control "id232". Given a
// name, it restores its settings at creation as the program's windows do.
struct ListWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Qt's parent link makes the window own the list. The window member has to stay declared above
    // this one, because members are initialised in order of declaration and this line uses it.
    QListWidget* list = new QListWidget(window.get());

    // Without a name nothing is restored here, so a test can first move the window or set its
    // minimum size and then call RestoreWindowSettings itself.
    explicit ListWindow(const char* name = nullptr) {
        list->setObjectName(QStringLiteral("id232"));
        window->resize(300, 200);
        if (name != nullptr) {
            RestoreWindowSettings(window.get(), 232, name);
        }
    }
    // Only a window that was shown keeps its placement.
    void Show(const QRect& geometry) {
        window->setGeometry(geometry);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
};

// A failed query gives an empty vector, which the tests read as "not stored".
std::vector<std::uint8_t> StoredData(const char* key) {
    std::vector<std::uint8_t> data;
    if (!QueryDataOption(key, data, 64)) {
        data.clear();
    }
    return data;
}

} // namespace

class WindowPlacementTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;
    // Test positions are mostly offsets from this area's top left corner, so that they fall on the
    // primary screen wherever its usable area begins.
    QRect m_screen;

private slots:
    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        // The order counts: the home is set before InitPaths() works out the paths, and
        // GetProgramDir() is asked after that for the place of the settings file.
        qputenv("ZORHOME", m_home->path().toUtf8());
        InitPaths();
        OpenSettings(GetProgramDir() + "ZORMAIL.INI");
        m_screen = QGuiApplication::primaryScreen()->availableGeometry();
    }

    // Closes the settings while their directory still exists; it is removed when the next init()
    // replaces m_home, or with the test object.
    void cleanup() { CloseSettings(); }

    void RoundTripKeepsPlacementFontsAndColour() {
        {
            ListWindow saved("ConfDlg");
            saved.Show(QRect(m_screen.topLeft() + QPoint(40, 30), QSize(320, 210)));
            saved.window->setFont(*FontFromText("12.Helv Bold"));
            saved.list->setFont(*FontFromText("9.Helv.Underscore"));
            ApplyBackgroundColour(saved.list, 0x123456);
            SaveWindowSettings(saved.window.get(), 232, "ConfDlg");
        }
        // The size is two 16-bit little-endian numbers: 320 is 0x0140, stored as 0x40 and 0x01,
        // and 210 fits its low byte.
        QCOMPARE(StoredData("ConfDlg Size"),
                 (std::vector<std::uint8_t>{320 & 0xFF, 320 >> 8, 210, 0}));
        QCOMPARE(StoredData("ConfDlg Maximized"), std::vector<std::uint8_t>{0});
        QCOMPARE(QueryIntOption("ConfDlg BkGnd", 0), 0x123456);

        ListWindow restored;
        RestoreWindowSettings(restored.window.get(), 232, "ConfDlg");
        QCOMPARE(restored.window->geometry(),
                 QRect(m_screen.topLeft() + QPoint(40, 30), QSize(320, 210)));
        QCOMPARE(FontToText(restored.window->font()), QStringLiteral("12.Helv Bold"));
        QCOMPARE(FontToText(restored.list->font()), QStringLiteral("9.Helv.Underscore"));
        QCOMPARE(QueryBackgroundColour(restored.list), std::optional<std::uint32_t>(0x123456));
    }

    void PositionIsStoredAsTwoLittleEndianIntegers() {
        ListWindow saved("MainWnd");
        saved.Show(QRect(QPoint(-2, 0x0102), QSize(300, 200)));
        // Sets the same geometry again once the window is exposed, in case the window system moved
        // it on showing; the byte comparison below needs the exact position.
        saved.window->setGeometry(QRect(QPoint(-2, 0x0102), QSize(300, 200)));
        SaveWindowSettings(saved.window.get(), 0, "MainWnd");
        // Each coordinate takes four bytes, low byte first and signed: -2 is FE FF FF FF, and
        // 0x0102 is 02 01 00 00.
        QCOMPARE(StoredData("MainWnd Position"),
                 (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0x02, 0x01, 0, 0}));
    }

    void MaximizedWindowKeepsItsRestorePlacement() {
        const QRect normal(m_screen.topLeft() + QPoint(50, 60), QSize(310, 220));
        {
            ListWindow saved("MsgDlg");
            // Set before maximizing, so that Qt keeps this rectangle as the one to return to. The
            // save must store it, not the maximized size.
            saved.window->setGeometry(normal);
            saved.window->showMaximized();
            QVERIFY(QTest::qWaitForWindowExposed(saved.window.get()));
            SaveWindowSettings(saved.window.get(), 0, "MsgDlg");
        }
        QCOMPARE(StoredData("MsgDlg Maximized"), std::vector<std::uint8_t>{1});

        ListWindow restored;
        RestoreWindowSettings(restored.window.get(), 0, "MsgDlg");
        // Restoring only sets the state; showing the window is left to the caller.
        QVERIFY(!restored.window->isVisible());
        QVERIFY(restored.window->windowState() & Qt::WindowMaximized);
        restored.window->show();
        // Leaving the maximized state brings out the rectangle the restore put behind it.
        restored.window->showNormal();
        QCOMPARE(restored.window->geometry(), normal);
    }

    void NothingIsSavedWhenTheToggleIsOffButStoredValuesStillApply() {
        ListWindow first("FindDlg");
        first.Show(QRect(m_screen.topLeft() + QPoint(70, 80), QSize(330, 230)));
        SaveWindowSettings(first.window.get(), 0, "FindDlg");

        // Replaces the whole toggle set with this one flag, which turns off the toggle that lets
        // windows save their settings.
        WriteIntOption("Toggles", static_cast<std::int32_t>(Toggle::InternalEditor));
        ListWindow second("FindDlg");
        second.Show(QRect(m_screen.topLeft() + QPoint(90, 95), QSize(340, 240)));
        second.window->setFont(*FontFromText("14.Helv"));
        SaveWindowSettings(second.window.get(), 0, "FindDlg");
        // The first window had no font of its own, so an entry here could only come from the
        // second save.
        QVERIFY(StoredData("FindDlg BaseFont").empty());

        ListWindow restored;
        RestoreWindowSettings(restored.window.get(), 0, "FindDlg");
        QCOMPARE(restored.window->geometry(),
                 QRect(m_screen.topLeft() + QPoint(70, 80), QSize(330, 230)));
    }

    void MinimizedWindowKeepsEarlierSettings() {
        ListWindow first("BkMkDlg");
        first.Show(QRect(m_screen.topLeft() + QPoint(70, 80), QSize(330, 230)));
        SaveWindowSettings(first.window.get(), 0, "BkMkDlg");

        ListWindow second("BkMkDlg");
        second.Show(QRect(m_screen.topLeft() + QPoint(90, 95), QSize(340, 240)));
        // The second window has a new place and size by now; saving it minimized must leave the
        // first window's values, 330 by 230 at offset (70, 80), as they were.
        second.window->setWindowState(Qt::WindowMinimized);
        SaveWindowSettings(second.window.get(), 0, "BkMkDlg");

        ListWindow restored;
        RestoreWindowSettings(restored.window.get(), 0, "BkMkDlg");
        QCOMPARE(restored.window->geometry(),
                 QRect(m_screen.topLeft() + QPoint(70, 80), QSize(330, 230)));
    }

    void ZeroValuesMeanAsDesigned() {
        ListWindow saved("OpenDlg");
        saved.Show(QRect(QPoint(0, m_screen.y() + 50), QSize(350, 250)));
        saved.window->setGeometry(QRect(QPoint(0, m_screen.y() + 50), QSize(350, 250)));
        SaveWindowSettings(saved.window.get(), 232, "OpenDlg");

        ListWindow restored;
        restored.window->move(m_screen.topLeft() + QPoint(33, 44));
        RestoreWindowSettings(restored.window.get(), 232, "OpenDlg");
        // A stored x of 0 makes the whole position count as unset, so the window stays where
        // move() put it. The size is judged separately and still applies.
        QCOMPARE(restored.window->pos(), m_screen.topLeft() + QPoint(33, 44));
        QCOMPARE(restored.window->size(), QSize(350, 250));
        // The saved window had neither a list colour nor a font of its own. The restored one must
        // not get them either, so that its font goes on following the inherited one.
        QVERIFY(!QueryBackgroundColour(restored.list));
        QVERIFY(!restored.window->testAttribute(Qt::WA_SetFont));
    }

    // Black is 0: a black list is stored and comes back black, in a new settings file too.
    void BlackListBackgroundSurvivesARestart() {
        {
            ListWindow saved;
            ApplyBackgroundColour(saved.list, 0x000000);
            SaveWindowSettings(saved.window.get(), 232, "MsgDlg");
        }
        // The default of -1 tells a stored black, 0, from a missing entry.
        QCOMPARE(QueryIntOption("MsgDlg BkGnd", -1), 0);
        // Closing and reopening makes the colour come back from the file and not from values held
        // in memory.
        CloseSettings();
        OpenSettings(GetProgramDir() + "ZORMAIL.INI");
        ListWindow restored;
        RestoreWindowSettings(restored.window.get(), 232, "MsgDlg");
        QCOMPARE(QueryBackgroundColour(restored.list), std::optional<std::uint32_t>(0));
    }

    // What a first session that never showed a window left must not spoil the second: the
    // window is placed and sized as designed, and what it never had is not stored.
    void PlacementOfAWindowNeverShownIsNeitherSavedNorUsed() {
        {
            ListWindow hidden("MsgDlg");
            hidden.window->setFont(*FontFromText("16.Helv"));
            SaveWindowSettings(hidden.window.get(), 232, "MsgDlg");
        }
        QVERIFY(StoredData("MsgDlg Position").empty());
        QVERIFY(StoredData("MsgDlg Size").empty());
        // The font does not depend on the window having been shown, so it is saved even though
        // position and size are not.
        QCOMPARE(QueryFontText(Key::WindowBaseFont, "MsgDlg"), std::string("16.Helv"));

        const QPoint designed = m_screen.topLeft() + QPoint(33, 44);
        // Bytes as in the store, low byte first: 0x10, 0x27 is 10000, far outside the screens; 50
        // by 20 is below the 120 by 80 minimum set in the loop, which rules out the position (40,
        // 40) too; the last row has a zero position and the size 320 by 200.
        const struct {
            const char* what;
            std::vector<std::uint8_t> position, size;
        } stored[] = {
            {"off every screen", {0x10, 0x27, 0, 0, 0x10, 0x27, 0, 0}, {200, 0, 100, 0}},
            {"under the minimum", {40, 0, 0, 0, 40, 0, 0, 0}, {50, 0, 20, 0}},
            {"a size only", {0, 0, 0, 0, 0, 0, 0, 0}, {0x40, 1, 200, 0}},
        };
        for (const auto& [what, position, size] : stored) {
            WriteDataOption("ViewDlg Position", position);
            WriteDataOption("ViewDlg Size", size);
            ListWindow restored;
            restored.window->setMinimumSize(120, 80);
            restored.window->move(designed);
            RestoreWindowSettings(restored.window.get(), 0, "ViewDlg");
            QVERIFY2(restored.window->pos() == designed, what);
        }
        // The size alone still applies, and the window system places the window.
        ListWindow sized;
        // The store still holds the last row of the table, so this restore finds 320 by 200 and no
        // position. An unset Qt::WA_Moved leaves the placing to the window system.
        RestoreWindowSettings(sized.window.get(), 0, "ViewDlg");
        QCOMPARE(sized.window->size(), QSize(320, 200));
        QVERIFY(!sized.window->testAttribute(Qt::WA_Moved));
    }

    void DamagedValuesAreIgnored() {
        // Three bytes cannot make a position, which takes eight, and "x.y" has no number where the
        // point size belongs.
        WriteDataOption("MainWnd Position", std::vector<std::uint8_t>{1, 2, 3});
        WriteDataOption("MainWnd BaseFont", std::vector<std::uint8_t>{'x', '.', 'y'});
        ListWindow restored;
        restored.window->move(m_screen.topLeft() + QPoint(33, 44));
        RestoreWindowSettings(restored.window.get(), 0, "MainWnd");
        QCOMPARE(restored.window->pos(), m_screen.topLeft() + QPoint(33, 44));
        QVERIFY(!restored.window->testAttribute(Qt::WA_SetFont));
    }

    void CentreOnOwnerUsesIntegerHalvesAndKeepsTheSize() {
        QWidget owner;
        owner.setGeometry(QRect(m_screen.topLeft() + QPoint(100, 100), QSize(401, 300)));
        QWidget dialog(&owner, Qt::Dialog);
        dialog.resize(201, 101);
        CentreOnOwner(&dialog);
        // Both sizes are halved before they are subtracted. Vertically that gives 300/2 - 101/2 =
        // 150 - 50 = 100, where halving the difference of 199 would give 99.
        QCOMPARE(dialog.pos(), m_screen.topLeft() + QPoint(100 + 200 - 100, 100 + 150 - 50));
        QCOMPARE(dialog.size(), QSize(201, 101));
    }

    // The "helv" column tells whether the family must be the system's general font, and "written"
    // is the text expected back, which differs from the input where parts are dropped or
    // reordered.
    void FontTextConverter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("helv");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<bool>("strikeOut");
        QTest::addColumn<QString>("written");

        QTest::newRow("plain") << "10.Helv" << 10 << true << false << false << false << false
                               << "10.Helv";
        QTest::newRow("bold underscore") << "10.Helv Bold.Underscore" << 10 << true << true << false
                                         << true << false << "10.Helv Bold.Underscore";
        QTest::newRow("bold italic") << "8.Helv Bold Italic" << 8 << true << true << true << false
                                     << false << "8.Helv Bold Italic";
        // Only the trailing style word is split off, so the face keeps its three words. Emphasis
        // follows after dots; Outline is accepted but not written back.
        QTest::newRow("italic face of three words, outline dropped")
            << "12.DejaVu Sans Mono Italic.Outline.Strikeout" << 12 << false << false << true
            << false << true << "12.DejaVu Sans Mono Italic.Strikeout";
        QTest::newRow("emphasis in any order is written in a fixed order")
            << "9.Helv.Underscore.Strikeout" << 9 << true << false << false << true << true
            << "9.Helv.Strikeout.Underscore";
    }

    void FontTextConverter() {
        QFETCH(QString, text);
        const std::optional<QFont> font = FontFromText(text.toStdString());
        QVERIFY(font);
        QTEST(font->pointSize(), "points");
        QFETCH(bool, helv);
        if (helv) {
            QCOMPARE(font->family(),
                     QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        }
        QTEST(font->bold(), "bold");
        QTEST(font->italic(), "italic");
        QTEST(font->underline(), "underline");
        QTEST(font->strikeOut(), "strikeOut");
        // A face read as Helv has become the system font's family by now, yet it must be written
        // as Helv again.
        QTEST(FontToText(*font), "written");
    }

    void FontTextWithoutSizeOrFaceIsRefused() {
        // In turn: nothing at all, no size, no face, an empty face, a size of zero, a size that is
        // not a number, and a style word with no face before it.
        for (const char* text : {"", "Helv", "10", "10.", "0.Helv", "x.Helv", "10. Bold"}) {
            QVERIFY2(!FontFromText(text), text);
        }
    }
};

QTEST_MAIN(WindowPlacementTest)
#include "WindowPlacementTest.moc"
