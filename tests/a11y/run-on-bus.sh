#!/bin/sh
# Runs the accessibility tests on a private session bus with the accessibility bus and an X server
# (Qt's AT-SPI bridge needs the xcb platform), or says why they cannot run and exits with 77, which
# CTest reports as skipped.
skip() {
    echo "SKIPPED: accessibility bus tests: $*"
    exit 77
}
[ -n "$1" ] || skip "no test program given"
command -v dbus-run-session >/dev/null 2>&1 || skip "dbus-run-session not found (Debian package dbus)"
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi-bus-launcher not found (Debian package at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' >/dev/null 2>&1 || skip "pyatspi not importable by /usr/bin/python3 (Debian package python3-pyatspi)"
command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1 || skip "Xvfb not found (Debian package xvfb)"
command -v xauth >/dev/null 2>&1 || skip "xauth not found (Debian package xauth)"

if [ "$2" != "--on-bus" ]; then
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$1" --on-bus
fi
# On the private bus now: the accessibility bus must come up, or there is nothing to test against.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 ||
    skip "the accessibility bus (org.a11y.Bus) could not be started on the session bus"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
exec "$1"
