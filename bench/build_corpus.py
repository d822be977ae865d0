#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a benchmark corpus: COUNT 8-bit bitmaps of WIDTH x HEIGHT named IMG0000.BMP ...
into DIR. With --distinct N only N files get their own content and the others are hard links
to them, which keeps the 1 GiB corpus quick to make. Standard library only."""

import argparse
import os
import struct


def bitmap(width, height, seed):
    padding = (4 - width % 4) % 4
    row = bytes((x * 7 + seed) & 0xFF for x in range(width)) + bytes(padding)
    rows = bytearray(row * height)
    # Each row a little different, so no two files are alike.
    stride = width + padding
    for y in range(height):
        rows[y * stride] = (y + seed) & 0xFF
    offset = 14 + 40 + 1024
    head = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    table = b"".join(bytes(((i + seed) & 0xFF, i, 255 - i, 0)) for i in range(256))
    return head + info + table + bytes(rows)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("count", type=int)
    parser.add_argument("width", type=int)
    parser.add_argument("height", type=int)
    parser.add_argument("--distinct", type=int, default=0)
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    distinct = args.distinct or args.count
    for i in range(args.count):
        name = os.path.join(args.dir, "IMG%04d.BMP" % i)
        if i < distinct:
            with open(name, "wb") as f:
                f.write(bitmap(args.width, args.height, i))
        else:
            os.link(os.path.join(args.dir, "IMG%04d.BMP" % (i % distinct)), name)


if __name__ == "__main__":
    main()
