// Find in Archive: a query over every message of every packet opened, its results best
// first with the matching words inverted, and the chosen message shown as the reading window
// shows a message. From a result: its thread across packets, Save, Copy, Print, and Reply
// while a packet of its board is open, into that packet's replies. Every query runs on the
// archive's own thread.
#pragma once

#include "archive/Archive.h"
#include "find/ArchiveMessages.h"

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace zor {

class HeaderBox;
class MessageDisplay;

class ArchiveWindow : public QDialog {
    Q_OBJECT
public:
    explicit ArchiveWindow(QWidget* parent = nullptr,
                           const std::string& path = Archive::DefaultPath());
    ~ArchiveWindow() override;

    QLineEdit* QueryField() const { return m_query; }
    QTreeWidget* Results() const { return m_results; }
    MessageDisplay* Display() const { return m_display; }
    // The message shown, or null.
    const ArchivedMessage* Shown() const { return m_packet ? &m_message : nullptr; }
    // The open packet of the shown message, for Save, Copy and Print.
    const Packet* ShownPacket() const { return m_packet.get(); }
    // Lists the thread of the chosen result in place of the results.
    void ShowThread();

signals:
    void ResultsListed();
    void MessageShown();

private:
    void Search();
    void ListHits(const std::vector<ArchiveHit>& hits);
    void Listed(int serial, const std::vector<ArchiveHit>& hits, ArchiveStatus status);
    void OpenChosen();
    void ShowArchived(const ArchivedMessage& message);
    // A new list: no message of it is chosen yet.
    void ShowNothing();
    void SaveShown();
    void CopyShown();
    void PrintShown();
    void ReplyToShown();
    void UpdateButtons();

    WindowHandle m_handle;
    QLineEdit* m_query;
    QTreeWidget* m_results;
    QLabel* m_status;
    HeaderBox* m_header;
    MessageDisplay* m_display;
    QPushButton* m_thread;
    QPushButton* m_save;
    QPushButton* m_copy;
    QPushButton* m_print;
    QPushButton* m_reply;
    int m_serial = 0; // of the last search asked; older answers are dropped
    std::int64_t m_chosen = 0;
    ArchivedMessage m_message;
    std::unique_ptr<Packet> m_packet; // m_message as the display shows it
    // Last: ends its thread before anything its jobs call back into goes.
    std::unique_ptr<ArchiveReader> m_reader;
};

} // namespace zor
