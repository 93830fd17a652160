// The text viewer's entry points: the Packet menu's texts, the bulletins and the current
// message.
#pragma once

#include "viewer/WorkTexts.h"

#include <string>

class QWidget;

namespace zor {

struct Packet;

// Shows the file `name` of the work directory in the viewer (modal; UTF-8 text when `utf8`,
// else code page 437): 1, or 0 at once when there is no such file.
int ViewWorkFile(QWidget* owner, const char* title, const std::string& name, bool utf8 = false);
// One of the texts of items 432 to 437 (the bulletins through their list).
void ShowWorkText(QWidget* owner, const Packet& packet, WorkText text);
// The bulletin list (dialog 19), and the bulletin chosen there; nothing without bulletins.
void ShowBulletinList(QWidget* owner, const Packet& packet);
// The current message as saved text in its own colours and encoding, through a file of the
// work directory.
void ViewCurrentMessage(QWidget* owner, const Packet& packet);

} // namespace zor
