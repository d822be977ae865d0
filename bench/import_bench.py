#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Quality and memory of pixva-cli import on real sprites.

Sprites come from Debian game-data packages, fetched with `apt-get download` and unpacked with
`dpkg-deb -x` into a cache outside the tree (~/.cache/pixva-bench unless --cache). Each set of
bitmaps import makes is judged as a game sees it: the colour table divided by 4 (the build's
six bits) and widened again by 255 / 63, against the source's colour, over the source's opaque
pixels (alpha >= 128), by CIEDE2000. pngquant's per-picture result goes through the same
six-bit step. Memory is the peak resident size of one import of 1 and of 200 pictures of
320 x 200, from /usr/bin/time -v.

Needs: python3-pil, python3-numpy, pngquant, time.
"""

import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

PACKAGES = ["pingus-data", "teeworlds-data", "freedroid-data", "tecnoballz-data"]
MAX_W, MAX_H = 1024, 768


def fetch_corpus(cache, limit):
    cache.mkdir(parents=True, exist_ok=True)
    pictures = []
    for package in PACKAGES:
        root = cache / "x" / package
        if not root.exists():
            debs = list(cache.glob(package + "_*.deb"))
            if not debs:
                subprocess.run(["apt-get", "download", "-qq", package], cwd=cache, check=True)
                debs = list(cache.glob(package + "_*.deb"))
            root.mkdir(parents=True)
            subprocess.run(["dpkg-deb", "-x", str(debs[0]), str(root)], check=True)
        for path in sorted(root.rglob("*.png")):
            try:
                with Image.open(path) as image:
                    w, h = image.size
                    mode = image.mode
            except Exception:
                continue
            if 8 <= w <= MAX_W and 8 <= h <= MAX_H:
                pictures.append((package, path, mode))
    step = max(1, len(pictures) // limit)
    return pictures[::step][:limit]


def read_bitmap(path):
    """Indices (top row first) and the 256 x 3 colour table of an 8-bit bitmap import wrote."""
    data = path.read_bytes()
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little")
    height = int.from_bytes(data[22:26], "little")
    table = np.frombuffer(data[54:54 + 1024], dtype=np.uint8).reshape(256, 4)[:, [2, 1, 0]]
    stride = (width + 3) // 4 * 4
    rows = np.frombuffer(data[offset:offset + stride * height], dtype=np.uint8)
    indices = rows.reshape(height, stride)[::-1, :width]
    return indices, table


def six_bit_shown(colours):
    """What the game shows for 8-bit table values: the build's v / 4, widened by 255 / 63."""
    six = colours.astype(np.int32) // 4
    return np.round(six * 255.0 / 63.0)


def nearest_six_bit(colours):
    """The rounding import applies to an indexed PNG's colours."""
    c = colours.astype(np.int32)
    return np.where(c % 4 == 0, c // 4, (c * 63 + 127) // 255)


def srgb_to_lab(rgb):
    c = rgb / 255.0
    c = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    m = np.array([[0.4124564, 0.3575761, 0.1804375], [0.2126729, 0.7151522, 0.0721750],
                  [0.0193339, 0.1191920, 0.9503041]])
    xyz = c @ m.T / np.array([0.95047, 1.0, 1.08883])
    f = np.where(xyz > (6 / 29) ** 3, np.cbrt(xyz), xyz / (3 * (6 / 29) ** 2) + 4 / 29)
    return np.stack([116 * f[:, 1] - 16, 500 * (f[:, 0] - f[:, 1]), 200 * (f[:, 1] - f[:, 2])], 1)


def delta_e00(lab1, lab2):
    L1, a1, b1 = lab1.T
    L2, a2, b2 = lab2.T
    c1, c2 = np.hypot(a1, b1), np.hypot(a2, b2)
    cm = (c1 + c2) / 2
    g = 0.5 * (1 - np.sqrt(cm ** 7 / (cm ** 7 + 25.0 ** 7)))
    a1p, a2p = (1 + g) * a1, (1 + g) * a2
    c1p, c2p = np.hypot(a1p, b1), np.hypot(a2p, b2)
    h1p = np.degrees(np.arctan2(b1, a1p)) % 360
    h2p = np.degrees(np.arctan2(b2, a2p)) % 360
    dL, dC = L2 - L1, c2p - c1p
    dh = h2p - h1p
    dh = np.where(dh > 180, dh - 360, np.where(dh < -180, dh + 360, dh))
    dh = np.where(c1p * c2p == 0, 0, dh)
    dH = 2 * np.sqrt(c1p * c2p) * np.sin(np.radians(dh / 2))
    Lm, cpm = (L1 + L2) / 2, (c1p + c2p) / 2
    hsum = h1p + h2p
    hm = np.where(np.abs(h1p - h2p) > 180, (hsum + 360) / 2, hsum / 2)
    hm = np.where(c1p * c2p == 0, hsum, hm)
    t = (1 - 0.17 * np.cos(np.radians(hm - 30)) + 0.24 * np.cos(np.radians(2 * hm)) +
         0.32 * np.cos(np.radians(3 * hm + 6)) - 0.20 * np.cos(np.radians(4 * hm - 63)))
    sl = 1 + 0.015 * (Lm - 50) ** 2 / np.sqrt(20 + (Lm - 50) ** 2)
    sc, sh = 1 + 0.045 * cpm, 1 + 0.015 * cpm * t
    rt = (-2 * np.sqrt(cpm ** 7 / (cpm ** 7 + 25.0 ** 7)) *
          np.sin(np.radians(60 * np.exp(-(((hm - 275) / 25) ** 2)))))
    return np.sqrt((dL / sl) ** 2 + (dC / sc) ** 2 + (dH / sh) ** 2 + rt * (dC / sc) * (dH / sh))


def opaque_source(path):
    rgba = np.asarray(Image.open(path).convert("RGBA"), dtype=np.uint8)
    mask = rgba[:, :, 3] >= 128
    return rgba[:, :, :3], mask


def error_of(source_rgb, mask, shown_rgb):
    if not mask.any():
        return None
    a = srgb_to_lab(source_rgb[mask].astype(np.float64))
    b = srgb_to_lab(shown_rgb[mask].astype(np.float64))
    return float(delta_e00(a, b).mean()), int(mask.sum())


def run(cli, args, cwd):
    result = subprocess.run([cli] + args, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{' '.join(args[:4])}...: exit {result.returncode}\n{result.stderr[-2000:]}")
    return result


def peak_kib(command, cwd):
    result = subprocess.run(["/usr/bin/time", "-v"] + command, cwd=cwd, capture_output=True,
                            text=True)
    if result.returncode != 0:
        sys.exit(f"{command[:3]}: exit {result.returncode}\n{result.stderr[-2000:]}")
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr).group(1))


def quality(cli, corpus, work):
    inputs = []
    for k, (package, path, mode) in enumerate(corpus):
        folder = work / package
        folder.mkdir(exist_ok=True)
        target = folder / f"p{k:03d}.png"
        shutil.copy(path, target)
        inputs.append(str(target.relative_to(work)))
    modes = {}
    for _, _, mode in corpus:
        modes[mode] = modes.get(mode, 0) + 1
    print(f"corpus: {len(corpus)} sprites from {', '.join(PACKAGES)}; modes {modes}")

    sets = {"per picture": [], "--shared": ["--shared"], "--palettes 10": ["--palettes", "10"]}
    errors = {}
    for name, options in sets.items():
        out = work / ("out-" + name.strip("-").replace(" ", "-"))
        run(cli, ["import", "-o", str(out)] + options + inputs, work)
        errors[name] = []
        for k, rel in enumerate(inputs):
            indices, table = read_bitmap(out / f"P{k:03d}.BMP")
            rgb, mask = opaque_source(work / rel)
            errors[name].append(error_of(rgb, mask, six_bit_shown(table)[indices]))
        if name == "--palettes 10":
            built = subprocess.run([cli, "-C", str(out), "build", "OUT.RES", "--hires", "--match-palettes",
                                    "--strict"], capture_output=True, text=True)
            print(f"build --match-palettes --strict of the ten-palette set: exit "
                  f"{built.returncode}; {built.stderr.strip().splitlines()[-1]}")

    errors["pngquant (own palette)"] = []
    quant = work / "pngquant"
    quant.mkdir()
    for k, rel in enumerate(inputs):
        target = quant / f"q{k:03d}.png"
        subprocess.run(["pngquant", "--force", "--nofs", "256", "--output", str(target),
                        str(work / rel)], check=False)
        rgb, mask = opaque_source(work / rel)
        if not target.exists():  # pngquant gives up below its quality floor: keep the source
            shutil.copy(work / rel, target)
        quantised = np.asarray(Image.open(target).convert("RGBA"), dtype=np.uint8)[:, :, :3]
        shown = np.round(nearest_six_bit(quantised) * 255.0 / 63.0)
        errors["pngquant (own palette)"].append(error_of(rgb, mask, shown))

    print(f"\n{'palettes':<24} {'mean dE00':>10} {'median':>8} {'worst':>8}")
    for name, values in errors.items():
        pairs = [v for v in values if v]
        pixels = sum(n for _, n in pairs)
        mean = sum(e * n for e, n in pairs) / pixels
        per = sorted(e for e, _ in pairs)
        print(f"{name:<24} {mean:>10.2f} {per[len(per) // 2]:>8.2f} {per[-1]:>8.2f}")
    worse = sum(1 for a, b in zip(errors["--palettes 10"], errors["--shared"])
                if a and b and a[0] > b[0] + 1e-9)
    print(f"pictures worse with --palettes 10 than with --shared: {worse} of {len(inputs)}")


def write_png(path, width, height, seed):
    # A gradient with noise and a soft alpha edge: many colours, some partly transparent.
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    rgba = np.zeros((height, width, 4), dtype=np.uint8)
    rgba[:, :, 0] = (x * 255 // width + seed) % 256
    rgba[:, :, 1] = (y * 255 // height) ^ (seed * 7 % 256)
    rgba[:, :, 2] = rng.integers(0, 256, (height, width))
    rgba[:, :, 3] = np.clip(np.minimum(x, width - 1 - x) * 16, 0, 255)
    Image.fromarray(rgba, "RGBA").save(path)


def memory(cli, work):
    folder = work / "memory"
    folder.mkdir()
    names = []
    for k in range(200):
        names.append(f"m{k:03d}.png")
        write_png(folder / names[-1], 320, 200, k)
    print(f"\n{'peak memory (kB)':<24} {'1 picture':>10} {'200':>8} {'ratio':>6}")
    for label, options in [("per picture", []), ("--shared", ["--shared"]),
                           ("--palettes 10", ["--palettes", "10"])]:
        one = peak_kib([cli, "import", "--force", "-o", "one"] + options + names[:1], folder)
        many = peak_kib([cli, "import", "--force", "-o", "all"] + options + names, folder)
        print(f"{label:<24} {one:>10} {many:>8} {many / one:>6.2f}")
    quant = peak_kib(["pngquant", "--force", "--ext", "-q.png", "256"] + names, folder)
    print(f"{'pngquant, 200':<24} {quant:>10}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default="build/pixva-cli")
    parser.add_argument("--cache", default=os.path.expanduser("~/.cache/pixva-bench"))
    parser.add_argument("--sprites", type=int, default=300)
    parser.add_argument("--skip-quality", action="store_true")
    parser.add_argument("--skip-memory", action="store_true")
    args = parser.parse_args()
    cli = str(pathlib.Path(args.cli).resolve())
    with tempfile.TemporaryDirectory(prefix="pixva-import-bench-") as temp:
        work = pathlib.Path(temp)
        if not args.skip_quality:
            quality(cli, fetch_corpus(pathlib.Path(args.cache), args.sprites), work)
        if not args.skip_memory:
            memory(cli, work)


if __name__ == "__main__":
    main()
