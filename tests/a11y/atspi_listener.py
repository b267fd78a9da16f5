# Listens on the accessibility bus for every object event and writes one JSON line per event:
# [type, detail1, role name, accessible name]. "READY" once registered.
import json
import sys

import pyatspi


def on_event(event):
    try:
        role = event.source.getRoleName()
        name = event.source.name
    except Exception as error:  # the object is gone already
        role, name = "", "<%s>" % error
    print(json.dumps([event.type, event.detail1, role, name]), flush=True)


pyatspi.Registry.registerEventListener(on_event, "object")
print("READY", flush=True)
try:
    pyatspi.Registry.start()
except KeyboardInterrupt:
    sys.exit(0)
