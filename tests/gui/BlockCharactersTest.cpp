/*
 * Paints block characters into small images and judges them by counting pixels of exact colours.
 * Each image starts in a colour no test paints with, so a spot left unpainted shows up in the
 * counts. Complementary shapes are compared as whole pictures with their colours swapped, and the
 * shades by the one colour that fills the cell.
 */
#include "ui/BlockCharacters.h"

#include <QPainter>
#include <QtTest>

using namespace zor;

namespace {

// The image has cell times ratio pixels, 16 x 32 for an 8 x 16 cell at 2, while the painter works
// in cell units. Magenta marks pixels the painter missed.
QImage Painted(char32_t ch, QSize cell, qreal ratio, const QColor& fg, const QColor& bg) {
    QImage image(cell * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    PaintBlockCharacter(painter, QRect(QPoint(0, 0), cell), ch, fg, bg);
    return image;
}

// Only an exact match counts, so a blended pixel at an edge belongs to neither colour and makes
// the sum fall short.
int Share(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

} // namespace

class BlockCharactersTest : public QObject {
    Q_OBJECT

private slots:
    void OnlyTheBlockRangeIsDrawnAsShapes() {
        // These include both ends of the range, U+2580 and U+259F. The square refused below is
        // U+25A0, the very next character.
        QVERIFY(IsBlockCharacter(U'▀') && IsBlockCharacter(U'█') && IsBlockCharacter(U'▟'));
        QVERIFY(!IsBlockCharacter(U'╗') && !IsBlockCharacter(U'■') && !IsBlockCharacter(U'A'));
    }

    void ComplementsFillTheCellExactlyBetweenThem_data() {
        QTest::addColumn<QSize>("cell");
        QTest::addColumn<qreal>("ratio");
        // Widths of 7 and 11 have no whole half, so rounding has to agree between a shape and its
        // complement.
        for (const QSize cell : {QSize(8, 16), QSize(7, 15), QSize(11, 23)}) {
            for (const qreal ratio : {1.0, 2.0}) {
                QTest::addRow("%dx%d@%g", cell.width(), cell.height(), ratio) << cell << ratio;
            }
        }
    }

    // A shape in red on blue and its complement in blue on red are the same picture: the
    // halves, eighths and quadrants cut a cell, odd sizes too, with no gap and no overlap.
    void ComplementsFillTheCellExactlyBetweenThem() {
        QFETCH(QSize, cell);
        QFETCH(qreal, ratio);
        const QColor red(Qt::red);
        const QColor blue(Qt::blue);
        for (const auto& [shape, complement] : {std::pair{U'▀', U'▄'},
                                                {U'▌', U'▐'},
                                                {U'▔', U'▇'},
                                                {U'▕', U'▉'},
                                                {U'▘', U'▟'},
                                                {U'▝', U'▙'},
                                                {U'▖', U'▜'},
                                                {U'▗', U'▛'},
                                                {U'▚', U'▞'}}) {
            const QImage painted = Painted(shape, cell, ratio, red, blue);
            QCOMPARE(painted, Painted(complement, cell, ratio, blue, red));
            // Both colours must occur, because a cell filled wholly with red both times would pass
            // the comparison above.
            QVERIFY(Share(painted, red) > 0 && Share(painted, blue) > 0);
            QCOMPARE(Share(painted, red) + Share(painted, blue),
                     painted.width() * painted.height());
        }
        const QImage full = Painted(U'█', cell, ratio, red, blue);
        QCOMPARE(Share(full, red), full.width() * full.height());
    }

    // The shades are one colour each over the whole cell, more of the foreground the darker.
    void ShadesMixTheirColoursByQuarters() {
        const QColor white(Qt::white);
        const QColor black(Qt::black);
        int previous = 0;
        for (const char32_t shade : {U'░', U'▒', U'▓'}) {
            const QImage image = Painted(shade, QSize(7, 15), 2, white, black);
            const QColor colour = image.pixelColor(0, 0);
            QCOMPARE(Share(image, colour), image.width() * image.height());
            // With white on black, the red channel rises with the share of foreground. The bounds
            // keep out plain black and plain white; the exact mixtures are not checked.
            QVERIFY(colour.red() > previous && colour.red() < 255);
            previous = colour.red();
        }
    }
};

QTEST_MAIN(BlockCharactersTest)
#include "BlockCharactersTest.moc"
