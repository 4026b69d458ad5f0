#!/usr/bin/env bash
# Installs a build into a fresh temporary prefix and checks the tree a desktop expects, then
# lets the desktop's own tools read it with the prefix's share/ as the only user data folder:
#   check_install.sh CMAKE BUILD_DIR INSTALLED_ICONS_TOOL
set -euo pipefail

cmake_command="$1"
build_dir="$2"
icon_tool="$3"
mime_type='application/x-duskmarch-talk-table'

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
# The manual pages: each renders with its NAME line, and groff finds nothing to warn of.
while IFS='|' read -r page name_line; do
    manual="$prefix/share/man/man1/$page.1"
    if [ ! -f "$manual" ]; then
        fail "share/man/man1/$page.1 missing"
        continue
    fi
    head -n 1 "$manual" | grep -q "^\.TH ${page^^} 1" || fail "$page.1 does not start with .TH ${page^^} 1"
    if command -v man >/dev/null 2>&1; then
        rendered="$(MANWIDTH=80 man -l "$manual" 2>&1)" || fail "man -l $page.1 failed"
        grep -q "$name_line" <<<"$rendered" || fail "$page.1 renders without its NAME"
        warnings="$(MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)"
        [ -z "$warnings" ] || fail "man --warnings $page.1: $warnings"
    fi
done <<'EOF_PAGES'
tlktool|tlktool - Duskmarch talk tables
parleybook|parleybook - editor for Duskmarch talk tables
EOF_PAGES

# tlktool's bash completion, where bash-completion loads it on the first Tab after "tlktool".
completion="$prefix/share/bash-completion/completions/tlktool"
if [ ! -f "$completion" ]; then
    fail "share/bash-completion/completions/tlktool missing"
elif ! bash -c 'source "$1" && complete -p tlktool' _ "$completion" >/dev/null 2>&1; then
    fail "the installed bash completion does not register itself for tlktool"
fi

# The AppStream metadata, for software centres.
metainfo="$prefix/share/metainfo/io.github.parleybook.parleybook.metainfo.xml"
if [ ! -f "$metainfo" ]; then
    fail "share/metainfo/io.github.parleybook.parleybook.metainfo.xml missing"
elif command -v appstreamcli >/dev/null 2>&1; then
    report="$(appstreamcli validate --no-net "$metainfo" 2>&1)" || fail "appstreamcli validate: $report"
fi

need_tool() { # command package
    command -v "$1" >/dev/null 2>&1 || fail "$1 is not installed (Debian package $2; scripts/test installs it)"
}
need_tool desktop-file-validate desktop-file-utils
need_tool update-mime-database shared-mime-info
need_tool xdg-mime xdg-utils
need_tool gio libglib2.0-bin

entry="$prefix/share/applications/parleybook.desktop"
if [ ! -f "$entry" ]; then
    fail "share/applications/parleybook.desktop missing"
else
    # A file manager hands the one file to open as %f.
    grep -qx 'Exec=parleybook %f' "$entry" || fail "Exec is not exactly 'Exec=parleybook %f'"
    grep -qx "MimeType=$mime_type;" "$entry" || fail "MimeType is not '$mime_type;'"
    grep -qx 'Icon=parleybook' "$entry" || fail "Icon is not 'parleybook'"
    grep -qx 'Type=Application' "$entry" || fail "Type is not Application"
    if command -v desktop-file-validate >/dev/null 2>&1; then
        if ! report="$(desktop-file-validate "$entry" 2>&1)" || [ -n "$report" ]; then
            fail "desktop-file-validate: $report"
        else
            echo "desktop-file-validate: clean"
        fi
    fi
fi

# The file type, as a desktop sees it: the prefix's share/ is the user's data folder, with the
# system's shared-mime-info below it. xdg-mime asks GLib (gio) on a GNOME desktop.
package="$prefix/share/mime/packages/parleybook.xml"
if [ ! -f "$package" ]; then
    fail "share/mime/packages/parleybook.xml missing"
elif command -v update-mime-database >/dev/null 2>&1 && command -v xdg-mime >/dev/null 2>&1 &&
    command -v gio >/dev/null 2>&1; then
    if ! report="$(XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS=/usr/share update-mime-database "$prefix/share/mime" 2>&1)" || [ -n "$report" ]; then
        fail "update-mime-database: $report"
    fi
    grep -q '<comment>Duskmarch talk table</comment>' "$prefix/share/mime/$mime_type.xml" 2>/dev/null ||
        fail "the MIME database has no type $mime_type with its comment"
    grep -qx "$mime_type:parleybook" "$prefix/share/mime/icons" 2>/dev/null ||
        fail "the MIME database gives $mime_type no icon 'parleybook'"

    samples="$prefix/samples"
    mkdir -p "$samples"
    talk_table_header='TLK V3.0\0\0\0\0\0\0\0\0\024\0\0\0'
    printf "$talk_table_header" >"$samples/named.tlk"
    printf "$talk_table_header" >"$samples/talk table.bin"
    printf "$talk_table_header" >"$samples/no_extension"
    printf 'just some words\n' >"$samples/words.tlk"
    printf 'just some words\n' >"$samples/notes.txt"
    printf 'TLK V2.0 not ours\0\0' >"$samples/older.bin"
    # file name, the type it must get ("other": any but ours)
    while IFS='|' read -r name wanted; do
        got="$(env XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP=GNOME \
            xdg-mime query filetype "$samples/$name" 2>/dev/null || true)"
        if [ "$wanted" = other ]; then
            [ -n "$got" ] && [ "$got" != "$mime_type" ] ||
                fail "xdg-mime names '$got' for $name, which is no talk table"
        else
            [ "$got" = "$wanted" ] || fail "xdg-mime names '$got' for $name, expected $wanted"
        fi
        echo "xdg-mime query filetype $name: $got"
    done <<EOF_SAMPLES
named.tlk|$mime_type
talk table.bin|$mime_type
no_extension|$mime_type
words.tlk|$mime_type
notes.txt|other
older.bin|other
EOF_SAMPLES
    # The desktop entry offers itself for the type.
    got="$(env XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP=GNOME \
        XDG_CONFIG_HOME="$prefix/config" xdg-mime query default "$mime_type" 2>/dev/null || true)"
    [ "$got" = parleybook.desktop ] || fail "xdg-mime query default $mime_type gives '$got'"
    echo "xdg-mime query default: $got"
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
for wanted in 16x16 32x32 48x48 64x64 128x128 256x256; do
    [[ " ${found_sizes[*]:-} " == *" $wanted "* ]] || fail "no $wanted icon in share/icons/hicolor"
done
# Pixel art, blown up without smoothing.
if pngs=("$icons"/*/apps/parleybook.png) && [ "${#pngs[@]}" -gt 0 ]; then
    "$icon_tool" "${pngs[@]}" || fail "an installed icon is not the icon's pixel art"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install tree OK"
