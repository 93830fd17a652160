/*
 * Checks how controls follow the size and the font of their dialog. One group of tests places
 * controls by hand, shows the dialog at 400 x 300, hands a rule table to CreateDialogLayout and
 * compares geometries after a resize. That order matters, because the expected numbers are
 * reckoned from the positions and the size at the time the layout is made. The other tests turn
 * dialog units into pixels, change the font under placed controls, or look at window flags. Each
 * test builds its own dialog, so none depends on what another left behind.
 */
#include "ui/DialogLayout.h"

#include "support/LayoutChecks.h"
#include "ui/DialogUtil.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <initializer_list>
#include <memory>

using namespace zor;

namespace {

// A shown 400 x 300 dialog with hand-placed controls named "id<N>".
struct TestDialog {
    // Owns the dialog and, through Qt's parent link, the controls. Tests declare their layout
    // after this struct, so the layout is destroyed first, while the dialog still exists.
    std::unique_ptr<QDialog> dialog = std::make_unique<QDialog>();

    // The object name is the link between a control and its rule: the tests give rule 430 to act
    // on "id430". Call this before Show(), as a child added to a visible parent stays hidden.
    QWidget* Add(int id, const QRect& geometry) {
        auto* control = new QWidget(dialog.get());
        control->setObjectName(QStringLiteral("id%1").arg(id));
        control->setGeometry(geometry);
        return control;
    }

    // Call this after the controls are placed and before CreateDialogLayout. A failed QVERIFY
    // returns from this helper only; the test is marked as failed but its body runs on.
    void Show() {
        dialog->resize(400, 300);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // The size is compared because minimum and maximum limits can cut a request. Without that
    // check, a refused size would show up as a puzzling wrong geometry further on.
    void Resize(int width, int height) {
        dialog->resize(width, height);
        QCOMPARE(dialog->size(), QSize(width, height));
    }
};

} // namespace

class DialogLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void ListGrowsAndButtonKeepsItsPlaceAtTheBottom() {
        TestDialog t;
        QWidget* list = t.Add(430, QRect(10, 10, 380, 240));
        QWidget* close = t.Add(431, QRect(10, 260, 80, 30));
        t.Show();
        // List: 0xC0 lets width and height grow. Button: 0 keeps its size and its distance from
        // the bottom. No control has id 999, so that rule must be passed over without harm to the
        // others.
        const LayoutItem rules[] = {{430, 0xC0}, {431, 0}, {999, 0xF0}};
        auto layout = CreateDialogLayout(t.dialog.get(), rules, 0);

        // Only the width changes, by 100: the list goes from 380 to 480 wide, and the button stays
        // still.
        t.Resize(500, 300);
        QCOMPARE(list->geometry(), QRect(10, 10, 480, 240));
        QCOMPARE(close->geometry(), QRect(10, 260, 80, 30));

        // Now the height grows by 50: the list from 240 to 290, while the button moves from y 260
        // to 310 and keeps its 10 pixel gap below the list.
        t.Resize(500, 350);
        QCOMPARE(list->geometry(), QRect(10, 10, 480, 290));
        QCOMPARE(close->geometry(), QRect(10, 310, 80, 30));
    }

    void RuleWithoutFlagsKeepsTheLowerLeftCornerBothWays() {
        TestDialog t;
        QWidget* close = t.Add(431, QRect(10, 260, 80, 30));
        QWidget* unruled = t.Add(432, QRect(100, 260, 80, 30));
        t.Show();
        const LayoutItem rules[] = {{431, 0}};
        auto layout = CreateDialogLayout(t.dialog.get(), rules,
                                         TrackLimit::ShrinkWidth | TrackLimit::ShrinkHeight);

        // The sizes change height alone, width alone and both, go below the start and end on it
        // again, so an error that piles up from step to step would show. At 470 x 380 the button
        // belongs at y 380 - 40 = 340, at 350 x 200 at 160. The two shrink limits are needed to
        // get under 400 x 300 at all.
        const QSize sizes[] = {{400, 380}, {470, 380}, {470, 300}, {350, 300},
                               {350, 200}, {400, 200}, {380, 290}, {400, 300}};
        for (const QSize& size : sizes) {
            t.Resize(size.width(), size.height());
            // 40 pixels from the bottom edge and 10 from the left, whatever the size.
            QCOMPARE(close->geometry(), QRect(10, size.height() - 40, 80, 30));
            // A control without a rule is left where it was.
            QCOMPARE(unruled->geometry(), QRect(100, 260, 80, 30));
        }
    }

    void MoveRulesFollowTheRightAndTopEdges() {
        TestDialog t;
        QWidget* button = t.Add(230, QRect(300, 10, 80, 30));
        QWidget* field = t.Add(258, QRect(10, 20, 200, 24));
        t.Show();
        // 0x10 moves a control with the right edge and 0x20 holds it to the top. With 60 pixels
        // more each way, the button goes from x 300 to 360 and keeps y 10; the field has 0x20
        // alone and does not move.
        const LayoutItem rules[] = {{230, 0x30}, {258, 0x20}};
        auto layout = CreateDialogLayout(t.dialog.get(), rules, 0);

        t.Resize(460, 360);
        QCOMPARE(button->geometry(), QRect(360, 10, 80, 30));
        QCOMPARE(field->geometry(), QRect(10, 20, 200, 24));
    }

    void DivisorTakesItsShareRoundedTowardsZero() {
        TestDialog t;
        QWidget* half = t.Add(1, QRect(100, 100, 50, 50));
        t.Show();
        // 0x50 both moves and widens, and the first divisor halves the change for each of the two.
        const LayoutItem rules[] = {{1, 0x50, 2, 2}};
        auto layout = CreateDialogLayout(t.dialog.get(), rules, TrackLimit::ShrinkWidth);

        // 51 pixels more give 51 / 2 = 25, so x is 125 and the width 75.
        t.Resize(451, 300);
        QCOMPARE(half->geometry(), QRect(125, 100, 75, 50));
        // One pixel under the start gives -1 / 2 = 0, back to the first geometry. Rounding down
        // would give 99 and 49, and so would a step of -52 taken from the previous size.
        t.Resize(399, 300);
        QCOMPARE(half->geometry(), QRect(100, 100, 50, 50));
    }

    void SmallStepsAddUpToTheShareOfTheirSum() {
        TestDialog t;
        QWidget* half = t.Add(1, QRect(100, 100, 50, 50));
        t.Show();
        const LayoutItem rules[] = {{1, 0x10, 2, 1}};
        auto layout = CreateDialogLayout(t.dialog.get(), rules, 0);

        // Each step is one pixel, and 1 / 2 = 0, so adding up rounded steps would leave the
        // control at 100. Reckoned from the start, the change is 10 and the share 5.
        for (int width = 401; width <= 410; ++width) {
            t.Resize(width, 300);
        }
        QCOMPARE(half->x(), 105);
    }

    void RefreshTakesTheSizeTheDialogGaveItsControl() {
        TestDialog t;
        QWidget* pane = t.Add(457, QRect(10, 100, 380, 190));
        t.Show();
        const LayoutItem rules[] = {{457, 0xC0}};
        auto layout = CreateDialogLayout(t.dialog.get(), rules, 0);

        // The dialog moves the pane's top down by 50 and takes 50 off its height. The layout must
        // be told, as its later sizes start from the pane's new geometry: 20 pixels more each way
        // make 400 x 160.
        pane->setGeometry(10, 150, 380, 140);
        RefreshLayoutItemSize(t.dialog.get(), *layout, 457);
        t.Resize(420, 320);
        QCOMPARE(pane->geometry(), QRect(10, 150, 400, 160));
    }

    void LayoutInsideALaidOutControlLeavesRedrawingOn() {
        TestDialog t;
        QWidget* box = t.Add(202, QRect(10, 10, 300, 100));
        auto* value = new QWidget(box);
        value->setObjectName(QStringLiteral("id221"));
        value->setGeometry(100, 10, 100, 20);
        t.Show();
        const LayoutItem outerRules[] = {{202, 0x60}};
        const LayoutItem innerRules[] = {{221, 0x60}};
        // The box is a control of the outer layout and the ground of the inner one, so resizing
        // the dialog sets off the inner layout from within the outer one.
        auto inner = CreateDialogLayout(box, innerRules, TrackLimit::ShrinkWidth);
        auto outer = CreateDialogLayout(t.dialog.get(), outerRules, TrackLimit::ShrinkWidth);

        for (const int width : {480, 400, 360}) {
            t.Resize(width, 300);
            // The value starts 100 wide in a 400 wide dialog and takes the whole change through
            // the box: 480 gives 180, 360 gives 60.
            QCOMPARE(value->width(), width - 300);
            // Checked at all three levels, since a nested pass that switched redrawing off and did
            // not restore it would leave a part of the dialog frozen.
            QVERIFY(t.dialog->updatesEnabled());
            QVERIFY(box->updatesEnabled());
            QVERIFY(value->updatesEnabled());
        }
    }

    void TrackingLimits_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        const QSize unlimited(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // Without flags the starting size is the minimum, and there is no maximum.
        QTest::newRow("none") << 0 << QSize(400, 300) << unlimited;
        QTest::newRow("fixed width") << 0x01 << QSize(400, 300) << QSize(400, QWIDGETSIZE_MAX);
        QTest::newRow("fixed both") << 0x03 << QSize(400, 300) << QSize(400, 300);
        // Shrinking is still bounded: the minimum drops to 343 x 150, not to nothing.
        QTest::newRow("may shrink") << 0x0C << QSize(343, 150) << unlimited;
    }

    void TrackingLimits() {
        QFETCH(int, flags);
        TestDialog t;
        t.Show();
        // No rules are needed for this: the limits come from the flags and the size the dialog has
        // now.
        auto layout = CreateDialogLayout(t.dialog.get(), {}, static_cast<std::uint8_t>(flags));
        QTEST(t.dialog->minimumSize(), "minimum");
        QTEST(t.dialog->maximumSize(), "maximum");
    }

    void OpenPacketDialogGrowsOnlyInHeight() {
        TestDialog t;
        QWidget* name = t.Add(258, QRect(10, 10, 300, 24));
        QWidget* packets = t.Add(16384, QRect(10, 40, 300, 200));
        QWidget* ok = t.Add(1, QRect(10, 260, 80, 30));
        t.Show();
        const LayoutItem rules[] = {{258, 0x20}, {16384, 0x80}, {1, 0}};
        auto layout = CreateDialogLayout(t.dialog.get(), rules, TrackLimit::FixedMaxWidth);

        // Calls resize directly, because TestDialog::Resize would fail on a width that is meant to
        // be refused. The maximum cuts 500 to 400, while the height gains its 60 pixels, which go
        // to the packet list and push the button down.
        t.dialog->resize(500, 360);
        QCOMPARE(t.dialog->size(), QSize(400, 360));
        QCOMPARE(name->geometry(), QRect(10, 10, 300, 24));
        QCOMPARE(packets->geometry(), QRect(10, 40, 300, 260));
        QCOMPARE(ok->geometry(), QRect(10, 320, 80, 30));
    }

    void DialogUnitsAreQuarterCharactersAndEighthLines() {
        QFont font = QApplication::font();
        for (const int points : {6, 9, 11, 16, 24}) {
            font.setPointSize(points);
            QDialog dialog;
            dialog.setFont(font);
            const QFontMetrics metrics(dialog.font());
            const int across = metrics.averageCharWidth();
            const int down = metrics.height();
            // Whole characters and lines come out exact.
            QCOMPARE(DialogRect(&dialog, 4, 8, 40, 16), QRect(across, down, 10 * across, 2 * down));
            // 400 units across are 100 characters, 80 units down are 10 lines.
            QCOMPARE(DialogSize(&dialog, 400, 80), QSize(100 * across, 10 * down));
            QCOMPARE(DialogRect(metrics, 0, 0, 4, 8), QRect(0, 0, across, down));
            // Between them each edge takes the nearest pixel, so that rectangles that meet in
            // units meet in pixels, and no size of a unit or more comes out as 0.
            for (int x = 0; x < 24; ++x) {
                for (int width = 1; width < 12; ++width) {
                    const QRect left = DialogRect(metrics, x, x, width, width);
                    const QRect right = DialogRect(metrics, x + width, x + width, 3, 3);
                    QVERIFY(left.width() >= 1 && left.height() >= 1);
                    // QRect::right() is x + width - 1, hence the + 1 to get the edge where the
                    // neighbour starts.
                    QCOMPARE(left.right() + 1, right.left());
                    QCOMPARE(left.bottom() + 1, right.top());
                    // Integer rounding to the nearest pixel of x * across / 4. With characters 7
                    // pixels wide, x = 1 gives (14 + 4) / 8 = 2 for 1.75, and x = 3 gives (42 + 4)
                    // / 8 = 5 for 5.25.
                    QCOMPARE(left.x(), (x * across * 2 + 4) / 8);
                    QCOMPARE(left.y(), (x * down * 2 + 8) / 16);
                }
            }
        }
    }

    void DialogUnitsNeverShrinkASizeToZero() {
        QFont font = QApplication::font();
        font.setPixelSize(1);
        QDialog dialog;
        dialog.setFont(font);
        // Where a character is 1 pixel wide, one unit rounds to (2 + 4) / 8 = 0, so a lower limit
        // of 1 has to step in. A size of 0 units must still stay 0, as the last check shows.
        const QRect tiny = DialogRect(&dialog, 0, 0, 1, 1);
        QVERIFY(tiny.width() >= 1 && tiny.height() >= 1);
        QVERIFY(!DialogSize(&dialog, 1, 1).isEmpty());
        QCOMPARE(DialogSize(&dialog, 0, 0), QSize(0, 0));
    }

    // A fixed-size dialog without resize rules: its controls, those inside a group box too,
    // and its size follow a new font, and come back with the old one.
    void FixedDialogFollowsItsFont() {
        QDialog dialog;
        // Works out the design for the font the dialog has at the moment of the call, so it must
        // run after setFont.
        const auto build = [&dialog] {
            return QList<QRect>{DialogRect(&dialog, 4, 4, 40, 14),
                                DialogRect(&dialog, 4, 22, 80, 30),
                                QRect(QPoint(), DialogSize(&dialog, 88, 56))};
        };
        PlaceControl(&dialog, new QPushButton(QStringLiteral("Cancel"), &dialog), 2,
                     {4, 4, 40, 14});
        auto* box = PlaceUnnamed(&dialog, new QGroupBox(QStringLiteral("Options"), &dialog),
                                 {4, 22, 80, 30});
        PlaceControl(box, new QCheckBox(QStringLiteral("Show All"), box), 3, {4, 12, 72, 12});
        dialog.setFixedSize(DialogSize(&dialog, 88, 56));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QFont before = dialog.font();
        QFont bold = before;
        bold.setPointSize(16);
        bold.setBold(true);
        // Larger first, then back: the second round shows that the controls return to the old
        // geometry without rounding drift.
        for (const QFont& font : {bold, before}) {
            dialog.setFont(font);
            const QList<QRect> designed = build();
            QCOMPARE(FindControl(&dialog, 2)->geometry(), designed[0]);
            QCOMPARE(box->geometry(), designed[1]);
            // Measured on the box, because a control's rectangle is relative to its parent and the
            // box takes its font from the dialog.
            QCOMPARE(FindControl(box, 3)->geometry(), DialogRect(box, 4, 12, 72, 12));
            QCOMPARE(dialog.size(), designed[2].size());
            // The maximum must move along with the size: a limit left at the old value would keep
            // a fixed dialog from growing.
            QCOMPARE(dialog.maximumSize(), designed[2].size());
            test::CheckControlsFit(&dialog);
        }
    }

    // A dialog at its designed size takes the larger one of a larger font, and moves back to
    // lie whole on its screen.
    void DialogGrownByItsFontStaysOnItsScreen() {
        QDialog dialog;
        PlaceControl(&dialog, new QLabel(QStringLiteral("Conference:"), &dialog), 430,
                     {4, 4, 120, 10});
        dialog.resize(DialogSize(&dialog, 130, 20));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const LayoutItem rules[] = {{430, 0xC0}};
        auto layout = CreateDialogLayout(&dialog, rules, 0);
        const QRect area = dialog.screen()->availableGeometry();
        // Puts the right edge of the frame on the last pixel column of the screen, so that any
        // growth to the right must leave the screen unless the dialog moves back.
        dialog.move(area.right() + 1 - dialog.frameGeometry().width(), area.top());
        QTRY_COMPARE(dialog.frameGeometry().right(), area.right());
        const int before = dialog.width();
        QFont font = dialog.font();
        font.setPointSize(font.pointSize() * 2);
        dialog.setFont(font);
        // The new size and position may arrive only after events are handled, so both are polled.
        QTRY_VERIFY(dialog.width() > before);
        QTRY_VERIFY(dialog.frameGeometry().right() <= area.right());
    }

    void ReducedSystemMenuKeepsMoveAndClose() {
        QDialog dialog;
        dialog.setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint |
                              Qt::WindowContextHelpButtonHint);
        ReduceSystemMenu(&dialog);
        const Qt::WindowFlags flags = dialog.windowFlags();
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowContextHelpButtonHint)));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowTitleHint);
    }
};

// Makes the QApplication that widgets need and runs the private slots. The .moc file is included
// below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(DialogLayoutTest)
#include "DialogLayoutTest.moc"
