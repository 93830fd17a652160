/*
 * Lets the user give each component a colour from the palette, the colour dialog or a drop. The
 * page copies the stored colours into m_colours when it is built; a radio button makes one
 * component current, and a chosen colour then changes only that copy and the preview. Save writes
 * the copy back and calls ApplyColourTable, which colours the list windows itself and tells the
 * message window to load its colours. The writing has to come first, because ApplyColourTable
 * reads the colours with QueryColour and not from the page.
 */
#include "setup/ColorsPage.h"

#include "core/ColourTable.h"
#include "core/ReadingHost.h"
#include "core/UserMessages.h"
#include "platform/QtWindowMessage.h"
#include "setup/OptionPage.h"
#include "setup/SetupPage.h"
#include "ui/DialogUtil.h"
#include "ui/WindowPlacement.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QRadioButton>
#include <QString>
#include <functional>

namespace zor {

// As the classic sixteen-colour table.
const std::array<std::uint32_t, 16> kPaletteColours{
    0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x000000,
    0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000, 0xCCCCCC};
// What the cells are called to a screen reader and in their tool tips; in step with the above.
const std::array<const char*, 16> kPaletteNames{"White",      "Blue",      "Red",      "Pink",
                                                "Green",      "Cyan",      "Yellow",   "Black",
                                                "Dark Grey",  "Dark Blue", "Dark Red", "Dark Pink",
                                                "Dark Green", "Dark Cyan", "Brown",    "Pale Grey"};

namespace {

constexpr int kWidth = 286, kHeight = 132;
constexpr int kFirstRadioId = 380;
constexpr int kPaletteId = 388;
constexpr int kPreviewId = 389;
constexpr int kPaletteColumns = 8;
constexpr int kCellWidth = 14, kCellHeight = 12;
constexpr UnitRect kComponentsBox{4, 4, 156, 124};
// The eighth button starts at 12 + 7 * 13 = 103 and ends at 115, inside the box of 124 units.
constexpr int kRadioStep = 13;
constexpr int kPaletteX = 168, kPaletteY = 18;
constexpr UnitRect kPaletteLabel{kPaletteX, 6, 112, 10};
constexpr UnitRect kPreviewLabel{kPaletteX, 48, 112, 10};
constexpr UnitRect kPreview{kPaletteX, 60, 28, 24};
constexpr UnitRect kPreviewHint{kPaletteX, 88, 112, 30};

// Entry i names colour i of ColourIndex, and the same i goes to QueryColour and WriteColour, so
// the order must follow that enumeration.
constexpr const char* kComponentLabels[ColourIndex::Count] = {
    "Message Background",         "Message Text Normal",         "Message Text Quote",
    "Message Text Tagline",       "Message Dialog Background",   "Bookmark Dialog Background",
    "Findlist Dialog Background", "Conference Dialog Background"};

// The list queries of the main window, in the order of the list entries of the colour table.
constexpr WindowQuery kListQueries[] = {
    &ReadingHost::QueryMessageList, &ReadingHost::QueryBookmarkList, &ReadingHost::QueryFoundList,
    &ReadingHost::QueryConferenceList};

// Colours are 0xRRGGBB, so 0x0000FF is blue. The mask drops whatever the top byte holds.
QColor ColourOf(std::uint32_t rgb) {
    return QColor::fromRgb(rgb & 0xFFFFFFu);
}

// One cell of the palette or the preview: the colour with a border; a selected cell is
// framed.
class ColourCell : public QAbstractButton {
public:
    ColourCell(QWidget* parent, std::uint32_t rgb) : QAbstractButton(parent), m_rgb(rgb) {
        setIconSize(QSize());
    }
    std::uint32_t Colour() const { return m_rgb; }
    // Only repaints and reports nothing, so the page can set the preview without being called
    // back.
    void SetColour(std::uint32_t rgb) {
        m_rgb = rgb;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // An outline is drawn one pixel beyond the right and bottom of its rectangle, hence 3
        // there against 2. In a cell 20 pixels wide the border falls on pixels 2 and 17, which
        // leaves two free on either side.
        const QRect cell = rect().adjusted(2, 2, -3, -3);
        painter.fillRect(cell, ColourOf(m_rgb));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(cell);
        if (isChecked()) {
            // The pen is two pixels wide and fills just the margin left free above, so the frame
            // does not cover the colour.
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
            painter.drawRect(rect().adjusted(1, 1, -1, -1));
        }
    }

private:
    std::uint32_t m_rgb;
};

// The preview takes a colour dropped on it (a swatch of a colour dialog) or chosen in the
// colour dialog that a click opens.
class PreviewCell : public ColourCell {
public:
    // Does not set its own colour: it passes the choice to `chosen`, and the page sets the preview
    // along with the current component.
    PreviewCell(QWidget* parent, std::function<void(std::uint32_t)> chosen)
        : ColourCell(parent, 0xFFFFFF), m_chosen(std::move(chosen)) {
        setAcceptDrops(true);
        connect(this, &QAbstractButton::clicked, this, [this] {
            const QColor colour = QColorDialog::getColor(ColourOf(Colour()), this);
            // The dialog returns an invalid colour when it is cancelled.
            if (colour.isValid()) {
                // QColor::rgb() sets the top byte to 0xFF. Without the mask, grey would be
                // 0xFF808080 and would not match the palette's 0x808080 in ChooseComponent.
                m_chosen(colour.rgb() & 0xFFFFFFu);
            }
        });
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        // Qt delivers the drop only if the drag was accepted here, so anything but a colour is
        // turned away at this point.
        if (event->mimeData()->hasColor()) {
            event->acceptProposedAction();
        }
    }
    void dropEvent(QDropEvent* event) override {
        const QColor colour = qvariant_cast<QColor>(event->mimeData()->colorData());
        if (colour.isValid()) {
            m_chosen(colour.rgb() & 0xFFFFFFu);
            event->acceptProposedAction();
        }
    }

private:
    std::function<void(std::uint32_t)> m_chosen;
};

class ColorsPage : public OptionPage {
public:
    explicit ColorsPage(QWidget* notebook);

    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) override;

protected:
    bool Save() override;

private:
    void ChooseComponent(int index);
    void ChooseCell(ColourCell* cell);
    void SetCurrentColour(std::uint32_t rgb);

    std::array<std::uint32_t, ColourIndex::Count> m_colours{};
    std::array<ColourCell*, 16> m_cells{};
    ColourCell* m_preview = nullptr;
    // -1 until a component is chosen. A colour picked before that shows in the preview but is
    // assigned to nothing.
    int m_current = -1;
};

ColorsPage::ColorsPage(QWidget* notebook) : OptionPage(notebook, kWidth, kHeight) {
    auto* box =
        PlaceUnnamed(this, new QGroupBox(QStringLiteral(" Components: "), this), kComponentsBox);
    for (int i = 0; i < int(ColourIndex::Count); ++i) {
        auto* radio =
            PlaceControl(box, new QRadioButton(QString::fromLatin1(kComponentLabels[i]), box),
                         kFirstRadioId + i, {4, 12 + i * kRadioStep, kComponentsBox.width - 8, 12});
        // `i` is captured by value, as each button has to keep its own component after the loop
        // has moved on.
        connect(radio, &QRadioButton::clicked, this, [this, i] { ChooseComponent(i); });
    }
    PlaceUnnamed(this, new QLabel(QStringLiteral("Palette:"), this), kPaletteLabel);
    auto* palette = new QWidget(this);
    PlaceControl(this, palette, kPaletteId,
                 {kPaletteX, kPaletteY, kPaletteColumns * kCellWidth, 2 * kCellHeight});
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        auto* cell = new ColourCell(palette, kPaletteColours[i]);
        // Two rows of eight: cell 10, Dark Red, lands in column 2 of row 1.
        const int column = int(i) % kPaletteColumns, row = int(i) / kPaletteColumns;
        cell->setGeometry(
            DialogRect(this, column * kCellWidth, row * kCellHeight, kCellWidth, kCellHeight));
        cell->setCheckable(true);
        // Exclusive among the children of one parent. The cells have the `palette` widget to
        // themselves, so checking one unchecks only another cell.
        cell->setAutoExclusive(true);
        cell->setObjectName(QStringLiteral("cell%1").arg(i));
        cell->setAccessibleName(QString::fromLatin1(kPaletteNames[i]));
        cell->setToolTip(cell->accessibleName());
        connect(cell, &QAbstractButton::clicked, this, [this, cell] { ChooseCell(cell); });
        m_cells[i] = cell;
    }
    PlaceUnnamed(this, new QLabel(QStringLiteral("Preview:"), this), kPreviewLabel);
    m_preview = PlaceControl(
        this, new PreviewCell(this, [this](std::uint32_t rgb) { SetCurrentColour(rgb); }),
        kPreviewId, kPreview);
    auto* hint = PlaceUnnamed(
        this,
        new QLabel(QStringLiteral("Click the preview for any other colour, or drop one on it."),
                   this),
        kPreviewHint);
    hint->setWordWrap(true);
    // No component is selected at first, so the preview keeps its initial white whatever is loaded
    // here.
    for (std::size_t i = 0; i < m_colours.size(); ++i) {
        m_colours[i] = QueryColour(i);
    }
}

// WM_USER asks for the component being chosen.
MsgParam ColorsPage::HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) {
    // Before the first choice m_current is still -1.
    return msg == WM_USER ? m_current : OptionPage::HandleMessage(msg, mp1, mp2);
}

void ColorsPage::ChooseComponent(int index) {
    m_current = index;
    const std::uint32_t rgb = m_colours[std::size_t(index)];
    // The first cell of that colour; a colour outside the palette leaves the selection.
    for (ColourCell* cell : m_cells) {
        if (cell->Colour() == rgb) {
            // Checking a cell from code does not emit clicked, so ChooseCell is not called and the
            // component's colour stays untouched.
            cell->setChecked(true);
            break;
        }
    }
    m_preview->SetColour(rgb);
}

void ColorsPage::ChooseCell(ColourCell* cell) {
    SetCurrentColour(cell->Colour());
}

// Palette cells, the colour dialog and drops all end here, so the preview and the working copy
// change together.
void ColorsPage::SetCurrentColour(std::uint32_t rgb) {
    m_preview->SetColour(rgb);
    if (m_current >= 0) {
        m_colours[std::size_t(m_current)] = rgb;
    }
}

// Writes all the colours, changed or not, and does not refuse.
bool ColorsPage::Save() {
    for (std::size_t i = 0; i < m_colours.size(); ++i) {
        WriteColour(i, m_colours[i]);
    }
    ApplyColourTable();
    return true;
}

} // namespace

// Uses the stored colours and the windows of the program alone, so it does not depend on a
// ColorsPage being open.
void ApplyColourTable() {
    for (std::size_t i = 0; i < std::size(kListQueries); ++i) {
        const auto list = QueryWindow(kListQueries[i]);
        // A list for which there is no widget is passed over.
        if (QWidget* widget = WidgetOf(list)) {
            // Query i goes with colour MessageList + i, for example 1 with the bookmark list. The
            // list entries of ColourIndex therefore have to be consecutive and in the order of
            // kListQueries.
            ApplyBackgroundColour(widget, QueryColour(ColourIndex::MessageList + i));
        }
    }
    // The message window is sent a message instead of one background colour, since it has separate
    // colours for normal text, quotes and taglines.
    SendMsg(QueryWindow(&ReadingHost::QueryMessageWindow), UM_LOADCOLOURS);
}

OptionPage* CreateColorsPage(QWidget* notebook, const QString& /*tabText*/) {
    return new ColorsPage(notebook);
}

} // namespace zor
