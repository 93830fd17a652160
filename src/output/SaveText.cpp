#include "output/SaveText.h"

#include "compose/ReplyTemplate.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "core/SlotHistory.h"
#include "core/TextUtil.h"
#include "output/MessageText.h"
#include "platform/Cp437.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zor {

namespace {

constexpr std::size_t MaxSaveName = 259;

// A UTF-8 file ends its lines as Linux programs read them; raw code page 437 keeps the CR LF
// of DOS.
std::string WithLfLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out += text[i];
        }
    }
    return out;
}

std::string FoldAscii(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), LowerAscii);
    return folded;
}

constexpr SlotHistory kSaveHistory{Key::SaveFileSlot, Key::SaveFileNextSlot, FoldAscii};
static_assert(Key::SaveFileSlot.maxLength == MaxSaveName);

// Built anew rather than replaced in place: one pass, whatever the count.
std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t found; (found = text.find(what, at)) != std::string_view::npos;
         at = found + what.size()) {
        out.append(text.substr(at, found - at)).append(with);
    }
    return out.append(text.substr(at));
}

// A macro's expansion as part of a file name.
std::string FieldAsName(std::string_view cp437) {
    std::string name = Cp437ToUtf8(cp437);
    std::replace_if(
        name.begin(), name.end(),
        [](char c) {
            return c == '/' || std::string_view("|*%:<>?").find(c) != std::string_view::npos;
        },
        '_');
    return ReplaceAll(name, "..", "_");
}

// One part of the template between its slashes, expanded.
std::string ExpandNamePart(const Packet& packet, const MessageHeader& first,
                           std::string_view part) {
    std::string name;
    // Tells a part the macros had a hand in from one the template spells out itself.
    bool expanded = false;
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] == '%') {
            expanded = true;
            if (i + 1 < part.size()) {
                // The "%" and the character behind it go in together, and i++ steps over that
                // character. A "%" at the very end adds nothing but still counts as expanded.
                name += FieldAsName(ExpandTemplate(packet, &first, part.substr(i++, 2)));
            }
        } else if (part[i] != '\r') {
            name += part[i];
        }
    }
    // Without a macro the part stays as it is: the "." of "./SAVE.TXT", a ".." or the empty part
    // before a leading slash are the template's own choice.
    return expanded && (name.empty() || name == "." || name == "..") ? "_" : name;
}

// The first `count` characters of UTF-8 text.
std::string CutCharacters(std::string text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls
        // before a whole one: "éa" cut to 1 keeps the two bytes of "é".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count) {
            text.resize(i);
            break;
        }
    }
    return text;
}

// Opens the file as the mode needs it, refusing anything but a regular file (a FIFO would
// block, a device or directory is no place for text) and, for Replace, a file the user may
// not write. -1 when it cannot be had; `size` is the opened file's size.
int OpenSaveFile(const std::string& path, SaveMode mode, off_t& size) {
    const int flags = mode == SaveMode::Create   ? O_WRONLY | O_CREAT | O_EXCL
                      : mode == SaveMode::Append ? O_WRONLY | O_APPEND
                                                 : O_WRONLY;
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat file {};
    if (fd < 0 || ::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size = file.st_size;
    return fd;
}

// 0, or the errno of the failed write after the file was put back as it was.
int WriteSaveFile(int fd, const std::string& path, SaveMode mode, off_t size,
                  const std::string& data) {
    int error = 0;
    if (mode == SaveMode::Replace) {
        error = ReplaceUsersFile(path, data);
    } else if ((error = WriteAll(fd, data)) != 0 || (::fsync(fd) != 0 && errno != EINVAL)) {
        error = error != 0 ? error : errno;
        if (mode == SaveMode::Create) {
            ::unlink(path.c_str());
        } else {
            (void)::ftruncate(fd, size);
        }
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

} // namespace

std::string ProposeSaveName(const Packet& packet, const MessageHeader& first) {
    const std::string tmpl = Query(Key::SaveToFile);
    std::string name;
    for (std::size_t start = 0;;) {
        const std::size_t slash = tmpl.find('/', start);
        name += ExpandNamePart(packet, first, std::string_view(tmpl).substr(start, slash - start));
        if (slash == std::string::npos) {
            break;
        }
        name += '/';
        start = slash + 1;
    }
    return CutCharacters(std::move(name), MaxSaveName);
}

std::vector<std::string> SaveFileHistory() {
    return QueryHistory(kSaveHistory);
}

void RememberSaveFile(const std::string& name) {
    RememberInHistory(kSaveHistory, name);
}

bool KeepsRawCp437() {
    return IsOn(Key::RawCp437Output);
}

std::string OutputMessageText(const Packet& packet, const MessageHeader& header) {
    return FormatMessageText(packet, header, KeepsRawCp437() ? TextForm::Cp437 : TextForm::Utf8);
}

int WriteMessages(WindowHandle owner, const std::string& path, SaveMode mode, const Packet& packet,
                  std::span<const MessageHeader* const> messages) {
    std::string text;
    for (const MessageHeader* header : messages) {
        const std::string message = OutputMessageText(packet, *header);
        if (!message.empty()) {
            text += "\r\n\r\n";
            text += message;
        }
    }
    if (!KeepsRawCp437()) {
        text = WithLfLineEnds(text);
    }
    off_t size = 0;
    const int fd = OpenSaveFile(path, mode, size);
    if (fd < 0) {
        ShowMessage(owner, Text::SaveFileOpenFailed, ErrorStyle, path.c_str());
        return -1;
    }
    if (const int error = WriteSaveFile(fd, path, mode, size, text); error != 0) {
        ShowMessage(owner, Text::SaveFileWriteFailed, ErrorStyle, path.c_str(),
                    std::strerror(error));
        return -1;
    }
    return 0;
}

} // namespace zor
