// Dialog 30, "ZOR Mail/2 Setup Options": the notebook in which every option is edited, one
// page per tab. The pages load when it opens and write only on Save.
#pragma once

#include "platform/QtWindowMessage.h"

#include <QDialog>
#include <memory>
#include <vector>

class QTabWidget;

namespace zor {

struct DialogLayout;

class SetupNotebook : public QDialog, public MessageWindow {
    Q_OBJECT
public:
    explicit SetupNotebook(QWidget* owner);
    ~SetupNotebook() override;

    MsgParam HandleMessage(std::uint32_t msg, MsgParam mp1, MsgParam mp2) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Page {
        QWidget* widget;
        WindowHandle handle;
    };

    void AddPages();
    void Place();
    // Saves every page in tab order; false when one refused (the notebook then stays open).
    bool SavePages();
    void Save();

    WindowHandle m_handle = nullptr;
    QTabWidget* m_tabs = nullptr;
    std::vector<Page> m_pages;
    std::unique_ptr<DialogLayout> m_layout;
};

// Opens the notebook modally over `owner`.
void RunSetupNotebook(QWidget* owner);

} // namespace zor
