// Dialog 15: the text viewer's frame, with its Close button and keys (accelerator table 15).
#pragma once

#include <QDialog>
#include <string>

class QPushButton;

namespace zor {

class TerminalView;

class ViewerDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the file at `path` (UTF-8 text when `utf8`, else code page 437) under `title`.
    ViewerDialog(QWidget* owner, const QString& title, const std::string& path, bool utf8 = false);
    TerminalView* View() const { return m_view; }
    // The commands of accelerator table 15: 461-468 scroll, 2 closes; others are ignored.
    void Command(int id);
    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange();

    TerminalView* m_view = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace zor
