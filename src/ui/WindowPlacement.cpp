#include "ui/WindowPlacement.h"

#include "core/Settings.h"
#include "platform/QtWindowMessage.h"
#include "ui/DialogUtil.h"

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

constexpr std::size_t kMaxFontText = 64;
constexpr char kHelv[] = "Helv";
// How much of a restored window must lie on a screen for the user to reach its title bar.
constexpr int kMinVisibleWidth = 48;
constexpr int kMinVisibleHeight = 16;

std::string Key(std::string_view name, std::string_view suffix) {
    std::string key(name);
    key += suffix;
    return key;
}

void PutLittleEndian(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t GetLittleEndian(const std::uint8_t* in) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    }
    return value;
}

// Absent or damaged values read as 0, which means "as designed".
StoredPosition ReadPosition(std::string_view name) {
    std::vector<std::uint8_t> data;
    if (!QueryDataOption(Key(name, " Position"), data, 8) || data.size() != 8) {
        return {0, 0};
    }
    return {static_cast<std::int32_t>(GetLittleEndian(data.data())),
            static_cast<std::int32_t>(GetLittleEndian(data.data() + 4))};
}

StoredSize ReadSize(std::string_view name) {
    std::vector<std::uint8_t> data;
    if (!QueryDataOption(Key(name, " Size"), data, 4) || data.size() != 4) {
        return {0, 0};
    }
    const std::uint32_t packed = GetLittleEndian(data.data());
    return {static_cast<std::uint16_t>(packed & 0xFFFF), static_cast<std::uint16_t>(packed >> 16)};
}

bool ReadMaximized(std::string_view name) {
    std::vector<std::uint8_t> data;
    return QueryDataOption(Key(name, " Maximized"), data, 1) && !data.empty() && data[0] == 1;
}

void WritePlacement(std::string_view name, const QRect& placement, bool maximized) {
    const std::array<std::uint8_t, 1> flag{static_cast<std::uint8_t>(maximized ? 1 : 0)};
    WriteDataOption(Key(name, " Maximized"), flag);
    std::array<std::uint8_t, 8> position{};
    PutLittleEndian(position.data(), static_cast<std::uint32_t>(placement.x()));
    PutLittleEndian(position.data() + 4, static_cast<std::uint32_t>(placement.y()));
    WriteDataOption(Key(name, " Position"), position);
    std::array<std::uint8_t, 4> size{};
    PutLittleEndian(size.data(), (static_cast<std::uint32_t>(placement.width()) & 0xFFFF) |
                                     (static_cast<std::uint32_t>(placement.height()) << 16));
    WriteDataOption(Key(name, " Size"), size);
}

QString HelvFamily() {
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

bool IsReachable(const QRect& window, const QRect& area) {
    const QRect visible = window.intersected(area);
    return window.y() >= area.top() && window.y() <= area.bottom() - kMinVisibleHeight &&
           visible.width() >= std::min(kMinVisibleWidth, window.width());
}

// Moves a window that no screen shows enough of onto the screen nearest to it.
QRect BringOntoScreen(const QRect& window) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty() || std::any_of(screens.begin(), screens.end(), [&](QScreen* screen) {
            return IsReachable(window, screen->availableGeometry());
        })) {
        return window;
    }
    QScreen* nearest = QGuiApplication::screenAt(window.center());
    if (nearest == nullptr) {
        nearest = QGuiApplication::primaryScreen();
    }
    const QRect area = nearest->availableGeometry();
    const int x = std::clamp(window.x(), area.left(),
                             std::max(area.left(), area.right() + 1 - window.width()));
    const int y = std::clamp(window.y(), area.top(),
                             std::max(area.top(), area.bottom() + 1 - window.height()));
    return {QPoint(x, y), window.size()};
}

// The restore geometry from the stored values; nullopt when nothing is to change.
std::optional<QRect> StoredGeometry(QWidget* window, std::string_view name, bool maximized) {
    const StoredPosition position = ReadPosition(name);
    const StoredSize size = ReadSize(name);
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
        geometry.setWidth(size.width != 0 ? size.width : geometry.width());
        geometry.setHeight(size.height != 0 ? size.height : geometry.height());
    }
    return geometry;
}

QWidget* ListControl(const QWidget* window, int listId) {
    return listId != 0 ? FindControl(window, listId) : nullptr;
}

} // namespace

std::optional<QFont> QueryFontOption(std::string_view key) {
    std::vector<std::uint8_t> data;
    if (!QueryDataOption(key, data, kMaxFontText)) {
        return std::nullopt;
    }
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    return FontFromText(text.substr(0, text.find('\0')));
}

// A font text that does not fit is not stored: cut, it would name another face.
void WriteFontOption(std::string_view key, const QFont& font) {
    const QByteArray text = FontToText(font).toUtf8();
    if (static_cast<std::size_t>(text.size()) <= kMaxFontText) {
        WriteDataOption(key, std::span(reinterpret_cast<const std::uint8_t*>(text.constData()),
                                       static_cast<std::size_t>(text.size())));
    }
}

void RestoreWindowSettings(QWidget* window, int listId, std::string_view name) {
    const bool maximized = ReadMaximized(name);
    if (const std::optional<QRect> geometry = StoredGeometry(window, name, maximized)) {
        window->setGeometry(window->isWindow() ? BringOntoScreen(*geometry) : *geometry);
    }
    if (maximized) {
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    }
    if (QWidget* list = ListControl(window, listId)) {
        if (const std::int32_t rgb = QueryIntOption(Key(name, " BkGnd"), 0); rgb != 0) {
            ApplyBackgroundColour(list, static_cast<std::uint32_t>(rgb));
        }
        if (const std::optional<QFont> font = QueryFontOption(Key(name, " Font"))) {
            list->setFont(*font);
        }
    }
    if (const std::optional<QFont> font = QueryFontOption(Key(name, " BaseFont"))) {
        window->setFont(*font);
    }
}

void SaveWindowSettings(QWidget* window, int listId, std::string_view name) {
    if (!IsToggleSet(Toggle::SaveWindowSettings) || window->isMinimized()) {
        return;
    }
    const bool maximized = window->isMaximized();
    WritePlacement(name, maximized ? window->normalGeometry() : window->geometry(), maximized);
    if (const QWidget* list = ListControl(window, listId)) {
        if (const std::optional<std::uint32_t> rgb = QueryBackgroundColour(list)) {
            WriteIntOption(Key(name, " BkGnd"), static_cast<std::int32_t>(*rgb));
        }
        if (list->testAttribute(Qt::WA_SetFont)) {
            WriteFontOption(Key(name, " Font"), list->font());
        }
    }
    if (window->testAttribute(Qt::WA_SetFont)) {
        WriteFontOption(Key(name, " BaseFont"), window->font());
    }
}

void CentreOnOwner(QWidget* window) {
    QWidget* owner = window->parentWidget();
    if (owner == nullptr) {
        owner = WidgetOf(GetMainWindow());
    }
    QRect area;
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
    window->move(area.x() + area.width() / 2 - size.width() / 2,
                 area.y() + area.height() / 2 - size.height() / 2);
}

QString FontToText(const QFont& font) {
    int points = font.pointSize();
    if (points <= 0) {
        points = QFontInfo(font).pointSize();
    }
    QString text = QString::number(points) + u'.';
    text += font.family() == HelvFamily() ? QString::fromLatin1(kHelv) : font.family();
    if (font.bold() && font.italic()) {
        text += QStringLiteral(" Bold Italic");
    } else if (font.bold()) {
        text += QStringLiteral(" Bold");
    } else if (font.italic()) {
        text += QStringLiteral(" Italic");
    }
    if (font.strikeOut()) {
        text += QStringLiteral(".Strikeout");
    }
    if (font.underline()) {
        text += QStringLiteral(".Underscore");
    }
    return text;
}

std::optional<QFont> FontFromText(std::string_view text) {
    const QStringList parts =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).split(u'.');
    bool ok = false;
    const int points = parts.front().trimmed().toInt(&ok);
    if (!ok || points <= 0 || parts.size() < 2) {
        return std::nullopt;
    }
    QString face = parts[1];
    bool bold = false;
    bool italic = false;
    if (const qsizetype at = face.indexOf(QStringLiteral(" Bold Italic")); at >= 0) {
        face.truncate(at);
        bold = italic = true;
    } else if (const qsizetype at = face.indexOf(QStringLiteral(" Italic")); at >= 0) {
        face.truncate(at);
        italic = true;
    } else if (const qsizetype at = face.indexOf(QStringLiteral(" Bold")); at >= 0) {
        face.truncate(at);
        bold = true;
    }
    if (face.trimmed().isEmpty()) {
        return std::nullopt;
    }
    QFont font(face == QLatin1String(kHelv) ? HelvFamily() : face);
    if (face == QLatin1String(kHelv)) {
        font.setStyleHint(QFont::SansSerif);
    }
    font.setPointSize(points);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(false);
    font.setStrikeOut(false);
    for (qsizetype i = 2; i < parts.size(); ++i) {
        if (parts[i].contains(QStringLiteral("Underscore"))) {
            font.setUnderline(true);
        }
        if (parts[i].contains(QStringLiteral("Strikeout"))) {
            font.setStrikeOut(true);
        }
    }
    return font;
}

std::optional<std::uint32_t> QueryBackgroundColour(const QWidget* control) {
    if (!control->testAttribute(Qt::WA_SetPalette) ||
        !control->palette().isBrushSet(QPalette::Active, QPalette::Base)) {
        return std::nullopt;
    }
    return control->palette().color(QPalette::Base).rgb() & 0xFFFFFFu;
}

void ApplyBackgroundColour(QWidget* control, std::uint32_t rgb) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, QColor::fromRgb(rgb & 0xFFFFFFu));
    control->setPalette(palette);
}

} // namespace zor
