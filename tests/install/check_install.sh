#!/usr/bin/env bash
# Installs a build into a fresh temporary prefix and checks the tree a desktop expects:
#   check_install.sh CMAKE BUILD_DIR
set -euo pipefail

cmake_command="$1"
build_dir="$2"

prefix="$(mktemp -d "${TMPDIR:-/tmp}/parleybook-install.XXXXXX")"
log="$(mktemp "${TMPDIR:-/tmp}/parleybook-install-log.XXXXXX")"
trap 'rm -rf "$prefix" "$log"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! "$cmake_command" --install "$build_dir" --prefix "$prefix" >"$log" 2>&1; then
    cat "$log" >&2
    echo "FAIL: cmake --install failed" >&2
    exit 1
fi
echo "installed into $prefix:"
(cd "$prefix" && find . -type f | sort | sed 's/^/  /')

program="$prefix/bin/parleybook"
[ -f "$program" ] && [ -x "$program" ] || fail "bin/parleybook missing or not executable"

# The command-line tool beside it: runs without a display, with its manual page.
tool="$prefix/bin/tlktool"
if [ ! -f "$tool" ] || [ ! -x "$tool" ]; then
    fail "bin/tlktool missing or not executable"
else
    version="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$tool" --version 2>&1)" ||
        fail "bin/tlktool --version failed: $version"
    [ "$version" = "tlktool 1.1" ] || fail "bin/tlktool --version says '$version'"
fi
manual="$prefix/share/man/man1/tlktool.1"
if [ ! -f "$manual" ]; then
    fail "share/man/man1/tlktool.1 missing"
else
    head -n 1 "$manual" | grep -q '^\.TH TLKTOOL 1' || fail "tlktool.1 does not start with .TH TLKTOOL 1"
    if command -v man >/dev/null 2>&1; then
        rendered="$(MANWIDTH=80 man -l "$manual" 2>&1)" || fail "man -l tlktool.1 failed"
        grep -q 'tlktool - Duskmarch talk tables' <<<"$rendered" || fail "tlktool.1 renders without its NAME"
    fi
fi

entry="$prefix/share/applications/parleybook.desktop"
if [ ! -f "$entry" ]; then
    fail "share/applications/parleybook.desktop missing"
else
    # The program takes no arguments, so the entry passes none (no %f, %u field codes).
    grep -qx 'Exec=parleybook' "$entry" || fail "Exec is not exactly 'Exec=parleybook'"
    grep -qx 'Icon=parleybook' "$entry" || fail "Icon is not 'parleybook'"
    grep -qx 'Type=Application' "$entry" || fail "Type is not Application"
    if command -v desktop-file-validate >/dev/null 2>&1; then
        if ! report="$(desktop-file-validate "$entry" 2>&1)"; then
            fail "desktop-file-validate: $report"
        elif [ -n "$report" ]; then
            echo "desktop-file-validate notes: $report"
        else
            echo "desktop-file-validate: clean"
        fi
    else
        echo "desktop-file-validate not installed (desktop-file-utils): validation skipped"
    fi
fi

# Width and height of a PNG from its header: signature, then the IHDR chunk's two
# big-endian 32-bit fields at bytes 16 and 20.
png_size() {
    local signature
    signature="$(od -An -tx1 -N8 "$1" | tr -d ' \n')"
    [ "$signature" = 89504e470d0a1a0a ] || return 1
    local width height
    width=$((16#$(od -An -tx1 -j16 -N4 "$1" | tr -d ' \n')))
    height=$((16#$(od -An -tx1 -j20 -N4 "$1" | tr -d ' \n')))
    echo "${width}x${height}"
}

icons="$prefix/share/icons/hicolor"
found_sizes=()
shopt -s nullglob
for icon in "$icons"/*/apps/parleybook.png; do
    folder="$(basename "$(dirname "$(dirname "$icon")")")"
    if ! size="$(png_size "$icon")"; then
        fail "$icon is not a PNG file"
    elif [ "$size" != "$folder" ]; then
        fail "$icon is $size, its folder says $folder"
    else
        found_sizes+=("$folder")
    fi
done
echo "icons: ${found_sizes[*]:-none}"
# The icon's own pictures are 16x16 and 32x32; both sizes must reach the theme.
for wanted in 16x16 32x32; do
    [[ " ${found_sizes[*]:-} " == *" $wanted "* ]] || fail "no $wanted icon in share/icons/hicolor"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install tree OK"
