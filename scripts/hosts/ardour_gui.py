"""What the gesture scripts run by ardour_editor_shot --then share: xdotool, window origins,
Ardour's main window and saving its session (Ctrl+S) with proof that the file was written."""
import os
import re
import subprocess
import time


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True, stdout=subprocess.DEVNULL)


def origin(window):
    """The window's absolute upper-left corner and whether it is shown."""
    info = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True).stdout
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
    viewable = "IsViewable" in info
    return x, y, viewable


def main_window(pid, editor):
    """Ardour's main window: its largest visible toplevel other than the plug-in's editor."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                         capture_output=True, text=True).stdout.split()
    found, area = None, 0
    for w in map(int, ids):
        if w == editor:
            continue
        info = subprocess.run(["xwininfo", "-id", str(w)], capture_output=True, text=True).stdout
        m = re.search(r"Width: (\d+)\s+Height: (\d+)", info, re.S)
        if m and int(m.group(1)) * int(m.group(2)) > area:
            found, area = w, int(m.group(1)) * int(m.group(2))
    return found


def key(window, *keys):
    xdotool("windowfocus", "--sync", window)
    xdotool("key", *keys)


def save(window, session, timeout=10.0):
    """Ctrl+S to Ardour's main window; True once the session file was written anew (and given
    half a second to be complete)."""
    before = os.stat(session).st_mtime_ns
    key(window, "ctrl+s")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.stat(session).st_mtime_ns != before:
            time.sleep(0.5)
            return True
        time.sleep(0.1)
    return False
