#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every text file of the project names its licence in an SPDX line at its top; the licence
# texts themselves, bitmaps and the data files of the tests are exempt.
set -euo pipefail
source=$2
# The files git tracks; where git is missing or will not read the checkout (none, or one
# another user owns), every file of the tree outside the build folders.
projectFiles() {
    if command -v git >/dev/null && git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
        git -C "$source" ls-files -z
    else
        find "$source" -mindepth 1 \( -name .git -o -path "$source/build*" \) -prune -o \
            -type f -printf '%P\0'
    fi
}
missing=()
while IFS= read -r -d '' file; do
    case $file in
        LICENSE | LICENSES/* | */data/* | *.BMP | *.bmp) continue ;;
    esac
    [ -f "$source/$file" ] || continue
    grep -Iq . "$source/$file" || continue # binary
    head -n 3 "$source/$file" | grep -Eq "SPDX-License-Identifier: (GPL-3.0-or-later|MIT)" ||
        missing+=("$file")
done < <(projectFiles)
if ((${#missing[@]})); then
    printf 'FAIL: no SPDX line at the top of %s\n' "${missing[@]}" >&2
    exit 1
fi
