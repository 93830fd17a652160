/*
 * Serves the packet file records of one directory to Qt's views as a table. SetFiles swaps in the
 * whole vector, and data() then answers three roles from it: the text shown, the text to edit and,
 * through SortKey, the raw value to order by. An edited name travels from setData to the renamer
 * callback, and the row changes only after that callback reports success.
 */
#include "setup/PacketFileModel.h"

#include "platform/QtCp437.h"
#include "resources/StringTable.h"

#include <QFile>

namespace zor {

namespace {

// "Name:", "Size:", "Date:", "Time:"
constexpr Text kTitleIds[PacketFileModel::ColumnCount] = {
    Text::ColumnFileName, Text::ColumnFileSize, Text::ColumnFileDate, Text::ColumnFileTime};
constexpr std::size_t kTitleSize = 16;

// Names are held as the file system's bytes; setData makes the opposite conversion with
// encodeName.
QString FromFileName(const std::string& name) {
    return QFile::decodeName(QByteArray::fromStdString(name));
}

} // namespace

PacketFileModel::PacketFileModel(QObject* parent) : QAbstractTableModel(parent) {}

void PacketFileModel::SetFiles(std::vector<PacketFileInfo> files) {
    // The swap must stay between the two reset calls, which make attached views drop their old
    // indexes.
    beginResetModel();
    m_files = std::move(files);
    endResetModel();
}

void PacketFileModel::SetRenamer(Renamer renamer) {
    m_renamer = std::move(renamer);
}

// A row outside the list, -1 included, makes at() throw std::out_of_range.
const std::string& PacketFileModel::FileName(int row) const {
    return m_files.at(static_cast<std::size_t>(row)).name;
}

int PacketFileModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_files.size());
}

int PacketFileModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PacketFileModel::data(const QModelIndex& index, int role) const {
    // checkIndex also tests the row and column against the current counts, so the unchecked
    // subscript below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const PacketFileInfo& file = m_files[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(file, index.column());
    case Qt::EditRole:
        return index.column() == Name ? QVariant(FromFileName(file.name)) : QVariant();
    case SortRole:
        return SortKey(file, index.column());
    default:
        return {};
    }
}

QVariant PacketFileModel::DisplayText(const PacketFileInfo& file, int column) const {
    switch (column) {
    case Name:
        return FromFileName(file.name);
    case Size:
        return QString::fromStdString(FormatPacketSize(file.size));
    case Date:
        return QString::fromStdString(FormatPacketDate(file.modified));
    case Time:
        return QString::fromStdString(FormatPacketTime(file.modified));
    default:
        return {};
    }
}

QVariant PacketFileModel::SortKey(const PacketFileInfo& file, int column) const {
    switch (column) {
    case Name:
        return QByteArray::fromStdString(file.name);
    case Size:
        return QVariant::fromValue<qint64>(file.size);
    case Date:
    case Time:
        // Both columns order by the full moment of the last write: 23:00 yesterday comes before
        // 08:00 today, also under "Time:".
        return QVariant::fromValue<qint64>(file.modified);
    default:
        return {};
    }
}

QVariant PacketFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount) {
        return {};
    }
    return Cp437ToScreen(LoadMessageString(kTitleIds[section], kTitleSize));
}

Qt::ItemFlags PacketFileModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == Name) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}

bool PacketFileModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() != Name ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return false;
    }
    // A reference into m_files, so the renamer must not call SetFiles while it runs.
    std::string& name = m_files[static_cast<std::size_t>(index.row())].name;
    const std::string newName = QFile::encodeName(value.toString()).toStdString();
    // The test for an empty renamer comes before the call, because calling an empty std::function
    // throws.
    if (newName == name || !m_renamer || !m_renamer(name, newName)) {
        return false;
    }
    name = newName;
    // The row keeps its place in m_files, even if the new name would sort elsewhere.
    emit dataChanged(index, index);
    return true;
}

} // namespace zor
