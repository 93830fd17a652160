#include "core/Settings.h"

#include "core/Paths.h"
#include "core/RawSettings.h"
#include "core/TextUtil.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zor {

namespace {

// File layout: lines separated by LF. Every line inside a "[ZORMail]" section that has an
// "=" and is not a comment is "key=value": the key is the text before the first "=", kept
// exactly (blanks included, case-sensitive), the value everything after it. Values escape
// what would break the line: "\\" for a backslash, "\r" for CR, "\n" for LF and "\0" for
// NUL; a backslash before any other character stands for itself. Integers are decimal
// text, data values two lower-case hex digits per byte. Every other line (comments,
// other sections, garbage, later duplicates of a key) is kept exactly as it was read.
const char* const kSection = "[ZORMail]";

// Stored text of at most this length is compared before a string or data write.
constexpr std::size_t kCompareLimit = 256;

struct IniLine {
    std::string text; // the raw line, or the key of an entry line
    bool entry = false;
};

struct SettingsState {
    std::mutex mutex;
    bool open = false;
    bool dirty = false;           // memory holds values the file does not
    bool writable = true;         // false when the file could not be read, or is only read
    bool failureReported = false; // the user has heard of a failed save in this run
    std::string pendingReport;    // the reason of a failed save not yet reported
    std::string path;
    std::vector<IniLine> lines;
    std::size_t insertAt = 0; // where a new key goes: after the last entry of the section
    bool hasSection = false;
    std::map<std::string, std::string, std::less<>> values; // decoded
};

SettingsState& State() {
    static SettingsState state;
    return state;
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string EscapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string UnescapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        switch (value[i + 1]) {
        case '\\':
            out += '\\';
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case '0':
            out += '\0';
            break;
        default:
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

std::string ToHex(std::span<const std::uint8_t> data) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (const std::uint8_t byte : data) {
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::vector<std::uint8_t>> FromHex(std::string_view text) {
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> data(text.size() / 2);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        data[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return data;
}

bool IsSectionHeader(std::string_view trimmed) {
    return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']';
}

bool IsComment(std::string_view trimmed) {
    return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

// A key that would not read back as the same key line is refused.
bool IsValidKey(std::string_view key) {
    if (key.empty() || key.find_first_of("=\r\n") != std::string_view::npos) {
        return false;
    }
    const std::string_view trimmed = Trim(key);
    return !trimmed.empty() && trimmed.front() != '[' && !IsComment(trimmed);
}

void ParseLine(SettingsState& state, std::string line, bool& inSection) {
    const std::string_view trimmed = Trim(line);
    if (IsSectionHeader(trimmed)) {
        inSection = trimmed == kSection;
        if (inSection && !state.hasSection) {
            state.hasSection = true;
            state.insertAt = state.lines.size() + 1;
        }
        state.lines.push_back({std::move(line), false});
        return;
    }
    const std::size_t equals = line.find('=');
    if (inSection && equals != std::string::npos && !IsComment(trimmed) && equals > 0) {
        std::string key = line.substr(0, equals);
        std::string_view value = std::string_view(line).substr(equals + 1);
        if (!value.empty() && value.back() == '\r') {
            value.remove_suffix(1); // a file edited with CR LF line ends
        }
        if (state.values.emplace(key, UnescapeValue(value)).second) {
            state.lines.push_back({std::move(key), true});
            state.insertAt = state.lines.size();
            return;
        }
    }
    state.lines.push_back({std::move(line), false});
}

std::string Render(const SettingsState& state) {
    std::string out;
    for (const IniLine& line : state.lines) {
        if (line.entry) {
            out += line.text;
            out += '=';
            out += EscapeValue(state.values.find(line.text)->second);
        } else {
            out += line.text;
        }
        out += '\n';
    }
    return out;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A read-only settings file stays untouched (the user may have chosen so at start-up).
bool IsReadOnlyFile(const std::string& path, mode_t& mode) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        mode = 0644;
        return false;
    }
    mode = info.st_mode & 07777;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

// Writes the whole file to a temporary file beside it and renames that over the old one, so
// a failure at any point leaves the old file as it was. Empty, or why the save failed; a
// file we must leave alone (read-only, unreadable) is no failure to report.
std::optional<std::string> SaveFile(SettingsState& state) {
    std::error_code ec;
    fs::path target = state.path;
    if (fs::is_symlink(target, ec)) {
        target = fs::canonical(target, ec);
        if (ec) {
            return ec.message();
        }
    }
    mode_t mode = 0;
    if (!state.writable || IsReadOnlyFile(target.string(), mode)) {
        return std::string();
    }
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    fs::create_directories(dir, ec);
    // A hidden temporary beside the target, so that the rename stays on one file system.
    std::string name = ".";
    name += target.filename().string();
    name += ".XXXXXX";
    std::string temp = (dir / name).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    const bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, Render(state)) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
        const std::string reason = std::strerror(written && closed ? errno : writeError);
        ::unlink(temp.c_str());
        return reason;
    }
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return std::nullopt;
}

// Saves, and keeps the reason of the run's first real failure for the user.
bool Save(SettingsState& state) {
    const std::optional<std::string> failure = SaveFile(state);
    if (failure && !failure->empty() && !state.failureReported) {
        state.failureReported = true;
        state.pendingReport = *failure;
    }
    return !failure;
}

const std::string* Find(const SettingsState& state, std::string_view key) {
    if (!state.open) {
        return nullptr;
    }
    const auto it = state.values.find(key);
    return it != state.values.end() ? &it->second : nullptr;
}

// Stores the value in memory, then in the file. When the file cannot be written the value
// stays in memory for this session and goes to the file with the next successful write.
bool Store(SettingsState& state, std::string_view key, std::string value) {
    if (!state.open || !IsValidKey(key)) {
        return false;
    }
    const auto [it, added] = state.values.insert_or_assign(std::string(key), std::move(value));
    if (added) {
        if (!state.hasSection) {
            state.lines.push_back({kSection, false});
            state.hasSection = true;
            state.insertAt = state.lines.size();
        }
        state.lines.insert(state.lines.begin() + static_cast<std::ptrdiff_t>(state.insertAt),
                           {it->first, true});
        ++state.insertAt;
    }
    state.dirty = !Save(state);
    return !state.dirty;
}

std::int32_t QueryInt(const SettingsState& state, std::string_view key, std::int32_t fallback) {
    const std::string* value = Find(state, key);
    // The profile interface read integers through a 32-byte buffer.
    return value == nullptr || value->empty()
               ? fallback
               : ParseDecimal(std::string_view(*value).substr(0, 31));
}

bool WriteInt(SettingsState& state, std::string_view key, std::int32_t value,
              bool storeAbsent = false) {
    if ((!storeAbsent || Find(state, key) != nullptr) && QueryInt(state, key, 0) == value) {
        return true;
    }
    return Store(state, key, std::to_string(value));
}

// Tells the user of the run's first failed save, outside the lock: the message box may
// itself read settings.
void ReportSaveFailure() {
    SettingsState& state = State();
    std::string reason;
    std::string path;
    {
        std::lock_guard lock(state.mutex);
        reason.swap(state.pendingReport);
        path = state.path;
    }
    if (!reason.empty()) {
        ShowMessage(nullptr, Text::SettingsWriteFailed, WarningStyle, path.c_str(), reason.c_str());
    }
}

// Runs a write under the store's lock, then reports a failed save.
template <class Write> bool Locked(Write write) {
    bool result = false;
    {
        SettingsState& state = State();
        std::lock_guard lock(state.mutex);
        result = write(state);
    }
    ReportSaveFailure();
    return result;
}

} // namespace

int OpenSettings(const std::string& path, std::string* reason, SettingsWrites writes) {
    SettingsState& state = State();
    std::lock_guard lock(state.mutex);
    state.open = true;
    state.dirty = false;
    state.writable = true;
    state.failureReported = false;
    state.pendingReport.clear();
    state.path = path;
    state.lines.clear();
    state.values.clear();
    state.insertAt = 0;
    state.hasSection = false;

    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) {
        state.writable = writes == SettingsWrites::ToFile;
        return 0; // created by the first write
    }
    std::string why;
    std::vector<char> text;
    if (!CanReadRegularFile(path, why) || ReadWholeFile(path, false, text) != 0) {
        // Never replace a file whose settings we could not see.
        state.writable = false;
        if (reason != nullptr) {
            *reason = why.empty() ? std::strerror(EIO) : why;
        }
        return -1;
    }
    state.writable = writes == SettingsWrites::ToFile;
    bool inSection = false;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = std::find(text.begin() + std::ptrdiff_t(start), text.end(), '\n');
        const auto stop = std::size_t(end - text.begin());
        ParseLine(state, std::string(text.data() + start, stop - start), inSection);
        start = stop + 1;
    }
    return 0;
}

void CloseSettings() {
    SettingsState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.open && state.dirty) {
        SaveFile(state); // a failure was reported with the first one
    }
    state.open = false;
    state.dirty = false;
    state.path.clear();
    state.lines.clear();
    state.values.clear();
    state.hasSection = false;
    state.insertAt = 0;
}

std::string SettingsPath() {
    SettingsState& state = State();
    std::lock_guard lock(state.mutex);
    return state.open ? state.path : std::string();
}

std::int32_t QueryIntOption(std::string_view key, std::int32_t fallback) {
    SettingsState& state = State();
    std::lock_guard lock(state.mutex);
    return QueryInt(state, key, fallback);
}

std::string QueryStringOption(std::string_view key, std::string_view fallback,
                              std::size_t bufferSize) {
    SettingsState& state = State();
    std::lock_guard lock(state.mutex);
    if (bufferSize == 0) {
        return {};
    }
    const std::string* value = Find(state, key);
    const std::string_view text = value != nullptr ? std::string_view(*value) : fallback;
    return std::string(text.substr(0, bufferSize - 1));
}

bool QueryDataOption(std::string_view key, std::vector<std::uint8_t>& data, std::size_t maxSize) {
    SettingsState& state = State();
    std::lock_guard lock(state.mutex);
    data.clear();
    const std::string* value = Find(state, key);
    if (value == nullptr) {
        return false;
    }
    auto bytes = FromHex(*value);
    if (!bytes) {
        return false;
    }
    bytes->resize(std::min(bytes->size(), maxSize));
    data = std::move(*bytes);
    return true;
}

bool WriteIntOption(std::string_view key, std::int32_t value) {
    return Locked([&](SettingsState& state) { return WriteInt(state, key, value); });
}

bool StoreIntOption(std::string_view key, std::int32_t value) {
    return Locked([&](SettingsState& state) { return WriteInt(state, key, value, true); });
}

bool WriteStringOption(std::string_view key, std::string_view text) {
    return Locked([&](SettingsState& state) {
        if (text.size() < kCompareLimit) {
            // The whole stored text is compared, so a longer stored text that merely starts
            // with the new one is still replaced.
            const std::string* stored = Find(state, key);
            if (text == (stored != nullptr ? std::string_view(*stored) : std::string_view())) {
                return true;
            }
        }
        return Store(state, key, std::string(text));
    });
}

bool WriteDataOption(std::string_view key, std::span<const std::uint8_t> data) {
    return Locked([&](SettingsState& state) {
        if (data.size() <= kCompareLimit) {
            const std::string* stored = Find(state, key);
            if (stored != nullptr) {
                const auto bytes = FromHex(*stored);
                if (bytes && std::ranges::equal(*bytes, data)) {
                    return true;
                }
            }
        }
        return Store(state, key, ToHex(data));
    });
}

namespace {

// A family member's key: the pattern with `name` in place of its "%s".
std::string MemberKey(const char* pattern, std::string_view name) {
    std::string key(pattern);
    if (const std::size_t at = key.find("%s"); at != std::string::npos) {
        key.replace(at, 2, name);
    }
    return key;
}

} // namespace

std::int32_t Query(const IntSetting& setting) {
    return QueryIntOption(setting.key, setting.fallback);
}

bool IsOn(const IntSetting& setting) {
    return Query(setting) != 0;
}

std::int32_t QueryShown(const IntSetting& setting) {
    return QueryIntOption(setting.key, setting.shown);
}

std::string Query(const TextSetting& setting) {
    return QueryStringOption(setting.key, setting.fallback, setting.maxLength + 1);
}

std::string QueryShown(const TextSetting& setting) {
    return QueryStringOption(setting.key, setting.shown, setting.maxLength + 1);
}

std::optional<std::string> QueryStored(const TextSetting& setting) {
    SettingsState& state = State();
    std::lock_guard lock(state.mutex);
    const std::string* value = Find(state, setting.key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return value->substr(0, setting.maxLength);
}

bool Query(const DataSetting& setting, std::vector<std::uint8_t>& data) {
    return QueryDataOption(setting.key, data, setting.maxSize);
}

bool Write(const IntSetting& setting, std::int32_t value) {
    return WriteIntOption(setting.key, value);
}

bool Store(const IntSetting& setting, std::int32_t value) {
    return StoreIntOption(setting.key, value);
}

bool Write(const TextSetting& setting, std::string_view text) {
    return WriteStringOption(setting.key, text);
}

bool Write(const DataSetting& setting, std::span<const std::uint8_t> data) {
    return WriteDataOption(setting.key, data);
}

std::int32_t Query(const IntFamily& family, std::string_view name) {
    return QueryIntOption(MemberKey(family.pattern, name), family.fallback);
}

bool Store(const IntFamily& family, std::string_view name, std::int32_t value) {
    return StoreIntOption(MemberKey(family.pattern, name), value);
}

std::string Query(const TextFamily& family, std::string_view name) {
    return QueryStringOption(MemberKey(family.pattern, name), family.fallback,
                             family.maxLength + 1);
}

bool Write(const TextFamily& family, std::string_view name, std::string_view text) {
    return WriteStringOption(MemberKey(family.pattern, name), text);
}

bool Query(const DataFamily& family, std::string_view name, std::vector<std::uint8_t>& data) {
    return QueryDataOption(MemberKey(family.pattern, name), data, family.maxSize);
}

bool Write(const DataFamily& family, std::string_view name, std::span<const std::uint8_t> data) {
    return WriteDataOption(MemberKey(family.pattern, name), data);
}

std::uint32_t QueryStoredBits(const IntSetting& setting) {
    return static_cast<std::uint32_t>(QueryIntOption(setting.key, 0));
}

bool IsToggleSet(std::uint32_t bit) {
    return (static_cast<std::uint32_t>(Query(Key::Toggles)) & bit) != 0;
}

void SetToggle(std::uint32_t mask, bool on) {
    // One lock over the read and the write, so two changes of different bits never lose
    // each other.
    Locked([&](SettingsState& state) {
        auto toggles = static_cast<std::uint32_t>(QueryInt(state, Key::Toggles.key, 0));
        toggles = on ? (toggles | mask) : (toggles & ~mask);
        return WriteInt(state, Key::Toggles.key, static_cast<std::int32_t>(toggles));
    });
}

} // namespace zor
