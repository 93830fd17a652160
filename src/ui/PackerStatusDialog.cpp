#include "ui/PackerStatusDialog.h"

#include "platform/QtCp437.h"
#include "ui/DialogUtil.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QFontDatabase>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <array>
#include <cstdint>
#include <string>

namespace zor {

namespace {

constexpr int kListId = 430;
constexpr int kCloseId = 431;

// The list follows the dialog's size; the button keeps its place at the lower left, which takes
// a rule without flags (a control without a rule keeps its distance from the top edge).
constexpr std::array kLayoutRules{
    LayoutItem{kListId, LayoutRule::GrowWidth | LayoutRule::GrowHeight, 1, 1, 0, 0},
    LayoutItem{kCloseId, 0, 1, 1, 0, 0},
};
// No shrinking below the designed size, no maximum.
constexpr std::uint8_t kTrackFlags = 0;

// The designed geometry in dialog units (ui/DialogUtil.h); at the default 9-point font it is a
// 480 x 240 dialog, the list at 6, 5 (468 x 189) and Close at 6, 201 (90 x 30).
constexpr int kDialogWidth = 320;
constexpr int kDialogHeight = 137;
constexpr UnitRect kListRect{4, 3, 312, 108};
constexpr UnitRect kCloseRect{4, 115, 60, 17};

// The text of a line message; a NUL in the program's output ends it.
QString ToScreen(MsgParam key) {
    const std::string text = TakePostedText(key);
    return Cp437ToScreen(text.c_str());
}

QWidget* OwnerWidget(const ArchiverJob& job) {
    if (QWidget* owner = WidgetOf(job.owner)) {
        return owner;
    }
    return WidgetOf(GetMainWindow());
}

} // namespace

PackerStatusDialog::PackerStatusDialog(ArchiverJob& job, QWidget* parent)
    : QDialog(parent), m_job(job), m_list(new QListWidget(this)),
      m_close(new QPushButton(QStringLiteral("&Close"), this)) {
    setWindowTitle(Cp437ToScreen(job.title));
    AssociateHelp(this, 11);
    // The units follow the dialog's own font, not the list's fixed font.
    resize(DialogSize(this, kDialogWidth, kDialogHeight));
    PlaceControl(this, m_list, kListId, kListRect);
    m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_list->setUniformItemSizes(true);
    PlaceControl(this, m_close, kCloseId, kCloseRect);
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &PackerStatusDialog::Close);

    m_layout = CreateDialogLayout(this, kLayoutRules, kTrackFlags);
    ReduceSystemMenu(this);
    CentreOnOwner(this);
    m_job.dialog = RegisterWindow(this, this);
}

PackerStatusDialog::~PackerStatusDialog() = default;

MsgParam PackerStatusDialog::HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) {
    switch (msg) {
    case UM_ADDLINE:
        m_list->addItem(ToScreen(mp1));
        if (mp2 == 1 || mp2 == 2) {
            m_lastIndex[mp2 - 1] = m_list->count() - 1;
        }
        m_list->scrollToItem(m_list->item(m_list->count() - 1));
        AcknowledgeArchiverLine(m_job, mp2);
        return 0;
    case UM_REPLACELINE:
        // A reader completes its own last line, even when the other stream wrote since.
        if (QListWidgetItem* item =
                (mp2 == 1 || mp2 == 2) ? m_list->item(m_lastIndex[mp2 - 1]) : nullptr) {
            item->setText(ToScreen(mp1));
        }
        AcknowledgeArchiverLine(m_job, mp2);
        return 0;
    case UM_PROGRAMENDED:
        // A declined error keeps the output on screen until the user presses Close.
        if (ArchiverEnded(m_job)) {
            Dismiss();
        }
        return 0;
    default:
        return 0;
    }
}

void PackerStatusDialog::Run() {
    if (StartArchiverRun(m_job) != 0) {
        return;
    }
    if (!m_job.sessionWay) {
        exec();
        return;
    }
    // Hidden, but modal for the owner all the same.
    QWidget* owner = parentWidget();
    const bool wasEnabled = owner != nullptr && owner->isEnabled();
    if (wasEnabled) {
        owner->setEnabled(false);
    }
    m_sessionLoop.exec();
    if (wasEnabled) {
        owner->setEnabled(true);
    }
}

void PackerStatusDialog::Dismiss() {
    if (m_job.sessionWay) {
        m_sessionLoop.quit();
    } else {
        done(QDialog::Accepted);
    }
}

void PackerStatusDialog::Close() {
    CloseArchiverRun(m_job);
    Dismiss();
}

void PackerStatusDialog::reject() {
    Close();
}

void RunPackerStatusDialog(ArchiverJob& job) {
    // Widgets live on the GUI thread; a packet loading elsewhere waits for the dialog there.
    const auto run = [&job] {
        PackerStatusDialog dialog(job, OwnerWidget(job));
        dialog.Run();
    };
    if (QThread::currentThread() == qApp->thread()) {
        run();
    } else {
        QMetaObject::invokeMethod(qApp, run, Qt::BlockingQueuedConnection);
    }
}

void InstallPackerStatusDialog() {
    SetArchiverDialogHook(RunPackerStatusDialog);
}

} // namespace zor
