// Small QWK packets written as boards write them (CONTROL.DAT, MESSAGES.DAT and HEADERS.DAT,
// zipped by zip), for the window tests that open packets one after the other.
#pragma once

#include <QProcess>
#include <QString>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace zor::test {

// One message as a test describes it, with the text fields cut or padded into its header by Field.
// WritePacket copies the body and headers unchanged, so the body needs its 0xE3 line ends already,
// and headers must end in a newline to keep the next section on its own line. None of the pointers
// may be null.
struct PacketMessage {
    const char* number;
    const char* from;
    const char* subject;
    std::string body; // lines end in 0xE3
    const char* headers;
};

// Cuts text that is too long and pads short text with spaces, so later header fields keep their
// offsets: "12" at size 7 becomes "12" and five spaces.
inline std::string Field(std::string_view text, std::size_t size) {
    std::string field(text.substr(0, size));
    field.resize(size, ' ');
    return field;
}

// BBSID.QWK in `dir`: CONTROL.DAT with conference 1, MESSAGES.DAT and HEADERS.DAT, zipped.
inline std::string WritePacket(const std::string& dir, const std::string& bbsId,
                               const std::vector<PacketMessage>& messages) {
    const std::string unpacked = dir + "/" + bbsId;
    std::filesystem::create_directories(unpacked);
    std::ofstream(unpacked + "/CONTROL.DAT", std::ios::binary)
        << bbsId << " BBS\r\n\r\n000-000-0000\r\nSysop\r\n00000," << bbsId
        << "\r\n01-05-2027,10:00\r\nTEST USER\r\n\r\n0\r\n0\r\n0\r\n1\r\nGeneral "
           "Discussion\r\nHELLO\r\nNEWS\r\nGOODBYE\r\n";
    std::string data = Field("Produced by the archive test", 128);
    std::string headers;
    for (const PacketMessage& message : messages) {
        // One block for the header plus the body rounded up: 200 bytes give 1 + 327 / 128 = 3, an
        // empty body gives 1.
        const std::size_t blocks = 1 + (message.body.size() + 127) / 128;
        // The section name is the message's offset in MESSAGES.DAT in hex, taken before the
        // message is appended: the first is [80], after the 128-byte opening block.
        headers += "[" + QString::number(qulonglong(data.size()), 16).toStdString() + "]\n" +
                   message.headers;
        std::string header = " " + Field(message.number, 7) + "01-04-27" + "09:30" +
                             Field("ALL", 25) + Field(message.from, 25) +
                             Field(message.subject, 25) + Field("", 12) + Field("", 8) +
                             Field(std::to_string(blocks), 6) + "\xE1\x01\x00\x00\x00 ";
        header.resize(128, ' ');
        // The literal above is appended as a C string and stops at its first zero byte, so the
        // zeros have to be set here, over the padding.
        header[123] = 1;
        header[124] = header[125] = header[126] = 0;
        data += header + message.body;
        // Pads to the end of the last block, counted from where this message began.
        data.resize(blocks * 128 + data.size() - header.size() - message.body.size(), ' ');
    }
    // The temporary stream closes at the end of the statement, so the file is complete before zip
    // reads it.
    std::ofstream(unpacked + "/MESSAGES.DAT", std::ios::binary) << data;
    std::ofstream(unpacked + "/HEADERS.DAT", std::ios::binary) << headers;
    const std::string packet = dir + "/" + bbsId + ".QWK";
    QProcess zip;
    // Lets the entries be named without folders; a relative `dir` would make zip resolve the
    // packet's path from here.
    zip.setWorkingDirectory(QString::fromStdString(unpacked));
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QString::fromStdString(packet),
                                      "CONTROL.DAT", "MESSAGES.DAT", "HEADERS.DAT"});
    return zip.waitForFinished(-1) && zip.exitCode() == 0 ? packet : std::string();
}

} // namespace zor::test
