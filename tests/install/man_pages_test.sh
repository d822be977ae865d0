#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Both manual pages render without a warning at 80 columns, and they document every command,
# option and setting the programs have.
set -euo pipefail
build=$1 source=$2
command -v man >/dev/null || { echo "SKIP: man is not installed"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

for page in pixva pixva-cli; do
    warnings=$(MANWIDTH=80 man --warnings -l "$source/docs/$page.1" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
    text=$(MANWIDTH=80 man -l "$source/docs/$page.1" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
        grep -q "^$section" <<<"$text" || fail "$page.1 has no $section section"
    done
    declare "text_${page//-/_}=$text"
done

# Every command of pixva-cli with every option of its usage.
cli=$build/pixva-cli
commands=$("$cli" --help | awk '/^commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^$/ { on = 0 }')
[ -n "$commands" ] || fail "pixva-cli --help lists no command"
for command in $commands; do
    grep -Eq "^   $command( |$)" <<<"$text_pixva_cli" || fail "pixva-cli.1 lacks the command $command"
    for option in $("$cli" "$command" --help | grep -oE -- '(^| |\[)-{1,2}[a-z][a-z-]*' | tr -d ' ['); do
        grep -Eq -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$text_pixva_cli" ||
            fail "pixva-cli.1 lacks $command $option"
    done
done

# Every PIXVA_ variable the programs read.
variables=$(grep -rhoE 'getenv\("PIXVA_[A-Z_]+"|"PIXVA_[A-Z_]+"' "$source"/platform "$source"/app \
    "$source"/cli "$source"/viewer "$source"/ui "$source"/resource 2>/dev/null |
    grep -oE 'PIXVA_[A-Z_]+' | sort -u | grep -vE '^PIXVA_(VERSION|BINARY_DIR|SOURCE_DIR)$' || true)
for variable in $variables; do
    grep -q "$variable" <<<"$text_pixva" || fail "pixva.1 lacks $variable"
done
