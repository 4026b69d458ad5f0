#!/usr/bin/env bash
# tlktool is started once per file, so it loads no shared library but the C library's own:
# every other one costs each start its loading.
#   shared_libraries.sh TLKTOOL
set -euo pipefail
needed="$(readelf --dynamic "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')"
echo "tlktool needs: $(echo $needed)"
extra="$(echo "$needed" | grep -v -x -E 'libc\.so\.6|libm\.so\.6|ld-linux-x86-64\.so\.2' || true)"
if [ -n "$extra" ]; then
    echo "tlktool needs shared libraries besides the C library's: $(echo $extra)" >&2
    exit 1
fi
