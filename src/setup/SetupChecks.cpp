/*
 * Tests and converts what the user typed on the setup pages before it is stored. CheckPath sorts a
 * path by its kind and asks the file system about it, taking relative directories and files from a
 * base folder. CheckBoard runs a board's fields through the text checks, the host and remote name
 * rules and CheckPath, and returns the first problem with the field it belongs to. The functions
 * share no state, but their answers about paths hold only for the moment of the call.
 */
#include "setup/SetupChecks.h"

#include "core/Boards.h"
#include "core/RecoveryFiles.h"
#include "core/TextUtil.h"
#include "external/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zor {

namespace {

// `path` must not be empty when a base is given, since front() needs a character. CheckPath
// refuses empty text first, and DirectoryOfPattern returns at least ".".
std::string FromBase(const std::string& path, const std::string& base) {
    return base.empty() || path.front() == '/' ? path : (fs::path(base) / path).string();
}

// The directory part of a pattern: up to its last "/", or the current directory.
std::string DirectoryOfPattern(const std::string& pattern) {
    const std::size_t slash = pattern.rfind('/');
    return slash == std::string::npos ? std::string(".") : pattern.substr(0, slash + 1);
}

bool IsWritableFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        // An existing entry passes without being opened, unless it is a directory.
        return !S_ISDIR(info.st_mode);
    }
    // Only a file this test created is deleted again.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Reached for a missing parent directory or a lack of rights, and also for a dangling symbolic
    // link: stat fails on it, and O_EXCL refuses to create a file through it.
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    ::unlink(path.c_str());
    return true;
}

} // namespace

std::string ExpandHome(const std::string& path) {
    // Only "~" and "~/..." go on; "~ann/mail" is returned as it is.
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) {
        return path;
    }
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the user's entry in the password database.
    if (home == nullptr || *home == '\0') {
        const passwd* user = ::getpwuid(::getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    // substr(1) keeps the slash: "~/mail" with the home "/home/u" gives "/home/u/mail". With no
    // home found, the text stays unchanged.
    return home != nullptr ? home + path.substr(1) : path;
}

bool CheckPath(PathKind kind, const std::string& text, const std::string& base) {
    if (text.empty()) {
        return false;
    }
    switch (kind) {
    case PathKind::Program: {
        // Only the text before the first blank is tested, so "zip -j" looks for "zip". `base`
        // plays no part for programs.
        const std::string program = ResolveProgram(text.substr(0, text.find(' ')));
        return !program.empty() && ::access(program.c_str(), X_OK) == 0;
    }
    case PathKind::Directory:
        return IsDirectory(FromBase(text, base));
    case PathKind::FilePattern:
        return IsDirectory(FromBase(DirectoryOfPattern(text), base));
    case PathKind::WritableFile:
        return IsWritableFile(FromBase(text, base));
    }
    return false;
}

std::int32_t ClampedNumber(std::string_view text, std::int32_t low, std::int32_t high) {
    // `low` must not be above `high`, or std::clamp is undefined. Text without digits counts as 0
    // and is then raised to `low` where that is greater.
    return std::clamp(ParseDecimal(text), low, high);
}

std::string WithoutTrailingBlanks(std::string text) {
    // For a text of blanks alone the search returns npos, and npos + 1 wraps to 0, so everything
    // is erased. Tabs are not removed.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::int32_t ShownQuotingStyle(std::int32_t quoting) {
    // The style is the low byte; the bits above it do not affect the choice.
    const std::int32_t style = quoting & 0xFF;
    return style == Quoting::Initials || style == Quoting::Arrow || style == Quoting::Custom
               ? style
               : Quoting::None;
}

bool HasControlCharacters(std::string_view text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and every
    // accented letter in UTF-8 would count as a control character.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool IsUsableHost(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view(".-_:[]").find(c) != std::string_view::npos;
    });
}

namespace {

bool IsUsableFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos && !HasControlCharacters(name);
}

} // namespace

bool IsUsableRemoteName(std::string_view name, BoardProtocol protocol) {
    if (protocol != BoardProtocol::Https) {
        return IsUsableFileName(name);
    }
    // A path on the board's web server ("bbs/qwk.ssjs"): every part a file name, so no
    // "..", and no empty part, which is how a scheme or a host ("//host") would begin.
    if (name.starts_with('/')) {
        // Just one slash is dropped: "//host" becomes "/host", whose first part is empty and is
        // refused below.
        name.remove_prefix(1);
    }
    // "bbs/qwk.ssjs" is tested as "bbs" and then, from start 4, as "qwk.ssjs". After a final slash
    // `start` equals the length, which substr allows; the part is empty, so "bbs/" is refused.
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        if (!IsUsableFileName(name.substr(start, slash - start))) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

std::optional<BoardProblem> CheckBoard(const Board& board,
                                       std::span<const std::string> otherNames) {
    const std::pair<BoardField, const std::string*> fields[] = {
        {BoardField::Name, &board.name},
        {BoardField::BbsId, &board.bbsId},
        {BoardField::Host, &board.host},
        {BoardField::User, &board.user},
        {BoardField::RemotePacket, &board.remotePacket},
        {BoardField::RemoteReply, &board.remoteReply},
        {BoardField::PacketFolder, &board.packetFolder},
    };
    // This pass over all fields comes first, so a control character in the last field is reported
    // before a missing name.
    for (const auto& [field, text] : fields) {
        if (HasControlCharacters(*text)) {
            return BoardProblem{Text::BoardFieldHasControls, field};
        }
    }
    if (board.name.empty()) {
        return BoardProblem{Text::BoardNameMissing, BoardField::Name};
    }
    // `otherNames` must leave out the board's own stored name, or editing a board without renaming
    // it would be refused.
    if (std::any_of(otherNames.begin(), otherNames.end(),
                    [&](const std::string& other) { return EqualsNoCase(other, board.name); })) {
        return BoardProblem{Text::BoardNameTaken, BoardField::Name};
    }
    if (!IsUsableBbsId(board.bbsId) || board.bbsId.size() > Key::BoardBbsId.maxLength) {
        return BoardProblem{Text::BoardBbsIdUnfit, BoardField::BbsId};
    }
    if (!IsUsableHost(board.host)) {
        return BoardProblem{Text::BoardHostUnfit, BoardField::Host};
    }
    for (const auto& [field, name] : {std::pair{BoardField::RemotePacket, &board.remotePacket},
                                      std::pair{BoardField::RemoteReply, &board.remoteReply}}) {
        // An empty name skips the test because it stands for the default.
        if (!name->empty() && !IsUsableRemoteName(*name, board.protocol)) {
            return BoardProblem{Text::BoardRemoteNameUnfit, field};
        }
    }
    // No base is passed, so a relative folder is taken from the current directory.
    if (!board.packetFolder.empty() && !CheckPath(PathKind::Directory, board.packetFolder)) {
        return BoardProblem{Text::BoardFolderUnfit, BoardField::PacketFolder};
    }
    return std::nullopt;
}

} // namespace zor
