// Geometry checks shared by the window tests: a window laid out from its design must fit
// whatever font and device pixel ratio it is shown with.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QtTest>
#include <algorithm>
#include <vector>

namespace zor::test {

inline QString DescribeRect(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

inline QString NameOf(const QWidget* widget) {
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// The room the style needs for the control's text and frame; labels only need their line.
inline void CheckTextFits(const QWidget* control) {
    const QString where =
        NameOf(control) + QStringLiteral(" at ") + DescribeRect(control->geometry());
    if (const auto* push = qobject_cast<const QPushButton*>(control)) {
        // The style's size hint has a minimum width of its own; what counts is the text and
        // the button's margins and frame.
        const int margin = push->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push);
        const int frame = push->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, push);
        const QString shown = QString(push->text()).remove(u'&');
        const QSize needed(push->fontMetrics().horizontalAdvance(shown) + 2 * (margin + frame),
                           push->fontMetrics().height() + 2 * frame);
        QVERIFY2(
            needed.width() <= push->width() && needed.height() <= push->height(),
            qPrintable(where +
                       QStringLiteral(" needs %1x%2").arg(needed.width()).arg(needed.height())));
    } else if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
        // The indicator, its spacing and the text; the size hint adds a focus margin.
        const QStyle* style = box->style();
        const QSize needed(
            style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box) +
                box->fontMetrics().horizontalAdvance(QString(box->text()).remove(u'&')),
            std::max(style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, box),
                     box->fontMetrics().height()));
        QVERIFY2(
            needed.width() <= box->width() && needed.height() <= box->height(),
            qPrintable(where +
                       QStringLiteral(" needs %1x%2").arg(needed.width()).arg(needed.height())));
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        // A picture button scales its picture to the button; text needs the style's room.
        const QSize needed = button->text().isEmpty() ? button->iconSize() : button->sizeHint();
        QVERIFY2(
            needed.width() <= control->width() && needed.height() <= control->height(),
            qPrintable(where +
                       QStringLiteral(" needs %1x%2").arg(needed.width()).arg(needed.height())));
    } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
        QVERIFY2(label->fontMetrics().height() <= label->height(), qPrintable(where));
        // A one-line text must show whole; a wrapping one breaks to its width.
        if (!label->wordWrap() && label->textFormat() != Qt::RichText) {
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(needed <= label->width(),
                     qPrintable(where + QStringLiteral(" needs width %1").arg(needed)));
        }
    }
}

// A group box or a plain frame drawn around its siblings: a control lies wholly inside it,
// below a group box's title line.
inline bool InsideFrame(const QWidget* frame, const QWidget* control) {
    int top = 0;
    if (qobject_cast<const QGroupBox*>(frame) != nullptr) {
        top = frame->fontMetrics().height();
    } else if (frame->metaObject() != &QFrame::staticMetaObject) {
        return false;
    }
    return frame->geometry().adjusted(0, top, 0, 0).contains(control->geometry());
}

// A window, its frame included, lies within its screen's available area, and its minimum
// size leaves it room there: the user can always reach its title bar and every edge.
inline void CheckFitsScreen(const QWidget* window) {
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QSize frameExtra = frame.size() - window->size();
    const QString where = NameOf(window) + QStringLiteral(" at ") + DescribeRect(frame) +
                          QStringLiteral(" on ") + DescribeRect(area);
    QVERIFY2(area.contains(frame), qPrintable(where));
    const QSize minimum = window->minimumSize() + frameExtra;
    QVERIFY2(minimum.width() <= area.width() && minimum.height() <= area.height(),
             qPrintable(where + QStringLiteral(" minimum %1x%2")
                                    .arg(window->minimumWidth())
                                    .arg(window->minimumHeight())));
}

// No two visible children of `container` overlap, each lies inside it and shows its text
// whole; the children of group boxes are checked inside their box, and a control may lie
// inside a group box that frames it. `except` names children
// that are meant to lie under others (a frame drawn around them).
inline void CheckControlsFit(const QWidget* container, const QStringList& except = {}) {
    std::vector<const QWidget*> controls;
    for (const QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisibleTo(container) && !child->isWindow() &&
            !except.contains(child->objectName())) {
            controls.push_back(child);
        }
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        QVERIFY2(container->rect().contains(controls[i]->geometry()),
                 qPrintable(NameOf(controls[i]) + QStringLiteral(" at ") +
                            DescribeRect(controls[i]->geometry()) + QStringLiteral(" outside ") +
                            DescribeRect(container->rect())));
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()) ||
                         InsideFrame(controls[i], controls[j]) ||
                         InsideFrame(controls[j], controls[i]),
                     qPrintable(NameOf(controls[i]) + " / " + NameOf(controls[j])));
        }
        CheckTextFits(controls[i]);
        if (qobject_cast<const QGroupBox*>(controls[i]) != nullptr) {
            CheckControlsFit(controls[i]);
        }
    }
}

// The rows of a fitting test: the default font, and 16 points (column "points", 0 for the
// default).
inline void AddFontSizeRows() {
    QTest::addColumn<int>("points");
    QTest::newRow("default font") << 0;
    QTest::newRow("16 points") << 16;
}

// Sets the application font to `points` (0: leave the default) for its lifetime.
class FontPoints {
public:
    explicit FontPoints(int points) : m_before(QApplication::font()) {
        if (points != 0) {
            QFont font = m_before;
            font.setPointSize(points);
            QApplication::setFont(font);
        }
    }
    ~FontPoints() { QApplication::setFont(m_before); }
    FontPoints(const FontPoints&) = delete;
    FontPoints& operator=(const FontPoints&) = delete;

private:
    QFont m_before;
};

// Saves a picture of the window into the test's folder, named by font size and pixel ratio,
// for the run's artefacts.
inline void SavePicture(QWidget& window, const QString& what, int points) {
    const QString name =
        QStringLiteral("%1-%2pt-dpr%3.png").arg(what).arg(points).arg(window.devicePixelRatio());
    QVERIFY(window.grab().save(QDir::current().filePath(name)));
}

} // namespace zor::test
