// The render host's note lists: the entries, comments and channels, the order of events at one
// frame, malformed entries, and a list of megabytes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "HostEvents.h"
#include "ThreadCpuClock.h"

namespace host_events_test_cpp {
namespace {

namespace {

TEST(HostNoteList, EntriesBecomeNotePairsInFrameOrder) {
  HostEvents events;
  std::string error;
  // The comment text holds 1:2:3:4, a well-formed entry, so a parser that failed to skip it would
  // add two events and break the size check. At 1000 frames a second, frames read as milliseconds.
  ASSERT_TRUE(parseNoteList("# a comment: 1:2:3:4\n1:64:90:0.5, 0:60:100:1:3\n0.5:67:80:0.5;",
                            1000.0, events, error))
      << error;
  struct Expect {
    std::int64_t frame;
    std::uint8_t status, key, velocity;
  };
  // The optional fifth field counts channels from 1 while the status byte counts from 0, so
  // channel 3 gives 0x92 and 0x82.
  const Expect expected[] = {{0, 0x92, 60, 100},  {500, 0x90, 67, 80},
                             {1000, 0x82, 60, 0},  // the note-off before the note-on
                             {1000, 0x80, 67, 0}, {1000, 0x90, 64, 90},
                             {1500, 0x80, 64, 0}};
  ASSERT_EQ(events.events.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(events.events[i].frame, expected[i].frame) << i;
    EXPECT_EQ(events.events[i].bytes[0], expected[i].status) << i;
    EXPECT_EQ(events.events[i].bytes[1], expected[i].key) << i;
    EXPECT_EQ(events.events[i].bytes[2], expected[i].velocity) << i;
    EXPECT_EQ(events.events[i].length, 3) << i;
  }
  // The length reaches the end of the last note: start 1 plus duration 0.5.
  EXPECT_DOUBLE_EQ(events.lengthSeconds, 1.5);
}

TEST(HostNoteList, MalformedEntriesAreRefusedByName) {
  // Besides wrong field counts and non-numbers, the list probes the limits: channels run from 1 to
  // 16, velocity from 1 to 127, the duration must be above zero, and a start of 90000 seconds is
  // too late.
  for (const char* bad :
       {"0:60:100", "0:60:100:1:0", "0:60:100:1:17", "-1:60:100:1", "0:60.5:100:1", "0:60:0:1",
        "0:60:128:1", "0:60:100:0", "a:b:c:d", "0:60:100:1:1:1", "0:60:100:nan", "0:60:100:inf",
        "0::100:1", "90000:60:100:1"}) {
    HostEvents events;
    std::string error;
    EXPECT_FALSE(parseNoteList(bad, 48000.0, events, error)) << bad;
    EXPECT_NE(error.find(std::string("\"") + bad + "\""), std::string::npos) << error;
  }
}

TEST(HostNoteList, MegabytesOfNotesParseInLinearTime) {
  // 200,000 notes (about 3 MB): a quadratic scan would take minutes.
  std::string text;
  // Start times wrap every 1000 notes, so the text is far from sorted and 200 notes share each
  // start; the parser has to order them without losing its speed.
  for (int i = 0; i < 200000; ++i)
    text += std::to_string(i % 1000) + ":" + std::to_string(36 + i % 60) + ":100:0.25 ";
  HostEvents events;
  std::string error;
  const auto start = trx_test::ThreadCpuClock::now();
  ASSERT_TRUE(parseNoteList(text, 48000.0, events, error)) << error;
  EXPECT_EQ(events.events.size(), 400000u);
  EXPECT_LT(trx_test::ThreadCpuClock::now() - start, std::chrono::seconds(20));
  // ASSERT stops at the first pair out of order instead of reporting up to 399,999 failures.
  for (std::size_t i = 1; i < events.events.size(); ++i)
    ASSERT_LE(events.events[i - 1].frame, events.events[i].frame);
  // A list of nothing but separators and comments.
  HostEvents none;
  // The comment has no closing newline, so it must also end with the text. An empty list is a
  // success, not an error.
  EXPECT_TRUE(parseNoteList(std::string(1 << 20, ',') + "#" + std::string(1 << 20, 'x'), 48000.0,
                            none, error));
  EXPECT_TRUE(none.events.empty());
}

}  // namespace

namespace {

// A format-0 file of one track with the given event bytes (end of track added).
std::string midiFile(const std::string& events, unsigned char format = 0, unsigned division = 480) {
  // The explicit length is needed because the literal starts with a zero byte; without it the
  // string would be empty.
  std::string track = events + std::string("\0\xFF\x2F\0", 4);
  std::string file("MThd\0\0\0\6\0", 9);
  file += char(format);
  file += std::string("\0\1", 2);
  // MIDI files store numbers high byte first: 480 is written as 0x01, 0xE0.
  file += char(division >> 8);
  file += char(division & 0xFF);
  file += "MTrk";
  for (int shift = 24; shift >= 0; shift -= 8) file += char((track.size() >> shift) & 0xFF);
  return file + track;
}

TEST(HostMidiFile, EventsAtTheirTimes) {
  // A quarter note at 480 ticks and the default 120 BPM; running status for the note-off.
  const std::string file = midiFile(std::string("\0\x90\x45\x64\x83\x60\x45\0\0\xC2\x05", 11));
  HostEvents events;
  std::string error;
  ASSERT_TRUE(readMidiBytes(file.data(), file.size(), "a.mid", 1000.0, events, error)) << error;
  // The delta time 0x83 0x60 is 3 * 128 + 96 = 480 ticks, one quarter note or 0.5 seconds, hence
  // frame 500 at this rate. The program change follows with a delta of 0 and shares that frame.
  ASSERT_EQ(events.events.size(), 3u);
  EXPECT_EQ(events.events[0].frame, 0);
  EXPECT_EQ(events.events[1].frame, 500);
  EXPECT_EQ(events.events[1].bytes[2], 0);  // a note-on of velocity 0 ends the note
  EXPECT_EQ(events.events[2].length, 2);    // the program change
  EXPECT_DOUBLE_EQ(events.lengthSeconds, 0.5);
}

TEST(HostMidiFile, BrokenFilesAreRefusedWithAReason) {
  struct Case {
    std::string bytes;
    const char* reason;
  };
  const std::string good = midiFile(std::string("\0\x90\x45\x64", 4));
  // The track header still announces 8 bytes, but only 5 remain.
  std::string truncated = good.substr(0, good.size() - 3);
  std::string noEnd = good;
  // The replacement is as long as the end-of-track event it overwrites, so the chunk length stays
  // right and only the missing end can be at fault.
  noEnd.replace(noEnd.size() - 4, 4, std::string("\0\x90\x45\x64", 4));
  std::string longHeader = good;
  // Byte 7 is the low byte of the header's length field, which is 6 in a good file.
  longHeader[7] = 7;
  // Each case breaks one thing. 0x85 has its high bit set where a data byte belongs, and 0xE728
  // has the top bit that marks SMPTE timing. The empty track is spelled out by hand because
  // midiFile always appends an end of track.
  for (const Case& c : std::vector<Case>{
           {"MThd", "is not a standard MIDI file"},
           {truncated, "a chunk that runs past the end of the file"},
           {noEnd, "a broken track"},
           {longHeader, "a broken header"},
           {midiFile(std::string("\0\xF7\x01\x00", 4)), "escaped system-exclusive"},
           {midiFile(std::string("\0\x45\x64", 3)), "a broken track"},  // data without a status
           {midiFile(std::string("\0\x90\x85\x64", 4)), "a broken track"},
           {midiFile("", 2), "format 2"},
           {midiFile("", 0, 0xE728), "SMPTE"},
           {midiFile("", 0, 0), "no time division"},
           {std::string("MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\0\0\0\0", 22), "an empty track"}}) {
    HostEvents events;
    std::string error;
    EXPECT_FALSE(readMidiBytes(c.bytes.data(), c.bytes.size(), "x.mid", 48000.0, events, error))
        << c.reason;
    // Matching the reason shows that the intended check refused the file, not some other one.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace

}  // namespace
}  // namespace host_events_test_cpp
