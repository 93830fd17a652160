/*
 * Builds a fixed-size, modal sheet of captions and values in two framed groups and runs it until
 * it is closed. RunPacketInfoDialog first copies the BBS data and the summary out of the packet,
 * and the constructor turns them into text. InfoBuilder then stacks the rows from top to bottom
 * with a running y position, so the order of its calls is the order on screen.
 */
#include "reading/PacketInfoDialog.h"

#include "platform/QtCp437.h"
#include "ui/DialogUtil.h"
#include "ui/Help.h"
#include "ui/WindowPlacement.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <string>

namespace zor {

namespace {

constexpr int Width = 260;
constexpr int Height = 235;
constexpr int LabelX = 6;
constexpr int LabelWidth = 104;
// The value column starts where the labels end, 6 + 104 = 110, and ends at 254, which leaves the
// same margin of 6 on the right.
constexpr int ValueX = 110;
constexpr int ValueWidth = 144;
constexpr int Line = 11;
// Room for 79 characters.
constexpr int WrappedLines = 3;

// A text field of CONTROL.DAT, cut to the width the dialog keeps; "N/A" when empty.
QString FieldText(const std::string& text, std::size_t maxLength) {
    // The cut comes before the conversion, so the limit counts CP437 bytes, one for each
    // character.
    const std::string cut = text.substr(0, maxLength);
    return cut.empty() ? QStringLiteral("N/A") : Cp437ToScreen(cut);
}

QString Bytes(std::uintmax_t size) {
    return QStringLiteral("%1 Bytes").arg(size);
}

// The size of the packet file itself; "N/A" when it cannot be read (a resumed packet whose
// file has gone, a packet configuration file).
QString PacketFileSize(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = path.empty() ? 0 : std::filesystem::file_size(path, error);
    // The error is tested before the size is used, because file_size returns the largest uintmax_t
    // value on failure.
    return path.empty() || error ? QStringLiteral("N/A") : Bytes(size);
}

// Holds only the layout position; the dialog is the Qt parent of the widgets and deletes them.
class InfoBuilder {
public:
    explicit InfoBuilder(QDialog* dialog) : m_dialog(dialog) {}

    void Group(const char* title, int y, int lines) {
        auto* group = new QGroupBox(QString::fromLatin1(title), m_dialog);
        // The height must fit the rows that follow: `lines` is the sum of their line counts, and
        // 16 more units hold the title and frame. Seven lines from y 2 give 7 * 11 + 16 = 93, so
        // the frame ends at 95, just above the next group at 98.
        group->setGeometry(DialogRect(m_dialog, 2, y, Width - 4, lines * Line + 16));
        // Sets the first row below the title, so a group has to be opened before its fields.
        m_y = y + 12;
    }
    // One label and its value; a wrapping value takes `lines` lines.
    void Field(int id, const char* label, const QString& value, int lines = 1) {
        auto* caption = new QLabel(QString::fromLatin1(label), m_dialog);
        caption->setGeometry(DialogRect(m_dialog, LabelX, m_y, LabelWidth, Line));
        caption->setAlignment(Qt::AlignLeft | Qt::AlignTop); // on the line of its value
        auto* text = PlaceControl(m_dialog, new QLabel(value, m_dialog), id,
                                  {ValueX, m_y, ValueWidth, lines * Line});
        text->setWordWrap(lines > 1);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_y += lines * Line;
    }

private:
    QDialog* m_dialog;
    int m_y = 0;
};

} // namespace

PacketInfoDialog::PacketInfoDialog(const BbsInfo& bbs, const PacketSummary& summary, QWidget* owner)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral("Packet Information"));
    AssociateHelp(this, 12);
    setFixedSize(DialogSize(this, Width, Height));
    InfoBuilder info(this);
    info.Group(" Packet: ", 2, 7);
    // The cast reads the size as unsigned 32-bit, so a value with the top bit set is shown as a
    // positive number.
    info.Field(301, "Size (In Bytes):", Bytes(static_cast<std::uint32_t>(summary.m_dataSize)));
    info.Field(310, "Packet File Size:", PacketFileSize(summary.m_path));
    info.Field(302, "Number Of Messages:", QString::number(summary.m_messageCount));
    info.Field(303, "Number Of Replies:", QString::number(summary.m_replyCount));
    info.Field(300, "Number Of Conferences:", QString::number(summary.m_conferenceCount));
    info.Field(304, "Date Created:", FieldText(bbs.m_packetDate, 19));
    info.Field(305, "Time Created:", FieldText(bbs.m_packetTime, 19));
    // Nine lines for five fields, as name and address take three each. The frame ends at 98 + 115
    // = 213, above the button at 217.
    info.Group(" From BBS: ", 98, 9);
    info.Field(311, "BBS ID:", FieldText(bbs.m_bbsId, BbsInfo::FieldSize - 1));
    info.Field(306, "Name:", FieldText(bbs.m_bbsName, 79), WrappedLines);
    info.Field(307, "Address:", FieldText(bbs.m_bbsCity, 79), WrappedLines);
    info.Field(308, "System Operator:", FieldText(bbs.m_sysop, 29));
    info.Field(309, "Phone Number:", FieldText(bbs.m_bbsPhone, 19));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    ok->setGeometry(DialogRect(this, (Width - 50) / 2, Height - 18, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ReduceSystemMenu(this);
    CentreOnOwner(this);
}

void RunPacketInfoDialog(const Packet& packet, QWidget* owner) {
    BbsInfo bbs;
    PacketSummary summary;
    // Both calls must succeed before a dialog is built, so no half-filled one appears.
    if (GetBbsInfo(packet, bbs) != 0 || GetPacketSummary(packet, summary) != 0) {
        return;
    }
    PacketInfoDialog dialog(bbs, summary, owner);
    dialog.exec();
}

} // namespace zor
