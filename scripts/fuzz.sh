#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every libFuzzer target of a PIXVA_FUZZ build for SECONDS each, all at once, starting
# from the committed seeds (new inputs go to a scratch corpus, not into the tree). Prints each
# target's last status line; exits non-zero when any target found a failing input, which is
# kept as crash-* in OUT.
#   scripts/fuzz.sh [BUILD_DIR [SECONDS [OUT]]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-30}
out=${3:-$(mktemp -d "${TMPDIR:-/tmp}/pixva-fuzz.XXXXXX")}
mkdir -p "$out"
# Absolute paths: the targets work in a scratch folder of their own.
out=$(realpath "$out")
seedRoot=$PWD/tests/fuzz/data
# fsync on a memory file system costs nothing, so the targets that write files run faster.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

targets=("$build"/tests/fuzz/fuzz_*)
if [ ! -x "${targets[0]}" ]; then
    echo "no fuzz targets in $build/tests/fuzz; configure with -DPIXVA_FUZZ=ON and clang" >&2
    exit 2
fi
pids=()
for t in "${targets[@]}"; do
    name=$(basename "$t")
    name=${name#fuzz_}
    mkdir -p "$out/$name/corpus"
    seeds=()
    if [ -d "$seedRoot/$name" ]; then seeds=("$seedRoot/$name"); fi
    "$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$out/$name/" "$out/$name/corpus" "${seeds[@]}" \
        >"$out/$name/log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
    name=$(basename "${targets[$i]}")
    if wait "${pids[$i]}"; then
        result=ok
    else
        result=FAILED
        status=1
    fi
    log="$out/${name#fuzz_}/log"
    summary=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
    runs=$(grep -E 'stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
    echo "$name: $result, ${runs:-?} executions; $summary"
    if [ "$result" = FAILED ]; then grep -E 'property broken|ERROR|SUMMARY' "$log" | head -n 5; fi
done
echo "logs and findings: $out"
exit $status
