#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Build speed and memory of `pixva-cli build`, against the plain cost of reading the bitmaps
# (cat) and a Python packer with Pillow. Prints ratios against the limits; it fails nothing.
#
#   bench/build_bench.sh [PIXVA_CLI]     (default: build/pixva-cli)
#   BENCH_DIR=/some/disk bench/build_bench.sh   (corpora go there; default a temp dir)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cli="$(realpath "${1:-$here/../build/pixva-cli}")"
[ -x "$cli" ] || { echo "no pixva-cli at $cli (build first, or name it)" >&2; exit 2; }

need_apt=()
/usr/bin/python3 -c 'import PIL' 2>/dev/null || need_apt+=(python3-pil)
[ -x /usr/bin/time ] || need_apt+=(time)
if ((${#need_apt[@]})); then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends "${need_apt[@]}"
fi

work="${BENCH_DIR:-$(mktemp -d)}"
mkdir -p "$work"
cleanup() { [ -n "${BENCH_DIR:-}" ] || rm -rf "$work"; }
trap cleanup EXIT

runs=5
# Best wall time in seconds: best_time OUTPUT COMMAND...
best_time() { /usr/bin/python3 "$here/build_timing.py" "$runs" "$@"; }
peak_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident/ {gsub(/ /,"",$2); print $2}'; }
ratio() { /usr/bin/python3 -c "print('%.2f' % ($1 / $2))"; }
verdict() { /usr/bin/python3 -c "print('within' if $1 <= $2 else 'OVER')"; }

echo "pixva-cli: $cli"
echo "corpus:    $work"

small="$work/small"
echo "making 2000 bitmaps of 320x200 ..."
/usr/bin/python3 "$here/build_corpus.py" "$small" 2000 320 200
cat "$small"/*.BMP >/dev/null # warm the page cache

t_cli=$(cd "$small" && best_time OUT.RES "$cli" build OUT.RES --no-log)
t_cat=$(cd "$small" && best_time ALL.BIN sh -c 'cat *.BMP > ALL.BIN')
t_pil=$(cd "$small" && best_time PIL.RES /usr/bin/python3 "$here/build_pillow.py" PIL.RES)
size=$(stat -c %s "$small/OUT.RES")
cmp -s "$small/OUT.RES" "$small/PIL.RES" && same="identical" || same="DIFFERENT"
r_cat=$(ratio "$t_cli" "$t_cat")
r_pil=$(ratio "$t_cli" "$t_pil")
printf '\n2000 x 320x200 (%s bytes archive)\n' "$size"
printf '  pixva-cli build      %8.3f s\n' "$t_cli"
printf '  cat of the bitmaps   %8.3f s   pixva/cat    %s (limit 2.00: %s)\n' "$t_cat" "$r_cat" \
    "$(verdict "$r_cat" 2)"
printf '  Pillow packer        %8.3f s   pixva/Pillow %s (archive %s to pixva-cli'"'"'s)\n' \
    "$t_pil" "$r_pil" "$same"
rm -f "$small/ALL.BIN" "$small/PIL.RES"

kib_small=$(cd "$small" && peak_kib "$cli" build OUT.RES --no-log)
rm -rf "$small"

large="$work/large"
echo
echo "making 1400 bitmaps of 1024x768 (hard links to 8 distinct files) ..."
/usr/bin/python3 "$here/build_corpus.py" "$large" 1400 1024 768 --distinct 8
kib_large=$(cd "$large" && peak_kib "$cli" build OUT.RES --hires --no-log)
size_large=$(stat -c %s "$large/OUT.RES")
rm -rf "$large"

kib_start=$(peak_kib "$cli" --version)

limit_kib=8192
mib() { /usr/bin/python3 -c "print('%.0f' % ($1 / 1048576))"; }
printf '\npeak memory of pixva-cli build (limit %d KiB; start-up alone, pixva-cli --version: %d KiB)\n' \
    "$limit_kib" "$kib_start"
for pair in "$size:$kib_small" "$size_large:$kib_large"; do
    bytes=${pair%%:*} kib=${pair##*:}
    printf '  %5s MiB archive   %6d KiB (%s), %5d KiB above start-up\n' "$(mib "$bytes")" "$kib" \
        "$(verdict "$kib" $limit_kib)" "$((kib - kib_start))"
done
