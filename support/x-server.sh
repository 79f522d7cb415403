#!/bin/sh
# The test suite's private X server, so that the dialog tests need no display
# of their own and never open windows on someone's desktop.
#   x-server.sh start STATE       starts Xvfb on a free display, notes it in STATE
#   x-server.sh stop STATE        stops the server that STATE names
#   x-server.sh run STATE CMD...  runs CMD on that server (as it is, when none
#                                 is running: listing a program's tests needs none)
set -eu
action=$1 state=$2
shift 2

# The server that STATE names, if it still runs: "PID DISPLAY".
NotedServer() {
    [ -s "$state" ] || return 1
    read -r pid display <"$state"
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]
}

StopNotedServer() {
    if NotedServer; then
        kill "$pid"
        while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
    fi
    rm -f "$state" "$state.display"
}

StartServer() {
    # One left over from a run that was cut short goes first.
    StopNotedServer
    if ! command -v Xvfb >/dev/null; then
        echo "Cannot start the tests' X server: Xvfb is not installed" \
             "(scripts/install-deps.sh installs it)."
        exit 1
    fi
    # -displayfd: Xvfb takes a free display and writes its number once it
    # accepts clients.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
        3>"$state.display" </dev/null >"$state.log" 2>&1 &
    pid=$!
    tries=0
    while [ ! -s "$state.display" ]; do
        if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge 200 ]; then
            echo "Cannot start the tests' X server; Xvfb said:"
            cat "$state.log"
            kill "$pid" 2>/dev/null || true
            exit 1
        fi
        tries=$((tries + 1))
        sleep 0.05
    done
    echo "$pid $(cat "$state.display")" >"$state"
    NotedServer
    echo "X server for the tests: DISPLAY=:$display (Xvfb, pid $pid)"
}

case "$action" in
    start) StartServer ;;
    stop) StopNotedServer ;;
    run)
        if NotedServer; then
            DISPLAY=:$display
            export DISPLAY
        fi
        exec "$@" ;;
    *) echo "usage: $0 start|stop|run STATE [CMD...]" >&2; exit 2 ;;
esac
