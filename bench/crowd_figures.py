#!/usr/bin/python3
"""Figures of a room against attackers spread over many addresses, against a
real yoriba-host with its own limits: not a test.

Usage: bench/crowd_figures.py PATH_TO_YORIBA_HOST [ATTACK...]

Attacks (all by default), each from loopback addresses 127.1.x.y standing
for machines, run for 8 s:
  burst   60 addresses, one guest each, all sending 16 lines of 16 KB at once
  silent  150 addresses x 8 connections that never send a nickname, with a
          login time of 5 s so that their deadline falls within the run
  churn   100 addresses connecting and resetting as fast as one process can
  names   30 addresses x 8 guests of 64-byte names

Meanwhile two honest guests of 127.0.2.0/24 log in, send a line every 200 ms
and read everything, and 3 s in a newcomer from 127.0.3.1 logs in. For each
attack: whether the honest guests were ended, honest lines lost, their
longest gap between honest lines, the newcomer's login time (connect to its
arrival line), and the host's CPU time over the run, peak RSS, most threads
and most descriptors (sampled every 100 ms). The attackers run in a process
of their own."""

import asyncio
import base64
import multiprocessing
import os
import resource
import socket
import struct
import subprocess
import sys
import time

HOST = sys.argv[1]
ATTACKS = sys.argv[2:] or ["burst", "silent", "churn", "names"]
TICK = os.sysconf("SC_CLK_TCK")
RUN_SECONDS = 8.0


def raise_descriptor_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def free_port():
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def start(login_timeout):
    port = free_port()
    process = subprocess.Popen([HOST, "--port", str(port), "--listen", "127.0.0.1", "--login-timeout",
                                str(login_timeout)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               preexec_fn=raise_descriptor_limit)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            probe = socket.create_connection(("127.0.0.1", port), timeout=1, source_address=("127.0.9.9", 0))
            probe.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            probe.close()
            break
        except OSError:
            time.sleep(0.05)
    return process, port


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def status(pid, key):
    for line in open("/proc/%d/status" % pid):
        if line.startswith(key + ":"):
            return int(line.split()[1])
    return 0


def line(text):
    return base64.b64encode(text.encode()) + b"\r\n"


def attacker_address(number):
    return "127.1.%d.%d" % (number // 250, 1 + number % 250)


# --- the attackers, in a process of their own ---

async def drain(reader):
    try:
        while await reader.read(1 << 16):
            pass
    except OSError:
        pass


async def connect(port, address, first=None):
    reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=(address, 0))
    if first is not None:
        writer.write(first)
    return reader, writer


async def burst(port, until):
    guests = []
    for a in range(60):
        guests.append(await connect(port, attacker_address(a), line("burster%d" % a)))
    readers = [asyncio.ensure_future(drain(reader)) for reader, _ in guests]
    await asyncio.sleep(0.5)
    long_line = line("b" * 12200)
    for _, writer in guests:
        writer.write(long_line * 16)
    await asyncio.sleep(max(0, until - time.monotonic()))
    for reader in readers:
        reader.cancel()


async def connect_all(port, addresses, per_address, first):
    attempts = await asyncio.gather(*(connect(port, attacker_address(a), first(a, c))
                                      for a in range(addresses) for c in range(per_address)),
                                    return_exceptions=True)
    return [guest for guest in attempts if not isinstance(guest, BaseException)]


async def silent(port, until):
    guests = await connect_all(port, 150, 8, lambda a, c: None)
    readers = [asyncio.ensure_future(drain(reader)) for reader, _ in guests]
    await asyncio.sleep(max(0, until - time.monotonic()))
    for reader in readers:
        reader.cancel()


def churn_loop(port, until):
    count = 0
    while time.monotonic() < until:
        for a in range(100):
            probe = socket.socket()
            probe.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            try:
                probe.bind((attacker_address(a), 0))
                probe.connect(("127.0.0.1", port))
                count += 1
            except OSError:
                pass
            probe.close()
    return count


async def names(port, until):
    guests = await connect_all(port, 30, 8, lambda a, c: line(("n%d-%d" % (a, c)).ljust(64, "x")))
    readers = [asyncio.ensure_future(drain(reader)) for reader, _ in guests]
    await asyncio.sleep(max(0, until - time.monotonic()))
    for reader in readers:
        reader.cancel()


def attacker(kind, port, until):
    raise_descriptor_limit()
    if kind == "churn":
        churn_loop(port, until)
    else:
        asyncio.run({"burst": burst, "silent": silent, "names": names}[kind](port, until))


# --- the honest side ---

class Honest:
    def __init__(self, name):
        self.name = name
        self.sent = 0
        self.heard = set()
        self.arrivals = []
        self.ended = False


async def honest_guest(port, address, guest, started, stop):
    reader, writer = await connect(port, address, line(guest.name))

    async def speak():
        await started.wait()
        while not stop.is_set():
            writer.write(line("honest-%s-%d" % (guest.name, guest.sent)))
            guest.sent += 1
            await asyncio.sleep(0.2)

    speaker = asyncio.ensure_future(speak())
    try:
        while True:
            raw = await reader.readline()
            if not raw:
                guest.ended = True
                break
            if len(raw) > 400:
                continue
            text = base64.b64decode(raw.strip())
            at = text.find(b"honest-")
            if at >= 0:
                guest.heard.add(text[at:].strip())
                guest.arrivals.append(time.monotonic())
    except (OSError, asyncio.CancelledError):
        pass
    speaker.cancel()


async def newcomer(port, delay):
    await asyncio.sleep(delay)
    knocked = time.monotonic()
    try:
        reader, writer = await connect(port, "127.0.3.1", line("Newcomer"))
        arrival = "Newcomer".encode()
        while True:
            raw = await asyncio.wait_for(reader.readline(), 30)
            if not raw:
                return "ended"
            text = base64.b64decode(raw.strip())
            if text.endswith(b"\r\n") and arrival in text and b"Newcomer" in text.split(b"\r\n")[1]:
                return "%.0f ms" % ((time.monotonic() - knocked) * 1000)
            if "満員".encode("cp932") in text:
                return "refused (room full)"
    except (OSError, asyncio.TimeoutError):
        return "no login"


def longest_gap(times, start, end):
    last, longest = start, 0.0
    for at in sorted(t for t in times if start <= t <= end):
        longest, last = max(longest, at - last), at
    return max(longest, end - last)


async def run(kind):
    process, port = start(5 if kind == "silent" else 30)
    pid = process.pid
    guests = [Honest("Hanako"), Honest("Taro")]
    started, stop = asyncio.Event(), asyncio.Event()
    tasks = [asyncio.ensure_future(honest_guest(port, "127.0.2.%d" % (i + 1), g, started, stop))
             for i, g in enumerate(guests)]
    await asyncio.sleep(0.5)
    started.set()
    begin = time.monotonic()
    cpu_before = cpu_seconds(pid)
    attack = multiprocessing.Process(target=attacker, args=(kind, port, begin + RUN_SECONDS))
    attack.start()
    login = asyncio.ensure_future(newcomer(port, 3))
    threads = descriptors = 0
    while time.monotonic() < begin + RUN_SECONDS:
        threads = max(threads, status(pid, "Threads"))
        try:
            descriptors = max(descriptors, len(os.listdir("/proc/%d/fd" % pid)))
        except OSError:
            pass
        await asyncio.sleep(0.1)
    end = time.monotonic()
    cpu = cpu_seconds(pid) - cpu_before
    stop.set()
    await asyncio.sleep(3)  # what was under way arrives
    attack.join(30)
    rss = status(pid, "VmHWM")
    newcomer_result = await login
    expected = {("honest-%s-%d" % (g.name, i)).encode() for g in guests for i in range(g.sent)}
    lost = [len(expected - g.heard) for g in guests]
    gap = max(longest_gap(g.arrivals, begin, end) for g in guests)
    for task in tasks:
        task.cancel()
    process.terminate()
    process.wait()
    return {"ended": sum(g.ended for g in guests), "lost": sum(lost), "gap": gap, "newcomer": newcomer_result,
            "cpu": cpu, "rss": rss / 1024, "threads": threads, "fds": descriptors}


def main():
    raise_descriptor_limit()
    print("| attack | honest ended | honest lines lost | longest gap s | newcomer login | host CPU s | "
          "peak RSS MiB | most threads | most descriptors |")
    print("|---|---|---|---|---|---|---|---|---|")
    for kind in ATTACKS:
        r = asyncio.run(run(kind))
        print("| %s | %d of 2 | %d | %.2f | %s | %.2f | %.1f | %d | %d |" % (
            kind, r["ended"], r["lost"], r["gap"], r["newcomer"], r["cpu"], r["rss"], r["threads"], r["fds"]),
            flush=True)


if __name__ == "__main__":
    main()
