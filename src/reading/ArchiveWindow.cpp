/*
 * Runs queries on an archive as the user types, lists the hits and shows the chosen message
 * through a packet built for it alone. Each request is a job posted to the reader's thread, and
 * its answer returns as a queued call to the window's thread, where the widgets are updated.
 * Answers may come after the user has moved on, so lists carry a serial and messages an id,
 * checked against m_serial and m_chosen. The display points into m_packet and must be cleared
 * before that packet is replaced or freed.
 */
#include "reading/ArchiveWindow.h"

#include "compose/WriteNewDialog.h"
#include "core/ReadingHost.h"
#include "find/MatchText.h"
#include "output/Printing.h"
#include "output/SaveMessages.h"
#include "platform/MessageBox.h"
#include "platform/QtWindowMessage.h"
#include "reading/HeaderBox.h"
#include "reading/MessageDisplay.h"
#include "ui/Help.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zor {

namespace {

// Limit handed to the archive's search. A list of exactly 200 hits is reported as "The best 200
// matches.", as it may have been cut off there.
constexpr int MostResults = 200;
constexpr int IdRole = Qt::UserRole;
constexpr int MarkedRole = Qt::UserRole + 1; // the text with its matches between the marks

// The order must match the header labels. TextColumn has to stay last: ListHits sizes the columns
// before it to their contents, and the last section takes the width that is left.
enum Column { BoardColumn, ConferenceColumn, DateColumn, FromColumn, SubjectColumn, TextColumn };

// Drops the match marks and turns line feeds into spaces, so that a snippet of several lines fits
// one row.
QString Unmarked(const std::string& marked) {
    std::string text;
    for (const char c : marked) {
        if (c != HitStart && c != HitEnd) {
            text += c == '\n' ? ' ' : c;
        }
    }
    return QString::fromStdString(text);
}

// Paints a column's text with its matching words inverted: the text's colour as their
// background, the background's as their colour.
class MarkedTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Cells without MarkedRole data are left to the base class. For the others the style draws the
    // cell with no text, which gives background and selection, and the text is then drawn over it
    // in runs.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant marked = index.data(MarkedRole);
        if (!marked.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QColor ink =
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const QColor paper = option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &plain, widget)
                               .adjusted(2, 0, -2, 0);
        painter->save();
        painter->setClipRect(area);
        painter->setFont(option.font);
        const QFontMetrics metrics(option.font);
        // Centres the line in the cell. With a height of 20, an ascent of 12 and a descent of 4
        // the baseline lies 14 below the top, so the text covers 2 to 18.
        const int baseline =
            area.top() + (area.height() + metrics.ascent() - metrics.descent()) / 2;
        int x = area.left();
        bool inMatch = false;
        QString piece;
        // Draws the run gathered so far and moves x past it. It must run before inMatch changes,
        // or the run would get the colours of the next one.
        const auto flush = [&] {
            const int width = metrics.horizontalAdvance(piece);
            if (inMatch) {
                painter->fillRect(QRect(x, area.top(), width, area.height()), ink);
            }
            painter->setPen(inMatch ? paper : ink);
            painter->drawText(x, baseline, piece);
            x += width;
            piece.clear();
        };
        for (const QChar c : QString::fromStdString(marked.toString().toStdString())) {
            if (c == QChar(HitStart) || c == QChar(HitEnd)) {
                flush();
                inMatch = c == QChar(HitStart);
            } else {
                piece += c == QChar('\n') ? QChar(' ') : c;
            }
        }
        // The text after the last mark has no further mark to flush it.
        flush();
        painter->restore();
    }
};

// Builds a row that the caller must hand to the tree, which then owns it. The archive's id goes
// into the first column under IdRole, where OpenChosen and ShowThread read it back.
QTreeWidgetItem* HitItem(const ArchiveHit& hit) {
    auto* item = new QTreeWidgetItem;
    item->setText(BoardColumn, QString::fromStdString(hit.m_board));
    item->setText(ConferenceColumn, QString::fromStdString(hit.m_conferenceName.empty()
                                                               ? std::to_string(hit.m_conference)
                                                               : hit.m_conferenceName));
    item->setText(DateColumn, QString::fromStdString(hit.m_written));
    item->setText(FromColumn, QString::fromStdString(hit.m_from));
    item->setText(SubjectColumn, Unmarked(hit.m_subject));
    item->setData(SubjectColumn, MarkedRole, QString::fromStdString(hit.m_subject));
    item->setText(TextColumn, Unmarked(hit.m_snippet));
    item->setData(TextColumn, MarkedRole, QString::fromStdString(hit.m_snippet));
    item->setData(BoardColumn, IdRole, qint64(hit.m_id));
    return item;
}

QString StatusOf(ArchiveStatus status) {
    switch (status) {
    case ArchiveStatus::Ok:
        return {};
    case ArchiveStatus::Damaged:
        return QStringLiteral("The archive is damaged and cannot be searched. Open a packet to be "
                              "offered a rebuild.");
    case ArchiveStatus::Locked:
        return QStringLiteral("The archive is in use by another program; try again in a moment.");
    case ArchiveStatus::Failed:
        break;
    }
    return QStringLiteral("The archive cannot be opened.");
}

// A conference of the packet's own (not the personal or replies one) with that number.
bool HasConference(const Packet& packet, std::int32_t number) {
    for (std::size_t c = FirstPacketConference; c < packet.m_conferences.size(); ++c) {
        if (packet.m_conferences[c].m_number == number) {
            return true;
        }
    }
    return false;
}

} // namespace

ArchiveWindow::ArchiveWindow(QWidget* parent, const std::string& path)
    : QDialog(parent), m_reader(std::make_unique<ArchiveReader>(path)) {
    setObjectName(QStringLiteral("ArchiveWnd"));
    m_handle = RegisterPlainWindow(this);
    AssociateHelpPanel(this, HelpPanel::FindInArchive);
    setWindowTitle(QStringLiteral("Find in Archive"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    auto* queryRow = new QHBoxLayout;
    auto* queryLabel = new QLabel(QStringLiteral("&Search:"), this);
    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("ArchiveQuery"));
    m_query->setPlaceholderText(QStringLiteral(
        "words \"a phrase\" prefix* from: to: subject: board: conference: before: after:"));
    m_query->setClearButtonEnabled(true);
    queryLabel->setBuddy(m_query);
    queryRow->addWidget(queryLabel);
    queryRow->addWidget(m_query, 1);
    layout->addLayout(queryRow);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    m_results = new QTreeWidget(splitter);
    m_results->setObjectName(QStringLiteral("ArchiveResults"));
    m_results->setAccessibleName(QStringLiteral("Messages found"));
    m_results->setRootIsDecorated(false);
    m_results->setUniformRowHeights(true);
    m_results->setAllColumnsShowFocus(true);
    m_results->setHeaderLabels({QStringLiteral("Board"), QStringLiteral("Conference"),
                                QStringLiteral("Date"), QStringLiteral("From"),
                                QStringLiteral("Subject"), QStringLiteral("Text")});
    m_results->setItemDelegate(new MarkedTextDelegate(m_results));
    m_results->header()->setStretchLastSection(true);
    auto* pane = new QWidget(splitter);
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    m_header = new HeaderBox(pane);
    m_display = new MessageDisplay(m_header, pane);
    m_display->SetTextMatcher(MatchText);
    m_display->setAccessibleName(QStringLiteral("Message"));
    paneLayout->addWidget(m_header);
    paneLayout->addWidget(m_display, 1);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("ArchiveStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const QString& text, void (ArchiveWindow::*action)()) {
        auto* b = new QPushButton(text, this);
        // Push buttons in a dialog are auto-default, so Enter in the query field would press one
        // of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        buttons->addWidget(b);
        return b;
    };
    m_thread = button(QStringLiteral("Show &Thread"), &ArchiveWindow::ShowThread);
    m_thread->setObjectName(QStringLiteral("ShowThread"));
    m_save = button(QStringLiteral("Sa&ve..."), &ArchiveWindow::SaveShown);
    m_copy = button(QStringLiteral("&Copy"), &ArchiveWindow::CopyShown);
    m_print = button(QStringLiteral("&Print"), &ArchiveWindow::PrintShown);
    m_reply = button(QStringLiteral("&Reply"), &ArchiveWindow::ReplyToShown);
    m_reply->setObjectName(QStringLiteral("Reply"));
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_query, &QLineEdit::textChanged, this, &ArchiveWindow::Search);
    connect(m_results, &QTreeWidget::currentItemChanged, this, &ArchiveWindow::OpenChosen);
    // As designed, but never larger than the screen (large fonts make the design larger).
    QSize designed(900, 640);
    if (const QScreen* shown =
            parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen()) {
        // On a screen with 800 by 600 available the limit is 720 by 540, and the window opens at
        // that size instead of 900 by 640.
        designed = designed.boundedTo(shown->availableGeometry().size() * 9 / 10);
    }
    resize(designed);
    UpdateButtons();
}

// The reader goes first, so that no job still runs with a pointer to this window. The display is a
// child widget, deleted by the base class after the members are gone, so it must let go of
// m_packet here or it would point to a freed packet.
ArchiveWindow::~ArchiveWindow() {
    m_reader.reset();
    m_display->ShowCurrentMessage(nullptr);
}

// Posts a job for each change of the text and returns at once. The new serial makes answers to
// earlier searches, and to a thread request still on its way, stale when they arrive.
void ArchiveWindow::Search() {
    const int serial = ++m_serial;
    // Copied here because the job runs on the reader's thread, where the field must not be read.
    const std::string text = m_query->text().toStdString();
    m_reader->Post([this, serial, text](Archive& archive, ArchiveStatus opened) {
        std::vector<ArchiveHit> hits;
        // Typing on asks again: only the latest question is answered.
        ArchiveStatus status = opened;
        if (opened == ArchiveStatus::Ok) {
            status = archive.Search(ParseArchiveQuery(text), MostResults, hits);
        }
        // A queued call runs from the window's own event loop, and Qt drops it if the window is
        // destroyed first.
        QMetaObject::invokeMethod(
            this, [this, serial, hits = std::move(hits), status] { Listed(serial, hits, status); },
            Qt::QueuedConnection);
    });
}

void ArchiveWindow::Listed(int serial, const std::vector<ArchiveHit>& hits, ArchiveStatus status) {
    if (serial != m_serial) {
        return;
    }
    ListHits(hits);
    ShowNothing();
    // The field still holds the text that was searched: a change to it would have raised m_serial
    // and ended this call above. Parsing it again is therefore enough to learn whether a date was
    // bad.
    if (status != ArchiveStatus::Ok) {
        m_status->setText(StatusOf(status));
    } else if (ParseArchiveQuery(m_query->text().toStdString()).m_bad) {
        m_status->setText(QStringLiteral("A date of before: or after: is written 2024-03-31 or "
                                         "03-31-24."));
    } else {
        m_status->setText(hits.size() == std::size_t(MostResults)
                              ? QStringLiteral("The best %1 matches.").arg(MostResults)
                          : hits.size() == 1 ? QStringLiteral("1 match.")
                                             : QStringLiteral("%1 matches.").arg(hits.size()));
    }
    emit ResultsListed();
}

void ArchiveWindow::ListHits(const std::vector<ArchiveHit>& hits) {
    // Keeps currentItemChanged from reaching OpenChosen while the rows are replaced.
    const QSignalBlocker quiet(m_results);
    m_results->clear();
    for (const ArchiveHit& hit : hits) {
        m_results->addTopLevelItem(HitItem(hit));
    }
    for (int column = 0; column < TextColumn; ++column) {
        m_results->resizeColumnToContents(column);
    }
}

// The display keeps the old message until the answer comes. If the user picks id 7 and then id 9,
// the answer for 7 finds m_chosen at 9 and is dropped. A message that cannot be read changes
// nothing on the screen.
void ArchiveWindow::OpenChosen() {
    QTreeWidgetItem* item = m_results->currentItem();
    if (item == nullptr) {
        return;
    }
    const std::int64_t id = item->data(BoardColumn, IdRole).toLongLong();
    m_chosen = id;
    m_reader->Post([this, id](Archive& archive, ArchiveStatus opened) {
        auto message = std::make_shared<ArchivedMessage>();
        if (opened != ArchiveStatus::Ok || archive.Message(id, *message) != ArchiveStatus::Ok) {
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                if (message->m_id == m_chosen) {
                    ShowArchived(*message);
                }
            },
            Qt::QueuedConnection);
    });
}

// Replaces m_message and m_packet together, so that Shown and the reply code see the same message
// as the display. MessageShown comes last, when the buttons are up to date too.
void ArchiveWindow::ShowArchived(const ArchivedMessage& message) {
    // The display points into the packet it shows: it lets go of it first.
    m_display->ShowCurrentMessage(nullptr);
    m_message = message;
    m_packet = std::make_unique<Packet>();
    ArchivedMessagePacket(m_message, *m_packet);
    m_display->ShowCurrentMessage(m_packet.get());
    UpdateButtons();
    emit MessageShown();
}

// Setting m_chosen to 0 makes a message still on its way fail the check in OpenChosen. m_message
// keeps its old contents, so an empty m_packet is the sign that nothing is shown.
void ArchiveWindow::ShowNothing() {
    m_display->ShowCurrentMessage(nullptr);
    m_packet.reset();
    m_chosen = 0;
    UpdateButtons();
}

// Takes a serial from the same counter as Search, so whichever of the two was asked last fills the
// list. Unlike Listed it leaves the shown message in place, as the thread is that message's own.
void ArchiveWindow::ShowThread() {
    if (!m_packet) {
        return;
    }
    const std::int64_t id = m_message.m_id;
    const int serial = ++m_serial;
    m_reader->Post([this, id, serial](Archive& archive, ArchiveStatus opened) {
        std::vector<ArchiveHit> thread;
        const ArchiveStatus status =
            opened == ArchiveStatus::Ok ? archive.Thread(id, thread) : opened;
        QMetaObject::invokeMethod(
            this,
            [this, serial, thread = std::move(thread), status, id] {
                if (serial != m_serial) {
                    return;
                }
                ListHits(thread);
                m_status->setText(
                    status == ArchiveStatus::Ok
                        ? QStringLiteral("The thread: %1 messages.").arg(thread.size())
                        : StatusOf(status));
                for (int row = 0; row < m_results->topLevelItemCount(); ++row) {
                    if (m_results->topLevelItem(row)->data(BoardColumn, IdRole).toLongLong() ==
                        id) {
                        // The message is already on display; a signal here would make OpenChosen
                        // fetch it again.
                        const QSignalBlocker quiet(m_results);
                        m_results->setCurrentItem(m_results->topLevelItem(row));
                    }
                }
                emit ResultsListed();
            },
            Qt::QueuedConnection);
    });
}

// Must follow each change of m_packet, whose presence is the one condition for all five buttons.
void ArchiveWindow::UpdateButtons() {
    for (QPushButton* button : {m_thread, m_save, m_copy, m_print, m_reply}) {
        button->setEnabled(m_packet != nullptr);
    }
}

void ArchiveWindow::SaveShown() {
    const MessageHeader* header = nullptr;
    if (m_packet && GetCurrentHeader(*m_packet, header) == 0) {
        SaveMessages(m_handle, *m_packet, {&header, 1});
    }
}

void ArchiveWindow::CopyShown() {
    if (m_packet) {
        CopyToClipboard(*m_packet);
    }
}

void ArchiveWindow::PrintShown() {
    const MessageHeader* header = nullptr;
    if (m_packet && GetCurrentHeader(*m_packet, header) == 0) {
        PrintMessage(GetMainWindow(), *m_packet, *header);
    }
}

// A reply needs an open packet of the message's board. If that packet holds the message, its own
// copy is answered; otherwise it must at least have the conference, and the archive's copy is
// quoted. A missing board packet or conference is reported to the user.
void ArchiveWindow::ReplyToShown() {
    if (!m_packet) {
        return;
    }
    Packet* open = QueryPacket();
    const MessageHeader* archived = nullptr;
    // As Reply does from the main window, which the editor reports back to.
    if (open == nullptr || open->m_bbs.m_bbsId != m_message.m_board) {
        ShowPathMessage(m_handle, Text::ArchiveNoBoardPacket, WarningStyle, {m_message.m_board});
    } else if (const MessageHeader* header = FindArchivedInPacket(*open, m_message)) {
        ComposeMessage(GetMainWindow(), *open, header, "Reply To Message", ComposeNewOrReply);
    } else if (!HasConference(*open, m_message.m_conference)) {
        ShowPathMessage(m_handle, Text::ArchiveNoConference, WarningStyle,
                        {m_message.m_board, m_message.m_conferenceName.empty()
                                                ? std::to_string(m_message.m_conference)
                                                : m_message.m_conferenceName});
    } else if (GetCurrentHeader(*m_packet, archived) == 0) {
        // From an earlier packet: quoted from the archive, stored in the open packet.
        ComposeMessage(GetMainWindow(), *open, archived, "Reply To Message", ComposeNewOrReply,
                       m_packet.get());
    }
}

} // namespace zor
