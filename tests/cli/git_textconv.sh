#!/usr/bin/env bash
# tlktool dump --git as git's textconv driver: git diff of a changed talk table shows the text
# line, a table in another code page shows its own letters, and a file tlktool refuses shows
# the reason without stopping the diff of the others.
#   git_textconv.sh TLKTOOL
set -euo pipefail
tlktool="$1"
repo="$(mktemp -d "${TMPDIR:-/tmp}/tlktool-git.XXXXXX")"
trap 'rm -rf "$repo"' EXIT
cd "$repo"
git init -q .
git config user.email test@example.invalid
git config user.name test
# The set-up the README gives: one driver, and one more for tables in another code page.
printf '*.tlk diff=tlk\npl/*.tlk diff=tlk-1250\n' >.gitattributes
git config diff.tlk.textconv "$tlktool dump --git"
git config diff.tlk-1250.textconv "$tlktool dump --git --encoding windows-1250"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir pl
printf 'id,name,text\n0,Guard,"Halt!\nWho goes there?"\n1,,Farewell\n' >table.csv
"$tlktool" import table.csv -o table.tlk
printf 'id,text\n0,Stój\n' >pl.csv
"$tlktool" import pl.csv --encoding windows-1250 -o pl/table.tlk
"$tlktool" import table.csv -o broken.tlk
git add .gitattributes table.tlk pl/table.tlk broken.tlk
git commit -q -m table

printf 'id,name,text\n0,Guard,"Halt!\nWho is there?"\n1,,Farewell\n' >table.csv
"$tlktool" import table.csv -o table.tlk
printf 'id,text\n0,Stój! Kto idzie?\n' >pl.csv
"$tlktool" import pl.csv --encoding windows-1250 -o pl/table.tlk
printf 'TLK V3.0' >broken.tlk

diff="$(git diff)" || fail "git diff failed"
echo "$diff"
grep -qx -- '-  Who goes there?' <<<"$diff" || fail "old line not shown"
grep -qx -- '+  Who is there?' <<<"$diff" || fail "new line not shown"
grep -qx -- '+  Stój! Kto idzie?' <<<"$diff" || fail "the windows-1250 table is not shown in its letters"
grep -q -- '^+# tlktool dump: The file .* is not a valid talk table: The file is only 8 bytes long' \
    <<<"$diff" || fail "the refused file's reason is not shown"
if grep -q 'Binary files' <<<"$diff"; then
    fail "git still treats a table as binary"
fi
echo "git textconv OK"
