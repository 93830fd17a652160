#include "transfer/MailTransfer.h"

#include "core/Paths.h"
#include "core/RecoveryFiles.h"
#include "core/SettingKeys.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "transfer/CertificatePin.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace zor {
namespace {

namespace fs = std::filesystem;

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using MultiHandle = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;

// How often a transfer that hears nothing looks at Cancel.
constexpr int CancelPollMs = 100;

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UniqueFd {
    int fd = -1;
    explicit UniqueFd(int f) : fd(f) {}
    ~UniqueFd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
};

// What one request moves and what it met.
struct Request {
    Request(TransferHost& h, TransferStep s, int f) : host(h), step(s), fd(f) {}
    TransferHost& host;
    TransferStep step;
    int fd; // the file read from (sending) or written to (fetching)
    CURL* easy = nullptr;
    int writeError = 0;     // errno of a failed write into `fd`
    std::int64_t moved = 0; // bytes written into `fd`
    CertificatePin pin;
};

size_t WriteToFile(char* data, size_t size, size_t count, void* arg) {
    auto& request = *static_cast<Request*>(arg);
    const size_t bytes = size * count;
    if (const int error = WriteAll(request.fd, {data, bytes}); error != 0) {
        request.writeError = error;
        return 0;
    }
    request.moved += std::int64_t(bytes);
    return bytes;
}

size_t ReadFromFile(char* buffer, size_t size, size_t count, void* arg) {
    auto& request = *static_cast<Request*>(arg);
    const ssize_t got = ::read(request.fd, buffer, size * count);
    return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

int ReportProgress(void* arg, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal,
                   curl_off_t upNow) {
    auto& request = *static_cast<Request*>(arg);
    const bool sending = request.step == TransferStep::SendingReply;
    curl_off_t rate = 0;
    curl_easy_getinfo(request.easy, sending ? CURLINFO_SPEED_UPLOAD_T : CURLINFO_SPEED_DOWNLOAD_T,
                      &rate);
    request.host.Progress(
        {request.step, sending ? upNow : downNow, sending ? upTotal : downTotal, double(rate)});
    return request.host.Cancelled() ? 1 : 0;
}

bool IsBadRemoteName(const std::string& name) {
    return name.empty() || name.find("..") != std::string::npos ||
           name.find_first_of(std::string("\0\r\n", 3)) != std::string::npos;
}

// The URL of a remote name at the root of the board; no user or password in it.
std::string UrlOf(CURL* easy, const Board& board, const std::string& remote) {
    std::string path;
    std::size_t start = remote.starts_with('/') ? 1 : 0;
    while (start <= remote.size()) {
        const std::size_t slash = std::min(remote.find('/', start), remote.size());
        const std::string part = remote.substr(start, slash - start);
        char* escaped = curl_easy_escape(easy, part.c_str(), int(part.size()));
        path += "/" + std::string(escaped ? escaped : "");
        curl_free(escaped);
        start = slash + 1;
    }
    const bool https = board.protocol == BoardProtocol::Https;
    std::string host = board.host;
    if (host.find(':') != std::string::npos && host.front() != '[') {
        host = "[" + host + "]"; // an IPv6 address
    }
    return (https ? "https://" : "ftp://") + host + ":" + std::to_string(PortOf(board)) + path;
}

void SetCommonOptions(CURL* easy, const Board& board, const std::string& password,
                      const TransferOptions& options, Request& request) {
    const bool https = board.protocol == BoardProtocol::Https;
    request.easy = easy;
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, https ? "https" : "ftp");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERNAME, board.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, password.c_str());
    const long timeout = std::max(1, options.timeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, ReportProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &request);
    if (https) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    } else {
        curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
        // Explicit FTPS: AUTH TLS, and the data connections protected too.
        curl_easy_setopt(
            easy, CURLOPT_USE_SSL,
            long(board.protocol == BoardProtocol::Ftp ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    }
    request.pin.trusted = board.certificate;
    const bool pinned = !board.certificate.empty();
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, pinned ? 0L : 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, pinned ? 0L : 2L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, InstallCertificateCheck);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &request.pin);
}

std::int64_t BytesMoved(CURL* easy) {
    curl_off_t down = 0, up = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
    return down + up;
}

// Runs the request to its end; a cancel ends it at once, and so does a server that moved no
// byte for the timeout (libcurl's own timeouts would each wait for it again to close).
CURLcode Perform(CURLM* multi, CURL* easy, TransferHost& host, int timeoutSeconds) {
    using Clock = std::chrono::steady_clock;
    curl_multi_add_handle(multi, easy);
    CURLcode code = CURLE_OK;
    std::int64_t moved = 0;
    Clock::time_point lastMove = Clock::now();
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                    code = message->data.result;
                }
            }
            break;
        }
        if (host.Cancelled()) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (const std::int64_t now = BytesMoved(easy); now != moved) {
            moved = now;
            lastMove = Clock::now();
        } else if (Clock::now() - lastMove >= std::chrono::seconds(timeoutSeconds)) {
            code = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, CancelPollMs, nullptr);
    }
    curl_multi_remove_handle(multi, easy);
    return code;
}

bool IsTlsCode(CURLcode code) {
    return code == CURLE_SSL_CONNECT_ERROR || code == CURLE_PEER_FAILED_VERIFICATION ||
           code == CURLE_USE_SSL_FAILED || code == CURLE_SSL_CERTPROBLEM ||
           code == CURLE_SSL_CIPHER || code == CURLE_SSL_CACERT_BADFILE ||
           code == CURLE_SSL_ISSUER_ERROR || code == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}

bool IsDiskFullError(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// The result of a request that did not succeed, from libcurl's code and what it met.
GetMailResult FailureOf(CURLcode code, long response, const Request& request) {
    if (request.pin.changed) {
        return GetMailResult::CertificateChanged;
    }
    if (request.pin.unknown) {
        return GetMailResult::CertificateNotTrusted;
    }
    if (code == CURLE_ABORTED_BY_CALLBACK && request.host.Cancelled()) {
        return GetMailResult::Cancelled;
    }
    if (IsDiskFullError(request.writeError)) {
        return GetMailResult::DiskFull;
    }
    switch (code) {
    case CURLE_LOGIN_DENIED:
        return GetMailResult::WrongPassword;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
        return GetMailResult::Refused;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return GetMailResult::TimedOut;
    default:
        break;
    }
    if (response == 401) {
        return GetMailResult::WrongPassword;
    }
    return IsTlsCode(code) ? GetMailResult::TlsFailure : GetMailResult::Other;
}

// "in 30 seconds", "in 2 minutes": the wait a Retry-After asked for, rounded up.
std::string WaitInWords(curl_off_t seconds) {
    if (seconds < 60) {
        return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
    }
    const curl_off_t minutes = (seconds + 59) / 60;
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

// A 503 from a board: Synchronet's qwk.ssjs answers so while it packs the packet.
std::string BusyDetail(CURL* easy, TransferStep step) {
    curl_off_t retryAfter = 0;
    curl_easy_getinfo(easy, CURLINFO_RETRY_AFTER, &retryAfter);
    const std::string busy = step == TransferStep::FetchingPacket
                                 ? "the board is busy building your packet"
                                 : "the board is busy";
    return busy +
           (retryAfter > 0 ? "; try again in " + WaitInWords(retryAfter) : "; try again later");
}

struct Attempt {
    GetMailResult result = GetMailResult::Other;
    bool ok = false;
    std::string detail;
    std::string seenCertificate;
};

Attempt Failed(GetMailResult result, std::string detail) {
    Attempt attempt;
    attempt.result = result;
    attempt.detail = std::move(detail);
    return attempt;
}

class Session {
public:
    Session(const Board& board, const std::string& password, TransferHost& host,
            const TransferOptions& options)
        : m_board(board), m_password(password), m_host(host), m_options(options),
          m_multi(curl_multi_init(), curl_multi_cleanup) {}

    // Sends the file at `path` as the board's REP; `info` tells which file went.
    Attempt Send(const std::string& path, struct stat& info) {
        std::string reason;
        UniqueFd file(OpenRegularFile(path, reason));
        if (file.fd < 0 || ::fstat(file.fd, &info) != 0) {
            return Failed(GetMailResult::Other, reason);
        }
        Request request{m_host, TransferStep::SendingReply, file.fd};
        EasyHandle easy(curl_easy_init(), curl_easy_cleanup);
        SetCommonOptions(easy.get(), m_board, m_password, m_options, request);
        curl_easy_setopt(easy.get(), CURLOPT_URL,
                         UrlOf(easy.get(), m_board, RemoteReplyOf(m_board)).c_str());
        curl_easy_setopt(easy.get(), CURLOPT_READFUNCTION, ReadFromFile);
        curl_easy_setopt(easy.get(), CURLOPT_READDATA, &request);
        curl_slist* headers = nullptr;
        if (m_board.protocol == BoardProtocol::Https) {
            headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
            curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(easy.get(), CURLOPT_POST, 1L);
            curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(info.st_size));
        } else {
            curl_easy_setopt(easy.get(), CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(easy.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(info.st_size));
        }
        const Attempt attempt = Finish(easy.get(), request);
        curl_slist_free_all(headers);
        if (!attempt.ok) {
            return attempt;
        }
        curl_off_t sent = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_SIZE_UPLOAD_T, &sent);
        if (sent != curl_off_t(info.st_size)) {
            return Failed(GetMailResult::Other, "the server did not take the whole reply packet");
        }
        return attempt;
    }

    // Fetches the board's packet into the open file `fd`; NoNewMail when it has none.
    Attempt Fetch(int fd, std::int64_t& size) {
        Request request{m_host, TransferStep::FetchingPacket, fd};
        EasyHandle easy(curl_easy_init(), curl_easy_cleanup);
        SetCommonOptions(easy.get(), m_board, m_password, m_options, request);
        curl_easy_setopt(easy.get(), CURLOPT_URL,
                         UrlOf(easy.get(), m_board, RemotePacketOf(m_board)).c_str());
        curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, WriteToFile);
        curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &request);
        Attempt attempt = Finish(easy.get(), request);
        size = request.moved;
        long response = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &response);
        // The board has nothing new: an FTP 550 ("No QWK packet created"), an HTTP 204, or an
        // empty packet. An HTTP 404 is a wrong address: told so, or it would pass for no mail
        // for ever.
        const bool nothing = response == 550 || response == 204;
        if ((attempt.ok && (request.moved == 0 || response == 204)) ||
            (!attempt.ok && nothing && attempt.result == GetMailResult::Other)) {
            return Failed(GetMailResult::NoNewMail, {});
        }
        return attempt;
    }

    // Tells an HTTPS board that its packet of `size` bytes arrived whole, as Synchronet's
    // qwk.ssjs wants (POST ?received=SIZE, no body): until then it keeps the packet and serves
    // the same one again.
    Attempt ConfirmReceipt(std::int64_t size) {
        Request request{m_host, TransferStep::FetchingPacket, -1};
        EasyHandle easy(curl_easy_init(), curl_easy_cleanup);
        SetCommonOptions(easy.get(), m_board, m_password, m_options, request);
        const std::string url = UrlOf(easy.get(), m_board, RemotePacketOf(m_board)) +
                                "?received=" + std::to_string(size);
        curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
        return Finish(easy.get(), request);
    }

private:
    Attempt Finish(CURL* easy, Request& request) {
        char error[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
        const CURLcode code =
            Perform(m_multi.get(), easy, m_host, std::max(1, m_options.timeoutSeconds));
        long response = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response);
        const bool httpFailed = m_board.protocol == BoardProtocol::Https && response >= 300;
        if (code == CURLE_OK && !httpFailed) {
            Attempt done;
            done.result = GetMailResult::Fetched;
            done.ok = true;
            return done;
        }
        Attempt attempt;
        attempt.result = FailureOf(code, response, request);
        attempt.seenCertificate = request.pin.seen;
        attempt.detail = error[0] != '\0' ? error : curl_easy_strerror(code);
        if (httpFailed && code == CURLE_OK) {
            attempt.detail = response == 503   ? BusyDetail(easy, request.step)
                             : response == 404 ? "the board has nothing at that address; check "
                                                 "the remote names on the Boards page"
                                               : "the server answered " + std::to_string(response);
        }
        return attempt;
    }

    const Board& m_board;
    const std::string& m_password;
    TransferHost& m_host;
    const TransferOptions& m_options;
    MultiHandle m_multi;
};

bool IsUsableBoard(const Board& board) {
    return IsUsableBbsId(board.bbsId) && !IsBadRemoteName(RemotePacketOf(board)) &&
           !IsBadRemoteName(RemoteReplyOf(board));
}

// A name in `dir` for the new packet: BBSID.QWK, else BBSID.QW1 … .QW9, .Q10 … .Q99,
// never one the caller may not replace.
std::string FreePacketName(const std::string& dir, const std::string& bbsId,
                           const TransferOptions& options) {
    for (int n = 0; n < 100; ++n) {
        const std::string extension = n == 0 ? "QWK" : (n < 10 ? "QW" : "Q") + std::to_string(n);
        const std::string path = dir + bbsId + "." + extension;
        if (!FileExists(path) || (options.mayReplace && options.mayReplace(path))) {
            return path;
        }
    }
    return {};
}

// A new file `prefix`N, with the mode the umask gives (mkstemp's would be 0600); its
// descriptor, or -1 with errno.
int CreateTemporary(const std::string& prefix, std::string& path) {
    for (int n = 0; n < 1000; ++n) {
        path = prefix + std::to_string(::getpid()) + "-" + std::to_string(n);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// A name in `dir`/sent/ for the sent REP that keeps every earlier one.
std::string SentReplyName(const std::string& dir, const std::string& name) {
    const fs::path stem = fs::path(name).stem();
    const fs::path extension = fs::path(name).extension();
    for (int n = 1;; ++n) {
        const std::string candidate =
            dir + "sent/" +
            (n == 1 ? name : stem.string() + "-" + std::to_string(n) + extension.string());
        if (!FileExists(candidate)) {
            return candidate;
        }
    }
}

// A ZIP archive is whole once its end record is written; of other archives nothing is
// known, and they count as whole.
bool IsWholeArchive(const std::string& path) {
    std::string reason;
    UniqueFd file(OpenRegularFile(path, reason));
    char head[4] = {};
    if (file.fd < 0 || ReadFully(file.fd, head, sizeof head) != sizeof head) {
        return false;
    }
    if (std::memcmp(head, "PK\x03\x04", 4) != 0) {
        return true;
    }
    // The end record (22 bytes) and its comment of up to 65,535 bytes end the file.
    constexpr off_t EndRoom = 22 + 65535;
    const off_t size = ::lseek(file.fd, 0, SEEK_END);
    const off_t from = std::max<off_t>(0, size - EndRoom);
    std::string tail(std::size_t(size - from), '\0');
    if (size < 22 || ::lseek(file.fd, from, SEEK_SET) != from ||
        ReadFully(file.fd, tail.data(), tail.size()) != tail.size()) {
        return false;
    }
    const std::size_t end = tail.rfind("PK\x05\x06");
    return end != std::string::npos && end + 22 <= tail.size();
}

bool IsSameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Moves the sent REP into "sent/" beside it; the new path, or empty when it stayed. A REP
// packed anew while it went out holds replies the board has not had: it stays.
std::string SetAsideSentReply(const std::string& path, const struct stat& sent) {
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0 || !IsSameFile(now, sent)) {
        return {};
    }
    const fs::path file(path);
    const std::string dir = WithSlash(file.parent_path().string());
    std::error_code ec;
    fs::create_directory(dir + "sent", ec);
    const std::string target = SentReplyName(dir, file.filename().string());
    return RenameDurably(path, target) == 0 ? target : std::string();
}

// Sends the waiting REP, then fetches; one pass with the certificate check the board has.
GetMailOutcome RunOnce(const Board& board, const std::string& password, TransferHost& host,
                       const TransferOptions& options, const std::string& reply) {
    GetMailOutcome outcome;
    Session session(board, password, host, options);
    if (!reply.empty() && !IsWholeArchive(reply)) {
        outcome.replyHeldBack = true;
    } else if (!reply.empty()) {
        struct stat info {};
        const Attempt sent = session.Send(reply, info);
        if (!sent.ok) {
            outcome.result = sent.result;
            outcome.detail = sent.detail;
            outcome.seenCertificate = sent.seenCertificate;
            return outcome;
        }
        outcome.replySent = true;
        outcome.sentReplyPath = SetAsideSentReply(reply, info);
    }
    const std::string dir = PacketFolderOf(board);
    const std::string target = FreePacketName(dir, board.bbsId, options);
    if (target.empty()) {
        // The board keeps the packet: it is not fetched.
        outcome.result = GetMailResult::NoFreePacketName;
        return outcome;
    }
    std::string temp;
    UniqueFd file(CreateTemporary(dir + "." + board.bbsId + ".QWK.part-", temp));
    if (file.fd < 0) {
        outcome.result = IsDiskFullError(errno) ? GetMailResult::DiskFull : GetMailResult::Other;
        outcome.detail = std::strerror(errno);
        return outcome;
    }
    std::int64_t size = 0;
    const Attempt fetched = session.Fetch(file.fd, size);
    outcome.result = fetched.result;
    outcome.detail = fetched.detail;
    outcome.seenCertificate = fetched.seenCertificate;
    if (fetched.ok && fetched.result == GetMailResult::Fetched) {
        if (const int error = RenameDurably(temp, target); error != 0) {
            outcome.result =
                IsDiskFullError(error) ? GetMailResult::DiskFull : GetMailResult::Other;
            outcome.detail = std::strerror(error);
        } else {
            outcome.packetPath = target;
            // Only a packet safely in place is confirmed; a board that takes no confirmation
            // (a plain web server) loses nothing by it.
            if (board.protocol == BoardProtocol::Https) {
                session.ConfirmReceipt(size);
            }
            return outcome;
        }
    }
    ::unlink(temp.c_str());
    return outcome;
}

} // namespace

std::string WaitingReplyPath(const Board& board) {
    if (!IsUsableBbsId(board.bbsId)) {
        return {};
    }
    std::error_code ec;
    const fs::path base = fs::absolute(PacketFolderOf(board), ec);
    const std::string replyDir = (base / Query(Key::ReplyPath)).lexically_normal().string();
    const std::string wanted = board.bbsId + ".REP";
    for (const auto& entry : fs::directory_iterator(ReplyPacketFolder(replyDir), ec)) {
        if (entry.is_regular_file(ec) && EqualsNoCase(entry.path().filename().string(), wanted)) {
            return entry.path().string();
        }
    }
    return {};
}

GetMailOutcome GetNewMail(const Board& board, const std::string& password, TransferHost& host,
                          const TransferOptions& options) {
    InitCurlOnce();
    if (!IsUsableBoard(board)) {
        GetMailOutcome unusable;
        unusable.result = GetMailResult::UnusableBoard;
        return unusable;
    }
    const std::string reply = WaitingReplyPath(board);
    GetMailOutcome outcome = RunOnce(board, password, host, options, reply);
    if (outcome.result != GetMailResult::CertificateNotTrusted || outcome.seenCertificate.empty() ||
        !board.certificate.empty() || !host.TrustCertificate(board, outcome.seenCertificate)) {
        return outcome;
    }
    // Trusted now: once more, accepting that certificate only. A REP the first pass sent is
    // not sent again (it has gone into "sent/").
    Board pinned = board;
    pinned.certificate = outcome.seenCertificate;
    const bool sentBefore = outcome.replySent;
    const std::string sentPath = outcome.sentReplyPath;
    outcome = RunOnce(pinned, password, host, options, sentBefore ? std::string() : reply);
    outcome.trustedCertificate = pinned.certificate;
    if (sentBefore) {
        outcome.replySent = true;
        outcome.sentReplyPath = sentPath;
    }
    return outcome;
}

} // namespace zor
