# Sourced by the bench scripts that run the real game: a fresh data directory holding a saved game,
# and a fresh Xvfb display at 1920 x 1080 on which to start it.

# fresh_home DIR SAVE: DIR gets the game's data and config folders, with SAVE as the saved game.
fresh_home() {
    mkdir -p "$1/data/Velmora/TurtleVelmora" "$1/config"
    cp "$2" "$1/data/Velmora/TurtleVelmora/field-v2.json"
}

# start_display DIR: starts Xvfb (its log in DIR) and sets xvfb_pid and display (empty if it failed).
start_display() {
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$1/display" >"$1/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.1; done
    display=$(head -n1 "$1/display")
}

# stop_display: ends the Xvfb that start_display started.
stop_display() {
    kill -TERM "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
}
