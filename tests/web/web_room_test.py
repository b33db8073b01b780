#!/usr/bin/python3
"""yoriba-host with --web, against clients nobody here wrote: Debian's
python3-websockets as a web guest beside a plain TCP guest, and curl.

Usage: web_room_test.py PATH_TO_YORIBA_HOST

Every host listens on a port the system picks (it prints it in its Web:
line); other machines are client sockets bound to 127.0.0.2 and 127.0.0.3.
Every wait is bounded."""

import asyncio
import base64
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import websockets

HOST_PROGRAM = None
WAIT = 10.0  # seconds; only a failing test waits this long


def reserve_port():
    """A port the system picks, kept bound (address reuse, no listener) so
    that nothing else takes it while the host listens on it."""
    holder = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    holder.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
    holder.bind(("::", 0))
    return holder


class Host:
    """A yoriba-host process on a reserved port."""

    def __init__(self, *arguments):
        self.holder = reserve_port()
        self.port = self.holder.getsockname()[1]
        self.process = subprocess.Popen(
            [HOST_PROGRAM, "--port", str(self.port), "--address", "127.0.0.1", *arguments],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines = []
        self.wait_for_line(rb"Address:")
        if "--web" in arguments:
            self.wait_for_line(rb"Web:http://127\.0\.0\.1:%d/" % self.port)

    def read_line(self, deadline):
        os.set_blocking(self.process.stdout.fileno(), False)
        buffer = b""
        while time.monotonic() < deadline:
            chunk = self.process.stdout.readline()
            if chunk:
                buffer += chunk
                if buffer.endswith(b"\n"):
                    self.lines.append(buffer)
                    return buffer
            else:
                time.sleep(0.02)
        return None

    def wait_for_line(self, pattern):
        deadline = time.monotonic() + WAIT
        for line in self.lines:
            if re.search(pattern, line):
                return line
        while True:
            line = self.read_line(deadline)
            if line is None:
                raise AssertionError("no debug line %r in %r" % (pattern, self.lines))
            if re.search(pattern, line):
                return line

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(WAIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()
        self.holder.close()


def encode_line(text):
    return base64.b64encode(text.encode("cp932")) + b"\r\n"


class PlainGuest:
    """A plain guest on a blocking socket with a deadline per read."""

    def __init__(self, port, source="127.0.0.1"):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.socket.bind((source, 0))
        self.socket.settimeout(WAIT)
        self.socket.connect(("127.0.0.1", port))
        self.buffer = b""

    def send_line(self, text):
        self.socket.sendall(encode_line(text))

    def read_line(self):
        while b"\n" not in self.buffer:
            chunk = self.socket.recv(65536)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return base64.b64decode(line.rstrip(b"\r"))

    def close(self):
        self.socket.close()


class WebGuest:
    """A web guest: websockets' client, with the room's lines decoded."""

    def __init__(self, connection):
        self.connection = connection
        self.buffer = b""

    @classmethod
    async def join(cls, port, nickname=None, source="127.0.0.1"):
        connection = await websockets.connect(
            "ws://127.0.0.1:%d/ws" % port, origin="http://127.0.0.1:%d" % port,
            local_addr=(source, 0), open_timeout=WAIT, compression=None)
        guest = cls(connection)
        if nickname is not None:
            await guest.send_line(nickname)
        return guest

    async def send_line(self, text, cut=None):
        line = encode_line(text)
        if cut is None:
            await self.connection.send(line)
        else:
            # One line in two messages, cut inside its Base64.
            await self.connection.send(line[:cut])
            await self.connection.send(line[cut:])

    async def read_line(self):
        while b"\n" not in self.buffer:
            message = await asyncio.wait_for(self.connection.recv(), WAIT)
            assert isinstance(message, bytes), "the room sends binary messages"
            self.buffer += message
        line, self.buffer = self.buffer.split(b"\n", 1)
        return base64.b64decode(line.rstrip(b"\r"))

    async def closed_with(self):
        """The close code once the room has ended the connection (1006: no close frame)."""
        try:
            while True:
                await asyncio.wait_for(self.connection.recv(), WAIT)
        except websockets.ConnectionClosed:
            pass
        return self.connection.close_code


async def read_until(guest, marker):
    lines = []
    while True:
        line = await guest.read_line() if isinstance(guest, WebGuest) else \
            await asyncio.get_running_loop().run_in_executor(None, guest.read_line)
        if line is None:
            raise AssertionError("ended before %r; got %r" % (marker, lines))
        lines.append(line)
        if marker in line:
            return lines


async def read_until_all(guest, markers):
    """The lines that carry the markers, in the order they came, once all have."""
    seen = []
    while len(seen) < len(markers):
        line = (await read_until(guest, b""))[-1]
        if any(marker in line for marker in markers):
            seen.append(line)
    return seen


class WebRoomTest(unittest.TestCase):
    def setUp(self):
        self.hosts = []

    def tearDown(self):
        for host in self.hosts:
            host.stop()

    def start(self, *arguments):
        host = Host("--web", *arguments)
        self.hosts.append(host)
        return host

    def test_web_and_plain_guests_share_every_line_in_one_order(self):
        host = self.start()

        async def run():
            plain = PlainGuest(host.port)
            plain.send_line("plain")
            web = await WebGuest.join(host.port)
            await web.send_line("webguest", cut=3)
            # Both see the web guest's arrival in the roster.
            await read_until(web, b"webguest")
            await read_until(plain, b"webguest")
            for round in range(3):
                plain.send_line("from plain %d" % round)
                await web.send_line("from web %d" % round, cut=5)
            markers = [b"from %s %d" % (who, round) for round in range(3) for who in (b"plain", b"web")]
            web_lines = await read_until_all(web, markers)
            plain_lines = await read_until_all(plain, markers)
            self.assertEqual(web_lines, plain_lines, "the same lines in the same order")
            self.assertEqual(len(plain_lines), 6)
            entry = [l for l in plain_lines if b"from web 1" in l][0]
            self.assertIn(b"webguest", entry, "listed under its nickname")
            plain.close()
            await web.connection.close()

        asyncio.run(run())

    def test_ban_and_stop_end_web_guests_with_a_close_frame(self):
        with tempfile.NamedTemporaryFile("w", suffix=".bans") as bans:
            host = self.start("--ban-file", bans.name)

            async def run():
                plain = PlainGuest(host.port, "127.0.0.3")
                plain.send_line("stays")
                banned = await WebGuest.join(host.port, "banned", source="127.0.0.2")
                await read_until(banned, b"banned")
                bans.write("127.0.0.2\n")
                bans.flush()
                host.process.send_signal(signal.SIGHUP)
                code = await banned.closed_with()
                self.assertNotEqual(code, 1006, "a close frame, not a dropped socket")
                # The plain guest from elsewhere stays and hears of it.
                await read_until(plain, "ｷｯｸ".encode("cp932"))
                stopped = await WebGuest.join(host.port, "stopped", source="127.0.0.3")
                await read_until(stopped, b"stopped")
                host.process.send_signal(signal.SIGTERM)
                self.assertEqual(await stopped.closed_with(), 1001)
                plain.close()

            asyncio.run(run())

    def test_a_web_guest_that_only_pings_misses_the_login_time(self):
        host = Host("--web", "--login-timeout", "1")
        self.hosts.append(host)

        async def run():
            guest = await WebGuest.join(host.port)
            started = time.monotonic()
            try:
                while time.monotonic() - started < WAIT:
                    await asyncio.wait_for(guest.connection.ping(), WAIT)
                    await asyncio.sleep(0.1)
            except websockets.ConnectionClosed:
                pass
            self.assertLess(time.monotonic() - started, WAIT, "ended at its login time")

        asyncio.run(run())
        host.wait_for_line(rb"Ended: no nickname within the login time from 127\.0\.0\.1")

    def test_answers_of_the_page_and_its_statuses(self):
        host = self.start()
        url = "http://127.0.0.1:%d/" % host.port

        def curl(*arguments):
            result = subprocess.run(
                ["curl", "-sS", "--max-time", str(WAIT), "-o", "/dev/null", "-D", "-", *arguments],
                capture_output=True, check=True)
            return result.stdout.decode("latin-1")

        page = curl(url)
        self.assertRegex(page, r"^HTTP/1\.1 200 OK\r\n")
        for header in ("Content-Security-Policy: default-src 'none'; script-src 'sha256-",
                       "connect-src 'self'",
                       "X-Content-Type-Options: nosniff\r\n",
                       "Referrer-Policy: no-referrer\r\n",
                       "Content-Type: text/html; charset=utf-8\r\n"):
            self.assertIn(header, page)
        tag = re.search(r"ETag: (\"[0-9a-f]+\")\r\n", page).group(1)
        body = subprocess.run(["curl", "-sS", "--max-time", str(WAIT), url],
                              capture_output=True, check=True).stdout
        self.assertIn(b'href="yoriba:YR', body, "the invite link in place of the placeholder")
        self.assertNotIn(b"%INVITE_LINK%", body)
        self.assertRegex(curl("-H", "If-None-Match: " + tag, url), r"^HTTP/1\.1 304 ")
        self.assertRegex(curl("-I", url), r"^HTTP/1\.1 200 ")
        self.assertRegex(curl(url + "index.html"), r"^HTTP/1\.1 404 ")
        self.assertRegex(curl("-X", "POST", url), r"^HTTP/1\.1 405 ")
        upgrade = ["-H", "Connection: Upgrade", "-H", "Upgrade: websocket",
                   "-H", "Sec-WebSocket-Version: 13", "-H", "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="]
        self.assertRegex(curl(*upgrade, "-H", "Origin: http://evil.example", url + "ws"),
                         r"^HTTP/1\.1 403 ")
        self.assertRegex(curl(url + "ws"), r"^HTTP/1\.1 400 ")
        # Folding is malformed; curl cannot send it, a socket can.
        with socket.create_connection(("127.0.0.1", host.port), timeout=WAIT) as raw:
            raw.sendall(b"GET / HTTP/1.1\r\nHost: a\r\nX-A: b\r\n c\r\n\r\n")
            self.assertTrue(raw.recv(100).startswith(b"HTTP/1.1 400 "))

    def test_plain_guests_and_web_off_see_no_change(self):
        for arguments in (("--web",), ()):
            host = Host(*arguments)
            self.hosts.append(host)
            guest = PlainGuest(host.port)
            guest.send_line("plain")
            self.assertIn(b"plain", (asyncio.run(read_until(guest, b"plain")))[-1], arguments)
            guest.close()
        # Without the web a request line is a plain guest's first line, as
        # it always was: no HTTP comes back.
        with socket.create_connection(("127.0.0.1", host.port), timeout=WAIT) as raw:
            raw.sendall(b"GET / HTTP/1.1\r\nHost: a\r\n\r\n")
            answer = b""
            try:
                while len(answer) < 4096:
                    chunk = raw.recv(4096)
                    if not chunk:
                        break
                    answer += chunk
            except socket.timeout:
                pass
        self.assertNotIn(b"HTTP/", answer)


NGINX_SITE = """
daemon off;
master_process off;
pid %(dir)s/nginx.pid;
error_log %(dir)s/error.log;
events { worker_connections 64; }
http {
    access_log off;
    client_body_temp_path %(dir)s/body;
    proxy_temp_path %(dir)s/proxy;
    fastcgi_temp_path %(dir)s/fastcgi;
    uwsgi_temp_path %(dir)s/uwsgi;
    scgi_temp_path %(dir)s/scgi;
    server {
        listen 127.0.0.1:%(port)d ssl;
        ssl_certificate %(dir)s/room.crt;
        ssl_certificate_key %(dir)s/room.key;
        location / {
            proxy_pass http://127.0.0.1:%(room)d;
            proxy_http_version 1.1;
            proxy_set_header Upgrade $http_upgrade;
            proxy_set_header Connection $connection_upgrade;
            proxy_set_header Host $http_host;
            proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;
            proxy_set_header X-Forwarded-Proto $scheme;
            proxy_read_timeout 1h;
        }
    }
    map $http_upgrade $connection_upgrade {
        default upgrade;
        "" close;
    }
}
"""


class BehindNginxTest(unittest.TestCase):
    """Debian's nginx from its own configuration, with a certificate made
    here, in front of a room that trusts it."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.bans = os.path.join(self.folder.name, "bans")
        open(self.bans, "w").close()
        self.host = Host("--web", "--trust-proxy", "127.0.0.1", "--max-per-address", "1",
                         "--ban-file", self.bans)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                        "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                        "-keyout", os.path.join(self.folder.name, "room.key"),
                        "-out", os.path.join(self.folder.name, "room.crt")],
                       check=True, capture_output=True, timeout=WAIT)
        self.holder = reserve_port()
        self.port = self.holder.getsockname()[1]
        configuration = os.path.join(self.folder.name, "nginx.conf")
        with open(configuration, "w") as file:
            file.write(NGINX_SITE % {"dir": self.folder.name, "port": self.port, "room": self.host.port})
        self.nginx = subprocess.Popen(["nginx", "-p", self.folder.name, "-c", configuration],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)

    def tearDown(self):
        self.nginx.terminate()
        try:
            self.nginx.wait(WAIT)
        except subprocess.TimeoutExpired:
            self.nginx.kill()
            self.nginx.wait()
        self.holder.close()
        self.host.stop()
        self.folder.cleanup()

    def page_status(self, source, *headers, direct=False):
        url = ("http://127.0.0.1:%d/" % self.host.port) if direct else ("https://127.0.0.1:%d/" % self.port)
        arguments = ["curl", "-sS", "-k", "--max-time", str(WAIT), "--interface", source,
                     "-o", "/dev/null", "-w", "%{http_code}"]
        for header in headers:
            arguments += ["-H", header]
        return subprocess.run(arguments + [url], capture_output=True, check=True).stdout.decode()

    async def join(self, source, nickname=None):
        import ssl
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        connection = await websockets.connect(
            "wss://127.0.0.1:%d/ws" % self.port, origin="https://127.0.0.1:%d" % self.port,
            ssl=context, local_addr=(source, 0), open_timeout=WAIT, compression=None)
        guest = WebGuest(connection)
        if nickname is not None:
            await guest.send_line(nickname)
        return guest

    def test_each_guest_counts_as_its_own_address(self):
        async def run():
            two = await self.join("127.0.0.2", "two")
            three = await self.join("127.0.0.3", "three")
            await read_until(three, b"three")
            await read_until(two, b"three")
            # One connection per address: a second from 127.0.0.2 is refused
            # in its own form, the refusal line and then a close frame (which
            # may come before it could say anything).
            again = await self.join("127.0.0.2")
            refusal = await again.read_line()
            self.assertIn("接続".encode("cp932"), refusal)
            self.assertNotEqual(await again.closed_with(), 1006)
            self.host.wait_for_line(rb"Refused: too many connections from 127\.0\.0\.2")

            with open(self.bans, "w") as file:
                file.write("127.0.0.2\n")
            self.host.process.send_signal(signal.SIGHUP)
            self.assertNotEqual(await two.closed_with(), 1006)
            self.host.wait_for_line(rb"Kicked: two from 127\.0\.0\.2")
            self.assertEqual(self.page_status("127.0.0.2"), "403")
            await read_until(three, "ｷｯｸ".encode("cp932"))
            await three.connection.close()

        asyncio.run(run())
        # A forged header from a peer that is no trusted proxy changes nothing.
        self.assertEqual(self.page_status("127.0.0.4", "X-Forwarded-For: 127.0.0.2", direct=True), "200")


if __name__ == "__main__":
    HOST_PROGRAM = sys.argv.pop(1)
    unittest.main()
