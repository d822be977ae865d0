#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the example sprites into examples/sprites/: 8-bit bitmaps of several sizes and row
paddings, one 640 x 480 picture that only a HiRes build takes, and two files that a build
refuses (a 24-bit bitmap and a text file named like a bitmap). Python 3 standard library only;
the output is the same on every run."""

import math
import os
import struct
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sprites")


def clamp(v):
    return max(0, min(255, int(round(v))))


def ramp(stops):
    """256 colours interpolated between (index, (r, g, b)) stops."""
    colours = []
    for i in range(256):
        colour = stops[0][1] if i < stops[0][0] else stops[-1][1]
        for (i0, c0), (i1, c1) in zip(stops, stops[1:]):
            if i0 <= i <= i1:
                t = 0 if i1 == i0 else (i - i0) / (i1 - i0)
                colour = tuple(clamp(a + (b - a) * t) for a, b in zip(c0, c1))
                break
        colours.append(colour)
    return colours


def write_bmp8(name, width, height, pixel, palette):
    """pixel(x, y) gives the index of the pixel at column x of row y (y = 0 at the top)."""
    assert len(palette) == 256, name
    padding = (4 - width % 4) % 4
    rows = []
    for y in range(height - 1, -1, -1):  # bottom row first
        rows.append(bytes(pixel(x, y) for x in range(width)) + bytes(padding))
    data = b"".join(rows)
    offset = 14 + 40 + 1024
    head = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(head + info + table + data)


def write_bmp24(name, width, height, colour):
    padding = (4 - (3 * width) % 4) % 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = b"".join(bytes(reversed(colour(x, y))) for x in range(width))
        rows.append(row + bytes(padding))
    data = b"".join(rows)
    offset = 54
    head = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(head + info + data)


def ball():
    """A shaded red sphere with a highlight; index 0 is the transparent background."""
    size = 32
    pal = [(255, 0, 255)] + ramp([(1, (40, 0, 0)), (160, (220, 30, 20)), (255, (255, 240, 220))])[1:]
    r = size / 2 - 1

    def px(x, y):
        dx, dy = x - size / 2 + 0.5, y - size / 2 + 0.5
        if dx * dx + dy * dy > r * r:
            return 0
        nz = math.sqrt(max(0.0, 1 - (dx * dx + dy * dy) / (r * r)))
        light = max(0.0, (-dx * 0.5 - dy * 0.6) / r + nz * 0.7)
        return max(1, min(255, int(light * 255)))

    write_bmp8("BALL.BMP", size, size, px, pal)


def ship():
    """A small space ship, 45 x 30 (rows padded by 3 bytes)."""
    w, h = 45, 30
    pal = [(0, 0, 16)] + ramp([(1, (20, 30, 80)), (120, (80, 140, 230)), (200, (210, 230, 255)),
                              (255, (255, 200, 40))])[1:]

    def px(x, y):
        cx = w / 2
        body = abs(x - cx) < (y - 2) * 0.75 and y < h - 6
        wing = y >= h - 12 and y < h - 4 and abs(x - cx) < 21
        flame = y >= h - 6 and abs(x - cx) < 4 - (y - (h - 6)) * 0.6
        window = (x - cx) ** 2 + (y - 14) ** 2 < 10
        if window:
            return 230
        if flame:
            return 250
        if body:
            return 60 + int(140 * (1 - abs(x - cx) / (w / 2)))
        if wing:
            return 40 + (x * 3) % 40
        return 0

    write_bmp8("SHIP.BMP", w, h, px, pal)


def coin():
    """A gold coin, 15 x 15 (padding 1)."""
    n = 15
    pal = [(0, 0, 0)] + ramp([(1, (90, 60, 0)), (128, (230, 180, 30)), (255, (255, 255, 200))])[1:]

    def px(x, y):
        d = math.hypot(x - 7, y - 7)
        if d > 7.2:
            return 0
        if d > 6:
            return 60
        return 120 + int(100 * (1 - (x + y) / 28))

    write_bmp8("COIN.BMP", n, n, px, pal)


def heart():
    """A heart, 22 x 20 (padding 2)."""
    w, h = 22, 20
    pal = [(255, 255, 255)] + ramp([(1, (120, 0, 40)), (200, (255, 60, 110)), (255, (255, 200, 220))])[1:]

    def px(x, y):
        u = (x - w / 2 + 0.5) / (w / 2) * 1.2
        v = (h / 2 - y - 0.5) / (h / 2) * 1.15 + 0.1
        if (u * u + v * v - 1) ** 3 - u * u * v ** 3 > 0:
            return 0
        return max(1, min(255, int(150 + 60 * v - 40 * u)))

    write_bmp8("HEART.BMP", w, h, px, pal)


def tree():
    """A fir tree, 48 x 64."""
    w, h = 48, 64
    pal = [(135, 206, 235)] + ramp([(1, (10, 50, 10)), (150, (40, 160, 50)), (200, (120, 220, 90)),
                                   (201, (90, 50, 20)), (255, (160, 110, 60))])[1:]

    def px(x, y):
        cx = w / 2
        if y >= h - 10:
            return 210 + (x % 3) * 10 if abs(x - cx) < 4 else 0
        layer = y % 18
        half = (layer + y / 3) * 0.9
        if abs(x - cx) < half:
            return 20 + int(130 * (1 - abs(x - cx) / max(half, 1))) + (x * 7 + y * 3) % 20
        return 0

    write_bmp8("TREE.BMP", w, h, px, pal)


def bricks():
    """A wall tile, 16 x 16."""
    pal = ramp([(0, (60, 20, 10)), (100, (170, 70, 40)), (101, (200, 190, 170)), (255, (240, 235, 220))])

    def px(x, y):
        row = y // 4
        shift = 4 if row % 2 else 0
        if y % 4 == 3 or (x + shift) % 8 == 7:
            return 150
        return 30 + (x * 13 + y * 7) % 60

    write_bmp8("BRICKS.BMP", 16, 16, px, pal)


def sky():
    """A 320 x 200 background: sky gradient, sun and hills."""
    w, h = 320, 200
    pal = ramp([(0, (20, 30, 90)), (120, (250, 150, 90)), (121, (255, 240, 120)), (140, (255, 255, 230)),
                (141, (20, 60, 20)), (255, (90, 170, 60))])

    def px(x, y):
        if math.hypot(x - 230, y - 70) < 22:
            return 121 + int(math.hypot(x - 230, y - 70) * 0.8)
        hill = 140 + 25 * math.sin(x / 37.0) + 12 * math.sin(x / 13.0 + 1)
        if y > hill:
            return 141 + min(114, int((y - hill) * 1.5) + (x * 5 + y * 3) % 8)
        return min(120, int(y * 120 / 160))

    write_bmp8("SKY.BMP", w, h, px, pal)


def title():
    """640 x 480: too large without HiRes, so a normal build logs it."""
    w, h = 640, 480
    pal = ramp([(0, (0, 0, 40)), (128, (120, 0, 160)), (200, (255, 120, 0)), (255, (255, 255, 160))])

    def px(x, y):
        d = math.hypot(x - w / 2, y - h / 2)
        return int((d * 0.8 + 40 * math.sin(x / 40.0) * math.cos(y / 30.0))) % 256

    write_bmp8("TITLE.BMP", w, h, px, pal)


def photo():
    """A true-colour picture: refused for its colour depth."""
    write_bmp24("PHOTO.BMP", 64, 48, lambda x, y: (x * 4, y * 5, 128))


def main():
    os.makedirs(OUT, exist_ok=True)
    for f in os.listdir(OUT):
        os.remove(os.path.join(OUT, f))
    ball()
    ship()
    coin()
    heart()
    tree()
    bricks()
    sky()
    title()
    photo()
    with open(os.path.join(OUT, "NOTES.BMP"), "w") as f:
        f.write("These are notes, not a bitmap: the build refuses this file.\n")
    print("wrote", len(os.listdir(OUT)), "files to", OUT, file=sys.stderr)


if __name__ == "__main__":
    main()
