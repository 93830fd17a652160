/*
 * Builds the two sunken boxes above the message text, one for the header fields and one for the
 * flags, and fills them for the message being shown. The constructor walks constant tables that
 * give each label an id, a text and a place in dialog units; the layout rules name the same ids,
 * and later calls find a label again by its id. ShowFields and Clear work through SetField and
 * ShowFlag, which change a label's text or its visibility. Colours set by HighlightField are
 * undone in SetField, but only while the highlighted state is on.
 */
#include "reading/HeaderBox.h"

#include "platform/QtCp437.h"
#include "reading/MouseForwarding.h"
#include "ui/DialogUtil.h"

#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <array>

namespace zor {

namespace {

constexpr int kHeaderBoxId = 202;
constexpr int kFlagBoxId = 203;
constexpr int kWidth = 440;
constexpr int kHeight = 45;
constexpr int kRowHeight = 10;
constexpr int kFirstRow = 2;

// Row 3 starts at 2 + 3 * 10 = 32 and ends at 42, inside the box height of 45.
constexpr int RowY(int row) {
    return kFirstRow + row * kRowHeight;
}

// A box drawn sunken: dark grey left and top edges, white bottom and right edges.
class SunkenBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        // Inset horizontally so that neighbouring boxes keep a gap between their edges.
        constexpr int kInset = 2;
        QPainter painter(this);
        // For a widget 100 pixels wide rect() spans columns 0 to 99, and the edges are drawn at
        // columns 2 and 96.
        const QRect box = rect().adjusted(kInset, 0, -kInset - 1, -1);
        painter.setPen(Qt::darkGray);
        painter.drawLine(box.bottomLeft(), box.topLeft());
        painter.drawLine(box.topLeft(), box.topRight());
        // Drawn after the grey lines, so the two corners both colours share, top right and bottom
        // left, come out white.
        painter.setPen(Qt::white);
        painter.drawLine(box.topRight(), box.bottomRight());
        painter.drawLine(box.bottomRight(), box.bottomLeft());
    }
};

// A value field: a text cut to the field ends in "..." and shows whole as a tool tip.
class ValueField : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Replaces QLabel's own painting, so only the shortened copy is cut: text() keeps the whole
    // value for the tool tip and for FieldText.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.drawText(area, int(alignment() | Qt::TextSingleLine),
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            // Uses the same font metrics and width as paintEvent, so the tip and the drawing agree
            // on whether the text is cut.
            return ShowCutTextTip(*static_cast<QHelpEvent*>(event), this, text(), fontMetrics(),
                                  contentsRect().width());
        }
        return QLabel::event(event);
    }
};

struct LabelPlace {
    int id;
    const char* text;
    UnitRect rect;
};

// Labels, then the values beside them: left column Date, From, To, Subject; right column
// Number, Ref#, Received, Conference.
constexpr std::array kLabels{
    LabelPlace{601, "Date:", {6, RowY(0), 36, kRowHeight}},
    LabelPlace{602, "From:", {6, RowY(1), 36, kRowHeight}},
    LabelPlace{603, "To:", {6, RowY(2), 36, kRowHeight}},
    LabelPlace{604, "Subject:", {6, RowY(3), 36, kRowHeight}},
    LabelPlace{605, "Number:", {180, RowY(0), 52, kRowHeight}},
    LabelPlace{606, "Ref#:", {180, RowY(1), 52, kRowHeight}},
    LabelPlace{607, "Received:", {180, RowY(2), 52, kRowHeight}},
    LabelPlace{608, "Conference:", {180, RowY(3), 52, kRowHeight}},
};
// The left values end at 44 + 134 = 178, two units before the right labels at 180; the right ones
// end at 346 in a box 350 wide. Clear walks this table too, so a value added here is also emptied
// there.
constexpr std::array kValues{
    LabelPlace{FieldDate, "", {44, RowY(0), 134, kRowHeight}},
    LabelPlace{FieldFrom, "", {44, RowY(1), 134, kRowHeight}},
    LabelPlace{FieldTo, "", {44, RowY(2), 134, kRowHeight}},
    LabelPlace{FieldSubject, "", {44, RowY(3), 134, kRowHeight}},
    LabelPlace{FieldNumber, "", {234, RowY(0), 112, kRowHeight}},
    LabelPlace{FieldReference, "", {234, RowY(1), 112, kRowHeight}},
    LabelPlace{FieldReceived, "", {234, RowY(2), 112, kRowHeight}},
    LabelPlace{FieldConference, "", {234, RowY(3), 112, kRowHeight}},
};
struct FlagPlace {
    LabelPlace label;
    Qt::GlobalColor colour;
};
// The last row is the message counter, not a flag of the message: it starts visible, and neither
// ShowFields nor Clear touches it.
constexpr std::array kFlags{
    FlagPlace{{FlagPrivate, "Message Private", {358, RowY(0), 78, kRowHeight}}, Qt::red},
    FlagPlace{{FlagToYou, "Message To You", {358, RowY(1), 78, kRowHeight}}, Qt::blue},
    FlagPlace{{FlagRead, "Message Read", {358, RowY(2), 78, kRowHeight}}, Qt::black},
    FlagPlace{{MessageCounter, "No Message", {358, RowY(3), 78, kRowHeight}}, Qt::black},
};
constexpr UnitRect kHeaderBoxRect{0, 0, 350, kHeight};
constexpr UnitRect kFlagBoxRect{352, 0, 88, kHeight};

using namespace LayoutRule;
// The header box takes the change of width, and both columns of values share it: the left
// values grow by half, the right column moves by that half and grows by the other. The flag
// box and its flags keep their distance from the right edge.
constexpr std::uint16_t kHalf = 2;
// If the box widens by 100 pixels, the left values grow by 50 and the right column moves by 50;
// the right values also grow by 50, so their right edge moves the full 100.
constexpr LayoutItem RightLabel(std::uint16_t id) {
    return {id, MoveUp | MoveRight, kHalf};
}
constexpr LayoutItem LeftValue(std::uint16_t id) {
    return {id, MoveUp | GrowWidth, kHalf};
}
constexpr LayoutItem RightValue(std::uint16_t id) {
    return {id, MoveUp | MoveRight | GrowWidth, kHalf};
}
// Joined to the controls by id alone, so a row added to kLabels, kValues or kFlags needs its rule
// here as well.
constexpr std::array kLayoutRules{
    LayoutItem{601, MoveUp},
    LayoutItem{602, MoveUp},
    LayoutItem{603, MoveUp},
    LayoutItem{604, MoveUp},
    RightLabel(605),
    RightLabel(606),
    RightLabel(607),
    RightLabel(608),
    LeftValue(FieldDate),
    LeftValue(FieldFrom),
    LeftValue(FieldTo),
    LeftValue(FieldSubject),
    RightValue(FieldNumber),
    RightValue(FieldReference),
    RightValue(FieldReceived),
    RightValue(FieldConference),
    LayoutItem{kHeaderBoxId, MoveUp | GrowWidth},
    LayoutItem{FlagRead, MoveRight | MoveUp},
    LayoutItem{FlagToYou, MoveRight | MoveUp},
    LayoutItem{FlagPrivate, MoveRight | MoveUp},
    LayoutItem{MessageCounter, MoveRight | MoveUp},
    LayoutItem{kFlagBoxId, MoveRight | MoveUp},
};

// The caller creates the label, which lets the values pass a ValueField while captions and flags
// pass a plain QLabel.
QLabel* AddLabel(QWidget* box, const LabelPlace& place, QLabel* label) {
    label->setText(QString::fromLatin1(place.text));
    PlaceControl(box, label, place.id, place.rect);
    ForwardButton2ToMain(label);
    return label;
}

} // namespace

HeaderBox::HeaderBox(QWidget* parent) : QWidget(parent) {
    resize(DialogSize(this, kWidth, kHeight));
    // Made before the labels, so that the labels, being younger siblings, lie on top of the boxes.
    for (const auto& [id, rect] :
         {std::pair{kHeaderBoxId, kHeaderBoxRect}, std::pair{kFlagBoxId, kFlagBoxRect}}) {
        ForwardButton2ToMain(PlaceControl(this, new SunkenBox(this), id, rect));
    }
    for (const LabelPlace& label : kLabels) {
        AddLabel(this, label, new QLabel(this));
    }
    // The values are drawn in the box's font, as the labels: the fonts chosen for the window.
    for (const LabelPlace& value : kValues) {
        QLabel* field = AddLabel(this, value, new ValueField(this));
        // The label fills its background from the palette before paintEvent draws the text;
        // without this the black set by HighlightField would not show.
        field->setAutoFillBackground(true);
        field->setTextFormat(Qt::PlainText);
    }
    for (const FlagPlace& flag : kFlags) {
        QLabel* label = AddLabel(this, flag.label, new QLabel(this));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, flag.colour);
        label->setPalette(palette);
        // Until a message is shown only the counter is visible, with its text from the table.
        label->setVisible(flag.label.id == MessageCounter);
    }
    setMinimumHeight(height());
    // Made last, when every control named in the rules has been placed.
    m_layout = CreateDialogLayout(this, kLayoutRules, TrackLimit::ShrinkWidth);
}

HeaderBox::~HeaderBox() = default;

// The cast is unchecked: pass the id of a caption, value, flag or counter, not that of one of the
// two boxes.
QLabel* HeaderBox::Control(int id) const {
    return static_cast<QLabel*>(FindControl(this, id));
}

void HeaderBox::ShowFields(const HeaderFields& fields) {
    SetField(FieldTo, fields.m_to);
    ShowFlag(FlagToYou, fields.m_toYou);
    ShowFlag(FlagPrivate, fields.m_private);
    ShowFlag(FlagRead, fields.m_read);
    SetField(FieldFrom, fields.m_from);
    SetField(FieldSubject, fields.m_subject);
    SetField(FieldDate, fields.m_date);
    SetField(FieldReference, fields.m_reference);
    SetField(FieldNumber, fields.m_number);
    SetField(FieldReceived, fields.m_received);
    SetField(FieldConference, fields.m_conference);
}

void HeaderBox::Clear() {
    for (const int flag : {FlagRead, FlagToYou, FlagPrivate}) {
        ShowFlag(flag, false);
    }
    for (const LabelPlace& value : kValues) {
        SetField(value.id, {});
    }
}

void HeaderBox::SetCounter(const QString& text) {
    Control(MessageCounter)->setText(text);
}

std::string HeaderBox::FieldText(int id) const {
    return ScreenToCp437(Control(id)->text());
}

// Changes the palette only. SetField restores it only if the caller has also set
// SetFieldsHighlighted(true).
void HeaderBox::HighlightField(int id) {
    QLabel* field = Control(id);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    field->setPalette(palette);
}

void HeaderBox::SetField(int id, const std::string& cp437) {
    QLabel* field = Control(id);
    if (m_highlighted) {
        // An empty palette makes the field inherit its colours from the box again. The highlighted
        // state stays on here, since ShowFields sets the fields one by one and each has to be
        // restored.
        field->setPalette(QPalette());
    }
    field->setText(Cp437ToScreen(cp437));
}

void HeaderBox::ShowFlag(int id, bool shown) {
    Control(id)->setVisible(shown);
}

} // namespace zor
