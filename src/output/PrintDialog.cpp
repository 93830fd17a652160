/*
 * Runs the modal printing options dialog on the caller's PrintSettings, which it changes in place.
 * The selected queue and the raw or outline choice are written only on OK. Job properties go into
 * the settings as soon as their own dialog is accepted, and a chosen font is stored at once, so
 * Cancel undoes neither. RunPrintDialog returns the result that Accept or reject has set.
 */
#include "output/PrintDialog.h"

#include "core/Settings.h"
#include "output/Printing.h"
#include "ui/DialogUtil.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>

namespace zor {

namespace {

constexpr int kWidth = 220;
constexpr int kHeight = 150;
constexpr int kQueueListId = 360;
constexpr int kJobPropertiesId = 361;
constexpr int kRawId = 362;
constexpr int kOutlineId = 363;
constexpr int kSetFontId = 364;
constexpr int kHelpId = 310;
constexpr int kPaperId = 366;
constexpr int kPortraitId = 367;
constexpr int kLandscapeId = 368;

// Qt makes push buttons in a dialog auto-default, so the focused one would take Enter. Switching
// that off leaves Enter to the button given setDefault, which is OK in both dialogs.
QPushButton* AddButton(QWidget* dialog, const char* text, int id, UnitRect rect) {
    QPushButton* button = PlaceButton(dialog, text, id, rect);
    button->setAutoDefault(false);
    return button;
}

// The job properties a queue starts from: those stored for its device, else its defaults.
std::vector<std::uint8_t> StartingJobProperties(const PrintQueue& queue) {
    // An empty vector means that nothing is stored for this queue.
    std::vector<std::uint8_t> stored = StoredJobProperties(queue);
    return stored.empty() ? queue.m_defaultJobProperties : stored;
}

// The papers offered where the queue names none of its own.
QList<QPageSize> OfferedPapers(const QString& queue) {
    QList<QPageSize> sizes = QPrinterInfo::printerInfo(queue).supportedPageSizes();
    // The fallback also means the list is not empty, so the paper box has something to choose
    // from.
    if (sizes.isEmpty()) {
        for (const QPageSize::PageSizeId id :
             {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5, QPageSize::Letter,
              QPageSize::Legal, QPageSize::Executive, QPageSize::Tabloid}) {
            sizes.append(QPageSize(id));
        }
    }
    return sizes;
}

// The job properties kept for a queue, and so the only ones offered: the paper and its
// orientation (the message's own layout sets the margins, and every page is one sheet).
class JobPropertiesDialog : public QDialog {
public:
    JobPropertiesDialog(QWidget* owner, const QPageLayout& layout, QList<QPageSize> papers)
        : QDialog(owner), m_papers(std::move(papers)) {
        setObjectName(QStringLiteral("jobProperties"));
        setWindowTitle(QStringLiteral("Job Properties"));
        setFixedSize(DialogSize(this, kWidth, 78));
        auto* label =
            PlaceUnnamed(this, new QLabel(QStringLiteral("&Paper:"), this), {6, 8, 40, 10});
        m_paper = PlaceControl(this, new QComboBox(this), kPaperId, {48, 6, kWidth - 54, 14});
        label->setBuddy(m_paper);
        // Rows of the box and entries of m_papers must stay in the same order, since Layout uses
        // the row as an index.
        for (const QPageSize& paper : m_papers) {
            m_paper->addItem(paper.name());
        }
        // A current paper that is not on offer is added to both lists, so indexOf below finds it.
        // With three papers listed, it becomes row 3 and is selected.
        if (!m_papers.contains(layout.pageSize())) {
            m_papers.append(layout.pageSize());
            m_paper->addItem(layout.pageSize().name());
        }
        m_paper->setCurrentIndex(int(m_papers.indexOf(layout.pageSize())));
        m_portrait = PlaceControl(this, new QRadioButton(QStringLiteral("P&ortrait"), this),
                                  kPortraitId, {48, 26, 80, 12});
        m_landscape = PlaceControl(this, new QRadioButton(QStringLiteral("&Landscape"), this),
                                   kLandscapeId, {48, 40, 80, 12});
        (layout.orientation() == QPageLayout::Landscape ? m_landscape : m_portrait)
            ->setChecked(true);
        QPushButton* ok = AddButton(this, "OK", 1, {6, 60, 50, 14});
        ok->setDefault(true);
        QPushButton* cancel = AddButton(this, "Cancel", 2, {60, 60, 50, 14});
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        CentreOnOwner(this);
    }

    // Meaningful after the dialog was accepted. Margins are zero, and value() yields a default
    // page size, not an out-of-range read, should no row be current.
    QPageLayout Layout() const {
        return QPageLayout(
            m_papers.value(m_paper->currentIndex()),
            m_landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    }

private:
    QList<QPageSize> m_papers;
    QComboBox* m_paper = nullptr;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
};

} // namespace

// Keeps a reference to `settings`, which must outlive the dialog. Its queue list must not change
// meanwhile, because list rows serve as indexes into it.
PrintDialog::PrintDialog(QWidget* owner, PrintSettings& settings)
    : QDialog(owner), m_settings(settings) {
    setWindowTitle(QStringLiteral("Printing Options"));
    AssociateHelp(this, 18);
    setFixedSize(DialogSize(this, kWidth, kHeight));
    auto* label = new QLabel(QStringLiteral("Select printer:"), this);
    label->setGeometry(DialogRect(this, 6, 4, 208, 10));
    m_queues = PlaceControl(this, new QListWidget(this), kQueueListId, {6, 15, 208, 70});
    for (const PrintQueue& queue : settings.m_queues) {
        // The description is only for show; the queue is recognised and stored by its name.
        m_queues->addItem(QString::fromStdString(
            queue.m_description.empty() ? queue.m_name : queue.m_description));
        // If no queue has the stored name, no row is made current here, so the other methods must
        // cope with a null queue.
        if (queue.m_name == settings.m_queueName) {
            m_queues->setCurrentRow(m_queues->count() - 1);
        }
    }
    m_raw = PlaceControl(this, new QRadioButton(QStringLiteral("Print Raw"), this), kRawId,
                         {6, 90, 96, 12});
    m_outline = PlaceControl(this, new QRadioButton(QStringLiteral("Outline Fonts"), this),
                             kOutlineId, {6, 104, 96, 12});
    QPushButton* job = AddButton(this, "Job properties...", kJobPropertiesId, {110, 89, 104, 14});
    m_setFont = AddButton(this, "&Set Font...", kSetFontId, {110, 104, 104, 14});
    const bool raw = IsToggleSet(Toggle::PrintRaw);
    (raw ? m_raw : m_outline)->setChecked(true);
    // Set by hand because setChecked does not emit clicked, so the handlers below do not run for
    // the starting state.
    m_setFont->setEnabled(!raw);
    QPushButton* ok = AddButton(this, "OK", 1, {6, 130, 50, 14});
    ok->setDefault(true);
    QPushButton* cancel = AddButton(this, "Cancel", 2, {60, 130, 50, 14});
    QPushButton* help = AddButton(this, "Help", kHelpId, {114, 130, 50, 14});

    connect(m_raw, &QRadioButton::clicked, this, [this] { m_setFont->setEnabled(false); });
    connect(m_outline, &QRadioButton::clicked, this, [this] { m_setFont->setEnabled(true); });
    connect(job, &QPushButton::clicked, this, &PrintDialog::EditJobProperties);
    connect(m_setFont, &QPushButton::clicked, this, &PrintDialog::SetFont);
    // Goes to Accept, not to QDialog::accept, so that the choices are written before the dialog
    // closes.
    connect(ok, &QPushButton::clicked, this, &PrintDialog::Accept);
    connect(cancel, &QPushButton::clicked, this, &PrintDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { RequestHelp(this); });
    ReduceSystemMenu(this);
    CentreOnOwner(this);
}

// Null when no row is current (row -1). The pointer leads into the settings' own list and is not
// owned by the caller.
const PrintQueue* PrintDialog::SelectedQueue() const {
    const int row = m_queues->currentRow();
    return row >= 0 && row < int(m_settings.m_queues.size()) ? &m_settings.m_queues[row] : nullptr;
}

void PrintDialog::Accept() {
    // Without a selection the earlier queue name stays as it was.
    if (const PrintQueue* queue = SelectedQueue()) {
        m_settings.m_queueName = queue->m_name;
    }
    SetToggle(Toggle::PrintRaw, !m_outline->isChecked());
    m_result = 1;
    accept();
}

// Cancel, Esc and the close button alike: job properties set here are kept.
void PrintDialog::reject() {
    // EditJobProperties has already changed the caller's settings by then, so 1 reports that even
    // though queue and raw choice are left alone. A font set here does not affect the result.
    m_result = m_jobPropertiesSet ? 1 : 2;
    QDialog::reject();
}

void PrintDialog::EditJobProperties() {
    const PrintQueue* queue = SelectedQueue();
    if (queue == nullptr) {
        return;
    }
    // This printer prints nothing; it only turns stored job properties into a page layout for the
    // dialog to start from.
    QPrinter printer;
    printer.setPrinterName(QString::fromStdString(queue->m_name));
    // There is room for one queue's properties only. After editing queue A and then B on another
    // device, the settings hold B's, so going back to A must start from A's stored or default
    // ones. Until something is set here, what the caller passed in is not used.
    const bool setHere = m_jobPropertiesSet && JobPropertiesDevice(m_settings.m_jobProperties) ==
                                                   DeviceOfDriver(queue->m_driver);
    // Must come before pageLayout() is read below, or the dialog would open with the printer's own
    // layout.
    ApplyJobProperties(printer,
                       setHere ? m_settings.m_jobProperties : StartingJobProperties(*queue));
    JobPropertiesDialog dialog(this, printer.pageLayout(),
                               OfferedPapers(QString::fromStdString(queue->m_name)));
    // Cancelling leaves properties set earlier, and the flag, untouched.
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The device is recorded with the values, which is what the comparison above reads when the
    // properties are edited again.
    m_settings.m_jobProperties =
        MakeJobProperties(DeviceOfDriver(queue->m_driver), PageLayoutValues(dialog.Layout()));
    m_jobPropertiesSet = true;
}

void PrintDialog::SetFont() {
    QFont font;
    // Falls back to the default font when no print font can be read.
    if (!QueryPrintFont(font)) {
        font = DefaultPrintFont();
    }
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, this, QStringLiteral("Set Font"),
                                              QFontDialog::ScalableFonts);
    // On cancel getFont returns the font it was given, so storing without this test would save a
    // default the user never chose.
    if (ok) {
        StorePrintFont(chosen);
    }
}

int RunPrintDialog(QWidget* owner, PrintSettings& settings) {
    PrintDialog dialog(owner, settings);
    dialog.exec();
    // The return value of exec() will not do here: it says rejected after Cancel, even when job
    // properties were set and the result is 1.
    return dialog.Result();
}

} // namespace zor
