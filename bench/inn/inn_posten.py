#!/usr/bin/env python3
"""Posts the parts of one file, as an outside encoder wrote them, to a news
server over IHAVE and writes the NZB of the post.

PARTS is a folder of the articles `uuenview -p` handed to its $INEWS, one file
each, in the order of their names (header lines, a blank line, the body; LF line
ends). Each part gets the headers a posting agent adds (Path, From, Date,
Message-ID) and goes out with CR LF line ends, dot-stuffed. Used by
bench/download_vs_nzbget.sh --server inn, on 127.0.0.1 only.

    inn_posten.py --port P --parts DIR --name NAME --nzb OUT [--group G]
"""
import argparse
import email.utils
import os
import socket
import sys
import time


def reply(f, what):
    line = f.readline()
    if not line:
        sys.exit(f"inn_posten: no reply to {what}")
    return line.decode("latin-1").rstrip("\r\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--parts", required=True)
    ap.add_argument("--name", required=True)
    ap.add_argument("--nzb", required=True)
    ap.add_argument("--group", default="test.zelvarin")
    a = ap.parse_args()

    parts = sorted(os.listdir(a.parts))
    if not parts:
        sys.exit("inn_posten: no parts in " + a.parts)
    date = email.utils.formatdate(usegmt=True)
    stamp = int(time.time())
    segments = []
    with socket.create_connection((a.host, a.port), timeout=60) as s:
        f = s.makefile("rb")
        banner = reply(f, "the connection")
        if not banner.startswith("200"):
            sys.exit("inn_posten: banner " + banner)
        for number, name in enumerate(parts, 1):
            with open(os.path.join(a.parts, name), "rb") as p:
                text = p.read()
            head, _, body = text.partition(b"\n\n")
            mid = f"{a.name}.{number}.{stamp}.{os.getpid()}@zelvarin.bench"
            lines = [b"Path: zelvarin-bench!not-for-mail", b"From: Bench <bench@zelvarin.bench>",
                     b"Date: " + date.encode(), b"Message-ID: <" + mid.encode() + b">"]
            lines += [h for h in head.split(b"\n") if h]
            article = b"\r\n".join(lines) + b"\r\n\r\n" + body.replace(b"\n", b"\r\n")
            if not article.endswith(b"\r\n"):
                article += b"\r\n"
            # Dot-stuffing; the body's own line ends are CR LF now.
            wire = article.replace(b"\r\n.", b"\r\n..")
            s.sendall(f"IHAVE <{mid}>\r\n".encode())
            r = reply(f, "IHAVE")
            if not r.startswith("335"):
                sys.exit(f"inn_posten: IHAVE {number}: {r}")
            s.sendall(wire + b".\r\n")
            r = reply(f, "the article")
            if not r.startswith("235"):
                sys.exit(f"inn_posten: part {number} refused: {r}")
            segments.append((number, len(body), mid))
        s.sendall(b"QUIT\r\n")
    total = len(segments)
    with open(a.nzb, "w", encoding="utf-8") as n:
        n.write('<?xml version="1.0" encoding="utf-8"?>\n'
                '<!DOCTYPE nzb PUBLIC "-//newzBin//DTD NZB 1.1//EN" '
                '"http://www.newzbin.com/DTD/nzb/nzb-1.1.dtd">\n'
                '<nzb xmlns="http://www.newzbin.com/DTD/2003/nzb">\n')
        n.write(f' <file poster="Bench &lt;bench@zelvarin.bench&gt;" date="{stamp}" '
                f'subject="&quot;{a.name}&quot; yEnc (1/{total})">\n'
                f'  <groups><group>{a.group}</group></groups>\n  <segments>\n')
        for number, size, mid in segments:
            n.write(f'   <segment bytes="{size}" number="{number}">{mid}</segment>\n')
        n.write("  </segments>\n </file>\n</nzb>\n")
    print(f"posted {total} parts")


if __name__ == "__main__":
    main()
