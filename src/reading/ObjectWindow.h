// The object window: an invisible window on a thread of its own that drives the clock of the
// status line and unpacks and reads packets, so that the main window stays responsive.
#pragma once

#include "platform/QtWindowMessage.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <string>

class QTimer;

namespace zor {

// Private messages of the main window that the object window sends it; our own numbers.
constexpr std::uint32_t UM_CLOCK = WM_USER + 130; // first: hours, second: minutes
// Sent at the end of a load by the thread that loads: the main window takes over the packet
// (first: the sent std::unique_ptr<Packet>, possibly empty; second: OpenPacket's result) and
// enables its items.
constexpr std::uint32_t UM_LOADFINISHED = WM_USER + 132;

class ObjectWindow : public QObject, public MessageWindow {
    Q_OBJECT
public:
    // Starts the thread; it posts UM_STARTUP to `mainWindow` once its window exists.
    explicit ObjectWindow(WindowHandle mainWindow);
    // Ends the thread (after a running load).
    ~ObjectWindow() override;

    WindowHandle Handle() const { return m_handle.load(); }
    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) override;

private:
    void Start();
    void Tick();

    WindowHandle m_mainWindow;
    std::atomic<WindowHandle> m_handle{nullptr};
    QThread m_thread;
    QTimer* m_clock = nullptr;
};

// Unpacks and reads the packet at `path` (empty: the packet left in the work directory) on
// the calling thread; the main window takes the packet at the end.
void LoadCurrentPacket(WindowHandle mainWindow, const std::string& path);
// Posts UM_LOADPACKET: `window` (the object window, or the main window itself) loads the
// packet at `path` with LoadCurrentPacket. The path goes as an owned text (TakePostedText).
bool PostLoadPacket(WindowHandle window, std::string path);

} // namespace zor
