#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every tool a check or a documented command calls comes from a package that scripts/setup.sh
# installs, or from one that every Debian has. The packages setup.sh installs are read from
# setup.sh itself, run on a stand-in machine that has none. Where a tool is installed here,
# the package that owns it must be the one of the table or one that it pulls in, so the table
# cannot drift from the machine; and a tool that a check looks for must be in the table.
set -euo pipefail
source_dir=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Check: the tools it calls.
checks=(
    "scripts/setup.sh: bash dpkg-query apt-get"
    "scripts/build.sh, scripts/test.sh: cmake ctest g++ gcc clang++ clang make"
    "scripts/fuzz.sh, tests/fuzz: clang++ clang"
    "README (install, package): cmake cpack pkg-config apt-get"
    "examples/make_sprites.py: python3 python3:PIL"
    "setup_script: bash grep dirname cat"
    "installed_tree: cmake iconv awk od"
    "archive_reader_installed: cmake pkg-config cc"
    "deb_package: cpack dpkg-deb dpkg-shlibdeps dpkg objdump ldd ldconfig file lintian debootstrap"
    "man_pages: man awk"
    "completion: bash zsh fish"
    "spdx: git"
    "ReadOnlyResource: unshare sh mount"
    "ModernHeader: gcc g++ clang clang++"
    "CupsPrinting: cupsd lpadmin lpstat"
    "FrameOnTerminal: sixel2png"
    "BitmapHeaders: convert python3 python3:PIL"
    "RealTerminal: Xvfb xdotool xwd convert xterm kitty tmux screen"
    "SlotWrite: strace"
    "Catalogue: tidy chromium"
)

# Tool: the package setup.sh installs for it, "essential" where every Debian has it (the
# required packages of a minimal installation), or "optional" where it is used when present:
# sudo, which setup.sh cannot install before it has it.
declare -A package=(
    [sudo]=optional
    [apt-get]=essential [awk]=essential [bash]=essential [cat]=essential [dirname]=essential
    [dpkg]=essential [dpkg-deb]=essential [dpkg-query]=essential [grep]=essential
    [iconv]=essential [ldconfig]=essential [ldd]=essential [mount]=essential [od]=essential [sh]=essential
    [unshare]=essential
    [cc]=build-essential [gcc]=build-essential [g++]=build-essential [make]=build-essential
    [objdump]=binutils
    [cmake]=cmake [ctest]=cmake [cpack]=cmake
    [pkg-config]=pkg-config
    [clang]=clang [clang++]=clang
    [python3]=python3 [python3:PIL]=python3-pil
    [convert]=imagemagick
    [dpkg-shlibdeps]=dpkg-dev
    [file]=file [lintian]=lintian [debootstrap]=debootstrap
    [man]=man-db
    [zsh]=zsh [fish]=fish
    [git]=git [strace]=strace
    [cupsd]=cups [lpadmin]=cups-client [lpstat]=cups-client
    [sixel2png]=libsixel-bin
    [tidy]=tidy [chromium]=chromium
    [Xvfb]=xvfb [xdotool]=xdotool [xwd]=x11-apps [xterm]=xterm [kitty]=kitty
    [tmux]=tmux [screen]=screen
)

# What setup.sh installs: on a machine where dpkg knows no package and there is no sudo, it
# names every package it would install.
bin=$tmp/bin
mkdir "$bin"
for tool in bash grep dirname cat; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
printf '#!/bin/bash\necho "deinstall ok config-files"\n' >"$bin/dpkg-query"
printf '#!/bin/bash\necho 1000\n' >"$bin/id"
chmod +x "$bin/dpkg-query" "$bin/id"
PATH=$bin bash "$source_dir/scripts/setup.sh" --packages-only >/dev/null 2>"$tmp/err" || true
installs=" $(sed -n 's/^setup.sh: these packages are missing: //p' "$tmp/err") "
[ "$installs" != "  " ] || fail "setup.sh named no package: $(cat "$tmp/err")"

# Every tool a check looks for by name is in the table.
looked_for=$(
    cd "$source_dir"
    exclude=--exclude=$(basename "$0") # the patterns below are in it
    grep -rhoE "$exclude" \
        'command -v [A-Za-z0-9_+.-]+|(haveTool|findProgram|toolPath|onPath)\("[^"]+"\)' \
        tests scripts | grep -oE '[A-Za-z0-9_+.-]+("\))?$' | tr -d '")'
    grep -rhE "$exclude" 'for tool in [^;]+;' tests scripts |
        sed -E 's/.*for tool in ([^;]+);.*/\1/' | tr ' ' '\n'
    grep -rhoE "$exclude" 'for \(const char\* tool : \{[^}]*\}' tests |
        grep -oE '"[^"]+"' | tr -d '"'
)
for tool in $looked_for; do
    [[ $tool == \$* ]] && continue
    [ -n "${package[$tool]:-}" ] || fail "a check looks for $tool, which the table lacks"
done

# The file a tool is, where it is installed.
tool_file() {
    case $1 in
        # The system's interpreter, as the tests take it: another one may lack its modules.
        python3:*) /usr/bin/python3 -c "import ${1#python3:} as m; print(m.__file__)" 2>/dev/null ;;
        *) command -v "$1" 2>/dev/null || PATH=/usr/sbin:/sbin:$PATH command -v "$1" 2>/dev/null ;;
    esac
}
# The package that owns FILE: the path itself, its /bin or /usr/bin twin, or where it leads.
owner_of() {
    local file=$1 twin
    case $file in
        /usr/*) twin=${file#/usr} ;;
        *) twin=/usr$file ;;
    esac
    for candidate in "$file" "$twin" "$(readlink -f "$file")"; do
        if owner=$(dpkg -S "$candidate" 2>/dev/null | grep -v '^diversion by' | grep -m1 .); then
            owner=${owner%%: *}
            owner=${owner%%, *}
            echo "${owner%%:*}"
            return 0
        fi
    done
    return 1
}
# PACKAGE and every installed package it depends on, one a line.
pulled_in() {
    dpkg-query -W -f='${Package}\t${Pre-Depends}, ${Depends}\n' 2>/dev/null |
        awk -F'\t' -v start="$1" '
            { gsub(/\([^)]*\)|:any|:native/, "", $2); deps[$1] = $2 }
            END {
                queue[1] = start; seen[start] = 1; n = 1
                for (i = 1; i <= n; i++) {
                    print queue[i]
                    count = split(deps[queue[i]], parts, /,/)
                    for (j = 1; j <= count; j++) {
                        # The first installed alternative of "a | b" counts.
                        alternatives = split(parts[j], choice, /\|/)
                        for (k = 1; k <= alternatives; k++) {
                            name = choice[k]; gsub(/ /, "", name)
                            if (name in deps) {
                                if (!(name in seen)) { seen[name] = 1; queue[++n] = name }
                                break
                            }
                        }
                    }
                }
            }'
}

missing=()
for entry in "${checks[@]}"; do
    check=${entry%%:*}
    for tool in ${entry#*:}; do
        wanted=${package[$tool]:-}
        [ -n "$wanted" ] || fail "$check calls $tool, which the table gives no package"
        [ "$wanted" != optional ] || continue
        if [ "$wanted" = essential ]; then
            # Checked where it is installed: required or essential on this machine too.
            if file=$(tool_file "$tool") && owner=$(owner_of "$file"); then
                priority=$(dpkg-query -W -f='${Essential} ${Priority}' "$owner" 2>/dev/null || true)
                [[ $priority == yes* || $priority == *required ]] ||
                    fail "$check calls $tool of $owner, which a minimal Debian lacks ($priority)"
            fi
            continue
        fi
        [[ $installs == *" $wanted "* ]] || missing+=("$wanted (for $tool of $check)")
        if file=$(tool_file "$tool") && owner=$(owner_of "$file"); then
            pulled_in "$wanted" | grep -qx "$owner" ||
                fail "$tool is in $owner here, which $wanted does not pull in"
        fi
    done
done
if ((${#missing[@]})); then
    printf 'FAIL: setup.sh does not install %s\n' "${missing[@]}" >&2
    exit 1
fi
