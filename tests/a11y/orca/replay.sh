#!/bin/sh
# Plays the client by keyboard alone with Orca on a private session bus and X server, and counts what
# was spoken: lines that arrive while the player types, a password after the game's WILL ECHO, the
# arrows in the game output after the find bar and F6, the review keys, and a 40 lines/s stream that
# ends with the game closing the connection.
#   tests/a11y/orca/replay.sh BUILD_DIR [WORK_DIR]
# The client runs from a copy of BUILD_DIR's program in WORK_DIR/app, so its data stays there. Speech
# goes through speech-dispatcher's generic module to speak.sh, which takes a voice's time per text and
# logs which texts ended and which Orca stopped. count.py prints the counts afterwards.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=${2:-/tmp/orca-replay}
[ -x "$build/twclient" ] || { echo "no twclient in $build" >&2; exit 2; }
rm -rf "$work"
mkdir -p "$work/app/Data" "$work/home" "$work/run" "$work/spdconf/modules"
chmod 700 "$work/run"
cp "$build/twclient" "$build"/*.so "$work/app/"
[ -f "$build/twclient.hlp" ] && cp "$build/twclient.hlp" "$work/app/"
port=${PORT:-4791}
# Named as the entry the client adds by default, so that its own entry takes this address.
printf '[Mud]\nMud=Tarnwyck\nAddy=127.0.0.1\nPort=%s\nSndD=False\nSndM=False\nMsp=False\nSndW=False\n[End]\n' "$port" \
    > "$work/app/Data/muds.lst"
cat > "$work/spdconf/speechd.conf" <<CONF
CommunicationMethod "unix_socket"
SocketPath "default"
Timeout 600
LogLevel 3
AudioOutputMethod "libao"
AddModule "timed" "sd_generic" "timed.conf"
DefaultModule timed
CONF
cat > "$work/spdconf/modules/timed.conf" <<CONF
GenericExecuteSynth "exec $here/speak.sh \\'\$DATA\\'"
GenericLanguage "en" "en" "utf-8"
AddVoice "en" "MALE1" "timed"
DefaultVoice "timed"
CONF
dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" sh "$here/session.sh" "$here" "$work" "$port"
python3 "$here/count.py" "$work"
