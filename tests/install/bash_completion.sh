#!/usr/bin/env bash
# tlktool's bash completion, sourced into this shell and asked as bash asks it, with the built
# tool as the command typed:
#   bash_completion.sh COMPLETION_FILE TLKTOOL
set -uo pipefail

completion="$1"
tool="$2"
# shellcheck source=/dev/null
source "$completion" || { echo "FAIL: sourcing $completion failed"; exit 1; }
complete -p tlktool >/dev/null 2>&1 || { echo "FAIL: the file registers no completion for tlktool"; exit 1; }

folder="$(mktemp -d "${TMPDIR:-/tmp}/tlktool-completion.XXXXXX")"
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
touch a.tlk B.TLK notes.txt x.json y.CSV z.po t.pot
mkdir tables

failures=0
# expect "WANTED REPLIES (sorted, space-separated)" WORDS...: the words after the tool, the last
# being the one completed (as bash parts them: "--encoding=" is "--encoding" "=").
expect() {
    local wanted="$1"
    shift
    COMP_WORDS=("$tool" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tlktool
    local got
    got="$(printf '%s\n' "${COMPREPLY[@]}" | sort -u | tr '\n' ' ')"
    got="${got% }"
    if [ "$got" != "$wanted" ]; then
        echo "FAIL: tlktool $*<TAB>: got '$got', expected '$wanted'"
        failures=$((failures + 1))
    else
        echo "ok: tlktool $*<TAB> -> $got"
    fi
}
# expect_has "REPLY..." WORDS...: each of those replies is among the ones given.
expect_has() {
    local wanted="$1"
    shift
    COMP_WORDS=("$tool" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tlktool
    local reply missing=0
    for reply in $wanted; do
        if ! printf '%s\n' "${COMPREPLY[@]}" | grep -qxF -- "$reply"; then
            echo "FAIL: tlktool $*<TAB>: no '$reply' among: ${COMPREPLY[*]}"
            missing=$((missing + 1))
        fi
    done
    failures=$((failures + missing))
    [ "$missing" -eq 0 ] && echo "ok: tlktool $*<TAB> has $wanted"
}

# Subcommands, from the tool's own help.
expect_has 'info check dump export import diff' ''
expect 'export' ex
expect 'diff dump' d
expect '--help --version' --
# A subcommand's options, its own only.
expect_has '--to --output -o --encoding --skip-zero-texts --help' export -
expect '--strict' check --s
expect '' check --sk
# Code page names, after a space, after "=" and with "=" kept in one word.
expect 'cp1250 cp1251 cp1252 cp1253 cp1254 cp1255 cp1256 cp1257 cp1258' export a.tlk --encoding cp
expect 'windows-1250 windows-1251 windows-1252 windows-1253 windows-1254 windows-1255 windows-1256 windows-1257 windows-1258' dump --encoding = win
expect 'cp1250 cp1251 cp1252 cp1253 cp1254 cp1255 cp1256 cp1257 cp1258 windows-1250 windows-1251 windows-1252 windows-1253 windows-1254 windows-1255 windows-1256 windows-1257 windows-1258' dump --encoding =
expect '--encoding=windows-1257' dump --encoding=windows-1257
expect '--encoding=cp1251' dump --encoding=cp1251
# Listed choices.
expect 'csv json po' export a.tlk --to ''
expect 'po' import x.json --from p
# Files by extension, in any case, and folders.
expect 'B.TLK a.tlk tables' info ''
expect 'a.tlk' check B.TLK a
expect 'B.TLK a.tlk tables' diff a.tlk ''
expect 't.pot tables x.json y.CSV z.po' import ''
expect 'B.TLK a.tlk tables' import x.json --base ''
expect 'B.TLK a.tlk tables' import x.json -o ''
# Where the output can be anything, any file.
expect 'B.TLK a.tlk notes.txt t.pot tables x.json y.CSV z.po' export a.tlk --to csv -o ''

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "bash completion OK"
