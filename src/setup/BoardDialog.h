// The dialog of one board on the Boards page: where and how its packets are fetched, the
// password (shown as dots, typed once) and the certificate it trusts.
#pragma once

#include "core/Boards.h"
#include "platform/WindowMessage.h"
#include "setup/SetupChecks.h"

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

namespace zor {

// The ids of the dialog's fields (object names "id<N>").
enum BoardFieldId {
    NameId = 350,
    BbsIdId,
    ProtocolId,
    HostId,
    PortId,
    UserId,
    PasswordId,
    RemotePacketId,
    RemoteReplyId,
    PacketFolderId,
    CertificateId,
    ForgetCertificateId,
};

class BoardDialog : public QDialog {
    Q_OBJECT
public:
    // `otherNames`: the names of the other boards, which this one may not take. `hasPassword`:
    // the board has a password already, which an empty field keeps.
    BoardDialog(QWidget* owner, const Board& board, std::vector<std::string> otherNames,
                bool hasPassword);
    ~BoardDialog() override;

    // The board as edited; valid once the dialog was accepted.
    const Board& Edited() const { return m_board; }
    // The password typed, nullopt when the field was left empty.
    const std::optional<QString>& TypedPassword() const { return m_password; }

    void accept() override;

private:
    // A field with its label on row `row`; `width` in dialog units, 0 for the whole row.
    QLineEdit* AddField(int id, const char* label, int row, std::size_t maxLength, int width = 0);
    Board FieldsAsBoard() const;
    void ShowRemoteDefaults();
    void ShowProtocolNote();
    QLineEdit* FieldOf(BoardField field) const;

    WindowHandle m_handle = nullptr;
    std::vector<std::string> m_otherNames;
    Board m_board;
    std::optional<QString> m_password;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_bbsId = nullptr;
    QComboBox* m_protocol = nullptr;
    QLabel* m_protocolNote = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_passwordField = nullptr;
    QLineEdit* m_remotePacket = nullptr;
    QLineEdit* m_remoteReply = nullptr;
    QLineEdit* m_packetFolder = nullptr;
    QLineEdit* m_certificate = nullptr;
};

} // namespace zor
