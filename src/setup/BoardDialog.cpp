/*
 * Lets the user edit one board in a form and hands the result over only once it has passed the
 * checks. The constructor fills the fields from the given board and ties the protocol and the BBS
 * id to the placeholders, which show what an empty field stands for. On OK, accept() gathers the
 * fields into a new Board and has it checked. It then either returns the focus to the field at
 * fault or keeps the board and the password for the caller to read. Cancel bypasses accept(), so
 * the kept board stays the one passed in.
 */
#include "setup/BoardDialog.h"

#include "platform/MessageBox.h"
#include "platform/QtWindowMessage.h"
#include "setup/SetupChecks.h"
#include "ui/DialogUtil.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

namespace zor {

namespace {

constexpr int Width = 300;
constexpr int Height = 196;
constexpr int LabelWidth = 78;
// 6 + 78 + 4 = 88, which leaves 300 - 88 - 6 = 206 units for a field that fills its row.
constexpr int FieldX = 6 + LabelWidth + 4;
constexpr int FieldWidth = Width - FieldX - 6;
constexpr int RowStep = 14;

enum Id { OkId = 1, CancelId = 2 };

// In the order of BoardProtocol.
constexpr std::array kProtocols{"FTP with TLS (explicit FTPS)", "FTP (no encryption)", "HTTPS"};
constexpr int PasswordMax = 255;

QString Shown(const std::string& text) {
    return QString::fromStdString(text);
}

// Blanks around the text are dropped, so a name made of blanks counts as empty. The password is
// not read through here and keeps its blanks.
std::string Typed(const QLineEdit* field) {
    return field->text().trimmed().toStdString();
}

} // namespace

// Builds the form from top to bottom. Rows 2 and 3, the protocol and its note, are placed by hand,
// so the AddField calls go from row 1 to row 4. A board without a name is taken for a new one.
BoardDialog::BoardDialog(QWidget* owner, const Board& board, std::vector<std::string> otherNames,
                         bool hasPassword)
    : QDialog(owner), m_otherNames(std::move(otherNames)), m_board(board) {
    setObjectName(QStringLiteral("BoardDialog"));
    setWindowTitle(board.name.empty() ? QStringLiteral("Add Board") : QStringLiteral("Edit Board"));
    m_handle = RegisterPlainWindow(this);
    AssociateHelpPanel(this, HelpPanel::Boards);
    ReduceSystemMenu(this);
    setFixedSize(DialogSize(this, Width, Height));

    m_name = AddField(NameId, "&Name:", 0, Key::BoardName.maxLength);
    m_name->setText(Shown(board.name));
    m_bbsId = AddField(BbsIdId, "&BBS ID:", 1, Key::BoardBbsId.maxLength);
    m_bbsId->setText(Shown(board.bbsId));

    auto* protocolLabel = PlaceUnnamed(this, new QLabel(QStringLiteral("Protoco&l:"), this),
                                       {6, 6 + 2 * RowStep + 2, LabelWidth, 10});
    m_protocol = PlaceControl(this, new QComboBox(this), ProtocolId,
                              {FieldX, 6 + 2 * RowStep, FieldWidth, 12});
    for (const char* protocol : kProtocols) {
        m_protocol->addItem(QString::fromLatin1(protocol));
    }
    // The index is the value of the enumeration, here and wherever the box is read back, so the
    // entries must keep its order.
    m_protocol->setCurrentIndex(int(board.protocol));
    protocolLabel->setBuddy(m_protocol);
    m_protocolNote =
        PlaceUnnamed(this, new QLabel(this), {FieldX, 6 + 3 * RowStep, FieldWidth, 10});
    // Connected only after the index was set: the slot uses the port and remote fields, which do
    // not exist yet at this point.
    connect(m_protocol, &QComboBox::currentIndexChanged, this, &BoardDialog::ShowProtocolNote);

    m_host = AddField(HostId, "&Host:", 4, Key::BoardHost.maxLength);
    m_host->setText(Shown(board.host));
    m_port = AddField(PortId, "P&ort:", 5, 5, 40);
    m_port->setValidator(new QIntValidator(0, 65535, m_port));
    // Port 0 stands for the default of the protocol. The field then stays empty and the
    // placeholder shows the number.
    if (board.port > 0) {
        m_port->setText(QString::number(board.port));
    }
    m_user = AddField(UserId, "&User:", 6, Key::BoardUser.maxLength);
    m_user->setText(Shown(board.user));
    m_passwordField = AddField(PasswordId, "Pass&word:", 7, PasswordMax);
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setPlaceholderText(
        hasPassword ? QStringLiteral("Left empty, the password stays as it is")
                    : QStringLiteral("Kept in the desktop's secret store"));
    m_remotePacket =
        AddField(RemotePacketId, "Remote &Packet:", 8, Key::BoardRemotePacket.maxLength);
    m_remotePacket->setText(Shown(board.remotePacket));
    m_remoteReply = AddField(RemoteReplyId, "Remote &Reply:", 9, Key::BoardRemoteReply.maxLength);
    m_remoteReply->setText(Shown(board.remoteReply));
    connect(m_bbsId, &QLineEdit::textChanged, this, &BoardDialog::ShowRemoteDefaults);
    m_packetFolder =
        AddField(PacketFolderId, "Packet &Folder:", 10, Key::BoardPacketFolder.maxLength);
    m_packetFolder->setText(Shown(board.packetFolder));
    // An empty Board has no folder of its own, so this shows the folder used when nothing is
    // typed.
    m_packetFolder->setPlaceholderText(Shown(PacketFolderOf(Board{})));

    m_certificate = AddField(CertificateId, "Certificate:", 11, Key::BoardCertificate.maxLength,
                             FieldWidth - 44);
    m_certificate->setReadOnly(true);
    m_certificate->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_certificate->setText(Shown(board.certificate));
    m_certificate->setPlaceholderText(QStringLiteral("Vouched for by an authority"));
    // Setting the text leaves the cursor at its end, which would scroll a long certificate to its
    // last characters.
    m_certificate->setCursorPosition(0);
    auto* forget =
        PlaceButton(this, "Forge&t", ForgetCertificateId, {Width - 46, 6 + 11 * RowStep, 40, 12});
    forget->setEnabled(!board.certificate.empty());
    // Only empties the field. The board loses its certificate when OK reads the field back, so
    // Cancel still keeps it.
    connect(forget, &QPushButton::clicked, this, [this, forget] {
        m_certificate->clear();
        forget->setEnabled(false);
    });

    auto* ok = PlaceButton(this, "OK", OkId, {6, Height - 20, 50, 14});
    ok->setDefault(true);
    auto* cancel = PlaceButton(this, "Cancel", CancelId, {62, Height - 20, 50, 14});
    connect(ok, &QPushButton::clicked, this, &BoardDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The first call is made by hand, as the index was set before the signal was connected. It
    // needs all the fields above to exist.
    ShowProtocolNote();
    CentreOnOwner(this);
    m_name->setFocus();
}

// Empties the field after a cancel as well, where accept() did not get to it. The child widgets
// still exist here, since the base class deletes them later.
BoardDialog::~BoardDialog() {
    m_passwordField->clear();
}

QLineEdit* BoardDialog::AddField(int id, const char* label, int row, std::size_t maxLength,
                                 int width) {
    const int y = 6 + row * RowStep;
    // With the default width of 0 the field gets the full 206 units; the port asks for 40.
    width = width > 0 ? width : FieldWidth;
    auto* shown =
        PlaceUnnamed(this, new QLabel(QString::fromUtf8(label), this), {6, y + 2, LabelWidth, 10});
    auto* field = PlaceControl(this, new QLineEdit(this), id, {FieldX, y, width, 12});
    field->setMaxLength(int(maxLength));
    // The buddy makes the letter marked with & in the label move the focus to this field.
    shown->setBuddy(field);
    return field;
}

// The defaults follow the protocol and the BBS id as they are chosen.
void BoardDialog::ShowRemoteDefaults() {
    // A scratch board with its remote paths left empty, so that RemotePacketOf and RemoteReplyOf
    // answer with the defaults for this protocol and id.
    Board shown;
    shown.protocol = BoardProtocol(m_protocol->currentIndex());
    shown.bbsId = Typed(m_bbsId);
    // Without an id the placeholders are built from a sample one.
    if (shown.bbsId.empty()) {
        shown.bbsId = "bbsid";
    }
    m_remotePacket->setPlaceholderText(Shown(RemotePacketOf(shown)));
    m_remoteReply->setPlaceholderText(Shown(RemoteReplyOf(shown)));
}

// Runs on each change of protocol and once from the constructor. Only the placeholder of the port
// changes: a port the user typed stays when the protocol is switched.
void BoardDialog::ShowProtocolNote() {
    const auto protocol = BoardProtocol(m_protocol->currentIndex());
    m_protocolNote->setText(protocol == BoardProtocol::Ftp
                                ? QStringLiteral("Sends the password and the mail unencrypted.")
                                : QString());
    m_port->setPlaceholderText(QString::number(DefaultPort(protocol)));
    ShowRemoteDefaults();
}

// Starts from an empty Board and not from m_board, so a member added to Board is lost on editing
// unless it gets a line here.
Board BoardDialog::FieldsAsBoard() const {
    Board board;
    board.name = Typed(m_name);
    board.bbsId = Typed(m_bbsId);
    board.protocol = BoardProtocol(m_protocol->currentIndex());
    board.host = Typed(m_host);
    // An empty field converts to 0, the value the constructor shows as an empty field again.
    board.port = m_port->text().toInt();
    board.user = Typed(m_user);
    board.remotePacket = Typed(m_remotePacket);
    board.remoteReply = Typed(m_remoteReply);
    board.packetFolder = ExpandHome(Typed(m_packetFolder));
    board.certificate = m_certificate->text().toStdString();
    return board;
}

// Finds the line edit for the field CheckBoard complains about. A new BoardField needs a case
// here, otherwise the focus goes to the name.
QLineEdit* BoardDialog::FieldOf(BoardField field) const {
    switch (field) {
    case BoardField::Name:
        return m_name;
    case BoardField::BbsId:
        return m_bbsId;
    case BoardField::Host:
        return m_host;
    case BoardField::User:
        return m_user;
    case BoardField::RemotePacket:
        return m_remotePacket;
    case BoardField::RemoteReply:
        return m_remoteReply;
    case BoardField::PacketFolder:
        return m_packetFolder;
    }
    return m_name;
}

// Nothing is kept until every check has passed: both early returns leave the dialog open, with
// m_board and m_password as they were.
void BoardDialog::accept() {
    const Board board = FieldsAsBoard();
    const QString password = m_passwordField->text();
    // The password is not part of Board, so CheckBoard does not see it and it is checked here.
    if (HasControlCharacters(password.toStdString())) {
        ShowMessage(m_handle, Text::BoardFieldHasControls, WarningStyle);
        m_passwordField->setFocus();
        m_passwordField->selectAll();
        return;
    }
    if (const auto problem = CheckBoard(board, m_otherNames)) {
        QLineEdit* field = FieldOf(problem->field);
        // These two messages are shown without an argument; the others are given the content of
        // the field.
        if (problem->text == Text::BoardNameMissing ||
            problem->text == Text::BoardFieldHasControls) {
            ShowMessage(m_handle, problem->text, WarningStyle);
        } else {
            ShowPathMessage(m_handle, problem->text, WarningStyle, {field->text().toStdString()});
        }
        field->setFocus();
        field->selectAll();
        return;
    }
    m_board = board;
    // An empty field leaves m_password without a value, which tells the caller to keep the
    // password there is.
    if (!password.isEmpty()) {
        m_password = password;
    }
    m_passwordField->clear();
    QDialog::accept();
}

} // namespace zor
