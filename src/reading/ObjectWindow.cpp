#include "reading/ObjectWindow.h"

#include "core/UserMessages.h"
#include "packet/Packet.h"

#include <QTimer>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>

namespace zor {

ObjectWindow::ObjectWindow(WindowHandle mainWindow) : m_mainWindow(mainWindow) {
    moveToThread(&m_thread);
    connect(&m_thread, &QThread::started, this, &ObjectWindow::Start);
    // The clock belongs to the thread, so it goes with it.
    connect(
        &m_thread, &QThread::finished, this,
        [this] {
            delete m_clock;
            m_clock = nullptr;
        },
        Qt::DirectConnection);
    m_thread.start();
}

ObjectWindow::~ObjectWindow() {
    m_thread.requestInterruption(); // cuts a rest short
    m_thread.quit();
    m_thread.wait();
}

void ObjectWindow::Start() {
    m_handle = RegisterWindow(this, this);
    m_clock = new QTimer(this);
    connect(m_clock, &QTimer::timeout, this, &ObjectWindow::Tick);
    m_clock->start(std::chrono::milliseconds(5000));
    Tick();
    PostMsg(m_mainWindow, UM_STARTUP);
}

void ObjectWindow::Tick() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    PostMsg(m_mainWindow, UM_CLOCK, local.tm_hour, local.tm_min);
}

MsgParam ObjectWindow::HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam) {
    if (msg == UM_LOADPACKET) {
        LoadCurrentPacket(m_mainWindow, TakePostedText(mp1));
        // As before: the thread rests a while before it takes further requests.
        for (int rested = 0; rested < 3000 && !m_thread.isInterruptionRequested(); rested += 50) {
            QThread::msleep(50);
        }
    }
    return 0;
}

void LoadCurrentPacket(WindowHandle mainWindow, const std::string& path) {
    std::unique_ptr<Packet> packet;
    const int result = OpenPacket(mainWindow, path, packet);
    // The main window owns the packet from here on; nothing else touched it meanwhile. A
    // packet it never took (the window was gone) is freed here.
    SendOwned(mainWindow, UM_LOADFINISHED, std::move(packet), result);
}

bool PostLoadPacket(WindowHandle window, std::string path) {
    return PostOwned(window, UM_LOADPACKET, std::move(path));
}

} // namespace zor
