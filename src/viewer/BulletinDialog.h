// Dialog 19: the bulletins of the packet, one to view.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QListWidget;

namespace zor {

struct Packet;

// Closing or Cancel: one more than the most files there can be, so nothing is viewed.
constexpr int BulletinListCancelled = 65;

class BulletinDialog : public QDialog {
    Q_OBJECT
public:
    BulletinDialog(QWidget* owner, const Packet& packet, const std::vector<std::string>& names);
    // Ends with the chosen file's index, -1 when none is selected.
    void View();
    void reject() override;

private:
    QListWidget* m_list = nullptr;
};

} // namespace zor
