// Dialog 18, "Printing Options": the queue, raw or outline printing, the queue's job
// properties and the print font.
#pragma once

#include "output/PrintingQueues.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class QRadioButton;

namespace zor {

class PrintDialog : public QDialog {
    Q_OBJECT
public:
    // `settings` holds the queues and the chosen queue; OK leaves the selected one there.
    PrintDialog(QWidget* owner, PrintSettings& settings);

    // 1 after OK, or after Cancel (or Esc) once job properties were set; else 2.
    int Result() const { return m_result; }

    void reject() override;

private:
    void Accept();
    void EditJobProperties();
    void SetFont();
    const PrintQueue* SelectedQueue() const;

    PrintSettings& m_settings;
    QListWidget* m_queues = nullptr;
    QRadioButton* m_raw = nullptr;
    QRadioButton* m_outline = nullptr;
    QPushButton* m_setFont = nullptr;
    bool m_jobPropertiesSet = false;
    int m_result = 2;
};

int RunPrintDialog(QWidget* owner, PrintSettings& settings);

} // namespace zor
