// The help instance: one help window for the whole program over the HTML help pages shipped
// with it (one anchor "panel<N>" per panel number), the help table that maps windows and
// their controls to panels, F1 in every window, and the four requests of the Help menu.
#pragma once

#include <QString>
#include <span>

class QWidget;

namespace zor {

namespace HelpPanel {
constexpr int Dialogs = 100; // how dialogs work, with a section "dialog<N>" per dialog
constexpr int Keys = 200;
constexpr int MainWindow = 400;
constexpr int OpenPacket = 530;
constexpr int SaveMessage = 540;
constexpr int Boards = 670;
constexpr int FindInArchive = 1003;
} // namespace HelpPanel

// Controls first..last of a window (object names "id<N>") and their panel.
struct HelpItem {
    int first, last, panel;
};

// One window of the help table: its id (the dialog template), the panel F1 shows when the
// focus is on none of its items, and the panel of the page describing it when that one is
// the general dialog help (0: its section "dialog<id>" on that page).
struct HelpWindow {
    int window;
    int extendedPanel;
    std::span<const HelpItem> items;
    int page = 0;
};

// Every window F1 knows, the dialogs still to come among them: 15 the viewer, 19 the
// bulletins, 30 the setup notebook (its pages' controls are its items).
std::span<const HelpWindow> HelpTable();

// Where a panel is: the page file (inside the help folder) and the anchor.
struct HelpPlace {
    QString file;
    QString anchor;
};
// The panels that have pages; a panel not among them has no place (empty file).
std::span<const int> HelpPanels();
HelpPlace PlaceOfPanel(int panel);
// What F1 in `window` shows with the focus on `control` (0: none). Empty for a window that
// is not in the table.
HelpPlace PlaceOfHelp(int window, int control);

// The folder holding the help pages for a program in `programFolder`: beside it (a build),
// in its share folder (an installation), or in the program directory; empty when none does.
QString FindHelpPages(const QString& programFolder);

// Finds the help pages; Text::HelpLoadFailed when they are nowhere, help then does nothing.
void CreateHelpInstance(QWidget* owner);
void DestroyHelpInstance();
bool IsHelpAvailable();

// F1 in `window` or any of its controls (and in the dialogs it owns that have no help of
// their own) shows the help of window `windowId` of the table, or the panel given.
void AssociateHelp(QWidget* window, int windowId);
void AssociateHelpPanel(QWidget* window, int panel);
// As F1 from `from` (a help button).
void RequestHelp(QWidget* from);

// Shows the panel; nothing when help is not available or the number is 0 or less. Message
// 38 when its page is missing.
void ShowHelpPanel(int panel);

// The Help menu: 504 the index, 502 the extended help of the window (its panel), 501 help on
// using help, 503 the keys. Message 38 when the pages cannot be shown.
void HelpIndex();
void HelpGeneral(int extendedPanel);
void HelpUsing();
void HelpKeys();

} // namespace zor
