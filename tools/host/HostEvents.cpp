/*
 * Turns a MIDI file or a typed note list into channel messages at sample frames. Both ways append
 * through HostEvents::add and end with HostEvents::sort, so one HostEvents can be filled by
 * several calls and is in order after each success. File bytes are checked chunk by chunk before
 * libsmf parses them; its events are then filtered and their seconds turned into frames. A false
 * return leaves the reason in error.
 */
#include "HostEvents.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

extern "C" {
#include <smf.h>
}

namespace {

// MIDI files beyond this size are refused: a song is a few hundred kilobytes at most.
constexpr std::uintmax_t kMaxMidiFileBytes = 64u << 20;
// Times beyond a day are refused (a broken tempo map).
constexpr double kMaxSeconds = 86400.0;

// A note-on with velocity 0 counts as a note-off too, as MIDI defines it: 93 3C 00 is one, 93 3C
// 01 is not.
bool isNoteOff(const HostEvent& e) {
  const std::uint8_t kind = e.bytes[0] & 0xF0;
  return kind == 0x80 || (kind == 0x90 && e.bytes[2] == 0);
}

// The casts come before the shifts, as a byte of 0x80 or more shifted by 24 would not fit an int.
// The bytes 00 00 01 2C give 300.
std::uint32_t bigEndian32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// A variable-length quantity at `at` (at most four bytes) inside [at, end); false past the end.
bool readVariable(const unsigned char* bytes, std::size_t& at, std::size_t end,
                  std::uint32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (at >= end) return false;
    const unsigned char b = bytes[at++];
    // Each byte adds its low seven bits, and a clear top bit ends the number: 81 48 gives 1, then
    // 1 * 128 + 72 = 200.
    value = value << 7 | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

// The events of one track chunk: delta times, channel messages (running status allowed after a
// status byte), system-exclusive and meta events with their lengths inside the chunk, ending with
// an "end of track" meta event as its last bytes.
bool wellFormedTrack(const unsigned char* bytes, std::size_t at, std::size_t end,
                     std::string& why) {
  if (at == end) {
    why = "an empty track";
    return false;
  }
  unsigned char running = 0;
  while (at < end) {
    std::uint32_t delta = 0, length = 0;
    if (!readVariable(bytes, at, end, delta) || at >= end) break;
    unsigned char status = bytes[at];
    // A byte below 0x80 is already the first data byte, so at stays on it and the last channel
    // status is used again.
    if (status < 0x80) {
      if (!running) break;
      status = running;
    } else {
      ++at;
    }
    if (status == 0xFF) {
      if (at >= end) break;
      const unsigned char type = bytes[at++];
      if (!readVariable(bytes, at, end, length) || length > end - at) break;
      at += length;
      // End of track is accepted only as the last thing in the chunk; this is the one place that
      // returns true.
      if (type == 0x2F) {
        if (at == end) return true;
        break;
      }
      running = 0;
    } else if (status == 0xF7) {
      // Escaped system-exclusive packets stop libsmf with an assertion.
      why = "escaped system-exclusive events, which this reader does not take";
      return false;
    } else if (status == 0xF0) {
      if (!readVariable(bytes, at, end, length) || length > end - at) break;
      at += length;
      running = 0;
    } else if (status >= 0xF0) {
      break;  // system messages other than exclusive ones have no place in a file
    } else {
      // Program change and channel pressure carry one data byte, the other channel messages two:
      // C5 takes 1, 95 takes 2.
      const std::size_t data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
      if (data > end - at) break;
      for (std::size_t i = 0; i < data; ++i)
        if (bytes[at + i] >= 0x80) {
          why = "a broken track";
          return false;
        }
      at += data;
      running = status;
    }
  }
  why = "a broken track";
  return false;
}

// The structure of a standard MIDI file: a header chunk of 6 bytes with format 0 or 1 (libsmf
// takes no others), at least one track and a time division in ticks, then chunks that each lie
// inside the file, and as many well-formed "MTrk" chunks as the header counts. libsmf is handed
// only files that pass: it stops the program with an assertion on some broken tracks and leaks
// its records when it refuses others.
bool wellFormedChunks(const unsigned char* bytes, std::size_t size, std::string& why) {
  // The caller has made sure of 14 bytes, so the reads up to bytes[13] stay inside and size - 8
  // cannot wrap.
  const std::uint32_t headerLength = bigEndian32(bytes + 4);
  if (headerLength != 6 || headerLength > size - 8) {
    why = "a broken header";
    return false;
  }
  const unsigned format = unsigned(bytes[8]) << 8 | bytes[9];
  const unsigned tracks = unsigned(bytes[10]) << 8 | bytes[11];
  const unsigned division = unsigned(bytes[12]) << 8 | bytes[13];
  if (format > 2 || tracks == 0 || division == 0) {
    why = "an unknown format, no tracks or no time division";
    return false;
  }
  if (format == 2) {
    why = "format 2 (independent sequences), which this reader does not take";
    return false;
  }
  if (division & 0x8000) {
    why = "a time division in SMPTE frames, which this reader does not take";
    return false;
  }
  unsigned found = 0;
  std::size_t at = 8 + std::size_t(headerLength);
  // Fewer than 8 bytes left cannot hold a chunk's type and length, so such a tail is ignored; the
  // test also keeps size - at - 8 from wrapping.
  while (at + 8 <= size) {
    const std::uint32_t length = bigEndian32(bytes + at + 4);
    if (length > size - at - 8) {
      why = "a chunk that runs past the end of the file";
      return false;
    }
    if (std::memcmp(bytes + at, "MTrk", 4) == 0) {
      if (!wellFormedTrack(bytes, at + 8, at + 8 + length, why)) return false;
      ++found;
    }
    at += 8 + std::size_t(length);
  }
  if (found < tracks) {
    why = "fewer tracks than its header counts";
    return false;
  }
  return true;
}

// Lets the unique_ptr in readMidiBytes free the libsmf object, with the events it owns, on each
// way out.
struct SmfDeleter {
  void operator()(smf_t* smf) const { smf_delete(smf); }
};

}  // namespace

void HostEvents::add(std::int64_t frame, std::uint8_t status, std::uint8_t data1,
                     std::uint8_t data2) {
  HostEvent e;
  e.frame = frame;
  e.bytes[0] = status;
  e.bytes[1] = data1;
  e.bytes[2] = data2;
  const std::uint8_t kind = status & 0xF0;
  e.length = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
  events.push_back(e);
}

// Within one frame note-offs go first, so a key that ends and starts again at frame 24000 is
// released and then struck, not struck and cut off. The stable sort keeps the order of adding
// among the rest.
void HostEvents::sort() {
  std::stable_sort(events.begin(), events.end(), [](const HostEvent& a, const HostEvent& b) {
    if (a.frame != b.frame) return a.frame < b.frame;
    return isNoteOff(a) && !isNoteOff(b);
  });
}

bool readMidiFile(const std::string& path, double sampleRate, HostEvents& out, std::string& error) {
  // Opened at the end so that tellg gives the size, which is checked before the buffer is
  // allocated.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  const auto size = std::uintmax_t(file.tellg());
  if (size > kMaxMidiFileBytes) {
    error = path + " is too large for a MIDI file";
    return false;
  }
  std::vector<char> bytes(size);
  file.seekg(0);
  if (size > 0 && !file.read(bytes.data(), std::streamsize(size))) {
    error = "cannot read " + path;
    return false;
  }
  return readMidiBytes(bytes.data(), bytes.size(), path, sampleRate, out, error);
}

bool readMidiBytes(const char* bytes, std::size_t size, const std::string& name, double sampleRate,
                   HostEvents& out, std::string& error) {
  const std::string& path = name;
  if (size > kMaxMidiFileBytes) {
    error = path + " is too large for a MIDI file";
    return false;
  }
  if (size < 14 || std::memcmp(bytes, "MThd", 4) != 0) {
    error = path + " is not a standard MIDI file";
    return false;
  }
  std::string why;
  if (!wellFormedChunks(reinterpret_cast<const unsigned char*>(bytes), size, why)) {
    error = path + " is not a readable standard MIDI file: " + why;
    return false;
  }
  std::unique_ptr<smf_t, SmfDeleter> smf(smf_load_from_memory(bytes, int(size)));
  if (!smf) {
    error = path + " is not a readable standard MIDI file";
    return false;
  }
  // 500000 microseconds per quarter note make 60000000 / 500000 = 120 beats per minute.
  if (smf_tempo_t* tempo = smf_get_tempo_by_seconds(smf.get(), 0.0))
    if (tempo->microseconds_per_quarter_note > 0)
      out.tempo = 60000000.0 / double(tempo->microseconds_per_quarter_note);
  smf_rewind(smf.get());
  while (smf_event_t* event = smf_get_next_event(smf.get())) {
    if (smf_event_is_metadata(event) || smf_event_is_sysex(event)) continue;
    if (event->midi_buffer_length < 2 || event->midi_buffer_length > 3) continue;
    const std::uint8_t status = event->midi_buffer[0];
    if (status < 0x80 || status >= 0xF0) continue;
    const double seconds = event->time_seconds;
    // Written as a negation so that NaN is refused too. Events before this one are already in out,
    // unsorted, when it returns false.
    if (!(seconds >= 0.0 && seconds <= kMaxSeconds)) {
      error = path + ": an event lies beyond a day";
      return false;
    }
    out.add(std::int64_t(std::llround(seconds * sampleRate)), status, event->midi_buffer[1],
            event->midi_buffer_length > 2 ? event->midi_buffer[2] : 0);
    out.lengthSeconds = std::max(out.lengthSeconds, seconds);
  }
  out.sort();
  return true;
}

namespace {

// strtod needs a terminated string, hence the copy. The whole text must be used up, and errno is
// cleared first because strtod sets it on a range error but does not reset it on success.
bool parseNumber(std::string_view text, double& value) {
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  value = std::strtod(copy.c_str(), &end);
  return !copy.empty() && end == copy.c_str() + copy.size() && errno == 0 && std::isfinite(value);
}

}  // namespace

// Cuts the text at separators, then each entry at its colons. At 48000 Hz 0.5:64:90:1 gives a
// note-on at frame 24000 and a note-off at 72000. Notes before a bad entry stay in out, not yet
// sorted.
bool parseNoteList(std::string_view text, double sampleRate, HostEvents& out, std::string& error) {
  std::size_t at = 0;
  while (at < text.size()) {
    // Seen only where an entry would start; a # inside one makes a field that is no number.
    if (text[at] == '#') {  // a comment to the end of the line
      const std::size_t line = text.find('\n', at);
      at = line == std::string_view::npos ? text.size() : line + 1;
      continue;
    }
    const std::size_t end = text.find_first_of(", \t\n\r;", at);
    const std::string_view entry =
        text.substr(at, (end == std::string_view::npos ? text.size() : end) - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    if (entry.empty()) continue;
    double fields[5] = {0, 0, 0, 0, 1};
    std::int32_t count = 0;
    std::size_t from = 0;
    bool ok = true;
    // from may equal the size: after a closing colon the empty field is still read and refused.
    while (ok && from <= entry.size()) {
      const std::size_t colon = entry.find(':', from);
      const std::string_view field =
          entry.substr(from, (colon == std::string_view::npos ? entry.size() : colon) - from);
      // count is tested first, so a sixth field fails without being stored beyond the array.
      ok = count < 5 && parseNumber(field, fields[count]);
      ++count;
      if (colon == std::string_view::npos) break;
      from = colon + 1;
    }
    const double start = fields[0], key = fields[1], velocity = fields[2], length = fields[3],
                 channel = fields[4];
    ok = ok && count >= 4 && start >= 0.0 && start <= kMaxSeconds && length > 0.0 &&
         length <= kMaxSeconds && key >= 0.0 && key <= 127.0 && velocity >= 1.0 &&
         velocity <= 127.0 && channel >= 1.0 && channel <= 16.0 && key == std::floor(key) &&
         velocity == std::floor(velocity) && channel == std::floor(channel);
    if (!ok) {
      error = "bad note \"" + std::string(entry) +
              "\": expected start:key:velocity:length[:channel] (seconds, 0-127, 1-127, "
              "seconds, 1-16)";
      return false;
    }
    // Channels 1-16 become 0-15 in the low half of the status: channel 10 gives 0x99 and 0x89.
    const auto ch = std::uint8_t(int(channel) - 1);
    out.add(std::int64_t(std::llround(start * sampleRate)), std::uint8_t(0x90 | ch),
            std::uint8_t(key), std::uint8_t(velocity));
    out.add(std::int64_t(std::llround((start + length) * sampleRate)), std::uint8_t(0x80 | ch),
            std::uint8_t(key), 0);
    out.lengthSeconds = std::max(out.lengthSeconds, start + length);
  }
  out.sort();
  return true;
}
