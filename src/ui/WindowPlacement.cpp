/*
 * Turns a window's placement, maximized flag, fonts and list background into stored settings and
 * back. RestoreWindowSettings comes first, on the hidden window: it arms a ShowWatcher, then
 * applies what the settings hold. SaveWindowSettings later writes the same keys, the placement
 * only if the watcher saw a show. That mark is a dynamic property on the widget itself, so no list
 * of windows is kept. Fonts go through FontParts both ways, with "Helv" standing for the system's
 * general font.
 */
#include "ui/WindowPlacement.h"

#include "core/Settings.h"
#include "platform/QtWindowMessage.h"
#include "ui/DialogUtil.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace zor {

namespace {

constexpr char kHelv[] = "Helv";
// How much of a restored window must lie on a screen for the user to reach its title bar.
constexpr int kMinVisibleWidth = 48;
constexpr int kMinVisibleHeight = 16;

// Byte i takes bits 8i to 8i+7 whatever the byte order of the machine: 0x01020304 is stored as 04
// 03 02 01. `out` must have room for four bytes.
void PutLittleEndian(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t GetLittleEndian(const std::uint8_t* in) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // Widened before the shift: a byte of 0x80 or more, promoted to a signed int, would not
        // fit it when shifted by 24.
        value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    }
    return value;
}

// Absent or damaged values read as 0, which means "as designed".
StoredPosition ReadPosition(std::string_view name) {
    std::vector<std::uint8_t> data;
    if (!Query(Key::WindowPosition, name, data) || data.size() != 8) {
        return {0, 0};
    }
    // The casts bring back negative coordinates, as on a screen left of the primary one:
    // 0xFFFFFFFB reads as -5.
    return {static_cast<std::int32_t>(GetLittleEndian(data.data())),
            static_cast<std::int32_t>(GetLittleEndian(data.data() + 4))};
}

StoredSize ReadSize(std::string_view name) {
    std::vector<std::uint8_t> data;
    if (!Query(Key::WindowSize, name, data) || data.size() != 4) {
        return {0, 0};
    }
    const std::uint32_t packed = GetLittleEndian(data.data());
    // Undoes the packing in WritePlacement: 640 x 480 is stored as 0x01E00280, low half 0x0280 =
    // 640, high half 0x01E0 = 480.
    return {static_cast<std::uint16_t>(packed & 0xFFFF), static_cast<std::uint16_t>(packed >> 16)};
}

bool ReadMaximized(std::string_view name) {
    std::vector<std::uint8_t> data;
    // A missing or empty value, or a first byte other than 1, means not maximized.
    return Query(Key::WindowMaximized, name, data) && !data.empty() && data[0] == 1;
}

void WritePlacement(std::string_view name, const QRect& placement, bool maximized) {
    const std::array<std::uint8_t, 1> flag{static_cast<std::uint8_t>(maximized ? 1 : 0)};
    Write(Key::WindowMaximized, name, flag);
    std::array<std::uint8_t, 8> position{};
    PutLittleEndian(position.data(), static_cast<std::uint32_t>(placement.x()));
    PutLittleEndian(position.data() + 4, static_cast<std::uint32_t>(placement.y()));
    Write(Key::WindowPosition, name, position);
    std::array<std::uint8_t, 4> size{};
    // The mask keeps a width above 16 bits from spilling into the height's half.
    PutLittleEndian(size.data(), (static_cast<std::uint32_t>(placement.width()) & 0xFFFF) |
                                     (static_cast<std::uint32_t>(placement.height()) << 16));
    Write(Key::WindowSize, name, size);
}

QString HelvFamily() {
    // Asked for on each call, so a stored "Helv" follows the system font in force when it is read.
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

// Yields the style names that FontOfParts compares against; a new name here needs a matching test
// there.
std::string StyleOfFont(const QFont& font) {
    if (font.bold() && font.italic()) {
        return "Bold Italic";
    }
    return font.bold() ? "Bold" : font.italic() ? "Italic" : "Normal";
}

constexpr char kShownProperty[] = "zorWasShown";
// Set when a watcher is installed and not cleared, so restoring the same window again adds no
// second one.
constexpr char kWatchedProperty[] = "zorShowWatched";

// Marks its window on the first show and then goes.
class ShowWatcher : public QObject {
public:
    // The window is the parent, so a watcher whose window is never shown is destroyed along with
    // it.
    explicit ShowWatcher(QWidget* window) : QObject(window) {
        window->setProperty(kWatchedProperty, true);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Show) {
            watched->setProperty(kShownProperty, true);
            watched->removeEventFilter(this);
            // Deferred, because the object is still running its own event filter here.
            deleteLater();
        }
        return false;
    }
};

void WatchForShow(QWidget* window) {
    // A window that is already visible would not report its first show any more, so it is marked
    // at once.
    if (window->isVisible()) {
        window->setProperty(kShownProperty, true);
    } else if (!WasShown(window) && !window->property(kWatchedProperty).toBool()) {
        new ShowWatcher(window);
    }
}

// The top edge must lie in the area, and enough of the width must be visible, or all of a narrower
// window. With an area of 1920 x 1080 at 0, 0, y may run from 0 to 1063; a window 400 wide passes
// at x = 1872 (48 pixels visible) and fails at 1880 (40).
bool IsReachable(const QRect& window, const QRect& area) {
    const QRect visible = window.intersected(area);
    return window.y() >= area.top() && window.y() <= area.bottom() - kMinVisibleHeight &&
           visible.width() >= std::min(kMinVisibleWidth, window.width());
}

bool IsOnAScreen(const QRect& window) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Without screens there is nothing to judge by, so the placement passes. Each screen is tested
    // alone; visible strips on two screens are not added up.
    return screens.isEmpty() || std::any_of(screens.begin(), screens.end(), [&](QScreen* screen) {
               return IsReachable(window, screen->availableGeometry());
           });
}

// The restore geometry from the stored values, and whether it holds a position of its own;
// nullopt when nothing is to change or the stored values cannot be used (a placement off every
// screen, a size under the minimum, which a window only gets when it was saved before it was
// ever laid out).
struct RestoreGeometry {
    QRect rect;
    bool moves;
};

std::optional<RestoreGeometry> StoredGeometry(QWidget* window, std::string_view name,
                                              bool maximized) {
    const StoredPosition position = ReadPosition(name);
    const StoredSize size = ReadSize(name);
    // Unless maximized, one zero coordinate is enough to drop the position: 0, 200 does not move
    // the window. A maximized window takes both values as they are.
    const bool move = maximized || (position.x != 0 && position.y != 0);
    const bool resize = maximized || (size.width != 0 && size.height != 0);
    if (!move && !resize) {
        return std::nullopt;
    }
    if (window->isWindow() && !window->isVisible() && !window->testAttribute(Qt::WA_Resized)) {
        // As Qt does before showing, so that a stored position keeps the designed size.
        window->adjustSize();
    }
    QRect geometry = window->geometry();
    if (move) {
        geometry.moveTopLeft(QPoint(position.x, position.y));
    }
    if (resize) {
        // A zero gets this far only for a maximized window; that dimension then keeps its present
        // value.
        geometry.setWidth(size.width != 0 ? size.width : geometry.width());
        geometry.setHeight(size.height != 0 ? size.height : geometry.height());
    }
    const QSize least = window->minimumSize();
    // A size without a position skips the screen test, since the window system will choose the
    // place. So does a child widget, whose coordinates are relative to its parent.
    if (geometry.width() < least.width() || geometry.height() < least.height() ||
        (window->isWindow() && move && !IsOnAScreen(geometry))) {
        return std::nullopt;
    }
    return RestoreGeometry{geometry, move};
}

QWidget* ListControl(const QWidget* window, int listId) {
    return listId != 0 ? FindControl(window, listId) : nullptr;
}

} // namespace

std::string QueryFontText(const DataFamily& family, std::string_view window) {
    std::vector<std::uint8_t> data;
    if (!Query(family, window, data)) {
        return {};
    }
    const std::string text(data.begin(), data.end());
    // Without a NUL, find() gives npos and substr() keeps the whole text.
    return text.substr(0, text.find('\0'));
}

// A font text that does not fit is not stored: cut, it would name another face.
void WriteFontText(const DataFamily& family, std::string_view window, std::string_view text) {
    // The limit counts bytes, and a text of exactly maxSize still fits. For a longer one nothing
    // is written, so an earlier stored value stays.
    if (text.size() <= family.maxSize) {
        Write(family, window,
              std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
}

std::optional<QFont> QueryFontOption(const DataFamily& family, std::string_view window) {
    const std::string text = QueryFontText(family, window);
    return text.empty() ? std::nullopt : FontFromText(text);
}

void WriteFontOption(const DataFamily& family, std::string_view window, const QFont& font) {
    WriteFontText(family, window, FontToText(font).toStdString());
}

bool WasShown(const QWidget* window) {
    // An unset property reads as false, so a window that never went through RestoreWindowSettings
    // does not get its placement saved.
    return window->property(kShownProperty).toBool();
}

void RestoreWindowSettings(QWidget* window, int listId, std::string_view name) {
    WatchForShow(window);
    const bool maximized = ReadMaximized(name);
    if (const std::optional<RestoreGeometry> geometry = StoredGeometry(window, name, maximized)) {
        // A size alone leaves the placing to the window system, as for a new window.
        if (geometry->moves) {
            window->setGeometry(geometry->rect);
        } else {
            window->resize(geometry->rect.size());
        }
    }
    // After the geometry, so that the rectangle just set is the one the window returns to when it
    // leaves the maximized state. This applies even when the stored geometry was refused.
    if (maximized) {
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    }
    if (QWidget* list = ListControl(window, listId)) {
        // Colours are 0xRRGGBB, black (0) among them; the fallback, -1, an absent key.
        if (const std::int32_t rgb = Query(Key::WindowBackground, name); rgb >= 0) {
            ApplyBackgroundColour(list, static_cast<std::uint32_t>(rgb));
        }
        if (const std::optional<QFont> font = QueryFontOption(Key::WindowFont, name)) {
            list->setFont(*font);
        }
    }
    // A list that was given its own font above keeps it; children without one inherit this font.
    if (const std::optional<QFont> font = QueryFontOption(Key::WindowBaseFont, name)) {
        window->setFont(*font);
    }
}

void SaveWindowSettings(QWidget* window, int listId, std::string_view name) {
    if (!IsToggleSet(Toggle::SaveWindowSettings) || window->isMinimized()) {
        return;
    }
    if (WasShown(window)) {
        const bool maximized = window->isMaximized();
        // geometry() leaves out the frame, as setGeometry() does on restore, so the window does
        // not creep by its title bar each time it is saved and restored.
        WritePlacement(name, maximized ? window->normalGeometry() : window->geometry(), maximized);
    }
    if (const QWidget* list = ListControl(window, listId)) {
        // Only a colour or font set on the widget itself is stored. An inherited one is left out,
        // so later changes of the default still reach it.
        if (const std::optional<std::uint32_t> rgb = QueryBackgroundColour(list)) {
            Store(Key::WindowBackground, name, static_cast<std::int32_t>(*rgb));
        }
        if (list->testAttribute(Qt::WA_SetFont)) {
            WriteFontOption(Key::WindowFont, name, list->font());
        }
    }
    if (window->testAttribute(Qt::WA_SetFont)) {
        WriteFontOption(Key::WindowBaseFont, name, window->font());
    }
}

void CentreOnOwner(QWidget* window) {
    QWidget* owner = window->parentWidget();
    if (owner == nullptr) {
        owner = WidgetOf(GetMainWindow());
    }
    QRect area;
    // The main window can come up as its own owner through the fallback above; it is then centred
    // on its screen.
    if (owner != nullptr && owner != window) {
        area = owner->isWindow() ? owner->frameGeometry()
                                 : QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    } else if (const QScreen* screen = window->screen()) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    // move() places the frame of a window, so centre the frame.
    const QSize size = window->frameGeometry().size();
    // With an owner at x = 100, 800 wide, and a frame 300 wide, x becomes 100 + 400 - 150 = 350.
    window->move(area.x() + area.width() / 2 - size.width() / 2,
                 area.y() + area.height() / 2 - size.height() / 2);
    // A window larger than its owner would stand out past the screen's edges.
    KeepOnScreen(window);
}

QString FamilyOfFace(const std::string& face) {
    return face == kHelv ? HelvFamily() : QString::fromStdString(face);
}

std::string FaceOfFamily(const QString& family) {
    // A font picked by the system family's real name is also stored as "Helv", and so comes back
    // as the general font of the system that reads it.
    return family == HelvFamily() ? std::string(kHelv) : family.toStdString();
}

FontParts PartsOfFont(const QFont& font) {
    int points = font.pointSize();
    // pointSize() is -1 for a font sized in pixels; QFontInfo then gives the points of the font
    // actually used.
    if (points <= 0) {
        points = QFontInfo(font).pointSize();
    }
    FontParts parts{std::to_string(points), FaceOfFamily(font.family()), StyleOfFont(font), 0};
    if (font.strikeOut()) {
        parts.emphasis |= FontEmphasis::Strikeout;
    }
    if (font.underline()) {
        parts.emphasis |= FontEmphasis::Underline;
    }
    return parts;
}

std::optional<QFont> FontOfParts(const FontParts& parts) {
    bool ok = false;
    // Blanks around the number are accepted, but it must be whole: " 10 " gives 10, while "10.5",
    // "0" and an empty size give nullopt.
    const int points = QString::fromStdString(parts.size).trimmed().toInt(&ok);
    if (!ok || points <= 0 || QString::fromStdString(parts.face).trimmed().isEmpty()) {
        return std::nullopt;
    }
    QFont font(FamilyOfFace(parts.face));
    if (parts.face == kHelv) {
        font.setStyleHint(QFont::SansSerif);
    }
    font.setPointSize(points);
    font.setBold(parts.style == "Bold" || parts.style == "Bold Italic");
    font.setItalic(parts.style == "Italic" || parts.style == "Bold Italic");
    font.setUnderline((parts.emphasis & FontEmphasis::Underline) != 0);
    font.setStrikeOut((parts.emphasis & FontEmphasis::Strikeout) != 0);
    return font;
}

std::optional<QFont> FindPublicFont(const std::string& face, int points, bool bold) {
    const QString family = FamilyOfFace(face);
    // "Helv" needs no lookup, as its family comes from the system font itself.
    if (face != kHelv && !QFontDatabase::hasFamily(family)) {
        return std::nullopt;
    }
    return FontOfParts({std::to_string(points), face, bold ? "Bold" : "Normal", 0});
}

QString FontToText(const QFont& font) {
    return QString::fromStdString(ComposeFontString(PartsOfFont(font)));
}

std::optional<QFont> FontFromText(std::string_view text) {
    // If parsing leaves the size or face empty, FontOfParts returns nullopt; a style left at
    // "Normal" gives a plain font.
    FontParts parts{"", "", "Normal", 0};
    ParseFontString(text, parts);
    return FontOfParts(parts);
}

std::optional<std::uint32_t> QueryBackgroundColour(const QWidget* control) {
    // A palette may be set for other roles alone, so the Base brush is tested as well.
    if (!control->testAttribute(Qt::WA_SetPalette) ||
        !control->palette().isBrushSet(QPalette::Active, QPalette::Base)) {
        return std::nullopt;
    }
    // Dropping the alpha byte turns opaque white, 0xFFFFFFFF, into 0xFFFFFF. The result fits a
    // positive int32, which leaves -1 free to mean an absent key.
    return control->palette().color(QPalette::Base).rgb() & 0xFFFFFFu;
}

void ApplyBackgroundColour(QWidget* control, std::uint32_t rgb) {
    // Starts from the control's present palette so that its other colours stay; setColor() without
    // a group covers the active, inactive and disabled states alike.
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, QColor::fromRgb(rgb & 0xFFFFFFu));
    control->setPalette(palette);
}

} // namespace zor
