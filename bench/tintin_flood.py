#!/usr/bin/env python3
# The coloured flood of bench_flood (its kind 1: 16 MB, a colour change every few words, ending in
# "The flood is over.") served to TinTin++ on loopback, timed as bench_flood times the program: from the
# server's first byte to the trigger's reply reaching the server. TinTin++ runs in a pseudo-terminal of
# 80 x 24 whose output is read and dropped as fast as it comes, with one action replying "flood seen".
# Prints each run's seconds and their median: the figure bench_flood's times are set against.
#   python3 bench/tintin_flood.py [runs] [path of tt++]
import fcntl, os, pty, select, socket, statistics, struct, sys, termios, threading, time

FLOOD_BYTES = 16 * 1024 * 1024
LINES = [b"\x1b[1;32mThe goblin\x1b[0m swings at you and \x1b[1;31mmisses\x1b[0m.\r\n",
         b"\x1b[33mA cold wind blows from the north.\x1b[0m\r\n",
         b"You hit \x1b[1;32mthe goblin\x1b[0m \x1b[31mvery hard\x1b[0m. [\x1b[36m120\x1b[0m/\x1b[36m240\x1b[0m]\r\n",
         b"\x1b[1;34mGossip:\x1b[0m \x1b[35mSomeone\x1b[0m says 'anyone for the dragon run tonight?'\r\n",
         b"Obvious exits: \x1b[1;37mnorth\x1b[0m, \x1b[1;37meast\x1b[0m, \x1b[1;37mdown\x1b[0m\r\n"]


def flood():
    out = bytearray()
    i = 0
    while len(out) < FLOOD_BYTES:
        out += LINES[i % 5]
        i += 1
    # Ends on a whole line, as bench_flood's does, then the trigger line.
    cut = bytes(out).rfind(b"\r\n", 0, FLOOD_BYTES - 8 + 2)
    return bytes(out[:cut + 2]) + b"\r\nThe flood is over.\r\n"


def serve(listener, data, result):
    conn, _ = listener.accept()
    start = time.monotonic()
    conn.sendall(data)
    got = b""
    while b"flood seen" not in got:
        chunk = conn.recv(65536)
        if not chunk:
            return
        got += chunk
    result.append(time.monotonic() - start)
    conn.close()


def run(data, program):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    result = []
    server = threading.Thread(target=serve, args=(listener, data, result), daemon=True)
    server.start()
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm"
        os.execv(program, [program, "-G", "-e",
                           "#action {The flood is over} {flood seen}; #session flood 127.0.0.1 %d" % port])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    deadline = time.monotonic() + 120
    while server.is_alive() and time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                os.read(fd, 1 << 16)
            except OSError:
                break
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)
    listener.close()
    return result[0] if result else None


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    program = sys.argv[2] if len(sys.argv) > 2 else "/usr/games/tt++"
    data = flood()
    times = []
    for _ in range(runs):
        t = run(data, program)
        print("run: %s" % ("%.3f s" % t if t is not None else "no reply"), flush=True)
        if t is not None:
            times.append(t)
    if times:
        print("median: %.3f s over %d runs" % (statistics.median(times), len(times)))


if __name__ == "__main__":
    main()
