#include "ui/DialogLayout.h"

#include "ui/DialogUtil.h"

#include <QDialog>
#include <QtTest>
#include <initializer_list>
#include <memory>

using namespace zor;

namespace {

// A shown 400 x 300 dialog with hand-placed controls named "id<N>".
struct TestDialog {
    std::unique_ptr<QDialog> dialog = std::make_unique<QDialog>();

    QWidget* Add(int id, const QRect& geometry) {
        auto* control = new QWidget(dialog.get());
        control->setObjectName(QStringLiteral("id%1").arg(id));
        control->setGeometry(geometry);
        return control;
    }

    void Show() {
        dialog->resize(400, 300);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }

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
        const LayoutItem rules[] = {{430, 0xC0}, {431, 0}, {999, 0xF0}};
        auto layout = CreateDialogLayout(t.dialog.get(), rules, 0);

        t.Resize(500, 300);
        QCOMPARE(list->geometry(), QRect(10, 10, 480, 240));
        QCOMPARE(close->geometry(), QRect(10, 260, 80, 30));

        t.Resize(500, 350);
        QCOMPARE(list->geometry(), QRect(10, 10, 480, 290));
        QCOMPARE(close->geometry(), QRect(10, 310, 80, 30));
    }

    void MoveRulesFollowTheRightAndTopEdges() {
        TestDialog t;
        QWidget* button = t.Add(230, QRect(300, 10, 80, 30));
        QWidget* field = t.Add(258, QRect(10, 20, 200, 24));
        t.Show();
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
        const LayoutItem rules[] = {{1, 0x50, 2, 2}};
        auto layout = CreateDialogLayout(t.dialog.get(), rules, TrackLimit::ShrinkWidth);

        t.Resize(451, 300);
        QCOMPARE(half->geometry(), QRect(125, 100, 75, 50));
        t.Resize(399, 300);
        QCOMPARE(half->geometry(), QRect(100, 100, 50, 50));
    }

    void SmallStepsAddUpToTheShareOfTheirSum() {
        TestDialog t;
        QWidget* half = t.Add(1, QRect(100, 100, 50, 50));
        t.Show();
        const LayoutItem rules[] = {{1, 0x10, 2, 1}};
        auto layout = CreateDialogLayout(t.dialog.get(), rules, 0);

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

        pane->setGeometry(10, 150, 380, 140);
        RefreshLayoutItemSize(t.dialog.get(), *layout, 457);
        t.Resize(420, 320);
        QCOMPARE(pane->geometry(), QRect(10, 150, 400, 160));
    }

    void TrackingLimits_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        const QSize unlimited(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QTest::newRow("none") << 0 << QSize(400, 300) << unlimited;
        QTest::newRow("fixed width") << 0x01 << QSize(400, 300) << QSize(400, QWIDGETSIZE_MAX);
        QTest::newRow("fixed both") << 0x03 << QSize(400, 300) << QSize(400, 300);
        QTest::newRow("may shrink") << 0x0C << QSize(343, 150) << unlimited;
    }

    void TrackingLimits() {
        QFETCH(int, flags);
        TestDialog t;
        t.Show();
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

        t.dialog->resize(500, 360);
        QCOMPARE(t.dialog->size(), QSize(400, 360));
        QCOMPARE(name->geometry(), QRect(10, 10, 300, 24));
        QCOMPARE(packets->geometry(), QRect(10, 40, 300, 260));
        QCOMPARE(ok->geometry(), QRect(10, 320, 80, 30));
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

QTEST_MAIN(DialogLayoutTest)
#include "DialogLayoutTest.moc"
