// The packet list of the open-packet dialog: one row per packet file of a directory, with
// its name, size, and the date and time of its last write. The name can be edited in place.
#pragma once

#include "setup/PacketChooser.h"

#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <vector>

namespace zor {

class PacketFileModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Size, Date, Time, ColumnCount };
    // The raw value a column is ordered by: the name's bytes, the size, the last write.
    static constexpr int SortRole = Qt::UserRole + 1;

    // Renames a file (old name, new name); true when it was renamed.
    using Renamer = std::function<bool(const std::string&, const std::string&)>;

    explicit PacketFileModel(QObject* parent = nullptr);

    // Replaces every row, in the order given.
    void SetFiles(std::vector<PacketFileInfo> files);
    void SetRenamer(Renamer renamer);
    const std::string& FileName(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A new name for the Name column goes through the renamer; an unchanged one does nothing.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    QVariant DisplayText(const PacketFileInfo& file, int column) const;
    QVariant SortKey(const PacketFileInfo& file, int column) const;

    std::vector<PacketFileInfo> m_files;
    Renamer m_renamer;
};

} // namespace zor
