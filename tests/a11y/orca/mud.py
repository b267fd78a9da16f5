# A small game for playing the client with a screen reader, on 127.0.0.1. It answers typed lines:
#   chatter  five lines from another player, one every 0.6 s, while the player types the next command
#   say X    "You say: X"
#   look     a room of three lines
#   pw       "Password:" with WILL ECHO; the next line is taken as the password, never echoed
#   stream   STREAM_RATE lines a second for STREAM_SECONDS seconds, then the connection is closed
# Each line the game sends is logged with the time it was sent, so the counts can match them up.
import socket, sys, threading, time

port = int(sys.argv[1])
log = open(sys.argv[2], "a", buffering=1)
rate = float(sys.argv[3]) if len(sys.argv) > 3 else 40.0
seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 30.0
IAC, SB, SE, WILL, WONT, DO, DONT = 255, 250, 240, 251, 252, 253, 254


def serve(c):
    lock = threading.Lock()

    def send(raw, text=None):
        with lock:
            c.sendall(raw)
        if text:
            log.write("%.6f SENT %s\n" % (time.time(), text))

    def line(text):
        send((text + "\r\n").encode("latin-1"), text)

    def prompt():
        send(b"HP:10> ")

    line("Welcome to the test hall.")
    prompt()
    password = False
    buf = bytearray()
    state = 0  # 0 text, 1 after IAC, 2 option byte, 3 subnegotiation, 4 IAC in subnegotiation
    while True:
        data = c.recv(4096)
        if not data:
            break
        for b in data:
            if state == 1:
                state = 2 if b in (WILL, WONT, DO, DONT) else 3 if b == SB else 0
                continue
            if state == 2:
                state = 0
                continue
            if state == 3:
                state = 4 if b == IAC else 3
                continue
            if state == 4:
                state = 0 if b == SE else 3
                continue
            if b == IAC:
                state = 1
                continue
            if b != 10:
                buf.append(b)
            if b != 13:
                continue
            text = bytes(buf[:-1]).decode("latin-1")
            buf.clear()
            log.write("%.6f GOT %s\n" % (time.time(), "(password)" if password else text))
            if password:
                password = False
                send(bytes([IAC, WONT, 1]) + b"\r\n")
                line("Password accepted.")
                prompt()
            elif text == "chatter":
                def chat():
                    for i in range(1, 6):
                        time.sleep(0.6)
                        line("Bob says: line %d while you type." % i)
                threading.Thread(target=chat, daemon=True).start()
            elif text.startswith("say "):
                line("You say: " + text[4:])
                prompt()
            elif text == "look":
                line("The Market Square")
                line("A fountain splashes in the middle of the square.")
                line("Exits: north and south.")
                prompt()
            elif text == "pw":
                password = True
                send(b"Password: " + bytes([IAC, WILL, 1]), "Password:")
            elif text == "stream":
                n = int(rate * seconds)
                start = time.time()
                for i in range(1, n + 1):
                    delay = start + i / rate - time.time()
                    if delay > 0:
                        time.sleep(delay)
                    line("The orc hits you, blow %d." % i)
                log.write("%.6f CLOSED\n" % time.time())
                c.close()
                return
            else:
                line("Huh?")
                prompt()
    c.close()


srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", port))
srv.listen(1)
while True:
    conn, _ = srv.accept()
    serve(conn)
