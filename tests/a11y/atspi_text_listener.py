# Listens on the accessibility bus for every object and focus event and writes one JSON line per event
# with everything a screen reader could speak from it: [type, detail1, detail2, event data, role,
# name, description, the object's text]. "READY" once registered.
import json
import sys

import pyatspi


def text_of(source):
    try:
        text = source.queryText()
        return text.getText(0, -1)
    except Exception:
        return ""


def on_event(event):
    data = event.any_data
    if not isinstance(data, (str, int, float, bool)) or data is None:
        data = ""
    try:
        source = event.source
        source.clear_cache()  # what the object says now, not what the listener's cache kept
        role = source.getRoleName()
        name = source.name
        if not name:  # a note without a name is read by its labels
            name = " ".join(child.name for child in source if child and child.getRoleName() == "label")
        description = source.description
        text = text_of(source)
    except Exception as error:  # the object is gone already
        role, name, description, text = "", "<%s>" % error, "", ""
    print(json.dumps([event.type, event.detail1, event.detail2, str(data), role, name, description, text]),
          flush=True)


pyatspi.Registry.registerEventListener(on_event, "object", "focus")
print("READY", flush=True)
try:
    pyatspi.Registry.start()
except KeyboardInterrupt:
    sys.exit(0)
