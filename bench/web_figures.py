#!/usr/bin/python3
"""Figures of the room's web side, against a real yoriba-host: not a test.

Usage: bench/web_figures.py PATH_TO_YORIBA_HOST [GUESTS LINES]

  - relay: GUESTS web guests (python3-websockets) against GUESTS plain guests,
    each kind alone in its room, one plain speaker sending LINES lines:
    delivered lines/s and the host's CPU time (user + system) per delivered
    line. The clients are Python, so lines/s is the clients' pace; the CPU
    per line is the host's own.
  - memory per idle guest (host RSS growth over GUESTS logged-in guests),
    web against plain;
  - the hold's cost on a plain guest's login: connect to arrival line, web on
    against off, median and p99 over 300 logins one after another."""

import asyncio
import base64
import os
import socket
import statistics
import subprocess
import sys
import time

import websockets

HOST = sys.argv[1]
GUESTS = int(sys.argv[2]) if len(sys.argv) > 2 else 100
LINES = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
TICK = os.sysconf("SC_CLK_TCK")


def free_port():
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def start(web):
    port = free_port()
    arguments = [HOST, "--port", str(port), "--address", "127.0.0.1", "--input-rate", "0", "--input-bytes", "0",
                 "--max-per-address", "0", "--connect-rate", "0"] + (["--web"] if web else [])
    process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            break
        except OSError:
            time.sleep(0.05)
    return process, port


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def rss_kib(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def line(text):
    return base64.b64encode(text.encode()) + b"\r\n"


async def plain_guest(port, name):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    writer.write(line(name))
    await writer.drain()
    return reader, writer


async def web_guest(port, name):
    connection = await websockets.connect("ws://127.0.0.1:%d/ws" % port, origin="http://127.0.0.1:%d" % port,
                                          compression=None, max_queue=None, open_timeout=30)
    await connection.send(line(name))
    return connection


async def count_plain(reader, marker, done):
    while True:
        data = await reader.readline()
        if not data or marker in base64.b64decode(data.strip() or b""):
            done.append(time.monotonic())
            return


async def count_web(connection, marker, done):
    buffer = b""
    while True:
        buffer += await connection.recv()
        while b"\n" in buffer:
            one, buffer = buffer.split(b"\n", 1)
            if marker in base64.b64decode(one.strip() or b""):
                done.append(time.monotonic())
                return


async def relay(web):
    process, port = start(web)
    guests = [await (web_guest if web else plain_guest)(port, "g%d" % i) for i in range(GUESTS)]
    await asyncio.sleep(1)
    speaker_reader, speaker = await plain_guest(port, "speaker")
    await asyncio.sleep(1)
    done = []
    marker = b"last line"
    tasks = [asyncio.create_task(count_web(g, marker, done) if web else count_plain(g[0], marker, done))
             for g in guests]
    before = cpu_seconds(process.pid)
    started = time.monotonic()
    for i in range(LINES - 1):
        speaker.write(line("line %d of the relay figure" % i))
    speaker.write(line("last line"))
    await speaker.drain()
    await asyncio.wait_for(asyncio.gather(*tasks), 300)
    elapsed = max(done) - started
    cpu = cpu_seconds(process.pid) - before
    delivered = GUESTS * LINES
    process.terminate()
    process.wait()
    return delivered / elapsed, cpu / delivered * 1e6


async def memory(web):
    process, port = start(web)
    await asyncio.sleep(0.5)
    before = rss_kib(process.pid)
    guests = [await (web_guest if web else plain_guest)(port, "idle%d" % i) for i in range(GUESTS)]
    await asyncio.sleep(2)
    after = rss_kib(process.pid)
    process.terminate()
    process.wait()
    return (after - before) / GUESTS


def login_times(web):
    process, port = start(web)
    times = []
    for i in range(300):
        started = time.monotonic()
        with socket.create_connection(("127.0.0.1", port), timeout=10) as guest:
            guest.sendall(line("login%d" % i))
            buffer = b""
            while b"login%d" % i not in b"".join(base64.b64decode(x.strip() or b"") for x in buffer.split(b"\n")[:-1]):
                buffer += guest.recv(65536)
            times.append((time.monotonic() - started) * 1000)
    process.terminate()
    process.wait()
    times.sort()
    return statistics.median(times), times[int(len(times) * 0.99) - 1]


def main():
    for web in (False, True):
        rate, cpu = asyncio.run(relay(web))
        print("relay %-5s %d guests: %8.0f delivered lines/s, %.2f µs host CPU per delivered line"
              % ("web" if web else "plain", GUESTS, rate, cpu))
    for web in (False, True):
        print("memory %-5s: %.1f KiB host RSS per idle guest" % ("web" if web else "plain", asyncio.run(memory(web))))
    for web in (False, True):
        median, p99 = login_times(web)
        print("plain login, web %-3s: median %.2f ms, p99 %.2f ms" % ("on" if web else "off", median, p99))


main()
