// Dropping a packet file on a window opens it as if it had been chosen in the open-packet
// dialog: one existing plain file is accepted, anything else is refused at the border.
#pragma once

#include <functional>
#include <string>

class QMimeData;
class QObject;
class QWidget;

namespace zor {

// The local path of the one packet file that `mime` carries; "" when it carries none, more
// than one, or a file that Open would refuse.
std::string DroppedPacketPath(const QMimeData* mime);

// Makes `window` accept dropped packet files. `open` receives the path of each one dropped,
// from the event loop once the drop has ended. The returned filter is a child of `window`.
QObject* InstallPacketDrop(QWidget* window, std::function<void(const std::string&)> open);

} // namespace zor
