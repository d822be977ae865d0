#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every text file of the project names its licence in an SPDX line at its top; the licence
# texts themselves, bitmaps and the data files of the tests are exempt.
set -euo pipefail
source=$2
command -v git >/dev/null || { echo "SKIP: git is not installed"; exit 77; }
# Git names why it will not read the checkout: none, or one another user owns.
reason=$(git -C "$source" rev-parse --git-dir 2>&1 >/dev/null) ||
    { echo "SKIP: git does not read $source: ${reason%%$'\n'*}"; exit 77; }
missing=()
while IFS= read -r -d '' file; do
    case $file in
        LICENSE | LICENSES/* | */data/* | *.BMP | *.bmp) continue ;;
    esac
    [ -f "$source/$file" ] || continue
    grep -Iq . "$source/$file" || continue # binary
    head -n 3 "$source/$file" | grep -Eq "SPDX-License-Identifier: (GPL-3.0-or-later|MIT)" ||
        missing+=("$file")
done < <(git -C "$source" ls-files -z)
if ((${#missing[@]})); then
    printf 'FAIL: no SPDX line at the top of %s\n' "${missing[@]}" >&2
    exit 1
fi
