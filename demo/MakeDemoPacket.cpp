// Builds the unpacked demo packet from its text description:
//   MakeDemoPacket DESCRIPTION OUTPUT-DIRECTORY
// Written in the plain QWK layout that BBS doors produce, so the demo exercises the same
// reading code as a real packet.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The QWK unit: the header, the body padding and the record numbers all count in blocks of this
// size.
constexpr std::size_t kBlock = 128;
constexpr char kLineEnd = static_cast<char>(0xE3);

struct Message {
    std::map<std::string, std::string> fields;
    std::vector<std::string> lines;
};

// What Parse collects. conferences and files keep the order of the description; bbs takes the
// other keys found outside a message.
struct Description {
    std::map<std::string, std::string> bbs;
    std::vector<std::pair<int, std::string>> conferences;
    std::vector<Message> messages;
    std::vector<std::pair<std::string, std::vector<std::string>>> files;
};

// "\e" is ESC and "\xNN" any byte, so the description stays plain ASCII.
std::string Unescape(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'e') {
            out += '\x1B';
            ++i;
        } else if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x') {
            // The length test guarantees two characters here. For \xB3 the substring is B3, and
            // the jump of 3 plus the loop's own step passes all four characters. A shorter tail,
            // such as \x4 at the end of a line, is copied as it stands.
            out += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += line[i];
        }
    }
    return out;
}

bool Parse(std::istream& in, Description& d) {
    std::string line;
    Message* message = nullptr;
    std::vector<std::string>* text = nullptr;
    while (std::getline(in, line)) {
        // Tested first, so that blank lines, lines starting with # and lines that look like keys
        // stay part of a text block. Only a lone dot ends it; a text line of one dot can be
        // written \x2E, as the comparison comes before unescaping.
        if (text != nullptr) {
            if (line == ".") {
                text = nullptr;
            } else {
                text->push_back(Unescape(line));
            }
            continue;
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line == "message") {
            // Growing the vector can move the earlier messages, so the pointer is renewed with
            // each one. No text pointer is live here, as an open block takes every line above.
            message = &d.messages.emplace_back();
            continue;
        }
        const std::size_t colon = line.find(": ");
        const std::string key = line.substr(0, line.find(':'));
        const std::string value = colon == std::string::npos ? "" : line.substr(colon + 2);
        if (key == "text") {
            text = message != nullptr ? &message->lines : &d.files.back().second;
        } else if (key == "file") {
            // Leaves the message, so the next text block goes to this file and conference lines
            // name conferences again.
            message = nullptr;
            d.files.emplace_back(value, std::vector<std::string>{});
        } else if (key == "conference" && message == nullptr) {
            // "7 Main Board" gives the number 7 and the name "Main Board". Without a blank, npos +
            // 1 wraps to 0 and the whole value is the name too.
            const std::size_t blank = value.find(' ');
            d.conferences.emplace_back(std::stoi(value.substr(0, blank)), value.substr(blank + 1));
        } else if (message != nullptr) {
            message->fields[key] = value;
        } else {
            d.bbs[key] = value;
        }
    }
    // False when the input ended inside a text block.
    return text == nullptr;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& line : lines) {
        out << line << "\r\n";
    }
}

void WriteControl(const std::string& dir, const Description& d) {
    // at() throws for a missing key, which main reports. The keys are all read before the first
    // WriteLines, so nothing is written in that case.
    std::vector<std::string> lines = {d.bbs.at("bbs"),
                                      d.bbs.at("city"),
                                      d.bbs.at("phone"),
                                      d.bbs.at("sysop"),
                                      "0," + d.bbs.at("id"),
                                      d.bbs.at("date"),
                                      d.bbs.at("user"),
                                      "",
                                      "0",
                                      std::to_string(d.messages.size()),
                                      std::to_string(d.conferences.size() - 1)};
    for (const auto& [number, name] : d.conferences) {
        lines.push_back(std::to_string(number));
        lines.push_back(name);
    }
    lines.push_back(d.bbs.at("welcome"));
    lines.push_back(d.bbs.at("news"));
    lines.push_back(d.bbs.at("goodbye"));
    WriteLines(dir + "/CONTROL.DAT", lines);
    WriteLines(dir + "/DOOR.ID",
               {"DOOR = ZORDEMO", "VERSION = 1.0", "SYSTEM = ZOR Demo BBS", "CONTROLNAME = ZORDEMO",
                "CONTROLTYPE = ADD", "CONTROLTYPE = DROP"});
}

// A left-justified, blank-padded field.
void Put(char* at, std::size_t width, const std::string& value) {
    // No terminator is written, and a value longer than the field is cut at width.
    for (std::size_t i = 0; i < width; ++i) {
        at[i] = i < value.size() ? value[i] : ' ';
    }
}

std::string Field(const Message& m, const std::string& key, const std::string& fallback = "") {
    const auto it = m.fields.find(key);
    return it != m.fields.end() ? it->second : fallback;
}

// The header block of a message as a door writes it.
std::array<char, kBlock> Header(const Message& m, std::size_t blocks) {
    std::array<char, kBlock> h{};
    Put(&h[0], 1, Field(m, "status", " "));
    Put(&h[1], 7, Field(m, "number"));
    Put(&h[8], 8, Field(m, "date"));
    Put(&h[16], 5, Field(m, "time"));
    Put(&h[21], 25, Field(m, "to"));
    Put(&h[46], 25, Field(m, "from"));
    Put(&h[71], 25, Field(m, "subject"));
    Put(&h[96], 12, "");
    Put(&h[108], 8, Field(m, "reference"));
    Put(&h[116], 6, std::to_string(blocks));
    h[122] = static_cast<char>(0xE1);
    const int conference = std::stoi(Field(m, "conference", "0"));
    // Low byte first: conference 300 is stored as 0x2C, 0x01.
    h[123] = static_cast<char>(conference & 0xFF);
    h[124] = static_cast<char>(conference >> 8);
    h[125] = 0;
    h[126] = 0;
    h[127] = ' ';
    return h;
}

// The record number as a Microsoft Binary Format single: exponent byte last.
std::array<char, 5> IndexRecord(std::uint32_t record, int conference) {
    int exponent = 0;
    const double fraction = std::frexp(static_cast<double>(record), &exponent); // [0.5, 1)
    // The leading 1 bit is implied, so it is taken off and 23 bits are kept. Record 5 is 0.625 *
    // 2^3: the mantissa is 0.25 * 2^23 = 0x200000 and the exponent byte 131, giving the bytes 00
    // 00 20 83.
    const auto mantissa = static_cast<std::uint32_t>((fraction * 2 - 1) * (1u << 23));
    return {static_cast<char>(mantissa & 0xFF), static_cast<char>((mantissa >> 8) & 0xFF),
            static_cast<char>((mantissa >> 16) & 0x7F), static_cast<char>(exponent + 128),
            static_cast<char>(conference & 0xFF)};
}

void WriteMessages(const std::string& dir, const Description& d) {
    // Block 1 is the producer's line padded with blanks, so the first message starts in block 2.
    std::string image(kBlock, ' ');
    Put(image.data(), kBlock, "Produced by the ZOR Mail demo packet builder");
    std::map<int, std::string> indexes;
    std::string personal;
    for (const Message& m : d.messages) {
        std::string body;
        for (const auto& line : m.lines) {
            body += line;
            body += kLineEnd;
        }
        // Rounds up to whole blocks: 130 bytes become 256, 128 stay 128, and an empty body leaves
        // a message of the header block alone.
        body.resize((body.size() + kBlock - 1) / kBlock * kBlock, ' ');
        const std::size_t blocks = 1 + body.size() / kBlock;
        // Counted from 1 and taken before the header is appended, so it names the header's block:
        // at first 128 / 128 + 1 = 2.
        const auto record = static_cast<std::uint32_t>(image.size() / kBlock + 1);
        const int conference = std::stoi(Field(m, "conference", "0"));
        const auto header = Header(m, blocks);
        image.append(header.data(), header.size());
        image += body;
        const auto entry = IndexRecord(record, conference);
        indexes[conference].append(entry.data(), entry.size());
        // An exact, case-sensitive match; the entry then stands in both indexes.
        if (Field(m, "to") == d.bbs.at("user")) {
            personal.append(entry.data(), entry.size());
        }
    }
    std::ofstream(dir + "/MESSAGES.DAT", std::ios::binary) << image;
    // Only conferences with a message get an index file; conference 7 gives 007.NDX.
    for (const auto& [conference, records] : indexes) {
        char name[16];
        std::snprintf(name, sizeof name, "/%03d.NDX", conference);
        std::ofstream(dir + name, std::ios::binary) << records;
    }
    std::ofstream(dir + "/PERSONAL.NDX", std::ios::binary) << personal;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::cerr << "usage: MakeDemoPacket DESCRIPTION OUTPUT-DIRECTORY\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    Description d;
    // WriteControl subtracts one from the number of conferences, so an empty list is turned away
    // here.
    if (!in || !Parse(in, d) || d.conferences.empty()) {
        std::cerr << "MakeDemoPacket: cannot read " << argv[1] << "\n";
        return 1;
    }
    try {
        const std::string dir = argv[2];
        WriteControl(dir, d);
        WriteMessages(dir, d);
        for (const auto& [name, lines] : d.files) {
            WriteLines(dir + "/" + name, lines);
        }
    } catch (const std::exception& e) {
        std::cerr << "MakeDemoPacket: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
