/*
 * Supplies the cells of the message and conference lists. A row holds just a conference and, for
 * messages, a position; the text is fetched from the packet each time a view asks. To fill a list,
 * a batch is allocated with room for its rows, filled row by row and handed to the model in one
 * insertion. Message cells have separate values for showing, sorting and searching, chosen by the
 * role.
 */
#include "ui/ListModels.h"

#include "core/TextUtil.h"
#include "packet/HeadersFile.h"
#include "packet/SortOrder.h"
#include "platform/QtCp437.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <new>
#include <string_view>

namespace zor {

namespace {

// Column titles are string-table texts, at most 15 characters.
constexpr std::size_t TitleBufferSize = 16;
// Indexed by column number, so the order here must be that of the MessageColumn values.
constexpr std::array<Text, MessageColumnCount> MessageTitles{
    Text::ColumnRead,       Text::ColumnFrom,   Text::ColumnTo,   Text::ColumnSubject,
    Text::ColumnConference, Text::ColumnNumber, Text::ColumnDate, Text::ColumnTime};
constexpr std::array<Text, ConferenceColumnCount> ConferenceTitles{
    Text::ColumnConferenceId, Text::ColumnConferenceName, Text::ColumnConferenceMessages,
    Text::ColumnConferenceStatus};

// Columns whose cells and titles are right-aligned, one bit per column.
constexpr unsigned MessageRightColumns = 1u << int(MessageColumn::Number);
constexpr unsigned ConferenceRightColumns = 1u << int(ConferenceColumn::Number) |
                                            1u << int(ConferenceColumn::Count) |
                                            1u << int(ConferenceColumn::Status);

QVariant Alignment(unsigned rightColumns, int column) {
    // The shift binds tighter than the &, so this tests the bit whose number is the column.
    const Qt::Alignment horizontal =
        (rightColumns >> column & 1u) != 0 ? Qt::AlignRight : Qt::AlignLeft;
    return QVariant::fromValue(horizontal | Qt::AlignVCenter);
}

template <std::size_t N>
QVariant TitleCell(const std::array<Text, N>& titles, int section, Qt::Orientation orientation,
                   int role, unsigned rightColumns) {
    // Negative sections are refused before the cast, which would turn them into huge indexes.
    if (orientation != Qt::Horizontal || section < 0 || std::size_t(section) >= N) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return Cp437ToScreen(LoadMessageString(titles[std::size_t(section)], TitleBufferSize));
    }
    if (role == Qt::TextAlignmentRole) {
        return Alignment(rightColumns, section);
    }
    return {};
}

// "m/d/y" or "m-d-y" as one number that orders by date, 1999 before 2026.
std::int64_t DateOrder(std::string_view date) {
    // A slash anywhere makes it the separator; otherwise the text is split at dashes.
    const char separator = date.find('/') != std::string_view::npos ? '/' : '-';
    std::array<std::int32_t, 3> parts{};
    for (std::int32_t& part : parts) {
        const std::size_t end = date.find(separator);
        part = ParseDecimal(date.substr(0, end));
        date = end == std::string_view::npos ? std::string_view() : date.substr(end + 1);
    }
    // The year weighs most, then month, then day. "03-15-99", with FullYear giving 1999, becomes
    // 19990000 + 300 + 15 = 19990315. A date with fewer parts leaves empty text for the missing
    // ones.
    return std::int64_t{FullYear(parts[2])} * 10000 + std::int64_t{parts[0]} * 100 + parts[1];
}

// Minutes since midnight: "14:30" gives 14 * 60 + 30 = 870. Without a colon the whole text counts
// as hours, so "14" gives 840.
int TimeOrder(std::string_view time) {
    const std::size_t colon = time.find(':');
    const std::int32_t minutes =
        colon == std::string_view::npos ? 0 : ParseDecimal(time.substr(colon + 1));
    return ParseDecimal(time.substr(0, colon)) * 60 + minutes;
}

std::string_view WithoutReplyPrefix(std::string_view subject) {
    // The longer prefix is tried first, else "RE: " would leave its blank at the front. One prefix
    // is removed and no more: "Re: RE: Modem" becomes "RE: Modem".
    for (const std::string_view prefix : {std::string_view("RE: "), std::string_view("RE:")}) {
        if (subject.size() >= prefix.size() &&
            std::equal(prefix.begin(), prefix.end(), subject.begin(), [](char a, char b) {
                // The subject's character is raised to upper case, so "Re:" and "re:" match too.
                // The cast is needed because toupper is undefined for negative values, which
                // characters above 127 have where char is signed.
                return a == std::toupper(static_cast<unsigned char>(b));
            })) {
            return subject.substr(prefix.size());
        }
    }
    return subject;
}

// The text a search compares with, taken from the field the list is ordered by. Subjects lose
// their reply prefix so that a reply is found under the same letters as its original; an order not
// named here also uses the subject.
std::string_view KeyText(const MessageHeader& header, int order) {
    switch (order) {
    case OrderFrom:
        return FieldText(header.m_from);
    case OrderTo:
        return FieldText(header.m_to);
    case OrderDate:
        return FieldText(header.m_date);
    case OrderNumber:
        return TrimLineBlanks(FieldText(header.m_number));
    default:
        return WithoutReplyPrefix(FieldText(header.m_subject));
    }
}

std::uint32_t MessageNumber(const MessageHeader& header) {
    return static_cast<std::uint32_t>(ParseDecimalField(header.m_number));
}

// What the user reads. The sender, receiver and subject come from GetLongFields, so they can
// differ from the fields stored in the header, which MessageSortValue uses.
QVariant MessageDisplay(const Packet& packet, const MessageRow& row, const MessageHeader& header,
                        MessageColumn column) {
    switch (column) {
    case MessageColumn::Read:
        return header.IsMarkedRead() ? Cp437ToScreen("\xFB") : QString();
    case MessageColumn::From:
        return Cp437ToScreen(GetLongFields(packet, header).m_from);
    case MessageColumn::To:
        return Cp437ToScreen(GetLongFields(packet, header).m_to);
    case MessageColumn::Subject:
        return Cp437ToScreen(GetLongFields(packet, header).m_subject);
    case MessageColumn::Conference: {
        // Starts as an empty text, so a name that is not filled in shows as a blank cell.
        const char* name = "";
        GetConferenceName(packet, row.conference, name);
        return Cp437ToScreen(name);
    }
    case MessageColumn::Number:
        return QString::number(MessageNumber(header));
    case MessageColumn::Date:
        return QString::fromStdString(
            FormatNationalDate(FieldText(header.m_date), YearDigits::AsWritten));
    case MessageColumn::Time:
        return QString::fromStdString(FormatNationalTime(FieldText(header.m_time)));
    }
    return {};
}

// Numbers, dates and times are returned as numbers, since as text "10" would sort before "9". The
// conference column has no case of its own and sorts by the name it shows.
QVariant MessageSortValue(const Packet& packet, const MessageRow& row, const MessageHeader& header,
                          MessageColumn column) {
    switch (column) {
    case MessageColumn::Read:
        return header.IsMarkedRead();
    case MessageColumn::Number:
        return MessageNumber(header);
    case MessageColumn::Date:
        return qint64{DateOrder(FieldText(header.m_date))};
    case MessageColumn::Time:
        return TimeOrder(FieldText(header.m_time));
    // Sorting keeps the stored 25-character fields, whatever the rows show.
    case MessageColumn::From:
        return Cp437ToScreen(FieldText(header.m_from));
    case MessageColumn::To:
        return Cp437ToScreen(FieldText(header.m_to));
    case MessageColumn::Subject:
        return Cp437ToScreen(FieldText(header.m_subject));
    default:
        return MessageDisplay(packet, row, header, column);
    }
}

// A conference to be added or dropped with the next reply packet says so before its share read.
QString RequestMark(const Conference& conference) {
    // Tested first, so "Add " is what shows if both flags are set.
    if (conference.m_flags & Conference::AddRequested) {
        return QStringLiteral("Add ");
    }
    if (conference.m_flags & Conference::DropRequested) {
        return QStringLiteral("Drop ");
    }
    return {};
}

// An area the door's TOREADER.EXT names as selected (QWKE).
QString SubscribedMark(const Conference& conference) {
    return conference.m_subscribed ? QStringLiteral("Sub ") : QString();
}

} // namespace

// Returns null instead of throwing, both when the batch itself and when the room for its rows
// cannot be had. The caller must test the result before filling.
template <class Row> std::unique_ptr<RowBatch<Row>> AllocateRows(std::size_t n) {
    auto batch = std::unique_ptr<RowBatch<Row>>(new (std::nothrow) RowBatch<Row>);
    if (!batch) {
        return nullptr;
    }
    // The one request for every row's room; running out of memory leaves the list as it was.
    try {
        // Can throw bad_alloc, or length_error for an impossible count; both derive from
        // std::exception.
        batch->rows.reserve(n);
    } catch (const std::exception&) {
        return nullptr;
    }
    // The count asked for is kept, because the vector's own capacity may be larger.
    batch->capacity = n;
    return batch;
}
// The template's body is in this source file, so other files can link only to the row types
// instantiated here. A new kind of row needs its own line.
template std::unique_ptr<MessageBatch> AllocateRows<MessageRow>(std::size_t);
template std::unique_ptr<ConferenceBatch> AllocateRows<std::int32_t>(std::size_t);

namespace {

// Refuses a row beyond the reserved room with -1, so push_back never has to allocate and cannot
// run out of memory halfway through a list.
template <class Row> int FillRow(RowBatch<Row>& batch, const Row& row) {
    if (batch.rows.size() >= batch.capacity) {
        return -1;
    }
    batch.rows.push_back(row);
    return 0;
}

} // namespace

int FillMessageRow(MessageBatch& batch, int conference, std::int32_t position, int order) {
    // Set again with each row, so the last call decides the order that InsertRows hands to the
    // model.
    batch.order = order;
    return FillRow(batch, MessageRow{conference, position});
}

int FillConferenceRow(ConferenceBatch& batch, int conference) {
    return FillRow(batch, std::int32_t{conference});
}

// Numbers from 32768 up are negative as 16-bit signed values and are listed as 0: 32767 stays,
// 65535 becomes 0.
std::uint32_t ListedConferenceNumber(std::uint16_t number) {
    return static_cast<std::int16_t>(number) < 0 ? 0 : number;
}

int MessageRowModel::columnCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows of a flat table have no children.
    return parent.isValid() ? 0 : MessageColumnCount;
}

QVariant MessageRowModel::data(const QModelIndex& index, int role) const {
    // HeaderAt also covers a row out of range and a model without a packet, so m_rows and m_packet
    // can be used directly below.
    const MessageHeader* header = index.isValid() ? HeaderAt(index.row()) : nullptr;
    if (!header) {
        return {};
    }
    const MessageRow& row = m_rows[std::size_t(index.row())];
    const auto column = static_cast<MessageColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // the whole text, for a cell that cuts it
        return MessageDisplay(*m_packet, row, *header, column);
    case SortRole:
        return MessageSortValue(*m_packet, row, *header, column);
    // Depends on the order of the list and not on the column asked for.
    case KeyRole:
        return Cp437ToScreen(KeyText(*header, m_order));
    case Qt::TextAlignmentRole:
        if (column == MessageColumn::Read) {
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        }
        return Alignment(MessageRightColumns, index.column());
    default:
        return {};
    }
}

QVariant MessageRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return TitleCell(MessageTitles, section, orientation, role, MessageRightColumns);
}

QModelIndexList MessageRowModel::match(const QModelIndex& start, int role, const QVariant& value,
                                       int hits, Qt::MatchFlags flags) const {
    // Qt's views search for typed letters with the display role. Turning it into KeyRole makes
    // typing find rows by the field the list is ordered by, whichever column is current; other
    // roles pass unchanged.
    return RowModel::match(start, role == Qt::DisplayRole ? KeyRole : role, value, hits, flags);
}

void MessageRowModel::InsertRows(const Packet& packet, MessageBatch& batch) {
    // Set before the rows go in, so that a view reacting to the insertion already gets keys of the
    // new order.
    m_order = batch.order;
    RowModel::InsertRows(packet, batch);
}

// With rows of conferences 5, 0, 0, 3, 0 and conference 0 to go, row 4 is removed first and then
// rows 1 to 2 in one step, which leaves 5 and 3.
void MessageRowModel::RemoveConferenceRows(int conference) {
    // Runs of rows from the end, so that the rows before each run keep their numbers.
    for (int last = int(m_rows.size()) - 1; last >= 0;) {
        if (m_rows[std::size_t(last)].conference != conference) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && m_rows[std::size_t(first - 1)].conference == conference) {
            --first;
        }
        // Both ends are inclusive here, while erase wants one past the end, hence the + 1 below.
        // The erase must stand between the begin and end calls so that views and selections stay
        // in step.
        beginRemoveRows({}, first, last);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }
}

// The rows keep their places in the list and only their positions in the packet change, so
// selection and scrolling are not disturbed.
void MessageRowModel::FollowMoves(const PositionMap& moved) {
    for (MessageRow& row : m_rows) {
        row.position = moved.Moved(row.conference, row.position);
    }
    // An empty list has no last row, and the index for row -1 would be invalid.
    if (!m_rows.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

// Null when the row does not exist, no packet is set or the packet gives no header for the
// position; data() then returns empty cells.
const MessageHeader* MessageRowModel::HeaderAt(int row) const {
    const MessageRow* entry = RowAt(row);
    const MessageHeader* header = nullptr;
    if (!entry || !m_packet ||
        GetHeader(*m_packet, entry->conference, entry->position, header) != 0) {
        return nullptr;
    }
    return header;
}

int ConferenceRowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ConferenceColumnCount;
}

QVariant ConferenceRowModel::data(const QModelIndex& index, int role) const {
    // -1 serves for both an invalid index and a row out of range.
    const int conference = index.isValid() ? ConferenceRowAt(index.row()) : -1;
    if (conference < 0 || !m_packet) {
        return {};
    }
    const auto column = static_cast<ConferenceColumn>(index.column());
    if (role == Qt::TextAlignmentRole) {
        return Alignment(ConferenceRightColumns, index.column());
    }
    // Shown and sorted values are the same here. Number and count are returned as numbers, so they
    // still sort by value.
    if (role != Qt::DisplayRole && role != SortRole && role != Qt::ToolTipRole) {
        return {};
    }
    switch (column) {
    case ConferenceColumn::Number: {
        // Starts at 0, which is what the cell shows if the call does not fill it in.
        std::uint16_t number = 0;
        GetConferenceNumber(*m_packet, conference, number);
        return ListedConferenceNumber(number);
    }
    case ConferenceColumn::Name: {
        const char* name = "";
        GetConferenceName(*m_packet, conference, name);
        return Cp437ToScreen(name);
    }
    case ConferenceColumn::Count: {
        std::int32_t count = 0;
        GetMessageCount(*m_packet, conference, count);
        return count;
    }
    case ConferenceColumn::Status: {
        const char* status = "";
        // Checked before the conference's entry is read below; on failure the cell stays empty,
        // without any marks.
        if (GetReadPercentText(*m_packet, conference, status) != 0) {
            return {};
        }
        const Conference& entry = m_packet->m_conferences[std::size_t(conference)];
        // The marks come before the percentage text: a conference to be added that is also
        // subscribed starts with "Add Sub ".
        return RequestMark(entry) + SubscribedMark(entry) + Cp437ToScreen(status);
    }
    }
    return {};
}

QVariant ConferenceRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return TitleCell(ConferenceTitles, section, orientation, role, ConferenceRightColumns);
}

int ConferenceRowModel::ConferenceRowAt(int row) const {
    const std::int32_t* conference = RowAt(row);
    return conference ? *conference : -1;
}

// Turns a conference into its row number by a search from the top; -1 when it is not listed.
int ConferenceRowModel::FindConferenceRow(int conference) const {
    const auto found = std::find(m_rows.begin(), m_rows.end(), conference);
    return found == m_rows.end() ? -1 : int(found - m_rows.begin());
}

} // namespace zor
