#!/usr/bin/python3
# A GTK 3 drop target for the editor's drag-out tests: a 300 x 300 pop-up at X, Y that takes
# "text/uri-list" with the actions named in ACTIONS ("copy", "copy,move", ...). Prints "ready"
# once shown; on a drop "action NAME", "count N", then per URI "uri URI" and, for a local file,
# "mode OCTAL" of its folder and "content TEXT" of the file; "finished" at the end.
import os
import sys
import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

x, y, actions = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
flags = Gdk.DragAction(0)
for name in actions.split(","):
    flags |= {"copy": Gdk.DragAction.COPY, "move": Gdk.DragAction.MOVE,
              "link": Gdk.DragAction.LINK}[name]

window = Gtk.Window(type=Gtk.WindowType.POPUP)
window.move(x, y)
window.set_default_size(300, 300)
box = Gtk.EventBox()
window.add(box)
box.drag_dest_set(Gtk.DestDefaults.ALL, [Gtk.TargetEntry.new("text/uri-list", 0, 0)], flags)
names = {Gdk.DragAction.COPY: "copy", Gdk.DragAction.MOVE: "move", Gdk.DragAction.LINK: "link"}


def on_received(widget, context, px, py, selection, info, time):
    uris = selection.get_uris() or []
    out = ["action " + names.get(context.get_selected_action(), "other"),
           "count %d" % len(uris)]
    for uri in uris:
        out.append("uri " + uri)
        path, _ = GLib.filename_from_uri(uri)
        if os.path.isfile(path):
            out.append("mode %o" % (os.stat(os.path.dirname(path)).st_mode & 0o7777))
            with open(path) as f:
                out.append("content " + f.read())
    out.append("finished")
    print("\n".join(out), flush=True)
    GLib.timeout_add(300, Gtk.main_quit)


box.connect("drag-data-received", on_received)
window.connect("map-event", lambda *a: print("ready", flush=True))
window.show_all()
GLib.timeout_add(60000, Gtk.main_quit)
Gtk.main()
