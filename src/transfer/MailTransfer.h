// Getting new mail from a board and sending the replies waiting for it, over explicit FTPS,
// FTP or HTTPS (libcurl). No window: the caller's TransferHost hears the progress, is asked
// whether to stop, and is asked to trust a certificate the system does not know.
#pragma once

#include "core/Boards.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zor {

enum class TransferStep { SendingReply, FetchingPacket };

struct TransferProgress {
    TransferStep step = TransferStep::FetchingPacket;
    std::int64_t bytes = 0;    // moved so far in this step
    std::int64_t total = 0;    // 0: not known (a board building its packet gives no size)
    double bytesPerSecond = 0; // the average rate of this step
};

// Implemented by the caller; every call comes on the transfer's own thread.
class TransferHost {
public:
    virtual ~TransferHost() = default;
    virtual void Progress(const TransferProgress& progress) = 0;
    // Polled many times a second: true stops the transfer at once.
    virtual bool Cancelled() = 0;
    // The board shows a certificate no authority of the system vouches for (self-signed,
    // most often): true trusts this SHA-256 fingerprint ("AB:CD:…") for the board from now
    // on. May wait for the user's answer.
    virtual bool TrustCertificate(const Board& board, const std::string& sha256Fingerprint) = 0;
};

enum class GetMailResult {
    Fetched,
    NoNewMail,
    Cancelled,
    WrongPassword,
    Refused,
    TimedOut,
    DiskFull,
    CertificateNotTrusted,
    CertificateChanged,
    TlsFailure,
    UnusableBoard,    // a BBS id that cannot name files, or an empty remote name
    NoFreePacketName, // BBSID.QWK to .Q99 all hold packets that may not be replaced
    Other,
};

struct GetMailOutcome {
    GetMailResult result = GetMailResult::Other;
    std::string packetPath;         // the fetched packet (Fetched)
    bool replySent = false;         // the server took every byte of the waiting REP
    bool replyHeldBack = false;     // the waiting REP is no whole archive yet: it stayed
    std::string sentReplyPath;      // where the sent REP now lies; empty when it stayed put
    std::string trustedCertificate; // trusted during this run: the caller stores it
    std::string seenCertificate;    // the fingerprint shown (CertificateNotTrusted/Changed)
    std::string detail;             // libcurl's words for Other; never holds the password
};

struct TransferOptions {
    int timeoutSeconds = 60; // a server silent this long has stalled
    // May a packet already at `path` be replaced? Never, when not given: the fetched one
    // then takes a numbered name.
    std::function<bool(const std::string& path)> mayReplace;
};

// The REP waiting to go to the board: BBSID.REP (any case) where a pack puts it, the reply
// directory of the board's packet folder or, when that takes no files, the home folder;
// empty when there is none.
std::string WaitingReplyPath(const Board& board);

// Sends the waiting REP (moved into "sent/" beside it once the server took all of it), then
// fetches the board's new packet into its packet folder under a name of its own.
GetMailOutcome GetNewMail(const Board& board, const std::string& password, TransferHost& host,
                          const TransferOptions& options = {});

} // namespace zor
