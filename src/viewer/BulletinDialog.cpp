/*
 * Lists the bulletins by their texts and ends the dialog with a number that stands for the choice.
 * The constructor stores in each row the index of its name in `names`; View reads that index back
 * and ends with it. The caller must therefore use the result on the same vector.
 */
#include "viewer/BulletinDialog.h"

#include "platform/QtCp437.h"
#include "platform/WindowMessage.h"
#include "ui/DialogUtil.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"
#include "viewer/WorkTexts.h"

#include <QListWidget>
#include <QPushButton>

namespace zor {

namespace {

constexpr int kWidth = 220;
constexpr int kHeight = 126;

} // namespace

BulletinDialog::BulletinDialog(QWidget* owner, const Packet& packet,
                               const std::vector<std::string>& names)
    : QDialog(owner) {
    setObjectName(QStringLiteral("id19"));
    setWindowTitle(QStringLiteral("Bulletins"));
    setFixedSize(DialogSize(this, kWidth, kHeight));
    m_list = PlaceControl(this, new QListWidget(this), 370, {6, 6, kWidth - 12, kHeight - 32});
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string text = BulletinListText(packet, names[i]);
        if (text.empty()) {
            continue;
        }
        auto* item = new QListWidgetItem(Cp437ToScreen(text), m_list);
        // Names without a text get no row, so row and index can differ: if the second of three is
        // skipped, rows 0 and 1 hold 0 and 2.
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    m_list->setCurrentRow(0); // Enter at once views the first bulletin
    QPushButton* view = PlaceButton(this, "View", 1, {kWidth / 2 - 54, kHeight - 20, 50, 14});
    QPushButton* cancel = PlaceButton(this, "Cancel", 2, {kWidth / 2 + 4, kHeight - 20, 50, 14});
    view->setDefault(true);
    connect(view, &QPushButton::clicked, this, &BulletinDialog::View);
    connect(cancel, &QPushButton::clicked, this, &BulletinDialog::reject);
    connect(m_list, &QListWidget::itemActivated, this, &BulletinDialog::View);
    AssociateHelp(this, 19);
    m_list->setFocus();
    ReduceSystemMenu(this);
    CentreOnOwner(this);
}

void BulletinDialog::View() {
    const QListWidgetItem* item = m_list->currentItem();
    done(item != nullptr && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1);
}

// Escape and closing the window come here too. QDialog's own reject would end with 0, which is the
// first bulletin's index.
void BulletinDialog::reject() {
    done(BulletinListCancelled);
}

} // namespace zor
