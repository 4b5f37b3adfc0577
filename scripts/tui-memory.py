#!/usr/bin/env python3
"""Resident memory of tavro-tui with 200 items loaded.

A stand-in for the service on 127.0.0.1 answers with one project, its five
states and 200 items (for My work and for the project alike); tavro-tui runs
in a tmux window of 80x24 and of 200x60, opens the project, shows it as a
board and back as a list, and its VmRSS and VmHWM are read from /proc, with
how much of it is the program's own (anonymous) memory and how much the
pages of the shared libraries. The goal is under 15 MB.
Usage: scripts/tui-memory.py path/to/tavro-tui
"""
import json
import os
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


def tmux(socket, *args):
    return subprocess.run(["tmux", "-L", socket, *args], check=True, capture_output=True,
                          text=True).stdout


def wait_for(socket, text, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        if text in tmux(socket, "capture-pane", "-p"):
            return
        time.sleep(0.05)
    sys.exit(f"tavro-tui never showed {text!r}:\n" + tmux(socket, "capture-pane", "-p"))


def measure(program, port, width, height):
    home = tempfile.mkdtemp(prefix="tui-memory.")
    os.makedirs(f"{home}/tavro")
    with open(f"{home}/tavro/config.toml", "w") as f:
        f.write(f'server = "http://127.0.0.1:{port}/v1"\nworkspace = "acme"\n'
                'lang = "en"\n[workspaces.acme]\nname = "Acme"\nuser_id = 42\n'
                'user_name = "Ada"\nuser_code = "ADA"\n')
    socket = f"tui-memory-{os.getpid()}"
    command = (f"exec env XDG_CONFIG_HOME={home} HOME={home} TAVRO_TOKEN=tok TAVRO_SERVER= "
               f"TAVRO_WS= {program}")
    tmux(socket, "new-session", "-d", "-x", str(width), "-y", str(height), command)
    try:
        pid = tmux(socket, "display-message", "-p", "#{pane_pid}").strip()
        wait_for(socket, "MOB-1000")
        tmux(socket, "send-keys", "Tab", "Enter")
        wait_for(socket, "Mobile")
        tmux(socket, "send-keys", "b")
        wait_for(socket, "State 1 (40)")
        tmux(socket, "send-keys", "j", "j", "l", "b")
        wait_for(socket, "Owner")
        time.sleep(0.3)
        fields = {}
        for name in (f"/proc/{pid}/status", f"/proc/{pid}/smaps_rollup"):
            for line in open(name).read().splitlines():
                key, _, value = line.partition(":")
                fields.setdefault(key, value.strip())
        print(f"tavro-tui at {width}x{height} with 200 items loaded: VmRSS {fields['VmRSS']} "
              f"(peak {fields['VmHWM']}): anonymous {fields['Anonymous']}, "
              f"library and program pages shared with others {fields['Shared_Clean']}")
    finally:
        subprocess.run(["tmux", "-L", socket, "kill-server"], capture_output=True)


def main():
    program = os.path.abspath(sys.argv[1])
    server = ThreadingHTTPServer(("127.0.0.1", 0), Service)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        for width, height in ((80, 24), (200, 60)):
            measure(program, server.server_port, width, height)
    finally:
        server.shutdown()


if __name__ == "__main__":
    main()
