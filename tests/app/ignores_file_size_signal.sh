#!/usr/bin/env bash
# The running program ignores SIGXFSZ, so that a save past a file-size limit fails with EFBIG
# and is reported, instead of the signal ending the program with the table in it.
# Usage: ignores_file_size_signal.sh PARLEYBOOK
set -euo pipefail
program="$1"

# Recovery copies of its own, never the user's (--no-settings keeps it from the settings).
state="$(mktemp -d)"
XDG_STATE_HOME="$state" QT_QPA_PLATFORM=offscreen "$program" --no-settings 2>/dev/null &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$state"' EXIT

# SigIgn is the mask of ignored signals; SIGXFSZ is signal 25, bit 24. Wait for main() to
# have set it up (the window is running by then).
xfsz_bit=$((1 << 24))
for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program ended before it could be looked at" >&2
        exit 1
    fi
    ignored=$(awk '/^SigIgn:/ { print $2 }' "/proc/$pid/status")
    if (( (16#$ignored & xfsz_bit) != 0 )); then
        echo "SIGXFSZ is ignored (SigIgn $ignored)"
        exit 0
    fi
    sleep 0.05
done
echo "SIGXFSZ is not ignored by the running program (SigIgn $ignored)" >&2
exit 1
