// What the setup pages check and convert before they write a setting: the path tests of
// their fields, the clamped numbers, and the bits they own in "Toggles" and "Quoting".
#pragma once

#include "core/Boards.h"
#include "core/SettingKeys.h"
#include "resources/Texts.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zor {

// What a path field must name.
enum class PathKind {
    Program = 1,     // a command whose first word runs: as given, in our own folder or on PATH
    Directory = 2,   // an existing directory
    FilePattern = 3, // a pattern whose directory part is an existing directory
    WritableFile = 4 // a file that exists or can be created (the test leaves nothing behind)
};

// True when `text` passes the test of its kind; an empty text fails every kind. A relative
// path is taken from `base` when one is given (else from the current directory).
bool CheckPath(PathKind kind, const std::string& text, const std::string& base = {});

// The path with a leading "~" (alone or before "/") as the user's home folder, as a shell
// reads it; any other text as it is.
std::string ExpandHome(const std::string& path);

// The decimal value of `text` (0 without digits), clamped to low..high.
std::int32_t ClampedNumber(std::string_view text, std::int32_t low, std::int32_t high);

// `text` without its trailing blanks.
std::string WithoutTrailingBlanks(std::string text);

// `stored` with the bits of `mask` replaced by those of `bits`.
constexpr std::uint32_t ReplaceBits(std::uint32_t stored, std::uint32_t mask, std::uint32_t bits) {
    return (stored & ~mask) | (bits & mask);
}

// The style a page shows for a stored "Quoting": 1, 2 and 4 as stored, anything else None.
std::int32_t ShownQuotingStyle(std::int32_t quoting);

// The fields of a board, as the checks name the one at fault.
enum class BoardField { Name, BbsId, Host, User, RemotePacket, RemoteReply, PacketFolder };

struct BoardProblem {
    Text text; // tells the user, with the field's text for its "%s" where it has one
    BoardField field;
};

// What keeps a board from being stored, checked field by field in the order above; nullopt
// when nothing does. A name may not be one of `otherNames` (without case); an empty remote
// name or packet folder stands for the default. Every field is refused with a control
// character in it: a line break would end a command on the server's control connection.
std::optional<BoardProblem> CheckBoard(const Board& board, std::span<const std::string> otherNames);

// A host name or address alone: letters, digits and ".-_:[]", no scheme, user or path.
bool IsUsableHost(std::string_view host);
// A file name at the top of the board's server: not empty, no "/" or "\\", not "." or "..";
// over HTTPS a path of such names ("bbs/qwk.ssjs", "/qwk.ssjs"), never a scheme or a host.
bool IsUsableRemoteName(std::string_view name, BoardProtocol protocol);
bool HasControlCharacters(std::string_view text);

} // namespace zor
