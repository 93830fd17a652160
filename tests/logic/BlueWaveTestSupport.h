// Blue Wave mail packets built from the record layouts, for the reader and reply tests.
#pragma once

#include "packet/BlueWaveFiles.h"

#include <cstring>
#include <string>
#include <vector>

namespace zor::test {

// The length is passed explicitly, so zero bytes inside the record stay in the string instead of
// ending it. The copy is byte for byte, padding included, which suits only record types that are
// plain memory with no pointers or owned data.
template <class T> std::string RecordBytes(const T& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Clearing the whole object, padding included, makes every field a test leaves alone read as zero
// and keeps the bytes RecordBytes takes from it the same on each run. T must be a plain layout
// type, since memset runs over whatever its members held.
template <class T> T ZeroRecord() {
    T record;
    std::memset(&record, 0, sizeof record);
    return record;
}

struct BwTestMessage {
    std::string from = "Sysop";
    std::string to = "All";
    std::string subject = "Hello";
    std::string date = "01 Jan 26 21:05:18";
    // Numbers link messages: a reply carries in replyTo the number of the message it answers.
    std::uint16_t number = 1;
    std::uint16_t replyTo = 0;
    std::string text = "Body line\r\n";
    std::uint16_t flags = 0;
    std::uint16_t zone = 0, net = 0, node = 0;
};

struct BwTestArea {
    // Text rather than a number, since an area can be called "NET". The same string goes into the
    // INF and the MIX record and ties the two together.
    std::string number;
    std::string tag;
    std::string title;
    std::uint16_t flags = BwAreaRecord::Scanning | BwAreaRecord::Post;
    std::vector<BwTestMessage> messages;
};

// The four files of a packet: INF, MIX, FTI, DAT.
struct BwTestFiles {
    std::string inf, mix, fti, dat;
};

// Grows the four files side by side, so each offset is simply the size of the target file at that
// moment. With one default message the DAT is 1 byte long when the text is added: its offset is 1
// and its length 12, one blank plus the 11 bytes of "Body line\r\n".
inline BwTestFiles BuildBlueWave(const std::vector<BwTestArea>& areas,
                                 const std::string& login = "Demo User",
                                 const std::string& alias = "Demo",
                                 std::uint16_t controlFlags = 0) {
    BwTestFiles files;
    auto header = ZeroRecord<BwInfHeader>();
    header.m_version = 3;
    PutRecordText(header.m_loginName, login);
    PutRecordText(header.m_aliasName, alias);
    PutRecordText(header.m_sysop, "The Sysop");
    PutRecordText(header.m_systemName, "Wave Test BBS");
    PutRecordText(header.m_packetId, "WAVETEST");
    PutRecordText(header.m_readerFiles[0], "WELCOME.BW");
    PutRecordText(header.m_readerFiles[1], "NEWS.BW");
    PutWord(header.m_controlFlags, controlFlags);
    header.m_usesUplFile = 1;
    files.inf = RecordBytes(header);
    files.dat = " "; // a door's DAT starts with a blank of its own
    for (const BwTestArea& area : areas) {
        auto record = ZeroRecord<BwAreaRecord>();
        PutRecordText(record.m_areaNumber, area.number);
        PutRecordText(record.m_echoTag, area.tag);
        PutRecordText(record.m_title, area.title);
        PutWord(record.m_flags, area.flags);
        files.inf += RecordBytes(record);
        // An area without messages is still listed in the INF but gets no MIX record.
        if (area.messages.empty()) {
            continue;
        }
        auto mix = ZeroRecord<BwMixRecord>();
        PutRecordText(mix.m_areaNumber, area.number);
        PutWord(mix.m_total, std::uint16_t(area.messages.size()));
        // Must be read before the loop below appends this area's FTI records, because it points at
        // the first of them.
        PutLong(mix.m_ftiOffset, std::uint32_t(files.fti.size()));
        files.mix += RecordBytes(mix);
        for (const BwTestMessage& message : area.messages) {
            auto fti = ZeroRecord<BwFtiRecord>();
            PutRecordText(fti.m_from, message.from);
            PutRecordText(fti.m_to, message.to);
            PutRecordText(fti.m_subject, message.subject);
            PutRecordText(fti.m_date, message.date);
            PutWord(fti.m_number, message.number);
            PutWord(fti.m_replyTo, message.replyTo);
            // Taken before the text is appended, so it points at the blank in front of the text.
            PutLong(fti.m_textOffset, std::uint32_t(files.dat.size()));
            // The extra byte counts the blank that is written before each text.
            PutLong(fti.m_textLength, std::uint32_t(message.text.size() + 1));
            PutWord(fti.m_flags, message.flags);
            PutWord(fti.m_origZone, message.zone);
            PutWord(fti.m_origNet, message.net);
            PutWord(fti.m_origNode, message.node);
            files.fti += RecordBytes(fti);
            files.dat += " " + message.text;
        }
    }
    return files;
}

// Two areas and a netmail area, with long fields, a personal message to the alias and a
// reply link.
inline std::vector<BwTestArea> SampleAreas() {
    BwTestMessage first;
    first.from = "Christopher Alexander Longname-Smith"; // 36 characters: the field holds 35
    first.to = "All";
    first.subject =
        std::string("A subject of seventy-one characters, far past the QWK header's ") + "width..";
    first.number = 101;
    BwTestMessage answer;
    answer.from = "Sysop";
    answer.to = "Demo";
    answer.subject = "Re: A subject";
    answer.number = 102;
    // The number of the message above, which makes the two a thread.
    answer.replyTo = 101;
    answer.text = "First line\r\nSecond line\r\n";
    BwTestMessage netmail;
    netmail.from = "Far Away";
    netmail.to = "Demo User";
    netmail.subject = "Private word";
    netmail.number = 7;
    netmail.flags = BwFtiRecord::Private;
    netmail.zone = 1;
    netmail.net = 234;
    netmail.node = 56;
    // Built into a packet, these give three INF area records but two MIX records: GENERAL with a
    // total of 2 at FTI offset 0, and NET with a total of 1 behind those two FTI records.
    return {
        BwTestArea{"1",
                   "GENERAL",
                   "General chat",
                   BwAreaRecord::Scanning | BwAreaRecord::Post | BwAreaRecord::Echo,
                   {first, answer}},
        BwTestArea{"2", "EMPTY", "Nothing here", BwAreaRecord::Post, {}},
        BwTestArea{"NET",
                   "NETMAIL",
                   "Netmail",
                   BwAreaRecord::Scanning | BwAreaRecord::Post | BwAreaRecord::Echo |
                       BwAreaRecord::Netmail,
                   {netmail}},
    };
}

} // namespace zor::test
