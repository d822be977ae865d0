#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The web catalogue of a full archive (4000 images) against references measured in the same
run. Writing it: `pixva-cli catalogue` against `pixva-cli export --png` of every image, which
writes as many PNGs the same durable way and no page. Opening it: the page's own load times in
headless Chromium (DOMContentLoaded and the load event, read from the Navigation Timing entry
through a copy of the page with one line of script added) for 4000 images against 40. Peak
memory of the catalogue is the "Maximum resident set size" of /usr/bin/time -v. Each ratio is
the median over RUNS rounds. Nothing here fails a build.

    catalogue_bench.py [--cli build/pixva-cli] [--runs 5] [--dir WORK] [--browser chromium]"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TIMING = ('<script>addEventListener("load",function(){setTimeout(function(){'
          'var t=performance.getEntriesByType("navigation")[0];document.title="timing "+'
          'Math.round(t.domContentLoadedEventEnd)+" "+Math.round(t.loadEventEnd)},0)})</script>')


def run(cmd, cwd=None):
    start = time.monotonic()
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def archive(work, cli, count):
    folder = os.path.join(work, "a%d" % count)
    if not os.path.isdir(folder):
        subprocess.run([sys.executable, os.path.join(HERE, "build_corpus.py"), folder, str(count),
                        "24", "24"], check=True)
        subprocess.run([cli, "-C", folder, "build", "BENCH.RES"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return folder


def page_times(browser, page, profile):
    """DOMContentLoaded and load of the page, in milliseconds."""
    timed = os.path.join(os.path.dirname(page), "timed.html")
    with open(page, encoding="utf-8") as text:
        body = text.read().replace("</body>", TIMING + "</body>")
    with open(timed, "w", encoding="utf-8") as out:
        out.write(body)
    shutil.rmtree(profile, ignore_errors=True)
    cmd = [browser, "--headless", "--disable-gpu", "--no-first-run", "--user-data-dir=" + profile,
           "--window-size=1200,900", "--virtual-time-budget=20000", "--dump-dom",
           "file://" + timed]
    if os.geteuid() == 0:
        cmd.append("--no-sandbox")
    dom = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    found = re.search(r"<title>timing (\d+) (\d+)</title>", dom)
    if not found:
        raise RuntimeError("the page reported no timing")
    return int(found.group(1)), int(found.group(2))


def peak_memory(cmd, cwd):
    result = subprocess.run(["/usr/bin/time", "-v"] + cmd, cwd=cwd, check=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr).group(1))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(HERE, "..", "build", "pixva-cli"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--dir")
    parser.add_argument("--browser", default=shutil.which("chromium"))
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)
    work = args.dir or tempfile.mkdtemp(prefix="pixva-catalogue-bench-")
    full, small = archive(work, cli, 4000), archive(work, cli, 40)

    write_ratios = []
    for _ in range(args.runs):
        for folder in ("site", "png"):
            shutil.rmtree(os.path.join(full, folder), ignore_errors=True)
        os.makedirs(os.path.join(full, "png"))
        subprocess.run(["sync"], check=True)
        catalogue = run([cli, "catalogue", "BENCH.RES", "-o", "site"], cwd=full)
        export = run([cli, "export", "BENCH.RES", "--png", "-o", "png"], cwd=full)
        write_ratios.append(catalogue / export)
    print("catalogue of 4000 images / export --png of them: %.2f (median of %d)"
          % (statistics.median(write_ratios), args.runs))
    print("peak memory of the catalogue: %d KiB"
          % peak_memory([cli, "catalogue", "BENCH.RES", "-o", "site"], full))

    if not args.browser:
        print("no chromium: the page's load times are not measured")
        return
    subprocess.run([cli, "catalogue", "BENCH.RES", "-o", "site"], cwd=small, check=True,
                   stdout=subprocess.DEVNULL)
    profile = os.path.join(work, "profile")
    loaded, ready = [], []
    for _ in range(args.runs):
        big = page_times(args.browser, os.path.join(full, "site", "index.html"), profile)
        few = page_times(args.browser, os.path.join(small, "site", "index.html"), profile)
        ready.append((big[0], few[0]))
        loaded.append((big[1], few[1]))
    for name, pairs in (("DOMContentLoaded", ready), ("load", loaded)):
        print("%s of 4000 images / of 40: %.2f (median %d ms / %d ms)"
              % (name, statistics.median(b / max(f, 1) for b, f in pairs),
                 statistics.median(b for b, _ in pairs), statistics.median(f for _, f in pairs)))


if __name__ == "__main__":
    main()
