/*
 * Stores replies that are waiting to be sent and moves them out of the work directory before it is
 * cleaned. A reply file is a row of 128-byte blocks: the BBS id, then each reply as a header with
 * its block count and a body. AppendDurably adds to such a file. KeepRecoveryFile recognises one
 * by its name and first block and renames it into the program directory or, when a kept file is
 * already there, has MoveReplies merge the two.
 */
#include "core/RecoveryFiles.h"

#include "core/Paths.h"
#include "core/TextUtil.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace zor {

namespace {

constexpr std::size_t Block = 128;
constexpr std::string_view Extension = ".MSG";

// One write; only a signal that came before any byte was written repeats it.
ssize_t WriteOnce(int fd, const char* data, std::size_t size) {
    ssize_t written;
    do {
        written = ::write(fd, data, size);
    } while (written < 0 && errno == EINTR);
    return written;
}

// Opens the file for appending, or creates it; `created` says which.
int OpenForAppend(const std::string& path, bool& created) {
    created = false;
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL makes the open fail if the file appeared since the first try, so `created` is
        // true only for a file this call made.
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        created = fd >= 0;
    }
    return fd;
}

// The BBS id of a recovery file that holds at least one reply block: named BBSID.MSG and
// starting with the id, blank-padded. Empty for any other file.
std::string RecoveryFileId(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    if (name.size() <= Extension.size() || !name.ends_with(Extension)) {
        return {};
    }
    const std::string id = name.substr(0, name.size() - Extension.size());
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISREG(link.st_mode)) {
        return {};
    }
    std::string reason;
    const int fd = OpenRegularFile(path, reason);
    if (!IsUsableBbsId(id) || fd < 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return {};
    }
    struct stat st {};
    std::string first(Block, '\0');
    // Two blocks, 256 bytes, are the least that hold an id and one reply block.
    const bool holdsReplies = ::fstat(fd, &st) == 0 && std::size_t(st.st_size) >= 2 * Block &&
                              ReadFully(fd, first.data(), Block) == Block;
    ::close(fd);
    return holdsReplies && first == ReplyFileFirstBlock(id) ? id : std::string();
}

RecoveryStepHook g_stepHook = nullptr;

void StepDone() {
    if (g_stepHook != nullptr) {
        g_stepHook();
    }
}

// The whole replies of a reply file after its first block, each as its header and body;
// they end at a block count that is no number of blocks, and the last is cut to the file.
std::vector<std::span<const char>> SplitReplies(std::span<const char> file) {
    std::vector<std::span<const char>> replies;
    // A file of 1000 bytes has 7 whole blocks, so end is 896. With a count of 3 at 128 the next
    // reply starts at 512; a count of 5 there asks for 640 bytes and is cut to the 384 left.
    const std::size_t end = file.size() / Block * Block;
    for (std::size_t at = Block; at < end;) {
        const std::int32_t count = ParseDecimal(
            std::string_view(file.data() + at + ReplyBlockCountOffset, ReplyBlockCountWidth));
        // A count of 0 would never move `at` on, and the loop would not end.
        if (count <= 0) {
            break;
        }
        const std::size_t size = std::min(std::size_t(count) * Block, end - at);
        replies.push_back(file.subspan(at, size));
        at += size;
    }
    return replies;
}

} // namespace

// The id becomes a file name in RecoveryFilePath and KeptRecoveryPath, so separators, control
// characters and the stem of ReplyEditFile in any letter case are refused. ".." is refused
// anywhere, so "A..B" fails too.
bool IsUsableBbsId(std::string_view id) {
    const std::string_view editFile = ReplyEditFile;
    const std::string_view editStem = editFile.substr(0, editFile.find('.'));
    if (id.empty() || id == "." || id.find("..") != std::string_view::npos ||
        (id.size() == editStem.size() && strncasecmp(id.data(), editStem.data(), id.size()) == 0)) {
        return false;
    }
    return std::none_of(id.begin(), id.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == '/' || c == '\\';
    });
}

std::string PrintableBbsId(std::string_view id) {
    std::string shown(id);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return shown;
}

std::string RecoveryFilePath(const std::string& bbsId) {
    return GetWorkDir() + "/" + bbsId + std::string(Extension);
}

std::string KeptRecoveryPath(const std::string& bbsId) {
    return GetProgramDir() + bbsId + std::string(Extension) + ".unsent";
}

// The result is 128 bytes whatever the id: "ABC" is followed by 125 blanks, and an id longer than
// the block is cut. RecoveryFileId compares a file's first block with it byte for byte.
std::string ReplyFileFirstBlock(std::string_view bbsId) {
    std::string block(Block, ' ');
    block.replace(0, std::min(bbsId.size(), Block), bbsId.substr(0, Block));
    return block;
}

int AppendDurably(const std::string& path, std::span<const char> firstBlock,
                  std::span<const char> data) {
    bool created = false;
    const int fd = OpenForAppend(path, created);
    if (fd < 0) {
        return errno;
    }
    std::vector<char> bytes;
    if (created) {
        bytes.assign(firstBlock.begin(), firstBlock.end());
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    struct stat st {};
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    // Whole blocks only: a tail left by a crash in the middle of a write would shift every
    // reply that follows.
    const off_t start = st.st_size - st.st_size % off_t{Block};
    // A file of 300 bytes has a tail of 44, so start is 256 and the tail is cut off.
    if (error == 0 && start != st.st_size && ::ftruncate(fd, start) != 0) {
        error = errno;
    }
    if (error == 0) {
        const ssize_t written = WriteOnce(fd, bytes.data(), bytes.size());
        if (written != ssize_t(bytes.size())) {
            error = written < 0 ? errno : ENOSPC;
            if (written > 0 && ::ftruncate(fd, start) != 0) {
                error = errno; // the partial reply stays; loading stops at its header
            }
        } else if (::fsync(fd) != 0) {
            error = errno;
        }
    }
    ::close(fd);
    if (error != 0 && created) {
        ::unlink(path.c_str());
    }
    return error != 0 ? error : SyncFolderOf(path);
}

// A reply counts as held only when its header and body match byte for byte. With A, A, B in `into`
// and A, A, A, C in `from`, the first two A's are spent and the result is A, A, B, A, C.
std::vector<char> MergeReplyFiles(std::span<const char> into, std::span<const char> from,
                                  std::string_view bbsId) {
    std::vector<char> merged;
    if (into.size() >= Block) {
        merged.assign(into.begin(), into.begin() + Block);
    } else {
        const std::string first = ReplyFileFirstBlock(bbsId);
        merged.assign(first.begin(), first.end());
    }
    // How often `into` holds each reply, spent as `from` names it again.
    std::map<std::string_view, int> held;
    for (const std::span<const char> reply : SplitReplies(into)) {
        merged.insert(merged.end(), reply.begin(), reply.end());
        ++held[std::string_view(reply.data(), reply.size())];
    }
    for (const std::span<const char> reply : SplitReplies(from)) {
        const auto it = held.find(std::string_view(reply.data(), reply.size()));
        if (it != held.end() && it->second > 0) {
            --it->second;
        } else {
            merged.insert(merged.end(), reply.begin(), reply.end());
        }
    }
    return merged;
}

int MoveReplies(const std::string& from, const std::string& into, std::string_view bbsId,
                std::vector<char>& merged) {
    merged.clear();
    std::vector<char> source;
    std::vector<char> target;
    if (ReadWholeFile(from, false, source) != 0) {
        return EIO;
    }
    const bool targetRead = !FileExists(into) || ReadWholeFile(into, false, target) == 0;
    // Merged before the check below, so the caller gets the source's replies even when the target
    // could not be read.
    merged = MergeReplyFiles(target, source, bbsId);
    // Never write over replies that could not be read.
    if (!targetRead) {
        return EIO;
    }
    // The target is replaced before the source goes. After a crash in between, a second run finds
    // the replies already held and does not add them again.
    if (const int error = ReplaceFile(into, merged); error != 0) {
        return error;
    }
    StepDone();
    if (::unlink(from.c_str()) != 0 && errno != ENOENT) {
        return errno;
    }
    const int error = SyncFolderOf(from);
    StepDone();
    return error;
}

void SetRecoveryStepHook(RecoveryStepHook hook) {
    g_stepHook = hook;
}

// 0 lets CleanWorkDir delete the file: either it is no recovery file or its replies are now in the
// kept one. -1 makes CleanWorkDir leave it where it is.
int KeepRecoveryFile(WindowHandle owner, const std::string& path) {
    const std::string id = RecoveryFileId(path);
    if (id.empty()) {
        return 0;
    }
    const std::string kept = KeptRecoveryPath(id);
    int error = 0;
    // rename would replace an earlier kept file and its replies, so it is used only when there is
    // none.
    if (!FileExists(kept)) {
        error = ::rename(path.c_str(), kept.c_str()) == 0 ? SyncFolderOf(kept) : errno;
    } else {
        std::vector<char> merged;
        error = MoveReplies(path, kept, id, merged);
    }
    if (error != 0) {
        ShowMessage(owner, Text::UnsentKeepFailed, WarningStyle, path.c_str(), kept.c_str(),
                    std::strerror(error));
        return -1;
    }
    ShowMessage(owner, Text::RepliesKeptUnsent, WarningStyle, id.c_str(), kept.c_str());
    return 0;
}

} // namespace zor
