# A time-stamp authority for the tests: each POSTed RFC 3161 request is
# answered by `openssl ts -reply` with the test TSA's certificate.
import argparse
import http.server
import os
import subprocess
import tempfile

parser = argparse.ArgumentParser()
parser.add_argument("--port", type=int, required=True)
parser.add_argument("--dir", required=True)
parser.add_argument("--config", required=True)
parser.add_argument("--cert", required=True)
parser.add_argument("--key", required=True)
parser.add_argument("--chain", required=True)
args = parser.parse_args()
count = 0


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        global count
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with tempfile.TemporaryDirectory() as work:
            query = os.path.join(work, "q.tsq")
            reply = os.path.join(work, "r.tsr")
            with open(query, "wb") as f:
                f.write(body)
            made = subprocess.run(["openssl", "ts", "-reply", "-config", args.config, "-queryfile", query,
                                   "-signer", args.cert, "-inkey", args.key, "-chain", args.chain,
                                   "-out", reply], capture_output=True)
            if made.returncode != 0:
                self.send_error(500, made.stderr.decode(errors="replace")[:200])
                return
            with open(reply, "rb") as f:
                data = f.read()
        count += 1
        with open(os.path.join(args.dir, "count"), "w") as f:
            f.write(str(count))
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *unused):
        pass


server = http.server.HTTPServer(("127.0.0.1", args.port), Handler)
open(os.path.join(args.dir, "ready"), "w").close()
server.serve_forever()
