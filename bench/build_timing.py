#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Best wall time of RUNS runs of a command: OUTPUT is removed and the disk synced before each
run, outside the timing, so every run writes a new file onto a quiet disk.

    build_timing.py RUNS OUTPUT COMMAND...   -> seconds on stdout"""

import os
import subprocess
import sys
import time


def main():
    runs, output, command = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    best = None
    for _ in range(runs):
        if os.path.exists(output):
            os.remove(output)
        os.sync()
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    print("%.4f" % best)


if __name__ == "__main__":
    main()
