// The help instance: one help window for the whole program over the HTML help pages shipped
// with it (one anchor per panel number), and the four requests of the Help menu.
#pragma once

class QWidget;

namespace zor {

// Finds the help pages: beside the program (or in its share folder), else in the program
// directory. Message 37 (owned by `owner`) when they are in neither; help then does nothing.
void CreateHelpInstance(QWidget* owner);
void DestroyHelpInstance();
bool IsHelpAvailable();

// Shows the panel; nothing when help is not available or the number is 0 or less.
void ShowHelpPanel(int panel);

// The Help menu: 504 the index, 502 the extended help of the window (its panel), 501 help on
// using help, 503 the keys. Message 38 when the pages cannot be shown.
void HelpIndex();
void HelpGeneral(int extendedPanel);
void HelpUsing();
void HelpKeys();

} // namespace zor
