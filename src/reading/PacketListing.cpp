#include "reading/PacketListing.h"

#include "compose/TwitList.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "packet/Packet.h"
#include "platform/Cp437.h"
#include "platform/MessageBox.h"
#include "reading/MessageOrder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zor {

namespace {

struct ListOptions {
    std::string packet;
    int order = 0; // 0: the "Sort Order" setting
    bool bodies = false;
};

bool ParseArguments(const std::vector<std::string>& args, ListOptions& options) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--bodies") {
            options.bodies = true;
        } else if (args[i] == "--order" && i + 1 < args.size()) {
            options.order = std::atoi(args[++i].c_str());
            if (options.order < 414 || options.order > 422) {
                return false;
            }
        } else if (options.packet.empty() && args[i].rfind("--", 0) != 0) {
            options.packet = args[i];
        } else {
            return false;
        }
    }
    return !options.packet.empty();
}

// A program directory of our own for the run, holding a copy of the user's settings so
// that the packet opens with the user's archivers and order, while nothing of theirs
// changes. Restores the user's program directory when it ends.
class ScratchHome {
public:
    ScratchHome() : m_userDir(GetProgramDir()) {
        std::string pattern = (fs::temp_directory_path() / "zormail-list-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_dir = pattern;
        }
    }
    ~ScratchHome() {
        CloseSettings();
        SetProgramDir(m_userDir);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    bool Enter() {
        if (m_dir.empty()) {
            return false;
        }
        std::error_code ec;
        const std::string copy = m_dir + "/ZORMAIL.INI";
        fs::copy_file(m_userDir + "ZORMAIL.INI", copy, ec);
        SetProgramDir(m_dir);
        OpenSettings(copy);
        return true;
    }

private:
    std::string m_userDir;
    std::string m_dir;
};

std::string Text(const char* field, std::size_t size) {
    return Cp437ToUtf8(std::string(field, strnlen(field, size)));
}

// The text lines of a body; the block fill after the last line break is left out.
std::vector<std::string> BodyLines(const MessageHeader& header) {
    const std::int32_t blocks = std::max<std::int32_t>(header.BlockCount(), 1);
    std::string_view body(header.Body(), static_cast<std::size_t>(blocks - 1) * BlockSize);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = body.find(QwkLineEnd, start)) != std::string_view::npos;
         start = end + 1) {
        lines.push_back(Cp437ToUtf8(body.substr(start, end - start)));
    }
    // Text after the last break that is more than fill is still text.
    std::string_view rest = body.substr(start);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\0')) {
        rest.remove_suffix(1);
    }
    if (!rest.empty()) {
        lines.push_back(Cp437ToUtf8(rest));
    }
    return lines;
}

void PrintMessage(std::ostream& out, int conference, std::int32_t position, const MessageHeader& h,
                  bool bodies) {
    out << "MSG\t" << conference << '\t' << position << '\t' << Text(h.m_number, 8) << '\t'
        << Text(h.m_date, 9) << '\t' << Text(h.m_time, 6) << '\t' << Text(h.m_from, 26) << '\t'
        << Text(h.m_to, 26) << '\t' << Text(h.m_subject, 26) << '\t' << Text(h.m_reference, 9)
        << '\t' << Text(h.m_blocks, 7) << '\t' << Cp437ToUtf8(std::string(1, h.m_status)) << '\n';
    if (bodies) {
        for (const std::string& line : BodyLines(h)) {
            out << "TXT\t" << line << '\n';
        }
    }
}

void PrintPacket(std::ostream& out, Packet& packet, int order, bool bodies) {
    const BbsInfo& bbs = packet.m_bbs;
    out << "BBS\t" << Cp437ToUtf8(bbs.m_bbsName) << '\t' << Cp437ToUtf8(bbs.m_bbsId) << '\t'
        << Cp437ToUtf8(bbs.m_userName) << '\n';
    SortMessages(packet, order, nullptr);
    const int count = static_cast<int>(packet.m_conferences.size());
    for (int k = 0; k < count; ++k) {
        const Conference& c = packet.m_conferences[k];
        out << "CONF\t" << k << '\t' << c.m_number << '\t' << Cp437ToUtf8(c.m_name) << '\t'
            << c.m_index.size() << '\n';
    }
    for (int k = 0; k < count; ++k) {
        const auto size = static_cast<std::int32_t>(packet.m_conferences[k].m_index.size());
        if (size == 0) {
            continue;
        }
        for (std::int32_t p = 0; p < size; ++p) {
            const MessageHeader* header = nullptr;
            if (GetHeader(packet, k, p, header) == 0) {
                PrintMessage(out, k, p, *header, bodies);
            }
        }
    }
}

} // namespace

bool IsListCommand(const std::vector<std::string>& args) {
    return !args.empty() && args.front() == "--list";
}

int RunListCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ListOptions options;
    if (!ParseArguments(args, options)) {
        err << "usage: zormail --list PACKET [--order 414..422] [--bodies]\n";
        return 2;
    }
    // The packet path means the directory we were started in, whatever happens below.
    std::error_code ec;
    const std::string packetPath = fs::absolute(options.packet, ec).string();

    ScratchHome home;
    if (!home.Enter()) {
        err << "zormail: cannot create a temporary directory\n";
        return 1;
    }
    LoadTwitList(); // from the copied settings, as the window loads it at start-up
    SetMessageBoxHook([&err](const MessageBoxRequest& request) {
        std::string text = Cp437ToUtf8(request.text);
        std::replace(text.begin(), text.end(), '\r', '\n');
        err << text << '\n';
        return DefaultAnswer(request.style);
    });
    std::unique_ptr<Packet> packet;
    const int result = OpenPacket(nullptr, packetPath, packet);
    if (result == 0) {
        const int order = options.order != 0 ? options.order : QueryIntOption("Sort Order", 419);
        PrintPacket(out, *packet, order, options.bodies);
        packet.reset(); // nothing to pack: the listing never changes the packet's replies
    }
    SetMessageBoxHook(nullptr);
    FreeTwitList();
    return result == 0 ? 0 : 1;
}

} // namespace zor
