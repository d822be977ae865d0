#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up, builds with g++ into build/ and with clang++ into build-clang/ side by
# side, and runs every test of both through CTest. CI=true makes compiler warnings errors;
# PIXVA_JOBS limits the cores used (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --packages-only

cores=${PIXVA_JOBS:-$(nproc)}
jobs=$(((cores + 1) / 2))
folders=(build build-clang)
compilers=(g++ clang++)

# Both builds at once, each with half the cores; each one's output goes to its own log so
# that a failure shows whole.
pids=()
for n in "${!folders[@]}"; do
    mkdir -p "${folders[n]}"
    PIXVA_JOBS=$jobs scripts/build.sh "${folders[n]}" "${compilers[n]}" -DBUILD_TESTING=ON \
        >"${folders[n]}/build.log" 2>&1 &
    pids+=($!)
done
failed=0
for n in "${!folders[@]}"; do
    if ! wait "${pids[n]}"; then
        echo "test.sh: the ${compilers[n]} build failed:" >&2
        cat "${folders[n]}/build.log" >&2
        failed=1
    fi
done
((failed == 0)) || exit 1

# Both suites run, also when the first fails, so that CI shows every failure at once.
for n in "${!folders[@]}"; do
    echo "test.sh: tests of the ${compilers[n]} build in ${folders[n]}/"
    ctest --test-dir "${folders[n]}" --output-on-failure -j "$cores" || failed=1
done
exit "$failed"
