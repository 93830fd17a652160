// A small packet as a board that takes polls sends it (HEADERS.DAT and VOTING.DAT), for the
// window tests of votes and polls.
#pragma once

#include "logic/PacketTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>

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

} // namespace zor::test
