// The "Packer Status" dialog: shows an archiver's output while it runs, and asks what to do
// when it fails. On the session way it stays hidden and only waits for the session's end.
#pragma once

#include "external/ArchiverRunner.h"
#include "platform/QtWindowMessage.h"
#include "ui/DialogLayout.h"

#include <QDialog>
#include <QEventLoop>
#include <memory>

class QListWidget;
class QPushButton;

namespace zor {

class PackerStatusDialog : public QDialog, public MessageWindow {
    Q_OBJECT
public:
    // Registers itself as the job's dialog.
    PackerStatusDialog(ArchiverJob& job, QWidget* parent);
    ~PackerStatusDialog() override;

    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) override;

    // Shows the dialog modally (pipe way) or waits hidden for the session's end.
    void Run();

protected:
    // Escape and the title bar's close button act as Close.
    void reject() override;

private:
    void Dismiss();
    void Close();

    ArchiverJob& m_job;
    QListWidget* m_list;
    QPushButton* m_close;
    std::unique_ptr<DialogLayout> m_layout;
    QEventLoop m_sessionLoop;
    int m_lastIndex[2] = {}; // the last item each reader (token 1, 2) added
};

// The dialog hook of RunArchiver: one dialog per run, owned by the job's owner window.
void RunPackerStatusDialog(ArchiverJob& job);
// Installs RunPackerStatusDialog as the hook.
void InstallPackerStatusDialog();

} // namespace zor
