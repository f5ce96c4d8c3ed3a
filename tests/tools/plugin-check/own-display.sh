#!/bin/sh
# Runs a command on the display of the test run or, when DISPLAY is not set, on an Xvfb of its own
# that stops when the command ends (as the editor tests' private servers do). Xvfb picks a free
# display number and writes it to -displayfd, so runs side by side never share one. Without Xvfb
# the command runs as it is and says itself that it has no display.
# Usage: own-display.sh command [arguments...]
if [ -n "${DISPLAY:-}" ] || ! command -v Xvfb >/dev/null 2>&1; then exec "$@"; fi
number=$(mktemp) || exit 1
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$number" >/dev/null 2>&1 &
server=$!
# A loaded machine takes seconds to start it: up to 30 s, while it runs.
tries=0
while [ ! -s "$number" ] && [ "$tries" -lt 600 ] && kill -0 "$server" 2>/dev/null; do
  sleep 0.05
  tries=$((tries + 1))
done
if [ -s "$number" ]; then
  DISPLAY=":$(head -n1 "$number")"
  export DISPLAY
fi
rm -f "$number"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
