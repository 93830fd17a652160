#include "reading/PacketListing.h"

#include "core/Paths.h"
#include "core/Settings.h"
#include "packet/MessageFile.h"
#include "packet/Packet.h"
#include "packet/ShownText.h"
#include "packet/TextEncoding.h"
#include "packet/TwitList.h"
#include "platform/Cp437.h"
#include "platform/MessageBox.h"
#include "reading/MessageOrder.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pthread.h>
#include <thread>

namespace fs = std::filesystem;

namespace zor {

namespace {

struct ListOptions {
    std::string packet;
    std::string settings; // from "-i<path>"; empty for the user's own
    int order = 0;        // 0: the "Sort Order" setting
    bool bodies = false;
};

bool ParseArguments(const std::vector<std::string>& args, ListOptions& options) {
    bool listed = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--list" && !listed) {
            listed = true;
        } else if (arg == "--bodies") {
            options.bodies = true;
        } else if (arg == "--order" && i + 1 < args.size()) {
            options.order = std::atoi(args[++i].c_str());
            if (!IsSortOrder(options.order)) {
                return false;
            }
        } else if (arg.size() > 2 && (arg.starts_with("-i") || arg.starts_with("-I"))) {
            // As the window takes it, the leftmost one wins.
            if (options.settings.empty()) {
                options.settings = arg.substr(2);
            }
        } else if (options.packet.empty() && !arg.starts_with("--")) {
            options.packet = arg;
        } else {
            return false;
        }
    }
    return !options.packet.empty();
}

// A program directory of our own for the run, so that the user's work directory is never
// touched. Restores the user's program directory when it ends.
class ScratchHome {
public:
    ScratchHome() : m_userDir(GetProgramDir()) {
        std::string pattern = (fs::temp_directory_path() / "zormail-list-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_dir = pattern;
        }
    }
    ~ScratchHome() {
        SetProgramDir(m_userDir);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    const std::string& Dir() const { return m_dir; }
    const std::string& UserDir() const { return m_userDir; }

private:
    std::string m_userDir;
    std::string m_dir;
};

// An interrupted listing must not leave its scratch folder behind (with a large packet it
// holds gigabytes): SIGINT, SIGTERM and SIGHUP are taken by a thread of their own, which
// ends the archiver, removes the folder and then ends the process as the signal would have.
class InterruptCleanup {
public:
    explicit InterruptCleanup(std::string dir) : m_dir(std::move(dir)) {
        sigemptyset(&m_signals);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, kStop}) {
            sigaddset(&m_signals, sig);
        }
        pthread_sigmask(SIG_BLOCK, &m_signals, &m_previous);
        m_thread = std::thread([this] { Watch(); });
    }
    ~InterruptCleanup() {
        pthread_kill(m_thread.native_handle(), kStop);
        m_thread.join();
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

private:
    static constexpr int kStop = SIGUSR2; // from the destructor: the listing is done

    void Watch() {
        int sig = 0;
        while (sigwait(&m_signals, &sig) != 0) {
        }
        if (sig == kStop) {
            return;
        }
        KillChildProcesses();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        std::signal(sig, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, sig);
        pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        std::raise(sig);
    }

    std::string m_dir;
    sigset_t m_signals;
    sigset_t m_previous;
    std::thread m_thread;
};

// The listing goes out through one buffer in large pieces: a packet of 100,000 messages
// makes as many lines.
class ListingWriter {
public:
    explicit ListingWriter(std::ostream& out) : m_out(out) { m_buffer.reserve(kChunk + 4096); }
    ~ListingWriter() { Flush(); }
    ListingWriter(const ListingWriter&) = delete;
    ListingWriter& operator=(const ListingWriter&) = delete;

    ListingWriter& Text(std::string_view cp437) {
        AppendCp437AsUtf8(m_buffer, cp437);
        return *this;
    }
    ListingWriter& Utf8(std::string_view utf8) {
        m_buffer += utf8;
        return *this;
    }
    // A terminated header field of `size` bytes.
    ListingWriter& Field(const char* field, std::size_t size) {
        return Text(std::string_view(field, strnlen(field, size)));
    }
    ListingWriter& Number(std::int64_t value) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        m_buffer.append(digits, end);
        return *this;
    }
    ListingWriter& Tab() { return Put('\t'); }
    void EndLine() {
        Put('\n');
        if (m_buffer.size() >= kChunk) {
            Flush();
        }
    }

private:
    static constexpr std::size_t kChunk = 1 << 16;

    ListingWriter& Put(char c) {
        m_buffer += c;
        return *this;
    }
    void Flush() {
        m_out.write(m_buffer.data(), std::streamsize(m_buffer.size()));
        m_buffer.clear();
    }

    std::ostream& m_out;
    std::string m_buffer;
};

// The text lines of a body, a UTF-8 body's as UTF-8; the block fill after the last line
// break is left out.
void PrintBody(ListingWriter& out, const Packet& packet, const MessageHeader& header) {
    const std::int32_t blocks = std::max<std::int32_t>(header.BlockCount(), 1);
    const std::string_view body(header.Body(), static_cast<std::size_t>(blocks - 1) * BlockSize);
    const bool utf8 = IsUtf8Message(packet, header);
    for (std::size_t at = 0; at < body.size();) {
        const LineBreak found = FindLineBreak(body, at, utf8);
        std::string_view line = body.substr(at, found.m_end - at);
        at = found.m_next;
        // Text after the last break that is more than fill is still text.
        if (found.m_end == body.size()) {
            line = WithoutBlockFill(line);
            if (line.empty()) {
                break;
            }
        }
        out.Text("TXT\t");
        (utf8 ? out.Utf8(line) : out.Text(line)).EndLine();
    }
}

void PrintMessage(ListingWriter& out, const Packet& packet, int conference, std::int32_t position,
                  const MessageHeader& h, bool bodies) {
    out.Text("MSG\t").Number(conference).Tab().Number(position).Tab();
    out.Field(h.m_number, sizeof h.m_number).Tab().Field(h.m_date, sizeof h.m_date).Tab();
    out.Field(h.m_time, sizeof h.m_time).Tab().Field(h.m_from, sizeof h.m_from).Tab();
    out.Field(h.m_to, sizeof h.m_to).Tab().Field(h.m_subject, sizeof h.m_subject).Tab();
    out.Field(h.m_reference, sizeof h.m_reference).Tab().Field(h.m_blocks, sizeof h.m_blocks);
    out.Tab().Text(std::string_view(&h.m_status, 1)).EndLine();
    if (bodies) {
        PrintBody(out, packet, h);
    }
}

void PrintPacket(std::ostream& stream, Packet& packet, int order, bool bodies) {
    SortMessages(packet, order, nullptr);
    ListingWriter out(stream);
    const BbsInfo& bbs = packet.m_bbs;
    out.Text("BBS\t").Text(bbs.m_bbsName).Tab().Text(bbs.m_bbsId).Tab().Text(bbs.m_userName);
    out.EndLine();
    const int count = static_cast<int>(packet.m_conferences.size());
    for (int k = 0; k < count; ++k) {
        const Conference& c = packet.m_conferences[k];
        out.Text("CONF\t").Number(k).Tab().Number(c.m_number).Tab().Text(c.m_name).Tab();
        out.Number(std::int64_t(c.m_index.size())).EndLine();
    }
    for (int k = 0; k < count; ++k) {
        const auto size = static_cast<std::int32_t>(packet.m_conferences[k].m_index.size());
        for (std::int32_t p = 0; p < size; ++p) {
            const MessageHeader* header = nullptr;
            if (GetHeader(packet, k, p, header) == 0) {
                PrintMessage(out, packet, k, p, *header, bodies);
            }
        }
    }
}

// Every message goes to `err`; a question is answered with its negative button, and the
// answer is printed too, so that a script's log shows why a packet was refused.
void PrintMessagesTo(std::ostream& err) {
    SetMessageBoxHook([&err](const MessageBoxRequest& request) {
        std::string text = Utf8TextOf(request);
        std::replace(text.begin(), text.end(), '\r', '\n');
        const int answer = DefaultAnswer(request.style);
        err << text << '\n';
        if ((request.style & MB_BUTTONMASK) != MB_OK) {
            err << "zormail: answered " << (answer == MBID_NO ? "No" : "Cancel") << " to message "
                << int(request.id) << '\n';
        }
        return answer;
    });
}

int ListPacket(const ListOptions& options, const std::string& packetPath, std::ostream& out,
               std::ostream& err) {
    ScratchHome home;
    if (home.Dir().empty()) {
        err << "zormail: cannot create a temporary directory\n";
        return 1;
    }
    InterruptCleanup cleanup(home.Dir());
    // The user's settings choose the archivers and the order; what the packet writes to them
    // stays in memory, so nothing of theirs changes.
    const std::string settings =
        options.settings.empty() ? home.UserDir() + "ZORMAIL.INI" : options.settings;
    std::string reason;
    if (OpenSettings(settings, &reason, SettingsWrites::MemoryOnly) != 0) {
        ShowMessage(nullptr, Text::SettingsReadFailed, WarningStyle, settings.c_str(),
                    reason.c_str());
    }
    SetProgramDir(home.Dir());
    LoadTwitList(); // as the window loads it at start-up
    std::unique_ptr<Packet> packet;
    const int result = OpenPacket(nullptr, packetPath, packet);
    if (result == 0) {
        // The packet opened, if only in part: a damaged one is said so and still listed.
        for (const std::string& note :
             {MessagesDamageText(packet->m_damage), ControlRepairText(packet->m_controlReport),
              BwDamageText(packet->m_blueWave.m_damage)}) {
            if (!note.empty()) {
                err << "zormail: " << note << '\n';
            }
        }
        const int order = options.order != 0 ? options.order : Query(Key::SortOrder);
        PrintPacket(out, *packet, order, options.bodies);
        // Nothing to pack: the listing never changes the packet's replies. Kept for the
        // process end, which frees it at no cost (a later listing in the process frees it).
        static std::unique_ptr<Packet> listed;
        listed = std::move(packet);
    }
    FreeTwitList();
    CloseSettings();
    return result == 0 ? 0 : 1;
}

} // namespace

bool IsListCommand(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--list") != args.end();
}

int RunListCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ListOptions options;
    if (!ParseArguments(args, options)) {
        err << "usage: zormail --list PACKET [-iSETTINGS] [--order 414..422|425] [--bodies]\n";
        return 2;
    }
    // The paths mean the directory we were started in, whatever happens below.
    std::error_code ec;
    const std::string packetPath = fs::absolute(options.packet, ec).string();
    if (!options.settings.empty()) {
        options.settings = fs::absolute(options.settings, ec).string();
    }
    PrintMessagesTo(err);
    const int result = ListPacket(options, packetPath, out, err);
    SetMessageBoxHook(nullptr);
    return result;
}

} // namespace zor
