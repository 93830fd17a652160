/*
 * Turns drag-and-drop on a widget into calls of a packet-opening callback. An event filter puts
 * drag enter, drag move and drop through the same test of the payload, so the answer shown while
 * dragging is worked out just as it is for the drop. An accepted drop queues the callback on the
 * watched window instead of running it inside the drop event.
 */
#include "setup/PacketDrop.h"

#include "setup/PacketChooser.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace zor {

namespace {

class PacketDropFilter : public QObject {
public:
    PacketDropFilter(QWidget* window, std::function<void(const std::string&)> open)
        : QObject(window), m_open(std::move(open)) {
        window->setAcceptDrops(true);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // Qt derives the drag enter and drag move events from QDropEvent, so one cast serves
            // all three event types.
            Offer(static_cast<QDropEvent*>(event));
            return true;
        case QEvent::Drop:
            if (std::string path = Offer(static_cast<QDropEvent*>(event)); !path.empty()) {
                // The source waits for the drop to end; a packet may take a while to open.
                QMetaObject::invokeMethod(
                    watched, [open = m_open, path = std::move(path)] { open(path); },
                    Qt::QueuedConnection);
            }
            return true;
        default:
            return false;
        }
    }

private:
    // Accepts the event when it carries a packet file, whose path it returns.
    static std::string Offer(QDropEvent* event) {
        std::string path = DroppedPacketPath(event->mimeData());
        if (path.empty()) {
            event->ignore();
        } else {
            event->acceptProposedAction();
        }
        return path;
    }

    std::function<void(const std::string&)> m_open;
};

} // namespace

std::string DroppedPacketPath(const QMimeData* mime) {
    // Two files dropped together arrive as two URLs and are refused as a whole; neither is opened.
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) {
        return {};
    }
    const QUrl url = mime->urls().front();
    if (!url.isLocalFile()) {
        return {};
    }
    const std::string path = QFile::encodeName(url.toLocalFile()).toStdString();
    return IsPacketFileAvailable(path) ? path : std::string();
}

QObject* InstallPacketDrop(QWidget* window, std::function<void(const std::string&)> open) {
    return new PacketDropFilter(window, std::move(open));
}

} // namespace zor
