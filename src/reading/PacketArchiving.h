// Puts every packet the reading window opens into the message archive, on a thread of its
// own once the packet's first screen is up, and tells the user plainly when the archive is
// damaged, locked or cannot be written: reading goes on without it.
#pragma once

#include "find/ArchiveMessages.h"
#include "platform/WindowMessage.h"

#include <QObject>
#include <functional>
#include <string>

namespace zor {

class PacketArchiving : public QObject {
    Q_OBJECT
public:
    // `current` gives the packet open in the window (or null); message boxes go to `owner`.
    PacketArchiving(WindowHandle owner, std::function<const Packet*()> current,
                    QObject* parent = nullptr);
    ~PacketArchiving() override;

    // The packet's first screen is shown: it is added once the window has painted it, when
    // the "Archive" setting is on.
    void PacketShown(const Packet& packet);
    // The packet is about to close (and pack its replies): its add has copied what it
    // needs of it first, and its replies are added as the user's own.
    void PacketClosing(const Packet& packet);

signals:
    // An add or a rebuild has ended (on the window's thread); `added` is the count of new
    // messages.
    void Finished(int status, qint64 added);

private:
    void Start(ArchiveSource source);
    void Done(const ArchiveFillResult& result);
    void Rebuilt(std::int64_t kept);

    WindowHandle m_owner;
    std::function<const Packet*()> m_current;
    std::string m_path;
    ArchiveFill m_fill;
    bool m_toldLocked = false; // said once a session
    bool m_askedRebuild = false;
};

} // namespace zor
