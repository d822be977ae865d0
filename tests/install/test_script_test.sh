#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/test.sh --tests FOLDER runs the tests of FOLDER in a fresh temporary folder and fails,
# naming them, when the tests leave anything in it or beside it. Each case is a stand-in build
# folder whose one test does what the case says.
set -euo pipefail
source_dir=$2
command -v ctest >/dev/null || { echo "SKIP: ctest is not installed"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# label | what the test runs (expanded by the test, not here) | exit status of test.sh | text
# its output must hold
# shellcheck disable=SC2016
cases=(
    'cleans up after itself|f=$(mktemp -p "$TMPDIR") && rm "$f"|0|'
    'leaves a file in its temporary folder|touch "$TMPDIR/left-file"|1|./tmp/left-file'
    'leaves a folder beside it|mkdir "$TMPDIR/../beside"|1|./beside'
    'fails|exit 3|1|Failed'
)
for c in "${cases[@]}"; do
    IFS='|' read -r label script want_status want_text <<<"$c"
    build=$tmp/build
    rm -rf "$build"
    mkdir "$build"
    # A script, not a command line: CTest's own file syntax would have to quote it.
    printf '#!/bin/sh\n%s\n' "$script" >"$build/the_test.sh"
    chmod +x "$build/the_test.sh"
    echo "add_test(the_test \"$build/the_test.sh\")" >"$build/CTestTestfile.cmake"
    status=0
    PIXVA_JOBS=1 bash "$source_dir/scripts/test.sh" --tests "$build" >"$tmp/out" 2>&1 || status=$?
    [ "$status" -eq "$want_status" ] ||
        fail "$label: exit status $status, not $want_status: $(cat "$tmp/out")"
    [ -z "$want_text" ] || grep -qF -- "$want_text" "$tmp/out" ||
        fail "$label: '$want_text' not named: $(cat "$tmp/out")"
done

# A leftover of an earlier run does not count against the next one.
mkdir -p "$build/test-tmp/tmp/old"
printf '#!/bin/sh\ntrue\n' >"$build/the_test.sh"
PIXVA_JOBS=1 bash "$source_dir/scripts/test.sh" --tests "$build" >"$tmp/out" 2>&1 ||
    fail "an earlier run's leftover failed the next: $(cat "$tmp/out")"
