#!/usr/bin/env bash
# Takes the screenshot the AppStream data shows (desktop/screenshot.png): the client from build-test
# or build ($1), connected to the demo game on a private X server. Run again when the window changes.
set -euo pipefail
cd "$(dirname "$0")"
build=$(cd "${1:-../build}" && pwd)
out=$(pwd)/desktop/screenshot.png
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

exec 5> "$work/display"
Xvfb -displayfd 5 -screen 0 1100x760x24 -nolisten tcp &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/TWClient" "$XDG_RUNTIME_DIR" "$work/app/Data"
chmod 700 "$XDG_RUNTIME_DIR"

# The demo game on free ports of its own.
game=$((20000 + RANDOM % 20000))
"$build/demo/twdemo" --port "$game" --http-port $((game + 1)) --tls-port $((game + 2)) &
pids+=($!)
printf '[Servers]\nWebServer=127.0.0.1:%s\n' \
    $((game + 1)) > "$XDG_CONFIG_HOME/TWClient/TWClient.ini"
printf '[Mud]\r\nMud=Tarnwyck\r\nAddy=127.0.0.1\r\nPort=%s\r\nSndD=False\r\nSndM=False\r\nMsp=False\r\nSndW=False\r\n[End]\r\n' \
    "$game" > "$work/app/Data/muds.lst"
cp "$build/twclient" "$work/app/"

"$work/app/twclient" &
pids+=($!)
for _ in $(seq 300); do xdotool search --onlyvisible --name '^Tarnwyck Mud Client' >/dev/null 2>&1 && break; sleep 0.1; done
win=$(xdotool search --onlyvisible --name '^Tarnwyck Mud Client' | head -n 1)
xdotool windowmove "$win" 0 0 windowsize "$win" 1000 700
sleep 1
xdotool windowfocus --sync "$win" || true
xdotool mousemove 512 45 click 1   # Connect
sleep 2
xdotool mousemove 400 664 click 1  # the input line
sleep 2
for line in look "say Well met, travellers!" north look; do
    xdotool type --delay 40 "$line"
    xdotool key Return
    sleep 1.5
done
import -window root -crop 1000x700+0+0 +repage -strip "$out"
echo "wrote $out"
