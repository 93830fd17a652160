// The object window: an invisible window on a thread of its own that drives the clock of the
// status line and unpacks and reads packets, so that the main window stays responsive.
#pragma once

#include "platform/QtWindowMessage.h"

#include <QObject>
#include <QThread>
#include <atomic>

class QTimer;

namespace zor {

// Private messages of the main window that the object window sends it; our own numbers.
constexpr std::uint32_t UM_CLOCK = WM_USER + 130; // first: hours, second: minutes
// Sent around a load by the thread that loads: the main window disables its items and answers
// the path to load (a const std::string* that stays unchanged while loading); at the end it
// takes over the packet (first: OpenPacket's result, second: the Packet* or 0) and enables them.
constexpr std::uint32_t UM_LOADSTARTED = WM_USER + 131;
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

// Unpacks and reads the main window's packet path (empty: the packet left in the work
// directory) on the calling thread; the main window takes the packet at the end.
void LoadCurrentPacket(WindowHandle mainWindow);

} // namespace zor
