#include "compose/Taglines.h"

#include "core/Paths.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "core/UserMessages.h"
#include "packet/ListFile.h"
#include "platform/MessageBox.h"
#include "platform/Threads.h"
#include "resources/StringTable.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zor {

static_assert(Key::LastTagline.maxLength == MaxAppendedTagline);

namespace {

constexpr unsigned kLoaderStack = 8192;
constexpr char kBullet = static_cast<char>(0xFE);

// A table is never changed once published: a reload publishes a new one, and a reader keeps
// the one it took for as long as it needs it.
using TaglineTable = std::vector<std::string>;
std::mutex g_tableMutex;
std::shared_ptr<const TaglineTable> g_table;

std::shared_ptr<const TaglineTable> CurrentTable() {
    std::lock_guard lock(g_tableMutex);
    return g_table;
}

void PublishTable(std::shared_ptr<const TaglineTable> table) {
    std::lock_guard lock(g_tableMutex);
    g_table = std::move(table);
}

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Message 119, shown by the main window with the path. The loader may have
// been started before the main window existed: then it goes to the one there is now.
void ReportMissingTaglineFile(WindowHandle mainWindow, const std::string& path) {
    PostMessageBox(mainWindow != nullptr ? mainWindow : GetMainWindow(),
                   Text::TaglineFileUnavailable, WarningStyle, path);
}

// Appends `text` to the regular file at `path`, created when missing, after a line end when
// the file already holds something. A FIFO or device is refused rather than waited on.
bool AppendLine(const std::string& path, std::string_view text) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool written = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (written) {
        const std::string line = (info.st_size > 0 ? "\n" : "") + std::string(text);
        written = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    }
    return ::close(fd) == 0 && written;
}

// The line that ends just before `pos`, a line start after a line break.
std::string_view LineBefore(std::string_view body, std::size_t pos) {
    if (pos < 2) {
        return {};
    }
    const std::size_t previousEnd = body.rfind(QwkLineEnd, pos - 2);
    const std::size_t start = previousEnd == std::string_view::npos ? 0 : previousEnd + 1;
    return body.substr(start, pos - 1 - start);
}

// What a line says about where the tagline is: the index of the candidate line, or 0 when
// the line says nothing (a tagline on the first line counts as nothing, too).
int ExamineLine(std::string_view body, std::size_t start, std::string_view line, int index) {
    if (TaglineStart(body, start)) {
        return index;
    }
    for (const std::string_view rule : {"---", "===", "___"}) {
        if (line == rule || line.starts_with(std::string(rule) + ' ')) {
            return index + 1; // the tagline follows the separator
        }
    }
    if (line.starts_with("  ___") || line == " ___") {
        return index - 1; // the tagline stands above the underline
    }
    return 0;
}

std::size_t StartOf(std::string_view body, std::string_view line) {
    return std::size_t(line.data() - body.data());
}

// The tagline text of the candidate line: without a leading "...", the line two above an
// underline, or what follows a second tagline marker within the line.
std::string_view CandidateText(std::string_view body, const std::vector<std::string_view>& lines,
                               int candidate) {
    const std::string_view line = lines[std::size_t(candidate)];
    if (line.starts_with("...")) {
        return line.substr(std::min<std::size_t>(4, line.size()));
    }
    if (candidate >= 2 && lines[std::size_t(candidate) - 1].ends_with(" ___  ")) {
        return lines[std::size_t(candidate) - 2];
    }
    const std::size_t start = StartOf(body, line);
    for (std::size_t at = 1; at < line.size(); ++at) {
        if (TaglineStart(body, start + at)) {
            return line.substr(at + 3);
        }
    }
    return line;
}

} // namespace

void LoadTaglines(WindowHandle mainWindow) {
    StartThread(
        [mainWindow] {
            // Start-up goes first; the editors need the table only later.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            LoadTaglinesNow(mainWindow);
        },
        kLoaderStack);
}

void LoadTaglinesNow(WindowHandle mainWindow) {
    if (!IsToggleSet(Toggle::TaglinesEnabled)) {
        return;
    }
    const std::string path(TrimBlanks(Query(Key::TaglineFile)));
    if (path.empty()) {
        return;
    }
    std::vector<char> text;
    if (ReadWholeFile(path, false, text) != 0) {
        ReportMissingTaglineFile(mainWindow, path);
        return;
    }
    auto table = std::make_shared<TaglineTable>();
    ForEachListEntry(std::string_view(text.data(), text.size()), [&table](std::string_view line) {
        table->emplace_back(line);
        return table->size() < MaxTaglines;
    });
    PublishTable(std::move(table));
}

void FreeTaglines() {
    PublishTable(nullptr);
}

int TaglineCount() {
    const auto table = CurrentTable();
    return table ? int(table->size()) : 0;
}

int TaglineAt(int index, std::string& text) {
    const auto table = CurrentTable();
    if (!table || index < 0 || std::size_t(index) >= table->size()) {
        return -1;
    }
    text = (*table)[std::size_t(index)];
    return 0;
}

std::string PickTagline() {
    if (IsToggleSet(Toggle::RandomTagline)) {
        const auto table = CurrentTable();
        if (!table || table->empty()) {
            return {};
        }
        std::minstd_rand random(static_cast<unsigned>(std::time(nullptr)));
        return (*table)[random() % table->size()];
    }
    if (IsToggleSet(Toggle::TaglinesEnabled)) {
        return Query(Key::LastTagline);
    }
    return {};
}

bool HasTearLine(std::string_view body) {
    // The first six characters of the program name and version.
    const std::string mark = LoadMessageString(Text::ProgramMark).substr(0, 6);
    std::size_t from = body.size();
    for (int breaks = 0; from > 0 && breaks < 3;) {
        --from;
        if (body[from] == QwkLineEnd && (from == 0 || body[from - 1] != QwkLineEnd)) {
            ++breaks;
        }
    }
    const std::size_t found = mark.empty() ? std::string_view::npos : body.find(mark, from);
    return found != std::string_view::npos && found >= 4 &&
           (body[found - 2] == '*' || body[found - 2] == kBullet) && body[found - 4] == QwkLineEnd;
}

bool TaglineStart(std::string_view body, std::size_t pos) {
    if (pos >= body.size()) {
        return false;
    }
    const std::string_view at = body.substr(pos);
    if (StartsWithNoCase(at, " * ") || StartsWithNoCase(at, " x ") ||
        StartsWithNoCase(at, " \xFE ")) {
        return true;
    }
    // The other forms need a line break before `pos`; the body's start counts as none.
    if (pos == 0 || body[pos - 1] != QwkLineEnd) {
        return false;
    }
    if (StartsWithNoCase(at, "...") || StartsWithNoCase(at, ".. ") ||
        StartsWithNoCase(at, "\xFE ")) {
        return true;
    }
    const std::string_view before = LineBefore(body, pos);
    return before == "___  " || ((before == " ___" || before == " ---") && at.starts_with(' '));
}

void AppendTagline(std::string& text, std::string_view tagline) {
    if (!IsToggleSet(Toggle::TaglinesEnabled)) {
        return;
    }
    const std::string tear = GetTaglinePrefix();
    // An edited reply keeps the tear line it got when first stored.
    if (tear.empty() || HasTearLine(text)) {
        return;
    }
    const std::string_view kept = tagline.substr(0, MaxAppendedTagline);
    Write(Key::LastTagline, kept);
    ((text += QwkLineEnd) += QwkLineEnd).append(tear).append(kept) += QwkLineEnd;
}

StealCandidate FindStealCandidate(std::string_view body) {
    StealCandidate result;
    std::vector<std::string_view>& lines = result.m_lines;
    int candidate = 0;
    std::size_t pos = 0;
    while (pos < body.size() && lines.size() < MaxTaglines) {
        const std::size_t end = body.find(QwkLineEnd, pos);
        if (end == std::string_view::npos) {
            break; // the rest is block fill, or a line without its end
        }
        if (end > pos) {
            const int index = int(lines.size());
            lines.push_back(body.substr(pos, end - pos));
            if (candidate == 0) {
                candidate = ExamineLine(body, pos, lines.back(), index);
            }
        }
        pos = end + 1;
    }
    if (candidate == 0) {
        candidate = int(lines.size()) - 1;
    }
    if (candidate < 0) {
        return result;
    }
    while (std::size_t(candidate) < lines.size() &&
           !TaglineStart(body, StartOf(body, lines[std::size_t(candidate)]))) {
        ++candidate;
    }
    if (std::size_t(candidate) >= lines.size()) {
        return result;
    }
    result.m_candidate = candidate;
    result.m_text = std::string(CandidateText(body, lines, candidate).substr(0, MaxStolenTagline));
    return result;
}

int SaveStolenTagline(const std::string& path, std::string_view text) {
    if (!AppendLine(path, text.substr(0, MaxStolenTagline))) {
        ShowMessage(GetMainWindow(), Text::TaglineFileOpenFailed, WarningStyle, path.c_str());
        return -1;
    }
    return 0;
}

} // namespace zor
