// Small helpers shared by the program's dialogs.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QFont;
class QFontMetrics;
class QHelpEvent;
class QPushButton;
class QString;
class QWidget;

namespace zor {

// The control with the object name "id<N>" inside `dialog` (at any depth), or nullptr.
QWidget* FindControl(const QWidget* dialog, int id);

// Dialog units: every dialog gives its designed geometry (its own size and the place and size
// of each control) in these units, so that it grows with the dialog's font. One horizontal unit
// is a quarter of the font's average character width, one vertical unit an eighth of its line
// height (QFontMetrics::height()). Both are in device-independent pixels, so that a device
// pixel ratio scales them as it scales the font. Each edge is rounded to the nearest pixel, so
// that neighbouring controls neither overlap nor leave gaps by rounding; a width or height of
// at least one unit never comes out smaller than 1 pixel.
QRect DialogRect(const QFontMetrics& metrics, int x, int y, int width, int height);
QSize DialogSize(const QFontMetrics& metrics, int width, int height);
// The same through the dialog's font (`dialog->font()`): convert after the dialog has its font.
QRect DialogRect(const QWidget* dialog, int x, int y, int width, int height);
QSize DialogSize(const QWidget* dialog, int width, int height);

// A control's designed place and size, in dialog units.
struct UnitRect {
    int x, y, width, height;
};
QRect DialogRect(const QWidget* dialog, const UnitRect& units);
// Puts a control at its designed place in `dialog` (its parent) and keeps the units on it:
// when the dialog's font changes, its controls are placed again from their units in the new
// font, any other child of a dialog without a QLayout scaled to it, and the dialog's size
// limits and, for a window, its size follow. A dialog with resize rules (ui/DialogLayout)
// leaves this to its layout.
void PlaceUnnamedControl(QWidget* dialog, QWidget* control, const UnitRect& units);
// Names the control "id<N>" and puts it at its designed place in `dialog`; returns it.
void NameAndPlaceControl(QWidget* dialog, QWidget* control, int id, const UnitRect& units);
template <class Control>
Control* PlaceControl(QWidget* dialog, Control* control, int id, const UnitRect& units) {
    NameAndPlaceControl(dialog, control, id, units);
    return control;
}

// A push button with `text` (Latin-1, "&" before its mnemonic), named and placed as above.
QPushButton* PlaceButton(QWidget* dialog, const char* text, int id, const UnitRect& units);

// Puts a control that nothing looks up by id (a label, a group box) at its designed place.
template <class Control>
Control* PlaceUnnamed(QWidget* dialog, Control* control, const UnitRect& units) {
    PlaceUnnamedControl(dialog, control, units);
    return control;
}

// Places the children of `dialog` again in its present font, as above, and returns the font
// they were placed in before (the present one when none were placed).
QFont PlaceControlsAgain(QWidget* dialog);
// True for a control placed from its units in its parent.
bool IsPlacedInUnits(const QWidget* control);
// A size laid out in units of the font `from`, in units of the font `to`.
QSize RescaleDialogSize(const QFont& from, const QFont& to, const QSize& pixels);
// Set by a dialog's resize rules, which take its font changes on themselves.
void LeaveFontChangesToLayout(QWidget* dialog, bool leave);

// For a tool-tip event over a text shown in `width` pixels: the whole text as the tip when it
// is cut there, else no tip. Returns true (the event is handled).
bool ShowCutTextTip(const QHelpEvent& event, QWidget* over, const QString& text,
                    const QFontMetrics& metrics, int width);

// The window manager's frame around `window`: its own once shown, before that the style's
// title bar and borders stand in for it, so that a title bar placed by them stays on screen.
QMargins WindowFrameMargins(const QWidget* window);
// The largest size `widget` may take for its window, frame included, to lie within its
// screen's available area; for a window's inner dialog (a main window's client area), less
// what the window holds around it (a menu bar). Empty without a screen.
QSize ScreenRoom(const QWidget* widget);
// Caps the minimum size of `widget` (and the size of a window) at its room on the screen, and
// moves a window that lies partly off its screen back on it where it can: a window the user
// cannot shrink below the screen would hide its title bar or its edges.
void FitToScreen(QWidget* widget);
// Moves the window, where it can, to lie whole on its screen's available area.
void KeepOnScreen(QWidget* window);

// Leaves the dialog's title bar with Move and Close only: no minimise, maximise or
// context-help buttons. Resizing by the border stays as it was.
void ReduceSystemMenu(QWidget* dialog);

} // namespace zor
