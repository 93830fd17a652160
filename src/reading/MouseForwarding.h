// Button 2 clicks and chords on the reading window's controls open the message list and the
// conference list: the controls hand them to the main window.
#pragma once

class QWidget;

namespace zor {

// Posts WM_BUTTON2CLICK (button 2 released without a chord) and WM_CHORD (both buttons down)
// to the main window. Button 2 goes no further; button 1 still reaches the control.
void ForwardButton2ToMain(QWidget* control);

} // namespace zor
