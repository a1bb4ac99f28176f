#!/usr/bin/env bash
# Drags palette tools onto the canvas of the real program on an X server, through the system's
# drag and drop (which the offscreen platform cannot run): the Title tool makes a title centred
# where it is let go, the Draw tool starts drawing mode and makes no card.
# Usage: tool_drag.sh PINORA_EXECUTABLE
set -euo pipefail
pinora=$1
for tool in xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done
if [ -z "${INSIDE_XVFB:-}" ]; then
  INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1400x900x24" "$0" "$@"
fi
unset QT_QPA_PLATFORM
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

"$pinora" &
pid=$!
timeout 60 xdotool search --sync --onlyvisible --name "^Pinora\$" >/dev/null
sleep 1

# Presses at a tool of the palette (the window sits at the top-left corner of the screen; tools
# are 49 px apart from the Note tool down) and moves to the target in steps.
drag() {
  local x=$1 y=$2 tx=$3 ty=$4
  xdotool mousemove "$x" "$y" mousedown 1
  sleep 0.3
  for i in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((x + (tx - x) * i / 10)) $((y + (ty - y) * i / 10))
    sleep 0.15
  done
  sleep 0.3
  xdotool mouseup 1
  sleep 1
}
drag 49 255 800 300   # Title
drag 49 650 600 500   # Draw
xdotool key Escape
sleep 0.5
xdotool key ctrl+q
timeout 30 tail --pid="$pid" -f /dev/null

python3 - "$XDG_DATA_HOME/com.pinora.app/board.json" <<'PY'
import json, sys
state = json.load(open(sys.argv[1]))["state"]
cards = state["nodesByBoard"][state["currentBoardId"]]
kinds = [c["type"] for c in cards]
assert kinds == ["title"], f"expected one title card, found {kinds}"
title = cards[0]
# Centred on the drop point horizontally, its top 16 units above it (100 % zoom, no pan).
assert title["position"] == {"x": 800 - title["width"] // 2, "y": 300 - 16}, title["position"]
print("tool drags: ok")
PY
