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
# Only the stand-ins' mode is set: a chmod through the links would change the system's programs.
stand_in() { # NAME SCRIPT
    printf '#!/bin/bash\n%s\n' "$2" >"$bin/$1"
    chmod +x "$bin/$1"
}
stand_in dpkg-query 'echo "deinstall ok config-files"'
stand_in id 'echo 1000'
stand_in apt-get "echo \"apt-get \$*\" >>'$tmp/calls'"

fail() { echo "FAIL: $*" >&2; exit 1; }

# No sudo: exit 1, the missing packages and the exact command on stderr, nothing installed.
status=0
PATH=$bin bash "$source_dir/scripts/setup.sh" --packages-only >"$tmp/out" 2>"$tmp/err" || status=$?
[ "$status" -eq 1 ] || fail "without sudo: exit status $status, not 1"
grep -q "missing: .*cmake" "$tmp/err" || fail "without sudo: cmake not named: $(cat "$tmp/err")"
grep -q "^  apt-get update && apt-get install --no-install-recommends .*libpng-dev" "$tmp/err" ||
    fail "without sudo: no apt-get command: $(cat "$tmp/err")"
[ ! -e "$tmp/calls" ] || fail "without sudo: apt-get ran: $(cat "$tmp/calls")"
named=$(sed -n 's/^setup.sh: these packages are missing: //p' "$tmp/err")
to_type=$(sed -n 's/^  apt-get update && apt-get install --no-install-recommends //p' "$tmp/err")
[ "$named" = "$to_type" ] || fail "without sudo: named '$named' but the command installs '$to_type'"
[[ " $named " == *" file "* && " $named " == *" libgtest-dev "* ]] ||
    fail "without sudo: not every package named: $named"

# With sudo: every apt-get call goes through it.
stand_in sudo "echo \"sudo \$*\" >>'$tmp/calls'"
PATH=$bin bash "$source_dir/scripts/setup.sh" --packages-only >"$tmp/out" 2>"$tmp/err" ||
    fail "with sudo: failed: $(cat "$tmp/err")"
grep -q "^sudo apt-get .*install .*cmake" "$tmp/calls" || fail "with sudo: $(cat "$tmp/calls")"
! grep -q "^apt-get" "$tmp/calls" || fail "with sudo: apt-get ran without sudo"

# Building alone needs neither the test libraries nor the CUPS scheduler.
rm "$bin/sudo"
PATH=$bin bash "$source_dir/scripts/setup.sh" --build-only >"$tmp/out" 2>"$tmp/err" && fail "--build-only without sudo succeeded"
grep -q "missing: .*libpng-dev" "$tmp/err" || fail "--build-only: $(cat "$tmp/err")"
! grep -Eq "gtest|cups( |$)|clang" "$tmp/err" || fail "--build-only asks for test packages: $(cat "$tmp/err")"
