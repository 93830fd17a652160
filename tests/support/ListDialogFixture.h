// The stand-in main window and the fixture that the list dialog tests share: a packet home
// and an owner made afresh for every test, and the dialogs made over that owner.
#pragma once

#include "core/ReadingHost.h"
#include "core/StatusText.h"
#include "core/UserMessages.h"
#include "logic/PacketTestSupport.h"
#include "packet/SortOrder.h"
#include "platform/QtWindowMessage.h"
#include "reading/MainWindow.h"
#include "reading/MessageListDialog.h"
#include "ui/DialogUtil.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTreeView>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace zor::test {

constexpr int Ordinary = FirstPacketConference;

// Stands in for the main window: answers the packet and sort order queries, records what
// the dialogs send, and answers UM_SHOWMESSAGE as the main window does (the message list is
// told to select the current message).
class StandInOwner : public QWidget, public MessageWindow, public ReadingHost {
public:
    StandInOwner() : m_handle(RegisterWindow(this, this)) { SetReadingHost(this); }
    ~StandInOwner() override { SetReadingHost(nullptr); }

    Packet* QueryPacket() const override { return packet; }
    int QuerySortOrder() const override { return sortOrder; }

    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam) override {
        switch (msg) {
        case WM_COMMAND:
            commands.push_back(int(LowWord(mp1)));
            break;
        case UM_STATUSTEXT:
            statusTexts.emplace_back(TakeStatusText(mp1).m_utf8);
            break;
        case UM_SHOWMESSAGE:
            PostMsg(messageList, UM_SELECTCURRENTMESSAGE);
            break;
        default:
            break;
        }
        received.push_back(msg);
        return 0;
    }

    int LastCommand() const { return commands.empty() ? 0 : commands.back(); }
    void Clear() { commands.clear(); }

    int Count(std::uint32_t msg) const {
        return int(std::count(received.begin(), received.end(), msg));
    }

    WindowHandle m_handle;
    Packet* packet = nullptr;
    int sortOrder = OrderSubjectNumber;
    std::vector<int> commands;
    WindowHandle messageList = nullptr;
    std::vector<std::uint32_t> received;
    std::vector<std::string> statusTexts;
};

inline void Drain() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

template <class T = QWidget> T* Control(const QWidget* dialog, int id) {
    return qobject_cast<T*>(FindControl(dialog, id));
}

inline void Click(const QWidget* dialog, int id) {
    QAbstractButton* button = Control<QAbstractButton>(dialog, id);
    QVERIFY(button);
    button->click();
}

// The pane of the list that shows `column` (the message rows are split in two panes).
inline const QTreeView* PaneShowing(const ListView& list, int column) {
    for (const QTreeView* pane : list.findChildren<QTreeView*>()) {
        if (!pane->isColumnHidden(column)) {
            return pane;
        }
    }
    return nullptr;
}

class ListDialogFixture {
protected:
    void StartTest() {
        m_home = std::make_unique<PacketHome>();
        m_owner = std::make_unique<StandInOwner>();
    }
    void EndTest() {
        m_owner.reset();
        m_home.reset();
    }

    template <class Dialog> std::unique_ptr<Dialog> Create() {
        auto dialog = std::make_unique<Dialog>(m_owner->m_handle);
        if constexpr (std::is_same_v<Dialog, MessageListDialog>) {
            m_owner->messageList = dialog->Handle();
        }
        return dialog;
    }

    std::unique_ptr<PacketHome> m_home;
    std::unique_ptr<StandInOwner> m_owner;
};

} // namespace zor::test
