#!/usr/bin/python3
"""SMTP server for the mail tests, on a free loopback port.

Prints "PORT <n>" once it listens. For every connection it appends one JSON line to the record file,
written when the connection ends: the command lines the client sent (message text left out), and each
message received, parsed by Python's email package.

Modes: "aiosmtpd" (a real server; optional AUTH, a rejected recipient, STARTTLS or implicit TLS,
EHLO refused) and scripted faults: "silent" (no greeting), "greeting-refused", "hello-refused", "silent-after-data"
(no answer to the message), "drop-in-data" (the connection closed as the message arrives).
"""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult


class Transcript:
    """What one client sent, split into command lines and message texts."""

    def __init__(self, record_file):
        self.record_file = record_file
        self.raw = b""
        self.written = False

    def add(self, data):
        self.raw += data

    def finish(self):
        if self.written:
            return
        self.written = True
        commands, messages, current = [], [], None
        for line in self.raw.split(b"\r\n"):
            if current is not None:
                if line == b".":
                    messages.append(b"".join(current))
                    current = None
                else:
                    current.append((line[1:] if line.startswith(b"..") else line) + b"\r\n")
                continue
            if not line:
                continue
            commands.append(line.decode("latin-1"))
            if line.upper() == b"DATA":
                current = []
        if current is not None:
            messages.append(b"".join(current))
        entry = {"commands": commands, "messages": [parse(m) for m in messages]}
        with open(self.record_file, "a") as f:
            f.write(json.dumps(entry) + "\n")


def parse(raw):
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    out = {
        "raw": raw.decode("latin-1"),
        "subject": str(msg["Subject"] or ""),
        "from": str(msg["From"] or ""),
        "to": str(msg["To"] or ""),
        "date": str(msg["Date"] or ""),
        "content_type": msg.get_content_type(),
        "defects": [type(d).__name__ for d in msg.defects],
        "parts": [],
    }
    parts = msg.iter_parts() if msg.is_multipart() else [msg]
    for part in parts:
        payload = part.get_payload(decode=True) or b""
        out["parts"].append({
            "content_type": part.get_content_type(),
            "disposition": part.get_content_disposition() or "",
            "filename": part.get_filename() or "",
            "name": part.get_param("name") or "",
            "bytes": base64.b64encode(payload).decode("ascii"),
            "defects": [type(d).__name__ for d in part.defects],
        })
    return out


class RecordingSMTP(SMTP):
    def __init__(self, handler, transcript, refuse_ehlo, **kwargs):
        super().__init__(handler, **kwargs)
        self.transcript = transcript
        self.refuse_ehlo = refuse_ehlo

    def data_received(self, data):
        self.transcript.add(data)
        super().data_received(data)

    def connection_lost(self, exc):
        self.transcript.finish()
        super().connection_lost(exc)

    async def smtp_EHLO(self, arg):
        if self.refuse_ehlo:
            await self.push("502 5.5.1 EHLO not implemented")
            return
        await super().smtp_EHLO(arg)


class Handler:
    def __init__(self, reject):
        self.reject = reject

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.reject:
            return "550 5.1.1 <%s>: Recipient address rejected: no such user" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        return "250 2.0.0 queued"


def authenticator(user, password):
    def check(server, session, envelope, mechanism, auth_data):
        ok = auth_data.login == user.encode() and auth_data.password == password.encode()
        return AuthResult(success=ok, handled=False)
    return check


class Scripted(asyncio.Protocol):
    """A server that misbehaves in one way, for the fault tests."""

    def __init__(self, mode, transcript):
        self.mode = mode
        self.transcript = transcript
        self.buffer = b""
        self.in_data = False

    def connection_made(self, transport):
        self.transport = transport
        if self.mode == "greeting-refused":
            transport.write(b"554 5.3.2 service not available\r\n")
        elif self.mode != "silent":
            transport.write(b"220 test ESMTP\r\n")

    def connection_lost(self, exc):
        self.transcript.finish()

    def data_received(self, data):
        self.transcript.add(data)
        self.buffer += data
        while b"\r\n" in self.buffer and not self.transport.is_closing():
            line, self.buffer = self.buffer.split(b"\r\n", 1)
            self.line(line)

    def line(self, line):
        if self.in_data and self.mode == "drop-in-data":
            self.transport.abort()  # the first line of the message ends the connection
            return
        if self.in_data:
            if line == b".":
                self.in_data = False
                if self.mode != "silent-after-data":
                    self.transport.write(b"250 OK\r\n")
            return
        verb = line.split(b" ")[0].upper()
        if self.mode in ("silent",):
            return
        if verb in (b"EHLO", b"HELO") and self.mode == "hello-refused":
            self.transport.write(b"550 5.7.1 not welcome\r\n")
        elif verb == b"EHLO":
            self.transport.write(b"250-test\r\n250 8BITMIME\r\n")
        elif verb == b"QUIT":
            self.transport.write(b"221 bye\r\n")
            self.transport.close()
        elif verb == b"DATA":
            self.in_data = True
            self.transport.write(b"354 go ahead\r\n")
        elif self.mode == "greeting-refused":
            self.transport.write(b"503 5.5.1 no service\r\n")
        else:
            self.transport.write(b"250 OK\r\n")


async def main():
    p = argparse.ArgumentParser()
    p.add_argument("--record", required=True)
    p.add_argument("--mode", default="aiosmtpd")
    p.add_argument("--auth", nargs=2, metavar=("USER", "PASSWORD"))
    p.add_argument("--no-login", action="store_true", help="offer AUTH PLAIN only")
    p.add_argument("--reject", action="append", default=[])
    p.add_argument("--refuse-ehlo", action="store_true")
    p.add_argument("--starttls", action="store_true")
    p.add_argument("--implicit-tls", action="store_true")
    p.add_argument("--cert")
    p.add_argument("--key")
    a = p.parse_args()

    context = None
    if a.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(a.cert, a.key)

    loop = asyncio.get_running_loop()
    if a.mode == "aiosmtpd":
        handler = Handler(set(a.reject))

        def factory():
            kwargs = {"hostname": "test.example", "auth_require_tls": False}
            if a.auth:
                kwargs["authenticator"] = authenticator(*a.auth)
            if a.no_login:
                kwargs["auth_exclude_mechanism"] = ["LOGIN"]
            if a.starttls:
                kwargs["tls_context"] = context
            return RecordingSMTP(handler, Transcript(a.record), a.refuse_ehlo, **kwargs)
    else:
        def factory():
            return Scripted(a.mode, Transcript(a.record))

    server = await loop.create_server(factory, "127.0.0.1", 0,
                                      ssl=context if a.implicit_tls else None)
    port = server.sockets[0].getsockname()[1]
    print("PORT %d" % port, flush=True)
    # The test keeps this process's standard input open; its end (the test gone, even by a crash) ends
    # the server too, so that no server outlives its test.
    stdin_closed = loop.create_future()

    def wait_for_end_of_input():
        sys.stdin.buffer.read()
        loop.call_soon_threadsafe(lambda: stdin_closed.done() or stdin_closed.set_result(None))

    threading.Thread(target=wait_for_end_of_input, daemon=True).start()
    async with server:
        serving = asyncio.ensure_future(server.serve_forever())
        await stdin_closed
        serving.cancel()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
