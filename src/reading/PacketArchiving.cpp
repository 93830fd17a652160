/*
 * Feeds the message archive from packets as they are shown and closed, and turns each outcome into
 * a message box and a signal. PacketShown and PacketClosing take a source from the packet and pass
 * it through Start to m_fill. The results come back as queued calls to Done or Rebuilt on this
 * object's thread, where the once-only flags are kept. A successful rebuild leads back to Start
 * for the packet then open.
 */
#include "reading/PacketArchiving.h"

#include "core/Settings.h"
#include "core/UserMessages.h"
#include "platform/MessageBox.h"

#include <QMetaObject>

namespace zor {

PacketArchiving::PacketArchiving(WindowHandle owner, std::function<const Packet*()> current,
                                 QObject* parent)
    : QObject(parent), m_owner(owner), m_current(std::move(current)),
      m_path(Archive::DefaultPath()), m_fill(m_path) {}

// The fill ends its queue first: the replies of the packet closed last are added whole.
PacketArchiving::~PacketArchiving() = default;

void PacketArchiving::PacketShown(const Packet& packet) {
    if (!IsOn(Key::ArchiveMessages)) {
        return;
    }
    // Queued behind the paint of the first screen; by then the packet may be gone again.
    QMetaObject::invokeMethod(
        this,
        [this, shown = &packet] {
            // The captured pointer is only compared here; it is dereferenced once m_current
            // confirms that packet is still open.
            if (m_current() == shown) {
                Start(TakeArchiveSource(*shown));
            }
        },
        Qt::QueuedConnection);
}

void PacketArchiving::PacketClosing(const Packet& packet) {
    // Done before the setting is looked at, so an add begun earlier lets go of the packet even if
    // archiving was since switched off.
    m_fill.ReleasePacket();
    if (IsOn(Key::ArchiveMessages) && packet.m_replyCount > 0) {
        Start(TakeRepliesSource(packet));
    }
}

void PacketArchiving::Start(ArchiveSource source) {
    m_fill.Start(std::move(source), Query(Key::ArchiveDays),
                 [this](const ArchiveFillResult& result) {
                     // The result is captured by value because Done runs after this callback has
                     // returned.
                     QMetaObject::invokeMethod(
                         this, [this, result] { Done(result); }, Qt::QueuedConnection);
                 });
}

void PacketArchiving::Done(const ArchiveFillResult& result) {
    switch (result.m_status) {
    case ArchiveStatus::Ok:
        break;
    case ArchiveStatus::Damaged:
        // The flag stays set after a No or a failed rebuild, so further damaged results only emit
        // Finished.
        if (!m_askedRebuild) {
            m_askedRebuild = true;
            if (ShowPathMessage(m_owner, Text::ArchiveDamaged, MB_YESNO | MB_WARNING, {m_path}) ==
                MBID_YES) {
                m_fill.StartRebuild([this](std::int64_t kept) {
                    QMetaObject::invokeMethod(
                        this, [this, kept] { Rebuilt(kept); }, Qt::QueuedConnection);
                });
            }
        }
        break;
    case ArchiveStatus::Locked:
        if (!m_toldLocked) {
            m_toldLocked = true;
            ShowPathMessage(m_owner, Text::ArchiveLocked, WarningStyle, {m_path});
        }
        break;
    case ArchiveStatus::Failed:
        ShowPathMessage(m_owner, Text::ArchiveFailed, WarningStyle, {m_path, result.m_error});
        break;
    }
    emit Finished(int(result.m_status), qint64(result.m_added.m_added));
}

void PacketArchiving::Rebuilt(std::int64_t kept) {
    // Zero kept messages still counts as success; only a negative count means failure.
    if (kept < 0) {
        ShowPathMessage(m_owner, Text::ArchiveRebuildFailed, WarningStyle, {m_path});
    } else {
        ShowPathMessage(m_owner, Text::ArchiveRebuilt, MB_OK | MB_INFORMATION,
                        {m_path, std::to_string(kept)});
        m_askedRebuild = false;
        if (const Packet* packet = m_current()) {
            Start(TakeArchiveSource(*packet));
        }
    }
    emit Finished(kept < 0 ? int(ArchiveStatus::Damaged) : int(ArchiveStatus::Ok), 0);
}

} // namespace zor
