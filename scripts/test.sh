#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up, builds with g++ into build/, with clang++ into build-clang/ and the
# libFuzzer targets into build-fuzz/ side by side, and runs every test of both builds through
# CTest while every fuzz target runs for PIXVA_FUZZ_SECONDS (default 30). CI=true makes
# compiler warnings errors; PIXVA_JOBS limits the cores used (default: all).
#   scripts/test.sh                 everything above
#   scripts/test.sh --tests FOLDER  only the tests of the build in FOLDER, built before
set -euo pipefail
cd "$(dirname "$0")/.."

# The tests of one build folder, in a fresh temporary folder inside a folder of its own:
# whatever a test leaves in either is a fault of that test.
run_tests() { # FOLDER CORES
    local scratch=$1/test-tmp status=0 leftovers
    rm -rf "$scratch"
    mkdir -p "$scratch/tmp"
    TMPDIR=$(realpath "$scratch/tmp") ctest --test-dir "$1" --output-on-failure -j "$2" || status=1
    leftovers=$(cd "$scratch" && find . -mindepth 1 ! -path ./tmp)
    if [ -n "$leftovers" ]; then
        echo "test.sh: the tests left behind in $scratch/:" >&2
        echo "$leftovers" >&2
        status=1
    fi
    return "$status"
}

if [ "${1:-}" = --tests ]; then
    (($# == 2)) || { echo "usage: scripts/test.sh [--tests FOLDER]" >&2; exit 2; }
    echo "test.sh: tests of $2/ as $(id -un)"
    run_tests "$2" "${PIXVA_JOBS:-$(nproc)}"
    exit
fi
scripts/setup.sh --packages-only

cores=${PIXVA_JOBS:-$(nproc)}
jobs=$(((cores + 2) / 3))
folders=(build build-clang build-fuzz)
compilers=(g++ clang++ clang++)
options=("-DBUILD_TESTING=ON" "-DBUILD_TESTING=ON" "-DBUILD_TESTING=OFF -DPIXVA_FUZZ=ON")

# The builds at once, each with a third of the cores; each one's output goes to its own log
# so that a failure shows whole.
pids=()
for n in "${!folders[@]}"; do
    mkdir -p "${folders[n]}"
    # shellcheck disable=SC2086 # the options are words
    PIXVA_JOBS=$jobs scripts/build.sh "${folders[n]}" "${compilers[n]}" ${options[n]} \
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

# The fuzz targets run meanwhile; their findings stay in build-fuzz/findings/. Their scratch
# folders go to a temporary folder of their own, in memory where there is a memory file system
# (fsync costs nothing there), removed after the run: a target that crashes leaves its own.
rm -rf build-fuzz/findings
fuzz_base=$PWD/build-fuzz
if [ -d /dev/shm ] && [ -w /dev/shm ]; then fuzz_base=/dev/shm; fi
fuzz_tmp=$(mktemp -d "$fuzz_base/pixva-fuzz-tmp.XXXXXX")
trap 'rm -rf "$fuzz_tmp"' EXIT
TMPDIR=$fuzz_tmp scripts/fuzz.sh build-fuzz "${PIXVA_FUZZ_SECONDS:-30}" build-fuzz/findings \
    >build-fuzz/fuzz.log 2>&1 &
fuzzing=$!

# Both suites run, also when the first fails, so that CI shows every failure at once.
for n in 0 1; do
    echo "test.sh: tests of the ${compilers[n]} build in ${folders[n]}/"
    run_tests "${folders[n]}" "$cores" || failed=1
done
if ! wait "$fuzzing"; then failed=1; fi
echo "test.sh: fuzz targets"
cat build-fuzz/fuzz.log
exit "$failed"
