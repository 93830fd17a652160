// "Open QWK Mail Packet": the packets of a directory with their sizes and dates, sorted by
// name or newest first, deleted or renamed in place; the chosen file is returned. The
// directory and the file pattern are remembered for the rest of the run.
#pragma once

#include "platform/QtWindowMessage.h"
#include "setup/PacketChooser.h"
#include "ui/DialogLayout.h"

#include <QDialog>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTreeView;

namespace zor {

class PacketFileModel;
class PacketNameDelegate;

// Posted by the dialog to itself whenever the packet list must be filled again.
constexpr std::uint32_t UM_REFILLPACKETS = WM_USER + 1;

class OpenPacketDialog : public QDialog, public MessageWindow {
    Q_OBJECT
public:
    OpenPacketDialog(const PacketRequest& request, QWidget* parent);
    ~OpenPacketDialog() override;

    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) override;
    // The full path of the chosen file, once the dialog was accepted.
    const std::string& ChosenPath() const { return m_chosen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void Refill();
    void FollowSelection();
    void ChangeDirectory(const std::string& dir);
    void FillDirectoryList();
    // Every mounted volume; `currentRoot`, the directory's own, is selected.
    void FillDrives(const QString& currentRoot);
    void EnterListedDirectory();
    void EnterDrive();
    void ChangeFileType();
    void RestoreFileName();
    void Open();
    void DeleteSelected();
    bool Rename(const std::string& oldName, const std::string& newName);
    int SelectedRow() const;

    WindowHandle m_handle = nullptr;
    std::string m_directory; // absolute, ending in "/"
    std::string m_pattern;
    std::string m_chosen;
    QString m_rememberedName; // what the file name field goes back to
    bool m_refilling = false;
    bool m_follow = true; // the next selection is copied into the file name field
    QLineEdit* m_fileName = nullptr;
    QComboBox* m_fileType = nullptr;
    QComboBox* m_drive = nullptr;
    QListWidget* m_directories = nullptr;
    QTreeView* m_packets = nullptr;
    QCheckBox* m_sortByDate = nullptr;
    PacketFileModel* m_model = nullptr;
    PacketNameDelegate* m_nameDelegate = nullptr;
    std::unique_ptr<DialogLayout> m_layout;
};

// Runs the dialog for `request`, owned by `owner` (else the main window): 0 with the chosen
// file's full path in `path` after Open, -1 when cancelled (`path` is left alone).
int ChooseMailPacket(WindowHandle owner, std::string& path, PacketRequest& request);
// The same with the request the program keeps for the whole run.
int ChooseMailPacket(WindowHandle owner, std::string& path);
// "Open BBS Configuration": the same dialog over the *.BBS files of the program directory.
// 0 with the chosen file in `path`, -1 when cancelled.
int ChoosePacketConfiguration(WindowHandle owner, std::string& path);

} // namespace zor
