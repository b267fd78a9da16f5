#!/bin/sh
# The inside of replay.sh: on the private buses and X server, speech-dispatcher, Orca, the game and the
# client, then the keys.
here=$1 work=$2 port=$3
cd "$work"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config SPEAK_LOG=$work/speak.log
export SDL_AUDIODRIVER=dummy
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
speech-dispatcher -C "$work/spdconf" -d -t 600 -P "$work/spd.pid" >spd.log 2>&1
sleep 1
# Orca under the name python3 in the process list, so that no program in another session on this
# machine takes it for a screen reader of its own.
# Orca will not start while a process named orca of this user runs anywhere (a test elsewhere may
# start one for a moment): try again rather than replace it.
for attempt in 1 2 3 4 5 6 7 8 9 10; do
    /usr/bin/python3 /usr/bin/orca --debug-file="$work/orca-debug.out" >orca.log 2>&1 &
    orca=$!
    sleep 4
    kill -0 $orca 2>/dev/null && break
    echo "$(date +%s.%N) ORCA did not start: $(head -1 orca.log)" >>play.log
done
python3 "$here/mud.py" "$port" "$work/mud.log" "${RATE:-40}" "${SECONDS_OF_STREAM:-30}" >mud.out 2>&1 &
mud=$!
sleep 4
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ASAN_OPTIONS=detect_leaks=0 ./app/twclient >client.log 2>&1 &
client=$!
sleep 10
W=$(xdotool search --name "Mud Client" | head -1)
xdotool windowactivate --sync "$W" 2>/dev/null || xdotool windowfocus "$W"
sleep 2
m() { echo "$(date +%s.%N) MARK $*" >>play.log; }
k() { xdotool key "$@"; }
ty() { xdotool type --delay "${2:-130}" "$1"; }

m connect; k alt+o; sleep 5
# xdotool waits half its delay after each press and each release: 260 is a key every 0.13 s, so all
# five lines come while the command is typed.
m typing; ty chatter; k Return; ty "say typing while lines arrive" 260; k Return; sleep 16
m password; ty pw; k Return; sleep 3; ty Secret9 150; k Return; sleep 5
m look; ty look; k Return; sleep 9
m find; k ctrl+f; sleep 2; ty fountain; k Return; sleep 4; k Escape; sleep 2
m f6; k F6; sleep 4
m up1; k Up; sleep 4
m up2; k Up; sleep 4
m down; k Down; sleep 4
m f6back; k F6; sleep 3
for i in 1 2 3 4 5 6; do m "review$i"; k alt+1; sleep 3; done
m review2key; k alt+2; sleep 3
# Alt+1 where it is no review key (the game output), then a letter: the menus must stay shut.
m outview; k F6; sleep 3
m outalt1; k alt+1; sleep 2; k alt+1; sleep 2
# A letter typed in the game output goes to the input line, with the focus; X would be Exit's key.
m outtype; ty x; sleep 2; k BackSpace; sleep 2
m aftereview; ty "say still here"; k Return; sleep 4
if kill -0 $client 2>/dev/null; then echo "$(date +%s.%N) CLIENT alive" >>play.log; else echo "$(date +%s.%N) CLIENT gone" >>play.log; fi
m stream; ty stream; k Return; sleep "$(( ${SECONDS_OF_STREAM:-30} + 25 ))"
m end
kill $client $mud $orca 2>/dev/null
# speech-dispatcher and its module stop only when killed; the module is found by this play's own path.
for pid in $(cat "$work/spd.pid" 2>/dev/null) $(pgrep -f "$work/spdconf/modules/"); do
    kill -9 "$pid" 2>/dev/null
done
true
