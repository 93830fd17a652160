// The Steal Tagline command: the lines of the current message in a list, the proposed
// tagline in an entry field; Steal appends the entry to the tagline file.
#pragma once

#include "compose/Taglines.h"
#include "platform/WindowMessage.h"

#include <QDialog>
#include <string>

class QLineEdit;
class QListWidget;

namespace zor {

struct Packet;

class StealTaglineDialog : public QDialog {
public:
    StealTaglineDialog(const StealCandidate& candidate, std::string path, QWidget* owner);

private:
    void Steal();

    std::string m_path;
    QLineEdit* m_text = nullptr;
    QListWidget* m_lines = nullptr;
};

// Message 71 when no tagline file is set; otherwise the dialog over the current message.
void StealTagline(const Packet& packet, WindowHandle mainWindow);

} // namespace zor
