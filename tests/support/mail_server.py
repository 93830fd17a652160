#!/usr/bin/python3
"""A board's mail server on 127.0.0.1 for the transfer tests: explicit FTPS or FTP through
pyftpdlib, or HTTPS with basic authentication through http.server. It behaves as
Synchronet's does: RETR of the packet answers 550 when there is no new mail, and a packet
is deleted once it has been downloaded. Over HTTPS it answers at one address, /qwk.ssjs,
as Synchronet's web server does: GET gives the packet (204 when there is none, 503 with
Retry-After while "busy"), a POST's body is the REP, and the packet stays until a POST with
"?received=SIZE" confirms it whole. A self-signed certificate is made at start.

Prints "port N sha256 FINGERPRINT" on one line once it listens, then serves until killed.
"""
import argparse
import base64
import http.server
import os
import ssl
import sys
import threading
import urllib.parse

from OpenSSL import crypto


def make_certificate(cert_path, key_path):
    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.get_subject().CN = "127.0.0.1"
    cert.set_serial_number(int.from_bytes(os.urandom(8), "big"))
    cert.gmtime_adj_notBefore(-3600)
    cert.gmtime_adj_notAfter(86400)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.sign(key, "sha256")
    with open(key_path, "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
    with open(cert_path, "wb") as f:
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    return cert.digest("sha256").decode()


class StallingFile:
    """A packet file that hands out its first bytes and then never another."""

    def __init__(self, real, limit):
        self._real = real
        self._left = limit

    def read(self, size=-1):
        if self._left <= 0:
            threading.Event().wait()
        size = self._left if size < 0 else min(size, self._left)
        self._left -= size
        return self._real.read(size)

    def __getattr__(self, name):
        return getattr(self._real, name)


def serve_ftp(args, fingerprint):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.filesystems import AbstractedFS
    from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
    from pyftpdlib.servers import FTPServer

    class BoardFS(AbstractedFS):
        def open(self, filename, mode):
            real = super().open(filename, mode)
            if args.stall_after is not None and "r" in mode:
                return StallingFile(real, args.stall_after)
            return real

    class BoardDataChannel(TLS_DTPHandler):
        # libcurl starts TLS on a data connection before it sends the command; pyftpdlib
        # would take that early hello for a closed connection.
        def readable(self):
            return self._ssl_accepting or super().readable()

    base = TLS_FTPHandler if args.protocol == "ftps" else FTPHandler

    class BoardHandler(base):
        abstracted_fs = BoardFS
        use_sendfile = False

        def ftp_RETR(self, file):
            if not os.path.isfile(file):
                self.respond("550 No QWK packet created (no new messages)")
                return
            return super().ftp_RETR(file)

        def on_file_sent(self, file):
            os.remove(file)

    if args.protocol == "ftps":
        BoardHandler.dtp_handler = BoardDataChannel
        BoardHandler.certfile = args.cert
        BoardHandler.keyfile = args.key
        BoardHandler.tls_control_required = True
        BoardHandler.tls_data_required = True
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elrdw")
    BoardHandler.authorizer = authorizer
    BoardHandler.passive_ports = None
    server = FTPServer(("127.0.0.1", 0), BoardHandler)
    announce(server.socket.getsockname()[1], fingerprint)
    server.serve_forever()


def serve_https(args, fingerprint):
    expected = "Basic " + base64.b64encode(f"{args.user}:{args.password}".encode()).decode()

    class BoardRequests(http.server.BaseHTTPRequestHandler):
        def log_message(self, *unused):
            pass

        def authorized(self):
            if self.headers.get("Authorization") == expected:
                return True
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="board"')
            self.send_header("Content-Length", "0")
            self.end_headers()
            return False

        def answer(self, status, body=b"", headers=()):
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        # Anything but the board's one address is not there.
        def at_board_address(self):
            if urllib.parse.urlsplit(self.path).path == "/qwk.ssjs":
                return True
            self.answer(404, b"Not found")
            return False

        def do_GET(self):
            if not self.authorized() or not self.at_board_address():
                return
            if args.busy_retry_after is not None:
                headers = [("Retry-After", str(args.busy_retry_after))]
                self.answer(503, b"Busy building your packet", headers)
                return
            path = os.path.join(args.root, args.packet_file)
            if not os.path.isfile(path):
                self.answer(204)
                return
            with open(path, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def do_POST(self):
            if not self.authorized() or not self.at_board_address():
                return
            data = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            # As Synchronet's qwk.ssjs: the packet goes once its whole size is confirmed.
            received = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("received")
            if received is not None:
                path = os.path.join(args.root, args.packet_file)
                done = os.path.isfile(path) and [str(os.path.getsize(path))] == received
                if done:
                    os.remove(path)
                self.answer(204 if done else 400)
                return
            with open(os.path.join(args.root, args.reply_file), "wb") as f:
                f.write(data)
            self.answer(200)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), BoardRequests)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    announce(server.server_address[1], fingerprint)
    server.serve_forever()


def announce(port, fingerprint):
    print(f"port {port} sha256 {fingerprint}", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--protocol", choices=["ftps", "ftp", "https"], required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password-file", required=True)
    parser.add_argument("--stall-after", type=int)
    # Over HTTPS: the files in the root behind the one address, and a board busy for good.
    parser.add_argument("--packet-file", required=True)
    parser.add_argument("--reply-file", required=True)
    parser.add_argument("--busy-retry-after", type=int)
    args = parser.parse_args()
    # The password comes in a file, never on the command line.
    with open(args.password_file) as f:
        args.password = f.read()
    args.cert = os.path.join(args.root, "..", "server.pem")
    args.key = os.path.join(args.root, "..", "server.key")
    fingerprint = make_certificate(args.cert, args.key)
    (serve_https if args.protocol == "https" else serve_ftp)(args, fingerprint)


if __name__ == "__main__":
    sys.exit(main())
