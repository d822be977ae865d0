#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The comparison packer: reads every *.bmp of the current directory with Pillow and writes a
resource of the same layout (head, directory, palettes, top-down blocks) to the named file."""

import glob
import struct
import sys

from PIL import Image

HEAD = 71702


def main():
    target = sys.argv[1]
    names = sorted(n for n in glob.glob("*.[bB][mM][pP]"))
    images = []
    for name in names:
        im = Image.open(name)
        if im.mode != "P":
            continue
        images.append((name.split(".")[0][:8], im))
    with open(target, "wb") as out:
        out.write(b"PixelVaultMaker220\0" + struct.pack("<BH", 0, len(images)))
        offset = HEAD
        rows = []
        for k in range(4000):
            if k < len(images):
                name, im = images[k]
                rows.append(struct.pack("<H10sI", k + 1, name.encode("ascii"), offset))
                offset += 26 + im.width * im.height
            else:
                rows.append(struct.pack("<H10sI", k + 1, b" ", 0))
        out.write(b"".join(rows))
        bank = bytearray(7680)
        for p, (_, im) in enumerate(images[:10]):
            pal = (im.getpalette() or []) + [0] * 768
            bank[768 * p:768 * (p + 1)] = bytes(v >> 2 for v in pal[:768])
        out.write(bank)
        for name, im in images:
            w, h = im.size
            pad = (4 - w % 4) % 4
            out.write(struct.pack("<10sHIHHHHH", name.encode("ascii"), 0, w * h, w, h, w // 2,
                                  h // 2, pad))
            out.write(im.tobytes())


if __name__ == "__main__":
    main()
