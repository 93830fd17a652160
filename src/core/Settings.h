// The settings store: every option of the program lives in one INI file under the
// section [ZORMail]. Integers are decimal text, strings as they are, data values as hex.
// All functions are safe to call from any thread; a write replaces the file atomically
// (temporary file, flush, rename) and keeps lines it does not understand.
// The first save of a run that fails is reported to the user once (Text::SettingsWriteFailed); the
// values stay in memory for the rest of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// Opens (or creates on first write) the settings file. Without an open file every query
// returns its fallback and every write is dropped. -1 and `reason` when the file exists
// but cannot be read (a FIFO, a directory, no access): then it is never written.
// With SettingsWrites::MemoryOnly the file is read but never written: changes last until
// CloseSettings.
enum class SettingsWrites { ToFile, MemoryOnly };
int OpenSettings(const std::string& path, std::string* reason = nullptr,
                 SettingsWrites writes = SettingsWrites::ToFile);
void CloseSettings();
std::string SettingsPath();

// The stored value, or the fallback when the key is absent or stored empty. A stored text
// that is not a number reads as 0.
std::int32_t QueryIntOption(std::string_view key, std::int32_t fallback);
// The stored text or the fallback, cut to bufferSize - 1 bytes.
std::string QueryStringOption(std::string_view key, std::string_view fallback,
                              std::size_t bufferSize);
// True when a value was stored; `data` receives at most maxSize bytes of it.
bool QueryDataOption(std::string_view key, std::vector<std::uint8_t>& data, std::size_t maxSize);

// True on success or when nothing had to be written. A 0 for an absent key stores nothing.
bool WriteIntOption(std::string_view key, std::int32_t value);
// As WriteIntOption, but an absent key is always written, 0 included: for values where 0 is
// a choice of its own (black) and an absent key means another.
bool StoreIntOption(std::string_view key, std::int32_t value);
bool WriteStringOption(std::string_view key, std::string_view text);
bool WriteDataOption(std::string_view key, std::span<const std::uint8_t> data);

// The bits of the "Toggles" key. Change them with QueryIntOption("Toggles", 0), then
// WriteIntOption; readers pass their own fallback (ToggleFallbacks while the key is absent).
namespace Toggle {
constexpr std::uint32_t SaveWindowSettings = 0x00000001;
constexpr std::uint32_t TwitFilter = 0x00000002;
constexpr std::uint32_t AutoFormatReplies = 0x00000004;
constexpr std::uint32_t FidonetTaglines = 0x00000008;
constexpr std::uint32_t TaglinesEnabled = 0x00000010;
constexpr std::uint32_t RandomTagline = 0x00000020;
constexpr std::uint32_t BeepOnMyMail = 0x00000040;
constexpr std::uint32_t SaveBookmarks = 0x00000080;
constexpr std::uint32_t KeepMessageListOpen = 0x00000100;
constexpr std::uint32_t ShowAllConferences = 0x00000200;
constexpr std::uint32_t AlwaysAppend = 0x00000400;
constexpr std::uint32_t InternalEditor = 0x00000800;
constexpr std::uint32_t AutoWelcome = 0x00001000;
constexpr std::uint32_t AutoNews = 0x00002000;
constexpr std::uint32_t AutoFiles = 0x00004000;
constexpr std::uint32_t AutoGoodbye = 0x00008000;
constexpr std::uint32_t PrintRaw = 0x00010000;
constexpr std::uint32_t ExpandTabs = 0x00020000;
constexpr std::uint32_t ConferenceJumping = 0x00040000;
constexpr std::uint32_t StripRe = 0x00080000;
constexpr std::uint32_t SortByDate = 0x00100000;
// What the code acting on the bits assumes while "Toggles" is absent.
constexpr std::uint32_t Fallbacks = SaveWindowSettings | AutoFormatReplies | TaglinesEnabled |
                                    RandomTagline | BeepOnMyMail | SaveBookmarks | InternalEditor |
                                    ExpandTabs | SortByDate;
} // namespace Toggle

// True when `bit` is set in "Toggles", or, while the key is absent, in Toggle::Fallbacks.
bool IsToggleSet(std::uint32_t bit);
// Read-modify-write of the bits in `mask`; the other bits keep their stored value.
void SetToggle(std::uint32_t mask, bool on);

} // namespace zor
