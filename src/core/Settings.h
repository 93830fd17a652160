// The settings store: every option of the program lives in one INI file under the
// section [ZORMail]. Integers are decimal text, strings as they are, data values as hex.
// All functions are safe to call from any thread; a write replaces the file atomically
// (temporary file, flush, rename) and keeps lines it does not understand.
// The first save of a run that fails is reported to the user once (Text::SettingsWriteFailed); the
// values stay in memory for the rest of the run.
#pragma once

#include "core/SettingKeys.h"

#include <cstdint>
#include <optional>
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

// The stored value, or the setting's fallback when the key is absent or stored empty. A
// stored text that is not a number reads as 0.
std::int32_t Query(const IntSetting& setting);
// A switch: on when the stored value (or the fallback) is not 0.
bool IsOn(const IntSetting& setting);
// As Query, but what a setup page shows while the key is absent.
std::int32_t QueryShown(const IntSetting& setting);
// The stored text or the fallback, cut to the setting's length.
std::string Query(const TextSetting& setting);
std::string QueryShown(const TextSetting& setting);
// The stored text (empty included), cut to the setting's length; nothing while absent.
std::optional<std::string> QueryStored(const TextSetting& setting);
// True when a value was stored; `data` receives at most the setting's size of it.
bool Query(const DataSetting& setting, std::vector<std::uint8_t>& data);

// True on success or when nothing had to be written. A 0 for an absent key stores nothing,
// so later readers keep getting the fallback.
bool Write(const IntSetting& setting, std::int32_t value);
// As Write, but an absent key is always written, 0 included: for values where 0 is a choice
// of its own (black, a switch turned off) and an absent key means another.
bool Store(const IntSetting& setting, std::int32_t value);
bool Write(const TextSetting& setting, std::string_view text);
bool Write(const DataSetting& setting, std::span<const std::uint8_t> data);

// The members of a family, `name` standing for its "%s".
std::int32_t Query(const IntFamily& family, std::string_view name);
bool Store(const IntFamily& family, std::string_view name, std::int32_t value);
std::string Query(const TextFamily& family, std::string_view name);
bool Write(const TextFamily& family, std::string_view name, std::string_view text);
bool Query(const DataFamily& family, std::string_view name, std::vector<std::uint8_t>& data);
bool Write(const DataFamily& family, std::string_view name, std::span<const std::uint8_t> data);

// The stored value as bits, 0 while the key is absent: the start of a read-modify-write of
// a bit set, where each writer changes only the bits it owns.
std::uint32_t QueryStoredBits(const IntSetting& setting);

// True when `bit` is set in "Toggles", or, while the key is absent, in Toggle::Fallbacks.
bool IsToggleSet(std::uint32_t bit);
// Read-modify-write of the bits in `mask`; the other bits keep their stored value.
void SetToggle(std::uint32_t mask, bool on);

} // namespace zor
