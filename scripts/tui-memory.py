#!/usr/bin/env python3
"""Resident memory of tavro-tui with 200 items loaded.

A stand-in for the service on 127.0.0.1 answers with one project, its five
states and 200 items (for My work and for the project alike); tavro-tui runs
in a tmux window of 80x24 and of 200x60, opens the project, shows it as a
board and back as a list, and its VmRSS and VmHWM are read from /proc. Each
size is measured in several fresh processes and the median run is reported
with the spread of all of them: how much memory the background tasks have
given back by the time of the reading varies a little from run to run, and
so does how much of a file the kernel maps on a fault, which depends on how
the file came into the page cache (a freshly linked program, one read back
from disk).

The breakdown comes from /proc/PID/smaps: the program's own memory (heap,
thread stacks, other anonymous memory, and the pages of libraries that the
loader or the program wrote to), the pages of tavro-tui's file, and the pages
of the shared libraries, the largest named. MB are 10^6 bytes; the goal is
under 15 MB at both sizes.

Usage: scripts/tui-memory.py [--runs N] [--limit MB] path/to/tavro-tui
  --limit MB  exit with status 1 when a size's median is not under MB
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

OWNERS = ["Ayşe Demir", "Mehmet Kaya", "Ada Lovelace", "山田太郎"]
PRIORITIES = ["none", "low", "medium", "high", "urgent"]
ITEMS = [{"code": f"MOB-{1000 + i}", "stateId": 1 + i % 5, "stateName": f"State {1 + i % 5}",
          "priority": PRIORITIES[i % 5], "ownerName": OWNERS[i % 4] if i % 4 else None,
          "title": "Çıkışta oturum kapanmıyor, " + "x" * (i % 30)} for i in range(200)]
ANSWERS = {
    ("GET", "/v1/ws/acme/projects"): {"projects": [
        {"id": 1, "code": "MOB", "name": "Mobile", "status": "active"}]},
    ("GET", "/v1/ws/acme/projects/1/states"): {"states": [
        {"id": i, "name": f"State {i}", "label": f"State {i}", "category": "todo", "order": i}
        for i in range(1, 6)]},
    ("POST", "/v1/ws/acme/items/query"): {"items": ITEMS, "total": len(ITEMS)},
}
SIZES = ((80, 24), (200, 60))
KB = 1024  # /proc counts in KiB


class Service(BaseHTTPRequestHandler):
    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(length)
        body = ANSWERS.get((self.command, self.path))
        status = 200 if body is not None else 404
        data = json.dumps(body if body is not None else {"code": "not_found", "message": "no route"})
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data.encode())))
        self.end_headers()
        self.wfile.write(data.encode())

    do_GET = do_POST = answer

    def log_message(self, *args):
        pass


class Pane:
    """tavro-tui in a tmux window of its own, with a home of its own."""

    count = 0

    def __init__(self, command, port, width, height):
        Pane.count += 1
        self.socket = f"tui-memory-{os.getpid()}-{Pane.count}"
        self.home = tempfile.mkdtemp(prefix="tui-memory.")
        os.makedirs(f"{self.home}/tavro")
        with open(f"{self.home}/tavro/config.toml", "w") as f:
            f.write(f'server = "http://127.0.0.1:{port}/v1"\nworkspace = "acme"\n'
                    'lang = "en"\n[workspaces.acme]\nname = "Acme"\nuser_id = 42\n'
                    'user_name = "Ada"\nuser_code = "ADA"\n')
        line = (f"exec env XDG_CONFIG_HOME={self.home} HOME={self.home} TAVRO_TOKEN=tok "
                f"TAVRO_SERVER= TAVRO_WS= {command}")
        self.tmux("new-session", "-d", "-x", str(width), "-y", str(height), line)
        self.pid = self.tmux("display-message", "-p", "#{pane_pid}").strip()

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, *args], check=True, capture_output=True,
                              text=True).stdout

    def wait_for(self, text, seconds):
        end = time.time() + seconds
        while time.time() < end:
            if text in self.tmux("capture-pane", "-p"):
                return
            time.sleep(0.05)
        sys.exit(f"tavro-tui never showed {text!r}:\n" + self.tmux("capture-pane", "-p"))

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self.home, ignore_errors=True)


def load_200_items(pane, seconds=10):
    """My work, then the project as a board and back as a list."""
    pane.wait_for("MOB-1000", seconds)
    pane.tmux("send-keys", "Tab")
    pane.wait_for("Mobile", seconds)
    pane.tmux("send-keys", "Enter")
    pane.wait_for("MOB · Mobile", seconds)
    pane.tmux("send-keys", "b")
    pane.wait_for("State 1 (40)", seconds)
    pane.tmux("send-keys", "j", "j", "l", "b")
    pane.wait_for("Owner", seconds)


def read_memory(pid):
    """VmRSS, VmHWM and the breakdown of the resident pages, in KiB."""
    status = {}
    for line in open(f"/proc/{pid}/status"):
        key, _, value = line.partition(":")
        status[key] = value.strip()
    own = binary = 0
    libraries = {}
    name = ""
    for line in open(f"/proc/{pid}/smaps"):
        fields = line.split()
        if re.match(r"^[0-9a-f]+-[0-9a-f]+$", fields[0]):
            name = fields[5] if len(fields) > 5 else ""
            rss = 0
        elif fields[0] == "Rss:":
            rss = int(fields[1])
        elif fields[0] == "Anonymous:":
            anonymous = int(fields[1])
            own += anonymous
            if name.endswith("/tavro-tui"):
                binary += rss - anonymous
            elif name.startswith("/"):
                libraries[os.path.basename(name)] = libraries.get(os.path.basename(name), 0) + rss - anonymous
    return {"rss": int(status["VmRSS"].split()[0]), "peak": int(status["VmHWM"].split()[0]),
            "own": own, "binary": binary, "libraries": libraries}


def measure(program, port, width, height):
    pane = Pane(program, port, width, height)
    try:
        load_200_items(pane)
        time.sleep(0.3)
        return read_memory(pane.pid)
    finally:
        pane.close()


def mb(kib):
    return f"{kib * KB / 1e6:.1f} MB"


def report(width, height, runs):
    runs = sorted(runs, key=lambda r: r["rss"])
    m = runs[len(runs) // 2]
    libs = sum(m["libraries"].values())
    largest = sorted(m["libraries"].items(), key=lambda kv: -kv[1])[:6]
    print(f"{width}x{height}: VmRSS {mb(m['rss'])} ({m['rss']} kB; median of {len(runs)}, "
          f"{mb(runs[0]['rss'])} to {mb(runs[-1]['rss'])}), peak {mb(statistics.median(r['peak'] for r in runs))}")
    print(f"  own memory {mb(m['own'])}, tavro-tui's code and data {mb(m['binary'])}, "
          f"shared libraries {mb(libs)}: " + ", ".join(f"{n.split('.so')[0]} {k * KB / 1e6:.2f}" for n, k in largest))
    return m["rss"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--limit", type=float)
    parser.add_argument("program")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Service)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        print(f"tavro-tui with 200 items loaded:")
        over = []
        for width, height in SIZES:
            runs = [measure(program, server.server_port, width, height) for _ in range(args.runs)]
            rss = report(width, height, runs)
            if args.limit is not None and rss * KB >= args.limit * 1e6:
                over.append(f"{width}x{height}")
        if over:
            print(f"not under {args.limit:g} MB at {', '.join(over)}")
            return 1
        return 0
    finally:
        server.shutdown()


if __name__ == "__main__":
    sys.exit(main())
