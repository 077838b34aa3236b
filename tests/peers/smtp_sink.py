#!/usr/bin/python3
"""SMTP peer for tests: aiosmtpd on loopback keeping every message's raw
DATA bytes as <dir>/<n>.eml and its envelope as <dir>/<n>.envelope.
Writes <dir>/ready once it listens; runs until SIGTERM."""
import argparse
import asyncio
import logging
import os
import signal
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


class Sink:
    hold_first = None  # "rcpt" or "data", see hold()

    def __init__(self, folder, refuse_first=0):
        self.folder = folder
        self.count = 0
        self.refused = 0
        self.refuse_first = refuse_first
        self.lock = threading.Lock()

    async def hold(self, stage):
        """The first session to reach `stage` gets no answer there: the test
        kills its client meanwhile. Marked by <dir>/held."""
        if self.hold_first != stage:
            return
        self.hold_first = None
        open(os.path.join(self.folder, "held"), "w").close()
        await asyncio.get_running_loop().create_future()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        await self.hold("rcpt")
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            if self.refused < self.refuse_first:
                self.refused += 1
                open(os.path.join(self.folder, "refused-%d" % self.refused), "w").close()
                return "451 Requested action aborted: try again later"
            self.count += 1
            n = self.count
        base = os.path.join(self.folder, str(n))
        with open(base + ".envelope.tmp", "w") as f:
            f.write("from " + envelope.mail_from + "\n")
            for r in envelope.rcpt_tos:
                f.write("to " + r + "\n")
            if session.ssl is not None:
                f.write("tls\n")
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content)
        os.rename(base + ".envelope.tmp", base + ".envelope")
        os.rename(base + ".eml.tmp", base + ".eml")
        await self.hold("data")
        return "250 Message accepted for delivery"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--dir", required=True)
    p.add_argument("--mode", choices=["plain", "starttls", "smtps"], default="plain")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--client-ca", help="require a client certificate issued by this CA")
    p.add_argument("--refuse-first", type=int, default=0, help="answer 451 to the first N DATA commands")
    p.add_argument("--hold-first", choices=["rcpt", "data"],
                   help="leave the first RCPT, or the first message once kept, unanswered")
    p.add_argument("--mechanisms", default="LOGIN PLAIN",
                   help="AUTH mechanisms offered; any but LOGIN and PLAIN is offered and always refused")
    a = p.parse_args()
    # Failed handshakes are what some tests want; their tracebacks are noise.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)

    context = None
    if a.mode != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)
        if a.client_ca:
            context.verify_mode = ssl.CERT_REQUIRED
            context.load_verify_locations(a.client_ca)

    sink = Sink(a.dir, a.refuse_first)
    kwargs = {}
    if a.user:
        mechanisms = a.mechanisms.split()
        kwargs.update(auth_exclude_mechanism=[m for m in ("LOGIN", "PLAIN") if m not in mechanisms])
        for m in mechanisms:
            if m not in ("LOGIN", "PLAIN"):
                async def refuse(server, args):
                    return AuthResult(success=False, handled=False)
                setattr(sink, "auth_" + m.replace("-", "__"), refuse)

        def authenticate(server, session, envelope, mechanism, auth_data):
            ok = (auth_data.login.decode() == a.user and auth_data.password.decode() == a.password)
            # handled=False: aiosmtpd answers a refusal with 535 itself.
            return AuthResult(success=ok, handled=False)
        kwargs.update(authenticator=authenticate, auth_required=True, auth_require_tls=False)
    Sink.hold_first = a.hold_first
    if a.mode == "starttls":
        kwargs.update(tls_context=context, require_starttls=True)
        controller = Controller(sink, hostname="127.0.0.1", port=a.port, **kwargs)
    elif a.mode == "smtps":
        controller = Controller(sink, hostname="127.0.0.1", port=a.port, ssl_context=context,
                                server_hostname="127.0.0.1", **kwargs)
    else:
        controller = Controller(sink, hostname="127.0.0.1", port=a.port, **kwargs)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    try:
        controller.start()
    except Exception as e:  # shown in the test's failure message
        print("cannot start: %s" % e, file=sys.stderr)
        return 1
    open(os.path.join(a.dir, "ready"), "w").close()
    stop.wait()
    controller.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
