#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How fast a key ends `pixva-cli play`, against the limit of 100 ms. The animation plays in a
pseudo-terminal of 80 x 25 cells of 8 x 16 pixels at 8 frames a second, as kitty, sixel and
symbols in true colour; once frames have gone out, a key is sent at a random moment of the
frame's 125 ms, and the time until the process has ended is taken. A player that finished the
frame's wait before it read the key would need up to 125 ms. Nothing here fails a build.

    play_bench.py [--cli build/pixva-cli] [--runs 21]"""

import argparse
import fcntl
import os
import pty
import random
import select
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time
import zlib

LIMIT_MS = 100.0
FRAME_MS = 125.0
# Bytes that begin a frame in each kind of output.
FRAME_MARK = {"kitty": b"\x1b_G", "sixel": b"\x1bP", "truecolor": b"\x1b[48;2;"}


def png(width, height, rows):
    """An RGB PNG from rows of bytes, without a library."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2,
                                                             0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def animation(work, cli):
    """GAME.RES with the group walk: a strip of four frames of 64 x 48 in four colours."""
    art = os.path.join(work, "walk.png")
    colours = [(200, 40, 40), (40, 200, 40), (40, 40, 200), (200, 200, 40)]
    rows = [b"".join(bytes(colours[x // 64]) for x in range(256)) for _ in range(48)]
    with open(art, "wb") as out:
        out.write(png(256, 48, rows))
    sprites = os.path.join(work, "sprites")
    os.makedirs(sprites)
    for args in (["import", "--frames", "4", art], ["build", "GAME.RES"]):
        subprocess.run([cli, "-C", sprites] + args, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    return sprites


def read_some(fd, timeout):
    ready, _, _ = select.select([fd], [], [], timeout)
    if not ready:
        return b""
    try:
        return os.read(fd, 65536)
    except OSError:
        return b""


def one_run(cli, sprites, graphics):
    """Milliseconds from the key to the end of the process; None if it never showed a frame."""
    env = dict(os.environ, TERM="xterm-256color", PIXVA_GRAPHICS=graphics, COLORTERM="truecolor")
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(sprites)
        os.execve(cli, [cli, "play", "GAME.RES", "walk"], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 640, 400))
    os.kill(pid, signal.SIGWINCH)
    seen = b""
    deadline = time.monotonic() + 30
    # Two frames out, so that play is in its loop.
    while seen.count(FRAME_MARK[graphics]) < 2 and time.monotonic() < deadline:
        seen += read_some(fd, 0.5)
    if seen.count(FRAME_MARK[graphics]) < 2:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(fd)
        return None
    time.sleep(random.uniform(0, FRAME_MS / 1000))
    pressed = time.monotonic()
    os.write(fd, b" ")
    ended = None
    while ended is None:
        read_some(fd, 0.005)
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            ended = time.monotonic()
        elif time.monotonic() - pressed > 10:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            ended = time.monotonic()
    os.close(fd)
    return (ended - pressed) * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default="build/pixva-cli")
    parser.add_argument("--runs", type=int, default=21)
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)
    random.seed(2026)
    within = True
    with tempfile.TemporaryDirectory(prefix="pixva-play-bench-") as work:
        sprites = animation(work, cli)
        for graphics in ("kitty", "sixel", "truecolor"):
            times = [one_run(cli, sprites, graphics) for _ in range(args.runs)]
            shown = [t for t in times if t is not None]
            if not shown:
                print("%-10s no frame was shown" % graphics)
                within = False
                continue
            worst = max(shown)
            within = within and worst <= LIMIT_MS
            print("%-10s key to end: median %6.1f ms, worst %6.1f ms, worst / limit %.2f "
                  "(%d runs)" % (graphics, statistics.median(shown), worst, worst / LIMIT_MS,
                                 len(shown)))
    print("every key ended play within %.0f ms" % LIMIT_MS if within
          else "over %.0f ms" % LIMIT_MS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
