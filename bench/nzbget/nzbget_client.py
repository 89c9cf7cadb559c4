#!/usr/bin/env python3
"""Downloads one NZB with NZBGet's own client and prints its wall and CPU time.

Starts `nzbget -s` on a copy of the shipped configuration with every folder in
WORK, its control port on 127.0.0.1, par check, unpack and scripts off; waits
until the control port answers, adds the NZB, polls the history until the item
is done, then quits NZBGet. The clock runs from the moment the NZB is added;
CPU time is NZBGet's user+sys over the same span (from /proc).

Prints one line: `wall=S cpu=S user=S sys=S status=STATUS dir=DESTDIR`.
"""
import argparse
import base64
import http.client
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cpu_of(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) / TICK, int(fields[12]) / TICK


class Rpc:
    def __init__(self, port):
        self.conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5)

    def call(self, method, *params):
        body = json.dumps({"method": method, "params": list(params)})
        self.conn.request("POST", "/jsonrpc", body, {"Content-Type": "application/json"})
        reply = self.conn.getresponse().read()
        return json.loads(reply)["result"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--tls", action="store_true")
    ap.add_argument("--ca", default="")
    ap.add_argument("--user", default="")
    ap.add_argument("--pass-file", default="", help="file whose first line is the password")
    ap.add_argument("--connections", type=int, default=20)
    ap.add_argument("--tuned", action="store_true", help="ArticleCache=100, WriteBuffer=1024")
    ap.add_argument("--work", required=True)
    ap.add_argument("--timeout", type=float, default=300)
    ap.add_argument("nzb")
    a = ap.parse_args()

    os.makedirs(a.work, exist_ok=True)
    password = ""
    if a.pass_file:
        with open(a.pass_file, encoding="utf-8") as f:
            password = f.readline().rstrip("\r\n")
    conf = os.path.join(a.work, "nzbget.conf")
    shutil.copyfile("/etc/nzbget.conf", conf)
    control = free_port()
    opts = {
        "MainDir": a.work,
        "DestDir": os.path.join(a.work, "dst"),
        "InterDir": os.path.join(a.work, "inter"),
        "NzbDir": os.path.join(a.work, "nzb"),
        "QueueDir": os.path.join(a.work, "queue"),
        "TempDir": os.path.join(a.work, "tmp"),
        "ScriptDir": os.path.join(a.work, "scripts"),
        "LockFile": os.path.join(a.work, "nzbget.lock"),
        "LogFile": os.path.join(a.work, "nzbget.log"),
        "ConfigTemplate": "",
        "OutputMode": "log",
        "ControlIP": "127.0.0.1",
        "ControlPort": control,
        "ControlUsername": "",
        "ControlPassword": "",
        "Server1.Host": a.host,
        "Server1.IpVersion": "ipv4",
        "Server1.Port": a.port,
        "Server1.Username": a.user,
        "Server1.Password": password,
        "Server1.Connections": a.connections,
        "Server1.Encryption": "yes" if a.tls else "no",
        "CertStore": a.ca,
        "CertCheck": "yes" if a.ca else "no",
        # No par check, no unpack, no scripts, nothing else after the download.
        "ParCheck": "manual",
        "ParRename": "no",
        "RarRename": "no",
        "Unpack": "no",
        "Extensions": "",
        "ScriptOrder": "",
        "HealthCheck": "none",
        "DupeCheck": "no",
        "NzbDirInterval": "0",
        "UpdateCheck": "none",
        "DiskSpace": "0",
    }
    if a.tuned:
        opts["ArticleCache"] = "100"
        opts["WriteBuffer"] = "1024"
    # The values go into the copy itself (not -o), so that ${MainDir} in the
    # shipped folder options points into WORK too.
    lines = []
    for line in open(conf, encoding="utf-8", errors="replace").read().splitlines():
        key = line.split("=", 1)[0].strip()
        lines.append(f"{key}={opts.pop(key)}" if "=" in line and key in opts else line)
    lines += [f"{k}={v}" for k, v in opts.items()]
    with open(conf, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    cmd = ["nzbget", "-c", conf, "-s"]
    log = open(os.path.join(a.work, "console.log"), "wb")
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    status = "TIMEOUT"
    try:
        deadline = time.monotonic() + 20
        rpc = None
        while rpc is None:
            if proc.poll() is not None or time.monotonic() > deadline:
                sys.exit("nzbget_client: NZBGet did not start (see %s)" % log.name)
            try:
                rpc = Rpc(control)
                rpc.call("version")
            except (OSError, http.client.HTTPException, ValueError):
                rpc = None
                time.sleep(0.02)
        with open(a.nzb, "rb") as f:
            content = base64.b64encode(f.read()).decode()
        u0, s0 = cpu_of(proc.pid)
        t0 = time.monotonic()
        if rpc.call("append", os.path.basename(a.nzb), content, "", 0, False, False, "", 0, "SCORE", []) <= 0:
            sys.exit("nzbget_client: NZBGet refused the NZB")
        deadline = t0 + a.timeout
        while time.monotonic() < deadline:
            hist = rpc.call("history", False)
            if hist:
                status = hist[0]["Status"]
                break
            time.sleep(0.005)
        t1 = time.monotonic()
        u1, s1 = cpu_of(proc.pid)
        dest = hist[0].get("DestDir", "") if status != "TIMEOUT" else ""
        print(f"wall={t1 - t0:.3f} cpu={u1 - u0 + s1 - s0:.2f} user={u1 - u0:.2f} sys={s1 - s0:.2f} "
              f"status={status} dir={dest}")
        try:
            rpc.call("shutdown")
        except (OSError, http.client.HTTPException, ValueError):
            pass
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
    finally:
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
    return 0 if status.startswith("SUCCESS") else 1


if __name__ == "__main__":
    sys.exit(main())
