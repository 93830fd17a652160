// The models behind the reader's lists. A row names a message (conference and position) or a
// conference; every cell is read from the packet when it is drawn, so a conference of any
// size lists without copying its messages. The packet must outlive the rows: the lists are
// emptied before a packet is released.
#pragma once

#include "packet/Packet.h"
#include "packet/SortOrder.h"

#include <QAbstractTableModel>
#include <cstdint>
#include <memory>
#include <vector>

namespace zor {

// A value to order the rows of a column by: numbers, dates and times as numbers.
constexpr int SortRole = Qt::UserRole;
// The text of a message row that the current sort order is based on, for type-ahead.
constexpr int KeyRole = Qt::UserRole + 1;

enum class MessageColumn { Read, From, To, Subject, Conference, Number, Date, Time };
constexpr int MessageColumnCount = 8;
enum class ConferenceColumn { Number, Name, Count, Status };
constexpr int ConferenceColumnCount = 4;

struct MessageRow {
    std::int32_t conference;
    std::int32_t position;
};

// Rows made ready to be inserted in one step: room for all of them is taken at once.
template <class Row> struct RowBatch {
    std::vector<Row> rows;
    std::size_t capacity = 0;
    int order = 0; // the sort order of message rows
};
using MessageBatch = RowBatch<MessageRow>;
using ConferenceBatch = RowBatch<std::int32_t>;

// Room for n rows; null when out of memory.
template <class Row> std::unique_ptr<RowBatch<Row>> AllocateRows(std::size_t n);

// Adds the next row to the batch; -1 when the batch is full.
int FillMessageRow(MessageBatch& batch, int conference, std::int32_t position, int order);
int FillConferenceRow(ConferenceBatch& batch, int conference);

// Rows kept in one vector and appended a batch at a time.
template <class Row> class RowModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    // Appends the filled rows of the batch in one insertion, after the last row.
    void InsertRows(const Packet& packet, RowBatch<Row>& batch) {
        m_packet = &packet;
        if (batch.rows.empty()) {
            return;
        }
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(batch.rows.size()) - 1);
        if (m_rows.empty()) {
            m_rows = std::move(batch.rows);
        } else {
            m_rows.insert(m_rows.end(), batch.rows.begin(), batch.rows.end());
        }
        batch.rows.clear();
        endInsertRows();
    }
    void RemoveAllRows() {
        beginResetModel();
        m_rows = {};
        m_packet = nullptr;
        endResetModel();
    }
    // Nullptr for a row that does not exist.
    const Row* RowAt(int row) const {
        return row >= 0 && std::size_t(row) < m_rows.size() ? &m_rows[std::size_t(row)] : nullptr;
    }

protected:
    const Packet* m_packet = nullptr;
    std::vector<Row> m_rows;
};

// Kind 1: "Read:", "From:", "To:", "Subject:", "Conference:", "Msg#:", "Date:", "Time:".
class MessageRowModel : public RowModel<MessageRow> {
public:
    using RowModel::RowModel;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // The views' type-ahead looks for display text: it is matched against the sort key.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;

    void InsertRows(const Packet& packet, MessageBatch& batch);
    void RemoveConferenceRows(int conference);
    // After a new order: every row goes on naming the message it named.
    void FollowMoves(const PositionMap& moved);
    // The header a row shows, or nullptr when the packet refuses it.
    const MessageHeader* HeaderAt(int row) const;

private:
    int m_order = 0;
};

// Kind 3: "Conf ID:", "Name:", "Msgs:", "Status:"; a row is a conference index.
class ConferenceRowModel : public RowModel<std::int32_t> {
public:
    using RowModel::RowModel;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The conference index of a row, or -1.
    int ConferenceRowAt(int row) const;
    // The row of a conference index, or -1.
    int FindConferenceRow(int conference) const;
};

// The conference number as the list shows it: the constructed conferences ("Personal",
// "Replies"), whose numbers are negative in 16 bits, show 0.
std::uint32_t ListedConferenceNumber(std::uint16_t number);

} // namespace zor
