#!/bin/sh
# run_xvfb.sh <command> [args...]: runs the command against an X server of its
# own and exits with its status, like xvfb-run -a, but the server picks a free
# display itself (-displayfd). xvfb-run -a guesses the number from the lock
# files, tries again when another server took it first and, once its tries are
# used up, runs the command all the same, on a display without its server.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/qv750-xvfb.XXXXXX") || exit 1
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# One cookie for whichever display the server takes: a wildcard entry.
export XAUTHORITY="$dir/Xauthority"
: >"$XAUTHORITY"
printf 'ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 %s\n' "$(mcookie)" |
    xauth nmerge - || exit 1

# The server writes its display number into the pipe once it takes clients.
mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -nolisten tcp -auth "$XAUTHORITY" -screen 0 1280x1024x24 \
    3>"$dir/display" >"$dir/log" 2>&1 &
pid=$!
read -r n <"$dir/display" || n=
if [ -z "$n" ]; then
    echo "run_xvfb.sh: Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
fi
DISPLAY=":$n" "$@"
