# SPDX-License-Identifier: GPL-3.0-or-later
# Bash completion for pixva-cli. The commands, their options and what each argument names are
# read from the program's own help, so that a new command completes without a change here.
# Argument words of a usage: RESOURCE and FILE complete files of the working directory (-C),
# NAME the image names of the resource given, NUMBER and SLOT the digits 0 to 9.

# The words of one command's usage, brackets removed: "RESOURCE NAME... --print".
_pixva_cli_usage() {
    "$1" "$2" --help 2>/dev/null | sed -n "s/^usage: [^ ]* \[-C DIR\] $2 //p" | tr -d '[]'
}

_pixva_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} program=${COMP_WORDS[0]}
    local dir=. command= i=1
    COMPREPLY=()
    # The words before the command: -C DIR and the options.
    while ((i < COMP_CWORD)); do
        case ${COMP_WORDS[i]} in
            -C)
                ((i + 1 < COMP_CWORD)) && dir=${COMP_WORDS[i + 1]/#\~/$HOME}
                ((i += 2))
                ;;
            -*) ((i++)) ;;
            *)
                command=${COMP_WORDS[i]}
                break
                ;;
        esac
    done
    if [ -z "$command" ]; then
        if [ "${COMP_WORDS[COMP_CWORD - 1]}" = -C ]; then
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        elif [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "-C --help --version" -- "$cur")
        else
            local commands
            commands=$("$program" --help 2>/dev/null |
                awk '/^commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^$/ { exit }')
            mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        fi
        return 0
    fi

    # The usage tells the options, which of them take a value, and the kinds of the arguments.
    local -a usage positional
    local -A takes_value=()
    read -r -a usage <<<"$(_pixva_cli_usage "$program" "$command")"
    local options="--help" n
    for ((n = 0; n < ${#usage[@]}; n++)); do
        if [[ ${usage[n]} == -* ]]; then
            options+=" ${usage[n]}"
            [[ ${usage[n + 1]:-} =~ ^[A-Z] ]] && takes_value[${usage[n]}]=${usage[n + 1]} && ((n++))
        else
            positional+=("${usage[n]}")
        fi
    done

    # Which argument the cursor is on, and the resource named before it.
    local count=0 resource= kind=
    for ((i++; i < COMP_CWORD; i++)); do
        local word=${COMP_WORDS[i]}
        if [ -n "${takes_value[$word]:-}" ]; then
            ((i++))
            # An option's value is a file or a folder; other values are the user's own.
            ((i == COMP_CWORD)) && kind=${takes_value[$word]/#NAME/NONE}
        elif [[ $word != -* ]]; then
            [ "${positional[count]:-}" = RESOURCE ] && resource=$word
            ((count++))
        fi
    done
    if [ -z "$kind" ]; then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
            return 0
        fi
        kind=${positional[count]:-}
        if [ -z "$kind" ] && [[ ${positional[-1]:-} == *... ]]; then kind=${positional[-1]}; fi
    fi
    case ${kind%...} in
        RESOURCE | FILE*)
            mapfile -t COMPREPLY < <(cd "$dir" 2>/dev/null && compgen -f -- "$cur")
            ;;
        DIR) mapfile -t COMPREPLY < <(cd "$dir" 2>/dev/null && compgen -d -- "$cur") ;;
        NUMBER | SLOT) mapfile -t COMPREPLY < <(compgen -W "0 1 2 3 4 5 6 7 8 9" -- "$cur") ;;
        NAME)
            [ -n "$resource" ] || return 0
            local names
            names=$("$program" -C "$dir" list "$resource" 2>/dev/null | awk 'NR > 2 { print $2 }')
            mapfile -t COMPREPLY < <(compgen -W "$names" -- "${cur^^}")
            ;;
    esac
    return 0
}
complete -o filenames -F _pixva_cli pixva-cli
