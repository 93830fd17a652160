// A small packet as a board that takes polls sends it (HEADERS.DAT and VOTING.DAT), for the
// window tests of votes and polls.
#pragma once

#include "logic/PacketTestSupport.h"
#include "packet/Packet.h"
#include "packet/ReplyVotes.h"

#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace zor::test {

// A packet of one message and a poll (vi, emacs, nano; two answers a vote) in conference 1,
// zipped as the board sends it.
inline std::string WritePollPacket(const std::string& dir) {
    const std::string files = dir + "packet/";
    std::filesystem::create_directories(files);
    WriteFile(files + "CONTROL.DAT", ControlText({{0, "Mail"}, {1, "General"}}));
    WriteFile(files + "MESSAGES.DAT", FirstBlock() + RawHeader({.number = "2", .conference = 1}) +
                                          TextBlock("Hello") +
                                          RawHeader({.status = 'V',
                                                     .number = "3",
                                                     .subject = "Editors",
                                                     .blocks = "1",
                                                     .conference = 1}));
    WriteFile(files + "HEADERS.DAT",
              "[80]\nMessage-ID: <2.general@bbs>\n[180]\nMessage-ID: <3.general@bbs>\n");
    WriteFile(files + "VOTING.DAT",
              "[180]\n[poll:<3.general@bbs>]\nMaxVotes = 2\nPollAnswer0 = vi\n"
              "PollAnswer1 = emacs\nPollAnswer2 = nano\nSubject: Editors\nSender: Sysop\n"
              "Conference: 1\n");
    const std::string packet = dir + "TESTBBS.QWK";
    const std::string zip = "cd '" + files + "' && zip -q -j '" + packet + "' *";
    return std::system(zip.c_str()) == 0 ? packet : std::string();
}

// The poll "Tabs or spaces?" (tabs, spaces; conference 0) posted from Write New: first in
// the Replies conference of `packet`.
inline void VerifyStoredTabsPoll(const Packet& packet) {
    const MessageHeader* stored = nullptr;
    QCOMPARE(GetHeader(packet, RepliesConference, 0, stored), 0);
    QCOMPARE(QString::fromLatin1(stored->m_subject, 21), QStringLiteral("Poll: Tabs or spaces?"));
    const StoredVote poll = StoredVoteOf(packet, *stored);
    QCOMPARE(poll.m_kind, VoteKind::NewPoll);
    QCOMPARE(poll.m_answers, (std::vector<std::string>{"tabs", "spaces"}));
    QCOMPARE(poll.m_conference, std::uint16_t(0));
}

// The same poll in the VOTING.DAT of the reply packet `rep`, as the board reads it.
inline void VerifyPackedTabsPoll(const std::string& rep) {
    const std::string voting = UnzippedMember(rep, "VOTING.DAT");
    QVERIFY2(voting.find("[poll:<") != std::string::npos, voting.c_str());
    for (const char* line : {"Subject: Tabs or spaces?\r\n", "PollAnswer0: tabs\r\n",
                             "PollAnswer1: spaces\r\n", "Conference: 0\r\n"}) {
        QVERIFY2(voting.find(line) != std::string::npos, line);
    }
}

} // namespace zor::test
