// The page protocol of the setup notebook. Every page is a child widget of the notebook that
// registers itself as a message window; the notebook reaches it only through these messages.
#pragma once

#include "platform/WindowMessage.h"

class QString;
class QWidget;

namespace zor {

class OptionPage;

// Asks a page to put the focus on its first control (only the General page answers).
constexpr std::uint32_t UM_PAGEFOCUS = WM_USER + 200;
// Asks a page to save: it returns 1 when it saved (or had nothing to save), 0 when it refused
// after telling the user why and putting the focus on the offending field.
constexpr std::uint32_t UM_PAGESAVE = WM_USER + 202;

// The pages in tab order, which is also the order of saving. Each loads its controls from the
// settings when it is created and writes back only on UM_PAGESAVE.
OptionPage* CreateGeneralPage(QWidget* notebook, const QString& tabText);
OptionPage* CreateRepliesPage(QWidget* notebook, const QString& tabText);
OptionPage* CreateArchiverPage(QWidget* notebook, const QString& tabText);
OptionPage* CreateHeaderPage(QWidget* notebook, const QString& tabText);
OptionPage* CreateFooterPage(QWidget* notebook, const QString& tabText);
OptionPage* CreateColorsPage(QWidget* notebook, const QString& tabText);
OptionPage* CreateFontsPage(QWidget* notebook, const QString& tabText);
OptionPage* CreateBoardsPage(QWidget* notebook, const QString& tabText);

} // namespace zor
