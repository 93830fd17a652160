// The settings store by text key, below the declared keys of core/SettingKeys.h. Only the
// store itself and tests that plant stored values use it; the program reads and writes
// through the typed functions of core/Settings.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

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

} // namespace zor
