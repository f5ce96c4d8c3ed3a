#!/usr/bin/env python3
"""Helpers of scripts/test-hosts for Ardour 7.3 sessions, without outside modules.

  ardour_session.py smf OUT.mid KEY...          notes of half a second each, one after another
  ardour_session.py add-region DIR NAME SMF     the SMF as a MIDI region on the first MIDI track,
                                                and the session range around it
  ardour_session.py pitches WAV [--transpose SEMITONES] KEY...
                                                checks that each note sounds at its pitch
  ardour_session.py differ A.wav B.wav          exits 0 when the two renders differ audibly
  ardour_session.py set-vst3-state SESSION.ardour STATE.txt
                                                the VST3 instrument's saved state (component and
                                                controller) becomes the plug-in's state text STATE
  ardour_session.py vst3-state SESSION.ardour   prints the instrument's saved state text (VST3 or
                                                VST2)
  ardour_session.py set-state SESSION.ardour STATE.txt
                                                the instrument's saved state (a VST2 chunk or a
                                                VST3 state) becomes the state text STATE
  ardour_session.py preset-of SESSION.ardour FOLDER
                                                prints the preset file under FOLDER whose every
                                                parameter value the instrument's saved state holds
  ardour_session.py control-value SESSION.ardour LABEL
                                                prints the value Ardour saved for the plug-in's
                                                control LABEL (its own record of the parameter)
  ardour_session.py dragged BEFORE.txt AFTER.txt LABEL SAVED
                                                exits 0 when the parameter LABEL of two lists of
                                                ardour_session.lua's dump moved, and AFTER holds
                                                the value SAVED
"""
import base64
import cmath
import html
import math
import os
import re
import shutil
import struct
import sys
import wave

TICKS = 480          # per quarter in the SMF
NOTE_QUARTERS = 1    # 120 BPM: half a second per note
RATE_SUPERCLOCK = 282240000


def write_smf(path, keys):
    events = bytearray()
    for key in keys:
        events += b"\x00\x90" + bytes([key, 100])
        events += bytes(vlq(TICKS * NOTE_QUARTERS)) + b"\x80" + bytes([key, 0])
    events += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS))
        f.write(b"MTrk" + struct.pack(">I", len(events)) + events)


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return out


def add_region(directory, name, smf, notes):
    session = os.path.join(directory, name + ".ardour")
    text = open(session, encoding="utf-8").read()
    midi_dir = os.path.join(directory, "interchange", os.path.basename(directory), "midifiles")
    os.makedirs(midi_dir, exist_ok=True)
    shutil.copy(smf, os.path.join(midi_dir, "notes.mid"))
    counter = int(re.search(r'id-counter="(\d+)"', text).group(1))
    source_id, region_id, location_id = counter + 1, counter + 2, counter + 3
    text = re.sub(r'id-counter="\d+"', 'id-counter="%d"' % (counter + 10), text, count=1)
    source = '<Source name="notes.mid" type="midi" flags="" id="%d"/>' % source_id
    text = text.replace("<Sources/>", "<Sources>%s</Sources>" % source, 1) if "<Sources/>" in text \
        else text.replace("<Sources>", "<Sources>" + source, 1)
    route = re.search(r'<Route [^>]*default-type="midi"[^>]*>', text)
    if not route:
        sys.exit("no MIDI track in the session")
    playlist_id = re.search(r'midi-playlist="(\d+)"', route.group(0)).group(1)
    ticks = notes * 1920 * NOTE_QUARTERS
    region = ('<Region name="notes" type="midi" id="%d" start="b0" length="b%d@b0" '
              'source-0="%d" master-source-0="%d"/>' % (region_id, ticks, source_id, source_id))
    playlist = re.search(r'<Playlist [^>]*id="%s"[^>]*?(/?)>' % playlist_id, text)
    if playlist.group(1) == "/":
        text = text.replace(playlist.group(0), playlist.group(0)[:-2] + ">" + region + "</Playlist>", 1)
    else:
        text = text.replace(playlist.group(0), playlist.group(0) + region, 1)
    end = int((notes * 0.5 + 1.0) * RATE_SUPERCLOCK)
    location = ('<Location id="%d" name="session" start="a0" end="a%d" flags="IsSessionRange"/>'
                % (location_id, end))
    text = text.replace("<Locations/>", "<Locations>%s</Locations>" % location, 1) \
        if "<Locations/>" in text else text.replace("<Locations>", "<Locations>" + location, 1)
    open(session, "w", encoding="utf-8").write(text)


def read_wav(path):
    with wave.open(path, "rb") as w:
        channels, width, rate, frames = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
        raw = w.readframes(frames)
    if width == 2:
        values = struct.unpack("<%dh" % (len(raw) // 2), raw)
        scale = 32768.0
    elif width == 4:
        values = struct.unpack("<%di" % (len(raw) // 4), raw)
        scale = 2147483648.0
    else:
        sys.exit("unsupported sample width %d" % width)
    return [values[i] / scale for i in range(0, len(values), channels)], rate


def fft(x):
    n = len(x)
    if n == 1:
        return x
    even, odd = fft(x[0::2]), fft(x[1::2])
    out = [0] * n
    for k in range(n // 2):
        t = cmath.exp(-2j * math.pi * k / n) * odd[k]
        out[k], out[k + n // 2] = even[k] + t, even[k] - t
    return out


def strongest(samples, rate):
    n = 8192
    window = [samples[i] * (0.5 - 0.5 * math.cos(2 * math.pi * i / n)) for i in range(n)]
    spectrum = fft(window)
    low, high = int(40 * n / rate), int(4000 * n / rate)
    k = max(range(low, high), key=lambda i: abs(spectrum[i]))
    # Parabolic interpolation between bins for a finer estimate.
    a, b, c = (abs(spectrum[k - 1]), abs(spectrum[k]), abs(spectrum[k + 1]))
    shift = 0.5 * (a - c) / (a - 2 * b + c) if (a - 2 * b + c) != 0 else 0.0
    return (k + shift) * rate / n, max(abs(s) for s in samples)


def check_pitches(path, keys, transpose):
    """Each note's strongest partial is a harmonic of its key's frequency, transposed by the
    sound's own transposition in semitones."""
    samples, rate = read_wav(path)
    failures = 0
    for i, key in enumerate(keys):
        start = int((i * 0.5 + 0.1) * rate)
        freq, peak = strongest(samples[start:start + 8192], rate)
        f0 = 440.0 * 2 ** ((key + transpose - 69) / 12)
        ratio = freq / f0
        ok = peak > 1e-3 and round(ratio) >= 1 and abs(ratio - round(ratio)) < 0.03 * round(ratio)
        print("note %d (transposed %+g): %.1f Hz, strongest partial %.1f Hz (harmonic %d), "
              "peak %.4f: %s" % (key, transpose, f0, freq, round(ratio), peak, "ok" if ok else "WRONG"))
        failures += 0 if ok else 1
    return failures == 0


def differ(a, b):
    x, _ = read_wav(a)
    y, _ = read_wav(b)
    n = min(len(x), len(y))
    difference = math.sqrt(sum((x[i] - y[i]) ** 2 for i in range(n)) / max(n, 1))
    level = math.sqrt(sum(v * v for v in x[:n]) / max(n, 1))
    print("renders differ by %.5f RMS (level %.5f)" % (difference, level))
    return level > 1e-4 and difference > 0.01 * level


# Ardour keeps a VST3 plug-in's state as a preset file in the session: "VST3", a version, the
# class id in 32 characters and the offset of the chunk list, then the chunks; the list names
# the component's ("Comp") and the controller's ("Cont") state by offset and size. Each of ours
# is the state text after its 4-byte length.
def vst3_chunks(blob):
    if blob[:4] != b"VST3":
        sys.exit("no VST3 state in the session")
    (list_at,) = struct.unpack_from("<q", blob, 40)
    if blob[list_at:list_at + 4] != b"List":
        sys.exit("the VST3 state has no chunk list")
    (count,) = struct.unpack_from("<i", blob, list_at + 4)
    chunks = {}
    for k in range(count):
        at = list_at + 8 + k * 20
        chunk_id = blob[at:at + 4].decode("ascii")
        offset, size = struct.unpack_from("<qq", blob, at + 4)
        chunks[chunk_id] = blob[offset:offset + size]
    return chunks


def session_chunk(text):
    found = re.search(r'(<Processor [^>]*type="vst3"[^>]*>.*?<chunk>)([^<]*)(</chunk>)', text, re.S)
    if not found:
        sys.exit("no VST3 processor with a chunk in the session")
    return found


def set_vst3_state(session, state_file):
    text = open(session, encoding="utf-8").read()
    found = session_chunk(text)
    blob = base64.b64decode(found.group(2))
    state = open(state_file, "rb").read()
    stream = struct.pack("<i", len(state)) + state
    header = blob[:40]
    body = stream + stream
    list_at = 48 + len(body)
    chunk_list = b"List" + struct.pack("<i", 2)
    chunk_list += b"Comp" + struct.pack("<qq", 48, len(stream))
    chunk_list += b"Cont" + struct.pack("<qq", 48 + len(stream), len(stream))
    blob = header + struct.pack("<q", list_at) + body + chunk_list
    encoded = base64.b64encode(blob).decode("ascii")
    text = text[:found.start(2)] + encoded + text[found.end(2):]
    open(session, "w", encoding="utf-8").write(text)


def vst2_chunk(text):
    found = re.search(r'(<Processor [^>]*type="lxvst"[^>]*>.*?<chunk[^>]*>)([^<]*)(</chunk>)', text,
                      re.S)
    if not found:
        sys.exit("no VST2 processor with a chunk in the session")
    return found


def saved_state(session):
    """The instrument's state text as the session holds it, in either format."""
    text = open(session, encoding="utf-8").read()
    if 'type="lxvst"' in text:
        return base64.b64decode(vst2_chunk(text).group(2)).rstrip(b"\0")
    chunk = vst3_chunks(base64.b64decode(session_chunk(text).group(2)))["Comp"]
    (length,) = struct.unpack_from("<i", chunk, 0)
    return chunk[4:4 + length]


def set_state(session, state_file):
    text = open(session, encoding="utf-8").read()
    if 'type="lxvst"' not in text:
        set_vst3_state(session, state_file)
        return
    found = vst2_chunk(text)
    encoded = base64.b64encode(open(state_file, "rb").read() + b"\0").decode("ascii")
    text = text[:found.start(2)] + encoded + text[found.end(2):]
    open(session, "w", encoding="utf-8").write(text)


# A parameter's line in a state or preset text, by module; the controller that the user's
# preference sets and the editor's open flag are not a preset's.
VALUE_LINE = re.compile(r"^([A-Za-z][A-Za-z0-9_]{0,11})=(-?[0-9][0-9.]*)$")
NOT_THE_PRESETS = {"UI_op", "CtrlB"}


def value_lines(text):
    module, out = None, set()
    for line in text.splitlines():
        if line.startswith("#cm="):
            module = line[4:]
            continue
        m = VALUE_LINE.match(line)
        if m and module and m.group(1) not in NOT_THE_PRESETS:
            out.add((module, line))
    return out


def preset_of(session, folder):
    state = value_lines(saved_state(session).decode("utf-8", "replace"))
    found = []
    for directory, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith(".qvp"):
                path = os.path.join(directory, name)
                lines = value_lines(open(path, encoding="utf-8", errors="replace").read())
                if lines and lines <= state:
                    found.append(path)
    if len(found) != 1:
        sys.exit("the saved state is %s" % ("no preset of the folder" if not found else
                                              "several presets: " + ", ".join(found)))
    return found[0]


def control_value(session, label):
    text = open(session, encoding="utf-8").read()
    for control in re.finditer(r'<Controllable [^>]*>', text):
        name = re.search(r' name="([^"]*)"', control.group(0))
        value = re.search(r' value="([^"]*)"', control.group(0))
        if name and value and html.unescape(name.group(1)) == label:
            return float(value.group(1))
    sys.exit("no control %s in %s" % (label, session))


def dump_values(path):
    values = {}
    for line in open(path, encoding="utf-8"):
        name, _, value = line.rstrip("\n").rpartition("=")
        values[name] = float(value)
    return values


def dragged(before, after, label, saved):
    old, new = dump_values(before).get(label), dump_values(after).get(label)
    if old is None or new is None:
        print("%s is not in both lists" % label)
        return False
    print("%s: %.5f before, %.5f as Ardour saved it, %.5f reloaded" % (label, old, saved, new))
    # The lists hold five decimals; a drag of a few pixels moves a knob by far more.
    return abs(new - old) > 0.01 and abs(new - saved) <= 2e-5 + 1e-5 * abs(saved)


def main():
    command = sys.argv[1]
    if command == "smf":
        write_smf(sys.argv[2], [int(k) for k in sys.argv[3:]])
    elif command == "add-region":
        add_region(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))
    elif command == "pitches":
        args = sys.argv[3:]
        transpose = 0.0
        if args[:1] == ["--transpose"]:
            transpose, args = float(args[1]), args[2:]
        sys.exit(0 if check_pitches(sys.argv[2], [int(k) for k in args], transpose) else 1)
    elif command == "differ":
        sys.exit(0 if differ(sys.argv[2], sys.argv[3]) else 1)
    elif command == "set-vst3-state":
        set_vst3_state(sys.argv[2], sys.argv[3])
    elif command == "vst3-state":
        sys.stdout.buffer.write(saved_state(sys.argv[2]))
    elif command == "set-state":
        set_state(sys.argv[2], sys.argv[3])
    elif command == "preset-of":
        print(preset_of(sys.argv[2], sys.argv[3]))
    elif command == "control-value":
        print("%.6f" % control_value(sys.argv[2], sys.argv[3]))
    elif command == "dragged":
        sys.exit(0 if dragged(sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5])) else 1)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
