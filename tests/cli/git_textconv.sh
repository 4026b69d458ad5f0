#!/usr/bin/env bash
# tlktool dump as git's textconv driver: git diff of a changed talk table shows the text line.
#   git_textconv.sh TLKTOOL
set -euo pipefail
tlktool="$1"
repo="$(mktemp -d "${TMPDIR:-/tmp}/tlktool-git.XXXXXX")"
trap 'rm -rf "$repo"' EXIT
cd "$repo"
git init -q .
git config user.email test@example.invalid
git config user.name test
# The two lines of set-up the README gives.
echo '*.tlk diff=tlk' >.gitattributes
git config diff.tlk.textconv "$tlktool dump"

printf 'id,name,text\n0,Guard,"Halt!\nWho goes there?"\n1,,Farewell\n' >table.csv
"$tlktool" import table.csv -o table.tlk
git add .gitattributes table.tlk
git commit -q -m table
printf 'id,name,text\n0,Guard,"Halt!\nWho is there?"\n1,,Farewell\n' >table.csv
"$tlktool" import table.csv -o table.tlk

diff="$(git diff table.tlk)"
echo "$diff"
grep -qx -- '-  Who goes there?' <<<"$diff" || { echo "FAIL: old line not shown" >&2; exit 1; }
grep -qx -- '+  Who is there?' <<<"$diff" || { echo "FAIL: new line not shown" >&2; exit 1; }
if grep -q 'Binary files' <<<"$diff"; then
    echo "FAIL: git still treats the table as binary" >&2
    exit 1
fi
echo "git textconv OK"
