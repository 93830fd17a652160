/*
 * Runs GetNewMail against a MailServer on the loopback address over FTP, FTPS and HTTPS, then
 * checks the outcome, the server's folder and the local packet folder. A typical test seeds files
 * on both sides, describes the server in a Board and passes a RecordingHost, which answers the
 * certificate question and records progress. The order under test is certificate, login, reply
 * upload, packet download, so a failure at one step shows in what was already sent or moved.
 * Folder listings are compared whole, so a leftover temporary file fails the test too.
 */
#include "transfer/MailTransfer.h"

#include "core/Settings.h"
#include "support/MailServer.h"
#include "support/MessageRecorder.h"
#include "support/ScopedEnvironment.h"
#include "support/TempHome.h"
#include "transfer/GetMailMessages.h"

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <netinet/in.h>
#include <random>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using zor::GetMailResult;
using zor::test::MailServer;

constexpr const char* User = "sysop";
constexpr const char* Password = "s3cret pass";

// The same size and seed give the same bytes on each run, so a failure can be repeated. Different
// seeds keep a packet and a reply from being mistaken for each other.
std::string Bytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (char& c : data) {
        // The cast keeps the low eight bits, so zero bytes and line ends turn up as well and a
        // text-mode transfer would show as a difference.
        c = char(random());
    }
    return data;
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the bytes are written out before a transfer starts. The folder must exist already.
void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

// A missing file reads as an empty string, so comparing with non-empty content also proves that
// the file is there.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The names in `dir`, files of our own left behind among them.
std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code the iterator does not throw: a folder that can't be opened gives an empty
    // list.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified. Sorted by byte value, upper case comes before lower case, so
    // "DOVE.QWK" stands before "sent" in the expected lists.
    std::sort(names.begin(), names.end());
    return names;
}

// Answers as a user would, and records what the transfer told it.
class RecordingHost : public zor::TransferHost {
public:
    void Progress(const zor::TransferProgress& progress) override {
        if (progress.step == zor::TransferStep::FetchingPacket) {
            // Keeps the highest count seen, so a later report that starts again from zero does not
            // lower it. Load and store are separate steps, which is right only with one reporting
            // thread at a time.
            fetched = std::max(fetched.load(), progress.bytes);
        } else {
            // Steps other than FetchingPacket count as sending, so whileSending fires on the first
            // report here with more than zero bytes.
            sent = std::max(sent.load(), progress.bytes);
            if (progress.bytes > 0 && whileSending) {
                // The member is emptied before the call, so neither a further report nor one made
                // during the call runs the hook a second time.
                std::exchange(whileSending, nullptr)();
            }
        }
    }
    // Waits for the first packet bytes, so the cancel lands in the middle of the download and not
    // before the reply has gone.
    bool Cancelled() override { return cancelOnceFetching && fetched > 0; }
    // Called once when the first bytes of the reply have gone.
    std::function<void()> whileSending;
    bool TrustCertificate(const zor::Board&, const std::string& fingerprint) override {
        // Each question is kept, so the tests can check how often the user was asked as well as
        // about which certificate.
        asked.push_back(fingerprint);
        return trust;
    }

    bool trust = true;
    bool cancelOnceFetching = false;
    std::atomic<std::int64_t> fetched = 0;
    std::atomic<std::int64_t> sent = 0;
    std::vector<std::string> asked;
};

zor::BoardProtocol ProtocolOf(MailServer::Kind kind) {
    return kind == MailServer::Kind::Ftps  ? zor::BoardProtocol::ExplicitFtps
           : kind == MailServer::Kind::Ftp ? zor::BoardProtocol::Ftp
                                           : zor::BoardProtocol::Https;
}

// GoogleTest builds a new fixture for each test, so the temporary home, the packet folder and the
// recorded host start fresh and nothing carries over.
class MailTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings live in the temporary home, so a test that writes a key, such as ReplyPath,
        // changes nothing outside it.
        zor::OpenSettings(m_home.Dir() + "ZORMAIL.INI");
        fs::create_directories(m_packets);
    }
    void TearDown() override { zor::CloseSettings(); }

    // Gives the server its own folder below the home, called `name`; a test that starts two
    // servers must pass two names. The caller owns the server, which has to outlive the transfer.
    std::unique_ptr<MailServer> Start(MailServer::Kind kind, long stallAfter = -1,
                                      const std::string& name = "server") {
        auto server =
            std::make_unique<MailServer>(kind, m_home.Dir() + name, User, Password, stallAfter);
        // ASSERT_NE can't be used in a function that returns a value, so a server with no port is
        // noted as a failure here and the test runs on.
        EXPECT_NE(server->Port(), 0) << server->Log();
        return server;
    }

    // Leaves the certificate empty, so a TLS board made here asks the host about trust unless the
    // test fills it in. The password is no part of the board; it goes to GetNewMail separately.
    zor::Board BoardOf(const MailServer& server, MailServer::Kind kind) const {
        zor::Board board;
        board.name = "Dove";
        // Local files take this name as it stands, DOVE.QWK and DOVE.REP, while the server's
        // folder uses dove.qwk and dove.rep.
        board.bbsId = "DOVE";
        board.protocol = ProtocolOf(kind);
        board.host = "127.0.0.1";
        board.port = server.Port();
        board.user = User;
        board.packetFolder = m_packets;
        return board;
    }

    zor::test::TempHome m_home;
    // Initialised from m_home, so it must stay declared after it: members are built in order of
    // declaration.
    const std::string m_packets = m_home.Dir() + "packets/";
    RecordingHost m_host;
};

class EveryProtocolTest : public MailTransferTest,
                          public ::testing::WithParamInterface<MailServer::Kind> {};

INSTANTIATE_TEST_SUITE_P(Protocols, EveryProtocolTest,
                         ::testing::Values(MailServer::Kind::Ftps, MailServer::Kind::Ftp,
                                           MailServer::Kind::Https),
                         [](const auto& info) {
                             // The text becomes the end of the test's name, so it must be unique
                             // and hold only letters, digits or underscores.
                             return info.param == MailServer::Kind::Ftps  ? "Ftps"
                                    : info.param == MailServer::Kind::Ftp ? "Ftp"
                                                                          : "Https";
                         });

// Two runs against one server: the first moves mail both ways, the second must find nothing left
// to do in either direction.
TEST_P(EveryProtocolTest, SendsTheReplyByteForByteThenFetchesThePacketThenHasNoNewMail) {
    const auto server = Start(GetParam());
    const std::string packet = Bytes(300'000, 1);
    const std::string reply = Bytes(12'345, 2);
    WriteFile(server->Root() + "dove.qwk", packet);
    WriteFile(m_packets + "DOVE.REP", reply);
    zor::Board board = BoardOf(*server, GetParam());

    const zor::GetMailOutcome first = zor::GetNewMail(board, Password, m_host);
    ASSERT_EQ(first.result, GetMailResult::Fetched) << first.detail << server->Log();
    EXPECT_EQ(first.packetPath, m_packets + "DOVE.QWK");
    EXPECT_EQ(ReadFile(first.packetPath), packet);
    // The highest progress count must reach the full 300,000 bytes, so the last part of the packet
    // has to be reported too.
    EXPECT_EQ(m_host.fetched, std::int64_t(packet.size()));
    EXPECT_TRUE(first.replySent);
    EXPECT_EQ(ReadFile(server->Root() + "dove.rep"), reply);
    // A reply that went out is moved to "sent" below its folder, which keeps a copy and stops the
    // next run from sending it again.
    EXPECT_EQ(first.sentReplyPath, m_packets + "sent/DOVE.REP");
    EXPECT_EQ(ReadFile(m_packets + "sent/DOVE.REP"), reply);
    // Plain FTP shows no certificate, so there is no question to the user and nothing to remember.
    if (GetParam() == MailServer::Kind::Ftp) {
        EXPECT_TRUE(m_host.asked.empty());
        EXPECT_TRUE(first.trustedCertificate.empty());
    } else {
        EXPECT_EQ(m_host.asked, std::vector<std::string>{server->Fingerprint()});
        EXPECT_EQ(first.trustedCertificate, server->Fingerprint());
    }

    // Other tests pass a const Board, so GetNewMail can't store the certificate itself: the caller
    // has to copy it over for the next run.
    board.certificate = first.trustedCertificate;
    const zor::GetMailOutcome second = zor::GetNewMail(board, Password, m_host);
    EXPECT_EQ(second.result, GetMailResult::NoNewMail) << second.detail;
    EXPECT_FALSE(second.replySent);
    // The count covers both runs: still one question over TLS, because the stored certificate
    // matched the second time.
    EXPECT_EQ(m_host.asked.size(), GetParam() == MailServer::Kind::Ftp ? 0u : 1u);
    // DOVE.REP has left the folder, and no temporary file stands beside the packet.
    EXPECT_EQ(NamesIn(m_packets), (std::vector<std::string>{"DOVE.QWK", "sent"}));
}

TEST_P(EveryProtocolTest, AWrongPasswordIsToldAndTheReplyStays) {
    const auto server = Start(GetParam());
    WriteFile(server->Root() + "dove.qwk", "packet");
    WriteFile(m_packets + "DOVE.REP", "reply");
    zor::Board board = BoardOf(*server, GetParam());
    // Trusting the certificate beforehand takes the user's question out of the way, so the login
    // is what fails. Plain FTP has none to compare, so it is cleared again below.
    board.certificate = server->Fingerprint();
    if (GetParam() == MailServer::Kind::Ftp) {
        board.certificate.clear();
    }

    const zor::GetMailOutcome outcome = zor::GetNewMail(board, "wrong", m_host);
    EXPECT_EQ(outcome.result, GetMailResult::WrongPassword) << outcome.detail;
    EXPECT_FALSE(outcome.replySent);
    EXPECT_EQ(NamesIn(m_packets), std::vector<std::string>{"DOVE.REP"});
    // The password that was tried must not turn up in the detail. As it is the word "wrong", the
    // detail can't use that word for anything else either.
    EXPECT_EQ(outcome.detail.find("wrong"), std::string::npos);
}

TEST_F(MailTransferTest, AnUnopenedPacketIsKeptAndTheNewOneTakesANumberedName) {
    // Fixes the mask for the permission check below: 0666 without the bits of 022 is 0644,
    // whatever mask the test run was started with.
    const mode_t umask = ::umask(022);
    const auto server = Start(MailServer::Kind::Ftp);
    WriteFile(server->Root() + "dove.qwk", "new packet");
    WriteFile(m_packets + "DOVE.QWK", "unread packet");
    const zor::Board board = BoardOf(*server, MailServer::Kind::Ftp);

    const zor::GetMailOutcome outcome = zor::GetNewMail(board, Password, m_host);
    ASSERT_EQ(outcome.result, GetMailResult::Fetched) << outcome.detail;
    // Without a mayReplace callback the existing DOVE.QWK counts as unopened, so the last letter
    // of the extension gives way to the number 1.
    EXPECT_EQ(outcome.packetPath, m_packets + "DOVE.QW1");
    EXPECT_EQ(ReadFile(m_packets + "DOVE.QW1"), "new packet");
    EXPECT_EQ(ReadFile(m_packets + "DOVE.QWK"), "unread packet");
    EXPECT_FALSE(outcome.replySent);
    // A file of the user's like any other, not one only the owner may read.
    EXPECT_EQ(fs::status(outcome.packetPath).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    ::umask(umask);
}

TEST_F(MailTransferTest, APacketTheCallerMayReplaceIsReplaced) {
    const auto server = Start(MailServer::Kind::Ftp);
    WriteFile(server->Root() + "dove.qwk", "new packet");
    WriteFile(m_packets + "DOVE.QWK", "read packet");
    zor::TransferOptions options;
    // Says yes to whatever path it is asked about, so the new packet takes the plain name and no
    // DOVE.QW1 is needed.
    options.mayReplace = [](const std::string&) { return true; };

    const zor::GetMailOutcome outcome =
        zor::GetNewMail(BoardOf(*server, MailServer::Kind::Ftp), Password, m_host, options);
    ASSERT_EQ(outcome.result, GetMailResult::Fetched) << outcome.detail;
    EXPECT_EQ(outcome.packetPath, m_packets + "DOVE.QWK");
    EXPECT_EQ(ReadFile(m_packets + "DOVE.QWK"), "new packet");
}

// Every name a new packet may take holds one not opened yet: the replies still go, the board
// keeps its packet, and the user hears what to do.
TEST_F(MailTransferTest, WithNoFreePacketNameTheBoardKeepsItsPacketAndTheUserHearsWhatToDo) {
    const auto server = Start(MailServer::Kind::Ftp);
    WriteFile(server->Root() + "dove.qwk", "new packet");
    WriteFile(m_packets + "DOVE.REP", "reply");
    std::vector<std::string> names{"DOVE.QWK"};
    for (int n = 1; n < 100; ++n) {
        // The extension stays three characters long: 9 gives DOVE.QW9 and 10 gives DOVE.Q10. With
        // DOVE.QWK that makes 100 names, up to DOVE.Q99.
        names.push_back((n < 10 ? "DOVE.QW" : "DOVE.Q") + std::to_string(n));
    }
    for (const std::string& name : names) {
        // Each file holds its own name, so a packet that was overwritten or swapped with another
        // would show.
        WriteFile(m_packets + name, "unread " + name);
    }
    const zor::Board board = BoardOf(*server, MailServer::Kind::Ftp);

    const zor::GetMailOutcome outcome = zor::GetNewMail(board, Password, m_host);
    EXPECT_EQ(outcome.result, GetMailResult::NoFreePacketName) << outcome.detail;
    EXPECT_TRUE(outcome.replySent);
    EXPECT_EQ(ReadFile(server->Root() + "dove.rep"), "reply");
    EXPECT_EQ(ReadFile(server->Root() + "dove.qwk"), "new packet");
    for (const std::string& name : names) {
        EXPECT_EQ(ReadFile(m_packets + name), "unread " + name);
    }
    // The folder may gain only "sent", made when the reply was set aside; sorting again puts it
    // where NamesIn lists it.
    names.push_back("sent");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(NamesIn(m_packets), names);

    const zor::test::MessageRecorder messages;
    zor::TellGetMailOutcome(nullptr, board, outcome, {}, true);
    // The order counts: the user first hears that the replies went, then that the packet could not
    // be stored.
    EXPECT_EQ(messages.Texts(), (std::vector<zor::Text>{zor::Text::GetMailRepliesSent,
                                                        zor::Text::GetMailNoFreePacketName}));
}

// A ZIP archive's end record, for an archive of no members.
std::string ZipEnd() {
    // Four bytes of signature and 18 zero bytes make 22, the length of an end record without a
    // comment. The explicit lengths matter because zero bytes would end a C string.
    return std::string("PK\x05\x06", 4) + std::string(18, '\0');
}

// The check concerns files that begin like a ZIP archive: other tests send plain text such as
// "reply" and expect it to go out.
TEST_F(MailTransferTest, OnlyAWholeZipReplyPacketIsSent) {
    const auto server = Start(MailServer::Kind::Ftp);
    // The 18 bytes are 4 of signature, 13 of text and the literal's closing zero. There is no end
    // record, as in an archive cut short.
    const std::string head("PK\x03\x04 member bytes", 18);
    WriteFile(m_packets + "DOVE.REP", head);
    const zor::Board board = BoardOf(*server, MailServer::Kind::Ftp);

    const zor::GetMailOutcome cut = zor::GetNewMail(board, Password, m_host);
    // Holding a reply back is no error: the run goes on to look for a packet, and replyHeldBack
    // alone tells the caller.
    EXPECT_EQ(cut.result, GetMailResult::NoNewMail) << cut.detail;
    EXPECT_TRUE(cut.replyHeldBack);
    EXPECT_FALSE(cut.replySent);
    EXPECT_FALSE(fs::exists(server->Root() + "dove.rep"));
    EXPECT_EQ(ReadFile(m_packets + "DOVE.REP"), head);

    // The same start with an end record added now counts as whole, so only the missing end can
    // have held it back.
    WriteFile(m_packets + "DOVE.REP", head + ZipEnd());
    const zor::GetMailOutcome whole = zor::GetNewMail(board, Password, m_host);
    EXPECT_FALSE(whole.replyHeldBack);
    EXPECT_TRUE(whole.replySent);
    EXPECT_EQ(ReadFile(server->Root() + "dove.rep"), head + ZipEnd());
}

TEST_F(MailTransferTest, AReplyPacketPackedAnewWhileItWentOutStaysWhereItIs) {
    const auto server = Start(MailServer::Kind::Ftp);
    // Two million bytes, so that the upload is still under way when the first progress report
    // swaps the file.
    WriteFile(m_packets + "DOVE.REP", Bytes(2'000'000, 5));
    const std::string newer = Bytes(3000, 6);
    m_host.whileSending = [&] {
        // As the packer does: the new packet is renamed over the old one.
        WriteFile(m_packets + "new.rep", newer);
        // A rename within one folder replaces the name in one step; a file already open keeps
        // reading the old content.
        fs::rename(m_packets + "new.rep", m_packets + "DOVE.REP");
    };

    const zor::GetMailOutcome outcome =
        zor::GetNewMail(BoardOf(*server, MailServer::Kind::Ftp), Password, m_host);
    EXPECT_EQ(outcome.result, GetMailResult::NoNewMail) << outcome.detail;
    EXPECT_TRUE(outcome.replySent);
    // The file now under this name was not the one sent. Setting it aside would lose replies the
    // board never got, so nothing is moved and no "sent" folder is made.
    EXPECT_TRUE(outcome.sentReplyPath.empty());
    EXPECT_EQ(ReadFile(m_packets + "DOVE.REP"), newer);
    EXPECT_FALSE(fs::exists(m_packets + "sent"));
}

TEST_F(MailTransferTest, AFullDiskKeepsNoPartOfThePacket) {
    const auto server = Start(MailServer::Kind::Ftp);
    WriteFile(server->Root() + "dove.qwk", Bytes(300'000, 7));
    // The file size limit fails the writes as a full disk does.
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // The default action of SIGXFSZ ends the process. Ignored, it lets the write past the limit
    // fail with an error that the transfer can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Starts from the current limits and lowers only the soft one, because an ordinary process
    // can't raise a hard limit again.
    rlimit small = before;
    // Far below the 300,000 bytes of the packet, so writing fails partway and there is a partial
    // file to clear away. The limit holds for the whole process, so it is put back straight after
    // the call.
    small.rlim_cur = 65536;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const zor::GetMailOutcome outcome =
        zor::GetNewMail(BoardOf(*server, MailServer::Kind::Ftp), Password, m_host);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(outcome.result, GetMailResult::DiskFull) << outcome.detail;
    EXPECT_TRUE(NamesIn(m_packets).empty());
}

TEST_F(MailTransferTest, AStalledServerTimesOutAndLeavesNothingHalfWritten) {
    // The packet is much larger than the 4096 given as stallAfter, so the download can't finish
    // before the server stalls.
    const auto server = Start(MailServer::Kind::Ftps, 4096);
    WriteFile(server->Root() + "dove.qwk", Bytes(200'000, 3));
    zor::Board board = BoardOf(*server, MailServer::Kind::Ftps);
    board.certificate = server->Fingerprint();
    zor::TransferOptions options;
    // Short, so that the test does not wait long for the timeout it is about.
    options.timeoutSeconds = 2;

    const zor::GetMailOutcome outcome = zor::GetNewMail(board, Password, m_host, options);
    EXPECT_EQ(outcome.result, GetMailResult::TimedOut) << outcome.detail;
    EXPECT_TRUE(NamesIn(m_packets).empty());
}

TEST_F(MailTransferTest, CancelStopsMidTransferAndLeavesNothingHalfWritten) {
    // The stalling server keeps the download from finishing before the cancel is noticed.
    const auto server = Start(MailServer::Kind::Ftps, 4096);
    WriteFile(server->Root() + "dove.qwk", Bytes(200'000, 4));
    WriteFile(m_packets + "DOVE.REP", "reply");
    zor::Board board = BoardOf(*server, MailServer::Kind::Ftps);
    board.certificate = server->Fingerprint();
    m_host.cancelOnceFetching = true;

    const zor::GetMailOutcome outcome = zor::GetNewMail(board, Password, m_host);
    EXPECT_EQ(outcome.result, GetMailResult::Cancelled) << outcome.detail;
    // Proves that the cancel came during the download, not before it.
    EXPECT_GT(m_host.fetched, 0);
    EXPECT_TRUE(outcome.replySent);
    // Cancelling does not undo the upload: the reply had gone and stays set aside, while the
    // partial packet is removed.
    EXPECT_EQ(NamesIn(m_packets), std::vector<std::string>{"sent"});
}

TEST_F(MailTransferTest, ACertificateThatChangedAfterItWasTrustedIsRefused) {
    std::string trusted;
    {
        const auto before = Start(MailServer::Kind::Ftps, -1, "before");
        trusted = before->Fingerprint();
    }
    const auto server = Start(MailServer::Kind::Ftps, -1, "after");
    WriteFile(server->Root() + "dove.qwk", "packet");
    WriteFile(m_packets + "DOVE.REP", "reply");
    zor::Board board = BoardOf(*server, MailServer::Kind::Ftps);
    board.certificate = trusted;

    const zor::GetMailOutcome outcome = zor::GetNewMail(board, Password, m_host);
    EXPECT_EQ(outcome.result, GetMailResult::CertificateChanged) << outcome.detail;
    EXPECT_EQ(outcome.seenCertificate, server->Fingerprint());
    // Were both fingerprints the same, the refusal above would prove nothing.
    EXPECT_NE(trusted, server->Fingerprint());
    // A stored certificate that no longer matches ends the run without a question, unlike a first
    // contact; seenCertificate carries the new one to the caller.
    EXPECT_TRUE(m_host.asked.empty());
    EXPECT_FALSE(outcome.replySent);
    EXPECT_EQ(NamesIn(m_packets), std::vector<std::string>{"DOVE.REP"});
    EXPECT_FALSE(fs::exists(server->Root() + "dove.rep"));
}

TEST_F(MailTransferTest, AnUntrustedCertificateTheUserDeclinesSendsNothing) {
    const auto server = Start(MailServer::Kind::Https);
    WriteFile(server->Root() + "dove.qwk", "packet");
    WriteFile(m_packets + "DOVE.REP", "reply");
    m_host.trust = false;

    const zor::GetMailOutcome outcome =
        zor::GetNewMail(BoardOf(*server, MailServer::Kind::Https), Password, m_host);
    EXPECT_EQ(outcome.result, GetMailResult::CertificateNotTrusted) << outcome.detail;
    EXPECT_EQ(m_host.asked, std::vector<std::string>{server->Fingerprint()});
    // Stays empty after a refusal, so a caller that stores this field does not come to trust the
    // certificate.
    EXPECT_TRUE(outcome.trustedCertificate.empty());
    EXPECT_EQ(NamesIn(m_packets), std::vector<std::string>{"DOVE.REP"});
}

TEST_F(MailTransferTest, ABoardBusyBuildingThePacketIsToldWithTheWaitItAsksFor) {
    // Built directly because Start has no parameter for the last argument, the wait of 90.
    const MailServer server(MailServer::Kind::Https, m_home.Dir() + "server", User, Password, -1,
                            90);
    ASSERT_NE(server.Port(), 0) << server.Log();
    WriteFile(m_packets + "DOVE.REP", "reply");
    zor::Board board = BoardOf(server, MailServer::Kind::Https);
    board.certificate = server.Fingerprint();

    const zor::GetMailOutcome outcome = zor::GetNewMail(board, Password, m_host);
    EXPECT_EQ(outcome.result, GetMailResult::Other);
    // 90 seconds are 1.5 minutes, told as 2, so the user is not sent back too early.
    EXPECT_EQ(outcome.detail, "the board is busy building your packet; try again in 2 minutes");
    // The upload comes before the request for the packet, so a busy board still gets the replies.
    EXPECT_TRUE(outcome.replySent);
    EXPECT_EQ(ReadFile(server.Root() + "dove.rep"), "reply");
    EXPECT_EQ(NamesIn(m_packets), std::vector<std::string>{"sent"});
}

TEST_F(MailTransferTest, AWrongHttpsAddressIsToldAndNeverPassesForNoNewMail) {
    const auto server = Start(MailServer::Kind::Https);
    WriteFile(server->Root() + "dove.qwk", "packet");
    zor::Board board = BoardOf(*server, MailServer::Kind::Https);
    board.certificate = server->Fingerprint();
    // Takes the place of the default address for the packet. A server with no packet waiting gives
    // NoNewMail; an address it does not know must be told as an error, or a typing mistake would
    // look like an empty mailbox.
    board.remotePacket = "nowhere.ssjs";

    const zor::GetMailOutcome outcome = zor::GetNewMail(board, Password, m_host);
    EXPECT_EQ(outcome.result, GetMailResult::Other);
    EXPECT_NE(outcome.detail.find("nothing at that address"), std::string::npos) << outcome.detail;
    EXPECT_TRUE(NamesIn(m_packets).empty());
}

TEST_F(MailTransferTest, AServerWithoutTlsForAnFtpsBoardIsATlsFailureAndGetsNoPassword) {
    const auto server = Start(MailServer::Kind::Ftp);
    WriteFile(server->Root() + "dove.qwk", "packet");
    WriteFile(m_packets + "DOVE.REP", "reply");
    zor::Board board = BoardOf(*server, MailServer::Kind::Ftp);
    // The server speaks plain FTP while the board asks for TLS. The transfer must stop there and
    // not fall back to an open connection.
    board.protocol = zor::BoardProtocol::ExplicitFtps;

    const zor::GetMailOutcome outcome = zor::GetNewMail(board, Password, m_host);
    EXPECT_EQ(outcome.result, GetMailResult::TlsFailure) << outcome.detail;
    EXPECT_FALSE(outcome.replySent);
    EXPECT_EQ(NamesIn(m_packets), std::vector<std::string>{"DOVE.REP"});
    // libcurl asks for TLS before it logs in: the password never crossed in the clear.
    EXPECT_EQ(server->Log().find("logged in"), std::string::npos) << server->Log();
}

// A port that was free a moment ago: nothing listens there.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind picks a free one, which getsockname then reads back. The
    // socket never listens, so a connection to that port is refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// No server is started. Refused is a result of its own, so the user can tell it from a timeout or
// a failed login.
TEST_F(MailTransferTest, ARefusedConnectionIsTold) {
    zor::Board board;
    board.name = "Dove";
    board.bbsId = "DOVE";
    board.host = "127.0.0.1";
    board.port = ClosedPort();
    board.packetFolder = m_packets;

    EXPECT_EQ(zor::GetNewMail(board, Password, m_host).result, GetMailResult::Refused);
    EXPECT_TRUE(NamesIn(m_packets).empty());
}

// No server runs here either: UnusableBoard has to come from checking the names, before a file or
// a connection is touched. "../DOVE" climbs out of the folder, "DO/VE" names a subfolder, and the
// third case tries the same through the remote name.
TEST_F(MailTransferTest, ABbsIdOrRemoteNameThatCouldLeaveTheFolderIsRefused) {
    for (const auto& [bbsId, remote] : std::vector<std::pair<std::string, std::string>>{
             {"../DOVE", ""}, {"DO/VE", ""}, {"DOVE", "../etc/passwd"}}) {
        zor::Board board;
        board.name = "Dove";
        board.bbsId = bbsId;
        board.host = "127.0.0.1";
        board.remotePacket = remote;
        board.packetFolder = m_packets;
        EXPECT_EQ(zor::GetNewMail(board, Password, m_host).result, GetMailResult::UnusableBoard)
            << bbsId << " " << remote;
    }
}

} // namespace

// A reply folder that takes no files: a missing one, or a read-only one (not for root, who
// writes anyway), which may still hold a REP packed before it refused.
struct RefusingReplyFolder {
    const char* name;
    // False stands for the missing folder, which the test simply does not create.
    bool readOnly;
};

class RefusingReplyFolderTest : public MailTransferTest,
                                public ::testing::WithParamInterface<RefusingReplyFolder> {
protected:
    void TearDown() override {
        std::error_code ec;
        // Gives the owner full rights again, since files can't be deleted from a read-only folder.
        // The error code takes the case where the folder was never made. TearDown also runs after
        // a skipped test.
        fs::permissions(m_replies, fs::perms::owner_all, ec);
        MailTransferTest::TearDown();
    }

    const std::string m_homeDir = m_home.Dir() + "user/";
    // Lies below the packet folder because the test sets ReplyPath to the relative name "replies".
    const std::string m_replies = m_packets + "replies/";
};

INSTANTIATE_TEST_SUITE_P(Folders, RefusingReplyFolderTest,
                         ::testing::Values(RefusingReplyFolder{"Missing", false},
                                           RefusingReplyFolder{"ReadOnly", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pack put the REP in the home folder, so that is the one sent; one left in the refusing
// folder was taken into it and stays.
TEST_P(RefusingReplyFolderTest, TheReplyPacketInTheHomeFolderIsSentAndSetAsideThere) {
    // The effective user decides here, as it is the one the system checks for file access.
    if (GetParam().readOnly && ::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only directories";
    }
    // Points HOME at a folder inside the temporary home, so the transfer looks there for the reply
    // and not in the real home.
    const zor::test::ScopedEnvironment home("HOME", m_homeDir.c_str());
    fs::create_directories(m_homeDir);
    ASSERT_TRUE(zor::Write(zor::Key::ReplyPath, "replies"));
    if (GetParam().readOnly) {
        fs::create_directories(m_replies);
        WriteFile(m_replies + "DOVE.REP", "older");
        // Must follow the WriteFile above. Read and execute still let the old REP be found and
        // read, but no entry can be added, renamed or removed.
        fs::permissions(m_replies, fs::perms::owner_read | fs::perms::owner_exec);
    }
    WriteFile(m_homeDir + "DOVE.REP", "newest");
    const auto server = Start(MailServer::Kind::Ftp);
    WriteFile(server->Root() + "dove.qwk", "packet");

    const zor::GetMailOutcome outcome =
        zor::GetNewMail(BoardOf(*server, MailServer::Kind::Ftp), Password, m_host);
    ASSERT_EQ(outcome.result, GetMailResult::Fetched) << outcome.detail << server->Log();
    EXPECT_TRUE(outcome.replySent);
    EXPECT_EQ(ReadFile(server->Root() + "dove.rep"), "newest");
    // Set aside next to where it was found, in the home folder, and not below the packet folder.
    EXPECT_EQ(outcome.sentReplyPath, m_homeDir + "sent/DOVE.REP");
    EXPECT_EQ(ReadFile(outcome.sentReplyPath), "newest");
    EXPECT_FALSE(fs::exists(m_homeDir + "DOVE.REP"));
    if (GetParam().readOnly) {
        // The older REP differs in content, so this and the upload check together show which of
        // the two files was sent.
        EXPECT_EQ(ReadFile(m_replies + "DOVE.REP"), "older");
    }
}
