#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/setup.sh as a user without root runs it on a machine that lacks every package: without
# sudo it names the packages and the command and fails; with sudo it installs through sudo.
# The package tools are stand-ins that only record how they were called.
set -euo pipefail
source_dir=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
bin=$tmp/bin
mkdir "$bin"
for tool in bash grep dirname cat; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
printf '#!/bin/bash\necho "deinstall ok config-files"\n' >"$bin/dpkg-query"
printf '#!/bin/bash\necho 1000\n' >"$bin/id"
printf '#!/bin/bash\necho "apt-get $*" >>"%s/calls"\n' "$tmp" >"$bin/apt-get"
chmod +x "$bin"/*

fail() { echo "FAIL: $*" >&2; exit 1; }

# No sudo: exit 1, the missing packages and the exact command on stderr, nothing installed.
status=0
PATH=$bin bash "$source_dir/scripts/setup.sh" --packages-only >"$tmp/out" 2>"$tmp/err" || status=$?
[ "$status" -eq 1 ] || fail "without sudo: exit status $status, not 1"
grep -q "missing: .*cmake" "$tmp/err" || fail "without sudo: cmake not named: $(cat "$tmp/err")"
grep -q "^  apt-get update && apt-get install --no-install-recommends .*libpng-dev" "$tmp/err" ||
    fail "without sudo: no apt-get command: $(cat "$tmp/err")"
[ ! -e "$tmp/calls" ] || fail "without sudo: apt-get ran: $(cat "$tmp/calls")"

# With sudo: every apt-get call goes through it.
printf '#!/bin/bash\necho "sudo $*" >>"%s/calls"\n' "$tmp" >"$bin/sudo"
chmod +x "$bin/sudo"
PATH=$bin bash "$source_dir/scripts/setup.sh" --packages-only >"$tmp/out" 2>"$tmp/err" ||
    fail "with sudo: failed: $(cat "$tmp/err")"
grep -q "^sudo apt-get .*install .*cmake" "$tmp/calls" || fail "with sudo: $(cat "$tmp/calls")"
! grep -q "^apt-get" "$tmp/calls" || fail "with sudo: apt-get ran without sudo"

# Building alone needs neither the test libraries nor the CUPS scheduler.
rm "$bin/sudo"
PATH=$bin bash "$source_dir/scripts/setup.sh" --build-only >"$tmp/out" 2>"$tmp/err" && fail "--build-only without sudo succeeded"
grep -q "missing: .*libpng-dev" "$tmp/err" || fail "--build-only: $(cat "$tmp/err")"
! grep -Eq "gtest|cups( |$)|clang" "$tmp/err" || fail "--build-only asks for test packages: $(cat "$tmp/err")"
