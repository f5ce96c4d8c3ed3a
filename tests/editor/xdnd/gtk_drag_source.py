#!/usr/bin/python3
# A GTK 3 drag source for the editor's drop tests: a 200 x 200 pop-up at X, Y that drags the
# paths read from stdin (one a line) as "text/uri-list" with the actions named in ACTIONS
# ("copy", "copy,move", ...). Prints "ready" once shown and "end ok" / "end failed" when the
# drag ends (failed: the target refused the drop or never answered).
import sys
import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

x, y, actions = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
paths = [line.rstrip("\n") for line in sys.stdin if line.strip()]
uris = [GLib.filename_to_uri(p, None) for p in paths]
flags = Gdk.DragAction(0)
for name in actions.split(","):
    flags |= {"copy": Gdk.DragAction.COPY, "move": Gdk.DragAction.MOVE,
              "link": Gdk.DragAction.LINK}[name]

window = Gtk.Window(type=Gtk.WindowType.POPUP)
window.move(x, y)
window.set_default_size(200, 200)
box = Gtk.EventBox()
window.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK,
                    [Gtk.TargetEntry.new("text/uri-list", 0, 0)], flags)
failed = []


def on_get(widget, context, selection, info, time):
    selection.set_uris(uris)


def on_failed(widget, context, result):
    failed.append(result)
    return True


def on_end(widget, context):
    print("end failed" if failed else "end ok", flush=True)
    GLib.timeout_add(100, Gtk.main_quit)


box.connect("drag-data-get", on_get)
box.connect("drag-failed", on_failed)
box.connect("drag-end", on_end)
window.connect("map-event", lambda *a: print("ready", flush=True))
window.show_all()
GLib.timeout_add(60000, Gtk.main_quit)
Gtk.main()
