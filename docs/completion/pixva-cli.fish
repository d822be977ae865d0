# SPDX-License-Identifier: GPL-3.0-or-later
# Fish completion for pixva-cli. The commands, their options and what each argument names are
# read from the program's own help, so that a new command completes without a change here.
# Argument words of a usage: RESOURCE and FILE complete files of the working directory (-C),
# NAME the image names of the resource given, NUMBER and SLOT the digits 0 to 9.

function __pixva_cli_complete
    set -l tokens (commandline -opc)
    set -l cur (commandline -ct)
    set -l program $tokens[1]
    set -l dir .
    set -l command
    set -l i 2
    # The words before the command: -C DIR and the options.
    while test $i -le (count $tokens)
        switch $tokens[$i]
            case -C
                set i (math $i + 1)
                test $i -le (count $tokens); and set dir $tokens[$i]
                set i (math $i + 1)
            case '-*'
                set i (math $i + 1)
            case '*'
                set command $tokens[$i]
                break
        end
    end
    if test -z "$command"
        if test "$tokens[-1]" = -C
            __fish_complete_directories $cur
        else if string match -q -- '-*' $cur
            printf '%s\n' -C --help --version
        else
            $program --help 2>/dev/null | awk '/^commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^$/ { exit }'
        end
        return
    end

    # The usage tells the options, which of them take a value, and the kinds of the arguments.
    set -l usage ($program $command --help 2>/dev/null | string replace -rf "^usage: \S+ \[-C DIR\] $command " '' | string replace -a -r '[][]' '' | string split ' ')
    set -l options --help
    set -l valued
    set -l value_kinds
    set -l positional
    set -l n 1
    while test $n -le (count $usage)
        if string match -q -- '-*' $usage[$n]
            set -a options $usage[$n]
            set -l next (math $n + 1)
            if test $next -le (count $usage); and string match -qr '^[A-Z]' -- $usage[$next]
                set -a valued $usage[$n]
                set -a value_kinds $usage[$next]
                set n $next
            end
        else
            set -a positional $usage[$n]
        end
        set n (math $n + 1)
    end

    # Which argument the cursor is on, and the resource named before it.
    set -l count 0
    set -l resource
    set -l kind
    set i (math $i + 1)
    while test $i -le (count $tokens)
        set -l word $tokens[$i]
        if set -l v (contains -i -- $word $valued)
            set i (math $i + 1)
            # An option's value is a file or a folder; other values are the user's own.
            test $i -gt (count $tokens); and set kind (string replace -r '^NAME' NONE -- $value_kinds[$v])
        else if not string match -q -- '-*' $word
            set -l p (math $count + 1)
            test "$positional[$p]" = RESOURCE; and set resource $word
            set count $p
        end
        set i (math $i + 1)
    end
    if test -z "$kind"
        if string match -q -- '-*' $cur
            printf '%s\n' $options
            return
        end
        set -l p (math $count + 1)
        if test $p -le (count $positional)
            set kind $positional[$p]
        else if string match -q -- '*...' "$positional[-1]"
            set kind $positional[-1]
        end
    end
    switch (string replace -- '...' '' "$kind")
        case RESOURCE 'FILE*'
            __fish_complete_path $dir/$cur | string replace -- $dir/ ''
        case DIR
            __fish_complete_directories $dir/$cur | string replace -- $dir/ ''
        case NUMBER SLOT
            seq 0 9
        case NAME
            test -n "$resource"; or return
            $program -C $dir list $resource 2>/dev/null | awk 'NR > 2 { print $2 }'
    end
end

complete -c pixva-cli -f -a '(__pixva_cli_complete)'
