#!/usr/bin/env python3
"""A local HTTP peer for the HTTP command tests. Prints its port on the first line.

Routes:
  /echo              JSON: method, path, headers as received (raw order), body length
  /echo-body         the request body, unchanged
  /bytes/N           N bytes, byte i = i % 251
  /status/N          status N with a made-up reason phrase and no body
  /redirect/N        302 to /redirect/N-1; /redirect/0 answers JSON like /echo
  /redirect-to?status=S&url=U   status S with Location U
  /multi             several headers of the same name
  /bad-utf8          a header value that is not UTF-8
  /coded/C           "hello" sent with the transfer coding C (not actually applied), then chunked;
                     /coded/gzip-good sends it gzip-compressed
  /switch            101 Switching Protocols, then another protocol's bytes on an open connection
  /endless           a body without end, written as fast as the client reads it
  /endless-state     JSON about the last /endless body: bytes written, whether the client has held
                     it back (no room to write for half a second since the last write), whether it
                     has closed the connection
  /cut-head          a status line, then the connection closes inside the head
  /gate              waits until /gate-open was asked (at once after that), then answers "passed"
  /gate-stats        JSON: requests of /gate being answered now ("waiting") and at most ("peak")
  /silent            takes the request and never answers, until the client closes the connection
  /silent-body       a head with Content-Length 1000 and the body's first 3 bytes, then nothing more,
                     until the client closes the connection
  /silent-state      JSON: connections of /silent and /silent-body open now ("open") and closed by
                     the client ("closed")
A request whose target is an absolute URL is answered as a proxy would: JSON {"proxied": target}.
Options: --tls CERT KEY  serve HTTPS.
"""
import gzip
import json
import select
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit


ENDLESS = {"written": 0, "held": False, "closed": False}


class Gate:
    def __init__(self):
        self.opened = threading.Event()
        self.lock = threading.Lock()
        self.waiting = 0
        self.peak = 0

    def enter(self):
        with self.lock:
            self.waiting += 1
            self.peak = max(self.peak, self.waiting)

    def leave(self):
        with self.lock:
            self.waiting -= 1

    def stats(self):
        with self.lock:
            return {"waiting": self.waiting, "peak": self.peak}


gate = Gate()
SILENT = {"open": 0, "closed": 0}
silent_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=(), reason=None):
        self.send_response(status, reason)
        for name, value in headers:
            self.send_header(name, value)
        if status not in (204, 304) and status >= 200:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body and self.command != "HEAD":
            self.wfile.write(body)

    def read_body(self):
        length = int(self.headers.get("Content-Length", "0"))
        return self.rfile.read(length) if length else b""

    def echo(self, body):
        info = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.raw_items()],
            "bodyLength": len(body),
        }
        self.reply(200, json.dumps(info).encode(), [("Content-Type", "application/json")])

    def handle_any(self):
        body = self.read_body()
        if not self.path.startswith("/"):
            self.reply(200, json.dumps({"proxied": self.path}).encode(), [("Content-Type", "application/json")])
            return
        url = urlsplit(self.path)
        parts = url.path.strip("/").split("/")
        query = parse_qs(url.query)
        route = parts[0]
        if route == "echo":
            self.echo(body)
        elif route == "echo-body":
            self.reply(200, body, [("Content-Type", "application/octet-stream")])
        elif route == "bytes":
            n = int(parts[1])
            self.reply(200, bytes(i % 251 for i in range(n)), [("Content-Type", "application/octet-stream")])
        elif route == "status":
            self.reply(int(parts[1]), reason="Made Up Reason")
        elif route == "redirect":
            n = int(parts[1])
            if n == 0:
                self.echo(body)
            else:
                self.reply(302, headers=[("Location", "/redirect/%d" % (n - 1))])
        elif route == "redirect-to":
            self.reply(int(query["status"][0]), headers=[("Location", query["url"][0])])
        elif route == "multi":
            self.reply(200, b"ok", [("Set-Cookie", "a=1"), ("X-Dup", "one"), ("Set-Cookie", "b=2"), ("X-Dup", "two")])
        elif route == "bad-utf8":
            self.reply(200, b"", [("X-Bad", "ab\xff")])
        elif route == "coded":
            good = parts[1] == "gzip-good"
            data = gzip.compress(b"hello") if good else b"hello"
            self.send_response(200)
            self.send_header("Transfer-Encoding", ("gzip" if good else parts[1]) + ", chunked")
            self.end_headers()
            self.wfile.write(b"%x\r\n%s\r\n0\r\n\r\n" % (len(data), data))
        elif route == "cut-head":
            self.wfile.write(b"HTTP/1.1 200 OK\r\n")
            self.close_connection = True
        elif route == "gate":
            gate.enter()
            gate.opened.wait()
            # Counted until just before the answer: the client cannot have ended this exchange yet.
            gate.leave()
            self.reply(200, b"passed")
        elif route == "gate-open":
            gate.opened.set()
            self.reply(200, b"open")
        elif route == "gate-stats":
            self.reply(200, json.dumps(gate.stats()).encode(), [("Content-Type", "application/json")])
        elif route == "switch":
            self.send_response(101)
            self.send_header("Upgrade", "other")
            self.send_header("Connection", "Upgrade")
            self.end_headers()
            self.wfile.write(b"the other protocol's bytes")
            self.wfile.flush()
            self.rfile.read()  # open until the client goes
            self.close_connection = True
        elif route == "endless":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.flush()
            self.write_endlessly()
            self.close_connection = True
        elif route in ("silent", "silent-body"):
            if route == "silent-body":
                self.send_response(200)
                self.send_header("Content-Length", "1000")
                self.end_headers()
                self.wfile.write(b"abc")
                self.wfile.flush()
            self.wait_for_close()
        elif route == "silent-state":
            with silent_lock:
                state = dict(SILENT)
            self.reply(200, json.dumps(state).encode(), [("Content-Type", "application/json")])
        elif route == "endless-state":
            self.reply(200, json.dumps(ENDLESS).encode(), [("Content-Type", "application/json")])
        else:
            self.reply(404, b"not found")

    def wait_for_close(self):
        with silent_lock:
            SILENT["open"] += 1
        try:
            while self.connection.recv(65536):
                pass
        except OSError:
            pass
        with silent_lock:
            SILENT["open"] -= 1
            SILENT["closed"] += 1
        self.close_connection = True

    def write_endlessly(self):
        ENDLESS.update(written=0, held=False, closed=False)
        chunk = b"x" * 65536
        sock = self.connection
        sock.setblocking(False)
        while True:
            _, writable, _ = select.select([], [sock], [], 0.5)
            if not writable:
                ENDLESS["held"] = True
                continue
            try:
                ENDLESS["written"] += sock.send(chunk)
                ENDLESS["held"] = False
            except BlockingIOError:
                continue
            except OSError:
                ENDLESS["closed"] = True
                return

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = handle_any

    def handle_one_request(self):
        # Extension methods end up here too.
        try:
            self.raw_requestline = self.rfile.readline(65537)
            if not self.raw_requestline:
                self.close_connection = True
                return
            if not self.parse_request():
                return
            self.handle_any()
            self.wfile.flush()
        except (ConnectionError, TimeoutError):
            self.close_connection = True


def main():
    # Room in the accept queue for many clients that connect at once.
    ThreadingHTTPServer.request_queue_size = 1024
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) == 4 and sys.argv[1] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
