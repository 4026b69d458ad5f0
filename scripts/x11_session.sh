# Shared by scripts/screenshot and tests/e2e/real_window_run.sh: a private X server, a window
# manager and the program's windows, with every wait bounded. Source it; it defines functions
# only. They use the caller's variables work (a folder for the logs), xvfb_pid, wm_pid, app_pid,
# display and window, and the caller's fail function (message; does not return).

stop_process() { # pid: TERM, a bounded wait, then KILL
    local pid="$1" i
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 30); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# xdotool with a bound: a stuck X server must not hang the run.
xdo() { timeout 10 xdotool "$@"; }

# Xvfb on the first free display number whose server comes up and answers; sets xvfb_pid and
# display. Fails (status 1) when no number works.
start_xvfb() {
    local n i
    for n in $(seq 90 250); do
        # A lock file or a socket means another server holds the number.
        if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
            continue
        fi
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        for i in $(seq 100); do
            # Gone: another server took the number between the check and the start.
            kill -0 "$xvfb_pid" 2>/dev/null || break
            if timeout 5 xdpyinfo -display ":$n" >/dev/null 2>&1 && kill -0 "$xvfb_pid"; then
                display=":$n"
                return 0
            fi
            sleep 0.1
        done
        stop_process "$xvfb_pid"
        xvfb_pid=''
    done
    return 1
}

# openbox on $DISPLAY, waited for until it manages the screen; sets wm_pid. Fails (status 1)
# when it ends or does not come up in time.
start_openbox() {
    local i
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for i in $(seq 100); do
        if timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            return 0
        fi
        kill -0 "$wm_pid" 2>/dev/null || break
        sleep 0.1
    done
    return 1
}

program_alive() { kill -0 "$app_pid" 2>/dev/null; }

# The program's visible windows whose title matches the regex, one id a line.
program_windows() {
    xdo search --all --onlyvisible --pid "$app_pid" --name "$1" 2>/dev/null || true
}

# Waits for exactly one visible window of the program with a title matching the anchored
# regex; its id goes to $window.
wait_window() { # regex seconds what
    local regex="$1" seconds="$2" what="$3" ids deadline=$((SECONDS + $2))
    while [ "$SECONDS" -lt "$deadline" ]; do
        program_alive || fail "the program ended while waiting for $what"
        ids="$(program_windows "$regex")"
        if [ -n "$ids" ]; then
            [ "$(wc -l <<<"$ids")" -eq 1 ] || fail "more than one window for $what: $ids"
            window="$ids"
            return 0
        fi
        sleep 0.1
    done
    fail "$what did not appear within ${seconds}s (title regex $regex)"
}
