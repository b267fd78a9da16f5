# Counts what a replay.sh play spoke: reads the play's marks, the game's log of sent lines, Orca's debug
# log (what Orca handed to speech) and speak.sh's log (which texts were spoken to the end).
import datetime, re, sys

work = sys.argv[1]


def read(name):
    try:
        return open("%s/%s" % (work, name), encoding="utf-8", errors="replace").read().splitlines()
    except OSError:
        return []


marks = []
alive = None
for l in read("play.log"):
    p = l.split(" ", 2)
    if p[1] == "MARK":
        marks.append((float(p[0]), p[2]))
    elif p[1] == "CLIENT":
        alive = p[2]
sent, closed, got = [], None, []
for l in read("mud.log"):
    p = l.split(" ", 2)
    if p[1] == "SENT":
        sent.append((float(p[0]), p[2]))
    elif p[1] == "CLOSED":
        closed = float(p[0])
    elif p[1] == "GOT":
        got.append(p[2] if len(p) > 2 else "")
# Utterances: [start, end or None, text]
utter, byPid = [], {}
for l in read("speak.log"):
    p = l.split(" ", 3)
    if p[0] == "START":
        u = [float(p[1]), None, p[3] if len(p) > 3 else ""]
        utter.append(u)
        byPid[p[2]] = u
    elif p[0] == "END" and p[2] in byPid:
        byPid.pop(p[2])[1] = float(p[1])
# Orca's speech, with times of day turned into epoch seconds of the play's day.
day = datetime.datetime.fromtimestamp(marks[0][0]).date() if marks else datetime.date.today()
orca = []
for l in read("orca-debug.out"):
    m = re.match(r"(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*)'", l)
    if m:
        t = datetime.datetime.combine(day, datetime.time(int(m[1]), int(m[2]))).timestamp() + float(m[3])
        orca.append((t, m[4]))


def segment(name):
    names = [n for _, n in marks]
    i = names.index(name)
    return marks[i][0], marks[i + 1][0] if i + 1 < len(marks) else float("inf")


def between(items, a, b):
    return [x for x in items if a <= x[0] < b]


def clean(s):
    return s.strip().rstrip(".")


def show(name, title):
    a, b = segment(name)
    print("%s:" % title)
    for u in between(utter, a, b):
        print("   %6.2f s  %-5s %s" % (u[0] - a, "heard" if u[1] else "CUT", u[2]))


print("== lines while typing")
a, b = segment("typing")
bob = [s for t, s in between(sent, a, b) if s.startswith("Bob says")]
orcaBob = [s for t, s in between(orca, a, b) if s.startswith("Bob says")]
started = [u for u in between(utter, a, b) if u[2].startswith("Bob says")]
print("sent %d, handed to speech by Orca %d, begun %d, spoken to the end %d"
      % (len(bob), len(orcaBob), len(started), len([u for u in started if u[1]])))
show("typing", "all speech")
print("== password")
show("password", "speech from 'pw' to the next command")
a, b = segment("password")
chars = set("Secret9")
leaks = [u[2] for u in between(utter, a, b) if clean(u[2]) in chars or "ecret" in u[2]]
print("password characters spoken: %s" % (leaks or "none"))
print("the game got: %s" % [g for g in got if g in ("(password)", "Secret9")])
print("== find bar, F6 and the arrows")
for n in ("find", "f6", "up1", "up2", "down", "f6back"):
    show(n, n)
print("== connecting with Alt+O")
show("connect", "connect")
print("== review keys")
for n in [x for _, x in marks if x.startswith("review")] + ["outview", "outalt1", "outtype", "aftereview"]:
    show(n, n)
print("client after the review keys: %s; the game got 'say still here': %s" % (alive, "say still here" in got))
print("== stream")
a, b = segment("stream")
blows = [(t, s) for t, s in between(sent, a, b) if s.startswith("The orc hits")]
orcaBlows = [s for t, s in between(orca, a, b) if s.startswith("The orc hits")]
started = [u for u in between(utter, a, b) if u[2].startswith("The orc hits")]
heard = [u for u in started if u[1]]
print("sent %d lines in %.1f s; handed to speech by Orca %d, begun %d, spoken to the end %d"
      % (len(blows), (blows[-1][0] - blows[0][0]) if blows else 0, len(orcaBlows), len(started), len(heard)))
if started:
    print("first begun %.2f s after the first line, last begun %.2f s after it; last heard: %s"
          % (started[0][0] - blows[0][0], started[-1][0] - blows[0][0], heard[-1][2] if heard else "-"))
cc = [u for u in between(utter, a, b) if "connection closed" in u[2].lower()]
oc = [t for t, s in between(orca, a, b) if "connection closed" in s.lower()]
if closed is None:
    print("the game did not close")
else:
    print("'Connection Closed': handed to speech %s, begun %s, %s"
          % ("%.2f s after the close" % (oc[0] - closed) if oc else "never",
             "%.2f s after the close" % (cc[0][0] - closed) if cc else "never",
             ("spoken to the end" if cc[0][1] else "cut") if cc else "-"))
others = [u for u in between(utter, a, b) if not u[2].startswith("The orc hits")]
print("other speech in the stream: %s" % [("%.1f" % (u[0] - a), u[2], "heard" if u[1] else "CUT") for u in others][:20])
