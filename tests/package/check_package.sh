#!/usr/bin/env bash
# Builds the Debian package from the build tree with CPack into a scratch folder, then checks
# what it holds and declares, unpacks it into a scratch root and runs both programs from there,
# validates its AppStream metadata and, where lintian is installed, lints it:
#   check_package.sh CPACK CPACK_CONFIG SOURCE_DIR
set -euo pipefail

cpack_command="$1"
cpack_config="$2"
source_dir="$3"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/parleybook-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
for tool in dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev appstreamcli:appstream; do
    command -v "${tool%%:*}" >/dev/null 2>&1 ||
        { echo "FAIL: ${tool%%:*} is not installed (Debian package ${tool#*:}; scripts/test installs it)" >&2; exit 1; }
done

if ! "$cpack_command" --config "$cpack_config" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    echo "FAIL: cpack failed" >&2
    exit 1
fi
shopt -s nullglob
debs=("$scratch"/out/*.deb)
if [ "${#debs[@]}" -ne 1 ]; then
    cat "$scratch/cpack.log" >&2
    echo "FAIL: cpack made ${#debs[@]} .deb files, not one" >&2
    exit 1
fi
deb="${debs[0]}"
echo "built $(basename "$deb")"

# The control fields; the libraries' packages are dpkg-shlibdeps's findings, with versions.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = parleybook ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = 1.1 ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
depends="$(field Depends)"
echo "Depends: $depends"
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6; do
    [[ ", $depends" == *", $library (>= "* ]] || fail "Depends names no '$library (>= ...)'"
done
[ -n "$(field Maintainer)" ] || fail "no Maintainer"

# What it holds: the two programs and their desktop files, nothing of the build or the tests.
mapfile -t files < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
printf '  %s\n' "${files[@]}"
has() { printf '%s\n' "${files[@]}" | grep -qxF "$1"; }
for wanted in usr/bin/parleybook usr/bin/tlktool \
    usr/share/applications/parleybook.desktop \
    usr/share/mime/packages/parleybook.xml \
    usr/share/man/man1/parleybook.1.gz usr/share/man/man1/tlktool.1.gz \
    usr/share/bash-completion/completions/tlktool \
    usr/share/metainfo/io.github.parleybook.parleybook.metainfo.xml \
    usr/share/doc/parleybook/copyright usr/share/doc/parleybook/changelog.gz \
    usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/parleybook.png; do
    has "$wanted" || fail "the package lacks $wanted"
done
for file in "${files[@]}"; do
    case "$file" in
    usr/bin/parleybook | usr/bin/tlktool) ;;
    usr/share/applications/* | usr/share/mime/packages/* | usr/share/man/man1/*.1.gz) ;;
    usr/share/bash-completion/completions/* | usr/share/metainfo/* | usr/share/doc/parleybook/*) ;;
    usr/share/icons/hicolor/*/apps/parleybook.png) ;;
    *) fail "the package holds $file, which is none of the programs' files" ;;
    esac
done

# Installed by dpkg into a scratch root of its own (whose empty database knows none of the
# libraries: --force-depends), both programs run from it with nothing of the build: no
# library path, no display, no run path into the build tree.
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
in_root() { dpkg --root="$root" --force-not-root --force-depends "$@"; }
if ! in_root -i "$deb" >"$scratch/dpkg.log" 2>&1; then
    cat "$scratch/dpkg.log" >&2
    echo "FAIL: dpkg -i into the scratch root failed" >&2
    exit 1
fi
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' parleybook)" = "install ok installed" ] ||
    fail "dpkg does not see parleybook installed in the scratch root"
clean_run() { env -i PATH=/usr/bin:/bin HOME="$scratch" "$@"; }
for program in parleybook tlktool; do
    if readelf -d "$root/usr/bin/$program" | grep -Eq 'R(UN)?PATH'; then
        fail "$program has a run path: $(readelf -d "$root/usr/bin/$program" | grep -E 'R(UN)?PATH')"
    fi
done
got="$(clean_run "$root/usr/bin/parleybook" --version 2>&1)" || fail "parleybook --version failed: $got"
[ "$got" = "Parleybook 1.1" ] || fail "parleybook --version says '$got'"
got="$(clean_run "$root/usr/bin/tlktool" --version 2>&1)" || fail "tlktool --version failed: $got"
[ "$got" = "tlktool 1.1" ] || fail "tlktool --version says '$got'"
echo "from the scratch root: parleybook --version and tlktool --version answer"
# tlktool at work on an empty table.
printf 'TLK V3.0\0\0\0\0\0\0\0\0\024\0\0\0' >"$scratch/empty.tlk"
clean_run "$root/usr/bin/tlktool" check "$scratch/empty.tlk" >/dev/null 2>&1 ||
    fail "the packaged tlktool refuses an empty table"

for page in parleybook tlktool; do
    first="$(zcat "$root/usr/share/man/man1/$page.1.gz" | head -n 1)"
    [[ "$first" == ".TH ${page^^} 1 "* ]] || fail "$page.1.gz starts with '$first'"
done

# This machine's own libraries satisfy what the package depends on: apt would install it.
if command -v apt-get >/dev/null 2>&1; then
    if ! report="$(apt-get -s -o Debug::NoLocking=1 install "$deb" 2>&1)"; then
        fail "apt-get -s install: $(tail -n 5 <<<"$report")"
    elif ! grep -q '^Inst parleybook ' <<<"$report"; then
        fail "apt-get -s install would not install it: $(tail -n 5 <<<"$report")"
    else
        echo "apt-get -s install: installable here"
    fi
fi

# The AppStream metadata: valid, launching the packaged desktop entry, naming the packaged
# programs, its screenshot the repository's picture of the main window.
metainfo="$root/usr/share/metainfo/io.github.parleybook.parleybook.metainfo.xml"
if [ -f "$metainfo" ]; then
    if ! report="$(appstreamcli validate --no-net "$metainfo" 2>&1)"; then
        fail "appstreamcli validate --no-net: $report"
    else
        echo "appstreamcli validate --no-net: $(tail -n 1 <<<"$report")"
    fi
    launched="$(sed -n 's:.*<launchable type="desktop-id">\([^<]*\)</launchable>.*:\1:p' "$metainfo")"
    [ -n "$launched" ] && [ -f "$root/usr/share/applications/$launched" ] ||
        fail "the metadata launches '$launched', which the package does not hold"
    for binary in $(sed -n 's:.*<binary>\([^<]*\)</binary>.*:\1:p' "$metainfo"); do
        [ -x "$root/usr/bin/$binary" ] || fail "the metadata names the program $binary, which the package lacks"
    done
    screenshot="$(sed -n 's:.*<image>\([^<]*\)</image>.*:\1:p' "$metainfo")"
    [[ "$screenshot" == https://*/docs/main-window.png ]] ||
        fail "the screenshot is '$screenshot', not the repository's docs/main-window.png"
    [ -f "$source_dir/docs/main-window.png" ] || fail "the repository has no docs/main-window.png"
fi

# Purged, the package leaves nothing behind.
if ! in_root -P parleybook >"$scratch/dpkg.log" 2>&1; then
    fail "dpkg -P in the scratch root failed: $(cat "$scratch/dpkg.log")"
elif [ -n "$(find "$root/usr" -type f 2>/dev/null)" ]; then
    fail "files left after dpkg -P: $(find "$root/usr" -type f)"
fi

# lintian, where installed: every tag is shown; an error fails the test.
if command -v lintian >/dev/null 2>&1; then
    lintian_status=0
    lintian --display-level '>=pedantic' "$deb" >"$scratch/lintian.log" 2>&1 || lintian_status=$?
    grep -v '^running with root privileges' "$scratch/lintian.log" | sed 's/^/  lintian: /' || true
    if grep -q '^E: ' "$scratch/lintian.log" || [ "$lintian_status" -ne 0 ]; then
        fail "lintian reports errors (status $lintian_status)"
    else
        echo "lintian: no errors"
    fi
else
    echo "lintian is not installed (Debian package lintian): not linted"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "Debian package OK"
