// What a screen reader gets of the message display, which paints its lines itself: the text
// of the message shown, as its value and through the text interface.
#pragma once

namespace zor {

// Registers the interface for every MessageDisplay.
void InstallMessageDisplayAccessible();

} // namespace zor
