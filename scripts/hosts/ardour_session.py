#!/usr/bin/env python3
"""Helpers of scripts/test-hosts for Ardour 7.3 sessions, without Ardour itself.

  ardour_session.py add-notes <session dir> <name> <key>...   one second per key at 120 BPM
  ardour_session.py pitches <wav> <key>...                    checks each second's pitch
  ardour_session.py differ <wav> <wav>                        two renders, both sounding, differ

add-notes writes a standard MIDI file with the keys one after another (each held 0.8 s of its
second) and patches the session file so the instrument track plays it over a session range that
covers them. pitches measures the fundamental of each second of a 16-bit WAV by autocorrelation
and checks that every key sounds at its equal-tempered pitch; the sound may sit whole octaves
from the key, the same for every key. Exit status 1 with a message when a check fails.
"""
import math
import os
import re
import shutil
import struct
import sys
import wave

TICKS_PER_BEAT = 1920
SUPERCLOCK = 282240000  # per second


def write_smf(path, keys):
    # 120 BPM: one second is two beats.
    events = []
    second = 2 * TICKS_PER_BEAT
    for i, key in enumerate(keys):
        events.append((i * second, bytes([0x90, key, 100])))
        events.append((i * second + int(0.8 * second), bytes([0x80, key, 0])))
    track = bytearray()

    def varlen(n):
        out = [n & 0x7F]
        n >>= 7
        while n:
            out.append(0x80 | (n & 0x7F))
            n >>= 7
        return bytes(reversed(out))

    now = 0
    for tick, message in events:
        track += varlen(tick - now) + message
        now = tick
    track += varlen(0) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_BEAT))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)
    return len(keys) * second


def add_notes(session_dir, name, keys):
    session_file = os.path.join(session_dir, name + ".ardour")
    text = open(session_file, encoding="utf-8").read()
    midi_dir = os.path.join(session_dir, "interchange", os.path.basename(session_dir), "midifiles")
    os.makedirs(midi_dir, exist_ok=True)
    ticks = write_smf(os.path.join(midi_dir, "notes.mid"), keys)
    counter = int(re.search(r'id-counter="(\d+)"', text).group(1))
    source_id, region_id, location_id = counter + 1, counter + 2, counter + 3
    text = re.sub(r'id-counter="\d+"', 'id-counter="%d"' % (counter + 10), text, count=1)
    # The instrument track's MIDI playlist.
    playlist = re.search(r'<Route [^>]*\bmidi-playlist="(\d+)"', text)
    if not playlist:
        sys.exit("ardour_session: no MIDI track in " + session_file)
    source = '<Source name="notes.mid" type="midi" flags="" id="%d"/>' % source_id
    if "<Sources/>" in text:
        text = text.replace("<Sources/>", "<Sources>\n" + source + "\n</Sources>", 1)
    else:
        text = text.replace("<Sources>", "<Sources>\n" + source, 1)
    region = ('<Region name="notes" type="midi" id="%d" start="b0" length="b%d@b0" '
              'source-0="%d" master-source-0="%d"/>' % (region_id, ticks, source_id, source_id))
    pattern = re.compile(r'(<Playlist [^>]*\bid="%s"[^>]*?)(/>|>)' % playlist.group(1))
    match = pattern.search(text)
    if not match:
        sys.exit("ardour_session: no playlist %s" % playlist.group(1))
    if match.group(2) == "/>":
        text = text[:match.start()] + match.group(1) + ">\n" + region + "\n</Playlist>" + text[match.end():]
    else:
        text = text[:match.end()] + "\n" + region + text[match.end():]
    end = (len(keys) + 1) * SUPERCLOCK
    location = ('<Location id="%d" name="session" start="a0" end="a%d" flags="IsSessionRange" '
                'locked="0" timestamp="0" cue="0"/>' % (location_id, end))
    if "<Locations/>" in text:
        text = text.replace("<Locations/>", "<Locations>\n" + location + "\n</Locations>", 1)
    else:
        text = text.replace("<Locations>", "<Locations>\n" + location, 1)
    shutil.copyfile(session_file, session_file + ".orig")
    open(session_file, "w", encoding="utf-8").write(text)


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit("ardour_session: %s is not 16-bit" % path)
        channels, rate, frames = w.getnchannels(), w.getframerate(), w.getnframes()
        data = w.readframes(frames)
    samples = struct.unpack("<%dh" % (len(data) // 2), data)
    return [s / 32768.0 for s in samples[::channels]], rate


def fundamental(x, rate, low, high):
    best_lag, best = 0, 0.0
    corr = {}
    for lag in range(int(rate / high), int(rate / low) + 2):
        s = e0 = e1 = 0.0
        for i in range(0, len(x) - lag):
            s += x[i] * x[i + lag]
            e0 += x[i] * x[i]
            e1 += x[i + lag] * x[i + lag]
        corr[lag] = s / math.sqrt(e0 * e1 + 1e-30)
        if corr[lag] > best:
            best, best_lag = corr[lag], lag
    lags = sorted(corr)
    for lag in lags[1:-1]:
        if corr[lag] >= 0.9 * best and corr[lag] >= corr[lag - 1] and corr[lag] >= corr[lag + 1]:
            a, b, c = corr[lag - 1], corr[lag], corr[lag + 1]
            d = a - 2 * b + c
            return rate / (lag + (0.5 * (a - c) / d if d else 0.0))
    return rate / best_lag if best_lag else 0.0


def pitches(path, keys):
    x, rate = read_wav(path)
    shift = None
    failed = False
    for i, key in enumerate(keys):
        start = i * rate + rate // 5
        segment = x[start:start + 2048]
        if max((abs(v) for v in segment), default=0.0) < 1e-3:
            print("ardour_session: key %d is silent" % key)
            failed = True
            continue
        expected = 440.0 * 2 ** ((key - 69) / 12.0)
        measured = fundamental(segment, rate, expected / 4.5, expected * 2.2)
        octaves = math.log2(measured / expected) if measured > 0 else float("nan")
        if shift is None and measured > 0:
            shift = round(octaves)
        ok = measured > 0 and abs(octaves - shift) < 0.03
        print("key %d: %.1f Hz (%+.3f octaves) %s" % (key, measured, octaves, "ok" if ok else "WRONG"))
        failed |= not ok
    return 1 if failed else 0


def differ(a, b):
    x, _ = read_wav(a)
    y, _ = read_wav(b)
    n = min(len(x), len(y))
    difference = sum(abs(x[i] - y[i]) for i in range(n)) / max(n, 1)
    level = sum(abs(v) for v in x[:n]) / max(n, 1)
    level_b = sum(abs(v) for v in y[:n]) / max(n, 1)
    print("mean difference %.5f, mean levels %.5f and %.5f" % (difference, level, level_b))
    return 0 if min(level, level_b) > 1e-4 and difference > 0.05 * level else 1


def main(argv):
    if len(argv) >= 4 and argv[1] == "add-notes":
        add_notes(argv[2], argv[3], [int(k) for k in argv[4:]])
        return 0
    if len(argv) >= 3 and argv[1] == "pitches":
        return pitches(argv[2], [int(k) for k in argv[3:]])
    if len(argv) == 4 and argv[1] == "differ":
        return differ(argv[2], argv[3])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
