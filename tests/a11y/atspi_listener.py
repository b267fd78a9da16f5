# Listens on the accessibility bus for every object event and writes one JSON line per event:
# [type, detail1, role name, accessible name]; a notification without a name has the names of its
# labels instead, as a screen reader reads it. With --parents two fields more: the role name of a
# notification's parent (empty for other sources) and the source's own name. "READY" once registered.
import json
import sys

import pyatspi


PARENTS = "--parents" in sys.argv[1:]


def on_event(event):
    try:
        role = event.source.getRoleName()
        name = own = event.source.name
        if not name and role == "notification":
            name = " ".join(child.name for child in event.source if child and child.getRoleName() == "label")
    except Exception as error:  # the object is gone already
        role, name, own = "", "<%s>" % error, ""
    fields = [event.type, event.detail1, role, name]
    if PARENTS:
        parent_role = ""
        if role == "notification":
            try:
                parent = event.source.parent
                parent_role = parent.getRoleName() if parent else ""
            except Exception:
                pass
        fields += [parent_role, own]
    print(json.dumps(fields), flush=True)


pyatspi.Registry.registerEventListener(on_event, "object")
print("READY", flush=True)
try:
    pyatspi.Registry.start()
except KeyboardInterrupt:
    sys.exit(0)
