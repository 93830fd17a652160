// Window placement and appearance: every main window and list dialog keeps its place, size,
// maximized state, its own font and the font and background colour of its list control
// under keys made from its window name ("MainWnd Position", "ConfDlg Font", ...).
// Windows restore while they are still hidden and save when they are destroyed.
#pragma once

#include "core/FontString.h"
#include "core/SettingKeys.h"

#include <QFont>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

class QWidget;

namespace zor {

// The window names, with the id of the list control whose font and colour they keep.
namespace WindowName {
constexpr std::string_view MainWnd = "MainWnd";                 // no list
constexpr std::string_view OpenDlg = "OpenDlg";                 // no list
constexpr std::string_view ViewDlg = "ViewDlg";                 // no list
constexpr std::string_view ConfDlg = "ConfDlg";                 // list 232
constexpr std::string_view MsgDlg = "MsgDlg";                   // list 236
constexpr std::string_view FindDlg = "FindDlg";                 // list 237
constexpr std::string_view BkMkDlg = "BkMkDlg";                 // list 241
constexpr std::string_view MsgEditOriginal = "MsgEditOriginal"; // message pane 456
constexpr std::string_view MsgEditReply = "MsgEditReply";       // reply pane 457
} // namespace WindowName

// "%s Position": the window's top-left corner in screen coordinates (client area), for a
// maximized window its restore position. 0 in either coordinate means "as designed".
struct StoredPosition {
    std::int32_t x; // little-endian, bytes 0..3
    std::int32_t y; // little-endian, bytes 4..7
};

// "%s Size": 4 bytes, width in the low 16 bits and height in the high 16 bits (little-endian),
// for a maximized window its restore size. 0 means "as designed".
struct StoredSize {
    std::uint16_t width;
    std::uint16_t height;
};

// Applies the stored placement and appearance to a window that is not shown yet. `listId` is
// the id of the list control (object name "id<N>") whose font and colour are kept, or 0. A
// stored placement that no screen shows enough of, or smaller than the window's minimum size,
// is ignored: the window keeps its designed place and size. From here on the window notes
// whether it is ever shown.
void RestoreWindowSettings(QWidget* window, int listId, std::string_view name);
// Stores them, unless "Save Window Settings On Exit" is off or the window is minimized. The
// placement only of a window that was shown since it was restored: a window never shown has
// no place of its own to keep.
void SaveWindowSettings(QWidget* window, int listId, std::string_view name);
// True once a window given to RestoreWindowSettings has been shown.
bool WasShown(const QWidget* window);
// Centres the window on its parent (else the main window, else its screen); size unchanged.
void CentreOnOwner(QWidget* window);

// Fonts in the text form of core/FontString.h. "Helv" stands for the default sans-serif face.
// ".Outline" has no Qt counterpart: it is read and ignored, never written.
QString FontToText(const QFont& font);
// nullopt when the text holds no positive point size or no face.
std::optional<QFont> FontFromText(std::string_view text);
FontParts PartsOfFont(const QFont& font);
std::optional<QFont> FontOfParts(const FontParts& parts);
// The family a face of the text form names, and back.
QString FamilyOfFace(const std::string& face);
std::string FaceOfFamily(const QString& family);

// A font of `face` ("Helv" included) at `points`, bold or not; nullopt when the font database
// offers no such face.
std::optional<QFont> FindPublicFont(const std::string& face, int points, bool bold);

// A font stored in the font text form under the window's member of `family` (Key::WindowFont
// or Key::WindowBaseFont); nullopt (or an empty text) when absent or unreadable. A text that
// does not fit the family's size is not stored.
std::optional<QFont> QueryFontOption(const DataFamily& family, std::string_view window);
void WriteFontOption(const DataFamily& family, std::string_view window, const QFont& font);
std::string QueryFontText(const DataFamily& family, std::string_view window);
void WriteFontText(const DataFamily& family, std::string_view window, std::string_view text);

// The background colour a control carries of its own (its QPalette::Base brush), as
// 0xRRGGBB; nullopt when it inherits its colour.
std::optional<std::uint32_t> QueryBackgroundColour(const QWidget* control);
void ApplyBackgroundColour(QWidget* control, std::uint32_t rgb);

} // namespace zor
