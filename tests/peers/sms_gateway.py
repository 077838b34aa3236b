"""An SMS gateway for tests, on loopback: logs each request (request line,
headers, body) to a file and answers with the text of a reply file that the
test may change between requests (its status from <reply>.status, else 200).
Named as a proxy it shows the absolute URL and Proxy-Authorization."""
import argparse
import http.server
import os
import ssl

parser = argparse.ArgumentParser()
parser.add_argument("--port", type=int, required=True)
parser.add_argument("--log", required=True)
parser.add_argument("--reply", required=True)
parser.add_argument("--cert")
parser.add_argument("--key")
args = parser.parse_args()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        with open(args.log, "ab") as log:
            log.write(b"LINE " + self.requestline.encode("latin-1") + b"\n")
            for name, value in self.headers.items():
                log.write(("HEADER %s: %s\n" % (name, value)).encode("latin-1"))
            log.write(b"BODY " + body + b"\nEND\n")
        reply = b""
        if os.path.exists(args.reply):
            with open(args.reply, "rb") as f:
                reply = f.read()
        status = 200
        if os.path.exists(args.reply + ".status"):
            with open(args.reply + ".status") as f:
                status = int(f.read().strip())
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    do_GET = answer
    do_POST = answer

    def log_message(self, *unused):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
if args.cert:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
