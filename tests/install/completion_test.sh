#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The shell completions of pixva-cli: each script parses, and bash (and fish, where installed)
# complete a command name and the image names read from a resource.
set -euo pipefail
build=$1 source=$2
completion=$source/docs/completion
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# fish keeps its settings and history in the home folder: a fresh one inside this test's.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share \
    XDG_CACHE_HOME=$tmp/home/.cache
mkdir "$HOME"

bash -n "$completion/pixva-cli.bash" || fail "bash -n"
if command -v zsh >/dev/null; then zsh -n "$completion/_pixva-cli" || fail "zsh -n"; fi
if command -v fish >/dev/null; then fish --no-execute "$completion/pixva-cli.fish" || fail "fish -n"; fi

mkdir "$tmp/sprites"
cp "$source/examples/sprites/"* "$tmp/sprites/"
"$build/pixva-cli" -C "$tmp/sprites" build GAME.RES >/dev/null
export PATH=$build:$PATH

# What bash offers for the words typed so far; the last word is the one being completed.
bash_offers() {
    bash -c 'source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _pixva_cli
        ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}"' _ "$completion/pixva-cli.bash" "$@"
}
# Words typed | what must be offered, blank-separated and sorted.
cases=(
    "pixva-cli bu|build"
    "pixva-cli -C $tmp/sprites exp|export"
    "pixva-cli -C $tmp/sprites export GAME.RES S|SHIP SKY"
    "pixva-cli -C $tmp/sprites palette game.res 3 h|HEART"
    "pixva-cli -C $tmp/sprites palette GAME.RES 1|1"
    "pixva-cli -C $tmp/sprites list GAM|GAME.RES"
    "pixva-cli -C $tmp/sprites build GAME.RES --no-|--no-log --no-sort"
    "pixva-cli -C $tmp/sprites palette-export GAME.RES 3 SH|SHIP.BMP"
    "pixva-cli -C $tmp/sprites header GAME.RES --prefix S|"
)
for c in "${cases[@]}"; do
    read -r -a words <<<"${c%%|*}"
    [[ ${c%%|*} == *" " ]] && words+=("")
    got=$(bash_offers "${words[@]}" | sort | tr '\n' ' ')
    want=${c#*|}
    [ "$got" = "${want:+$want }" ] || fail "bash: '${c%%|*}' offers '$got', not '$want'"
done
complete_line=$(bash -c 'source "$1"; complete -p pixva-cli' _ "$completion/pixva-cli.bash")
[[ $complete_line == *"-F _pixva_cli pixva-cli" ]] || fail "bash: not registered: $complete_line"

if command -v fish >/dev/null; then
    for c in "pixva-cli bu|build" "pixva-cli -C $tmp/sprites show GAME.RES B|BALL BRICKS"; do
        got=$(fish --no-config -c "source '$completion/pixva-cli.fish'; complete -C '${c%%|*}'" |
            cut -f1 | sort | tr '\n' ' ')
        [ "$got" = "${c#*|} " ] || fail "fish: '${c%%|*}' offers '$got', not '${c#*|}'"
    done
fi

# Zsh hands the offers to compadd and _files; stand-ins print them. Zsh filters by the typed
# prefix itself, so every image name is offered.
if command -v zsh >/dev/null; then
    cat >"$tmp/zsh_offers.zsh" <<'ZSH'
compadd() {
    while (($#)) && [[ $1 != -- ]]; do shift; done
    shift
    print -r -- "offer ${(j: :)@}"
}
_files() { print -r -- "files $*" }
completion=$1
shift
words=("$@") CURRENT=$# PREFIX=${@[-1]}
source "$completion"
ZSH
    zsh_cases=(
        "pixva-cli bu|offer build list"
        "pixva-cli -C $tmp/sprites export GAME.RES S|offer BALL BRICKS COIN"
        "pixva-cli -C $tmp/sprites palette GAME.RES |offer 0 1 2 3 4 5 6 7 8 9"
        "pixva-cli -C $tmp/sprites list |files -W $tmp/sprites"
        "pixva-cli -C $tmp/sprites show GAME.RES SHIP --png x|files -W $tmp/sprites"
        "pixva-cli -C $tmp/sprites header GAME.RES --prefix |"
    )
    for c in "${zsh_cases[@]}"; do
        read -r -a words <<<"${c%%|*}"
        [[ ${c%%|*} == *" " ]] && words+=("")
        got=$(zsh -f "$tmp/zsh_offers.zsh" "$completion/_pixva-cli" "${words[@]}" 2>&1)
        want=${c#*|}
        if [ -z "$want" ]; then
            [ -z "$got" ] || fail "zsh: '${c%%|*}' offers '$got', nothing expected"
        else
            [[ $got == "$want"* ]] || fail "zsh: '${c%%|*}' offers '$got', not '$want...'"
        fi
    done
fi
