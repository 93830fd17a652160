/*
 * Opens the viewer on a file of the work directory, found by name. Work texts, the chosen bulletin
 * and the current message all end in ViewWorkFile, which returns once its modal dialog is closed.
 * A message has no file of its own, so one is written for the viewing and removed afterwards.
 */
#include "viewer/Viewer.h"

#include "core/Paths.h"
#include "packet/Packet.h"
#include "viewer/BulletinDialog.h"
#include "viewer/ViewerDialog.h"
#include "viewer/ViewerMessage.h"

#include <cstdio>

namespace zor {

namespace {

constexpr const char* kMessageFile = "ZORVIEW";

} // namespace

int ViewWorkFile(QWidget* owner, const char* title, const std::string& name, bool utf8) {
    const std::string path = FindWorkFile(name);
    if (path.empty()) {
        return 0;
    }
    ViewerDialog dialog(owner, QString::fromLatin1(title), path, utf8);
    dialog.exec();
    return 1;
}

void ShowWorkText(QWidget* owner, const Packet& packet, WorkText text) {
    if (text == WorkText::Bulletins) {
        ShowBulletinList(owner, packet);
    } else {
        ViewWorkFile(owner, WorkTextTitle(text), WorkTextName(packet, text));
    }
}

void ShowBulletinList(QWidget* owner, const Packet& packet) {
    const std::vector<std::string> names = FindBulletins();
    if (names.empty()) {
        return;
    }
    BulletinDialog dialog(owner, packet, names);
    const int chosen = dialog.exec();
    // Drops both results that choose nothing, -1 and BulletinListCancelled.
    if (chosen >= 0 && chosen < static_cast<int>(names.size())) {
        ViewWorkFile(owner, "View Bulletin", names[chosen]);
    }
}

void ViewCurrentMessage(QWidget* owner, const Packet& packet) {
    const MessageHeader* header = nullptr;
    if (GetCurrentHeader(packet, header) != 0) {
        return;
    }
    const ViewerMessage shown = FormatViewerMessage(packet, *header);
    const std::string path = GetWorkDir() + "/" + kMessageFile;
    std::size_t written = 0;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        written = std::fwrite(shown.m_text.data(), 1, shown.m_text.size(), file);
        std::fclose(file);
    }
    // An empty message, or a file that could not be opened, leaves 0 here and no viewer opens.
    if (written != 0) {
        ViewWorkFile(owner, "View Message", kMessageFile, shown.m_utf8);
    }
    // Runs only after the modal viewer has closed, since the viewer reads the file by its path.
    std::remove(path.c_str());
}

} // namespace zor
