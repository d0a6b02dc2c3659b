# The build and start of the public command, shared by run.sh (which starts it) and test.sh (which builds it the
# same way before everything else, so that the test run fails whenever run.sh would). Sourced, not run.

# The target of bin/orvane-desktop; building it builds the program it starts.
ORVANE_COMMAND_TARGET=orvane_command

# orvane_command_file <build dir>: the file that run.sh starts.
orvane_command_file() {
    printf '%s\n' "$1/bin/orvane-desktop"
}

# orvane_build_command <build dir> [jobs]: builds the command alone, as a fresh checkout would. A command left over
# from an earlier build is removed first: only this build may produce the file that is then started.
orvane_build_command() {
    local build="$1" jobs="${2:-${ORVANE_BUILD_JOBS:-$(nproc)}}" file
    file="$(orvane_command_file "$build")"
    rm -f "$file"
    cmake --build "$build" -j "$jobs" --target "$ORVANE_COMMAND_TARGET" || return 1
    [ -x "$file" ] || { echo "the build of $ORVANE_COMMAND_TARGET left no executable at $file" >&2; return 1; }
}

# orvane_start_command <build dir> [program arguments...]: replaces the shell with the command. Without a display it
# starts a virtual one and says so.
orvane_start_command() {
    local file
    file="$(orvane_command_file "$1")"
    shift
    if [ "$(id -u)" -eq 0 ]; then
        export QTWEBENGINE_DISABLE_SANDBOX=1 # Chromium refuses its sandbox as root
    fi
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "run: no display found; starting a virtual display (Xvfb) and running the program there"
        exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- "$file" "$@"
    fi
    exec "$file" "$@"
}
