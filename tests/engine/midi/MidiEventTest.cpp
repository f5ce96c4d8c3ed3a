/*
 * Checks the stream form of AM_MidiEvent and the ordering done by sortMidiEvents. The helpers turn
 * events and plain 32-bit words into byte strings, so a test can compare what writeTo produced or
 * feed readFrom complete, cut or wrongly marked input through a string stream. The sort test runs
 * on copied lists, with and without a scratch array, and uses the event ids to tell the order of
 * arrival.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "AM_MidiEvent.h"

namespace midi_event_test_cpp {
namespace {

namespace {

std::string bytesOf(const AM_MidiEvent& event) {
  std::ostringstream out(std::ios::binary);
  event.writeTo(out);
  return out.str();
}

// Copies the words as they lie in memory, so the result matches the little-endian stream form only
// on a little-endian machine.
std::string words(std::initializer_list<std::uint32_t> values) {
  std::string bytes;
  for (std::uint32_t v : values) bytes.append(reinterpret_cast<const char*>(&v), 4);
  return bytes;
}

std::uint32_t bitsOf(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

}  // namespace

TEST(MidiEvent, WritesTheGoldenTwentyFourBytes) {
  const AM_MidiEvent note(0, 60, 60.f, 0.5f, 17);
  // As words: marker 999 (0x03E7), type 0, id 60, 60.f as 0x42700000, 0.5f as 0x3F000000, time 17.
  const unsigned char golden[24] = {0xE7, 0x03, 0,    0,    0, 0, 0, 0,    60, 0, 0, 0,
                                    0,    0,    0x70, 0x42, 0, 0, 0, 0x3F, 17, 0, 0, 0};
  const std::string bytes = bytesOf(note);
  ASSERT_EQ(bytes.size(), 24u);
  EXPECT_EQ(std::memcmp(bytes.data(), golden, 24), 0);
  EXPECT_EQ(note.getSerializedSize(), 24);
  EXPECT_EQ(sizeof(AM_MidiEvent), 32u);
}

TEST(MidiEvent, ReadsBackWhatItWrote) {
  const AM_MidiEvent original(2, -3, -0.25f, 1e30f, -7);
  std::istringstream in(bytesOf(original) + bytesOf(AM_MidiEvent(4, 1, 2.f, 3.f, 4)),
                        std::ios::binary);
  AM_MidiEvent first;
  AM_MidiEvent second;
  first.readFrom(in);
  second.readFrom(in);
  EXPECT_TRUE(first == original);
  EXPECT_TRUE(second == AM_MidiEvent(4, 1, 2.f, 3.f, 4));
  // The two reads use exactly 48 bytes; asking for one byte more would have set the end-of-file
  // flag.
  EXPECT_TRUE(in.good());
}

TEST(MidiEvent, ReadingRefusesAWrongMarkerAndAShortStream) {
  const AM_MidiEvent before(1, 2, 3.f, 4.f, 5);
  struct Case {
    const char* what;
    std::string bytes;
    std::streamoff consumed;
    bool failed;
  };
  const std::string full = words({999, 0, 60, bitsOf(60.f), bitsOf(0.5f), 17});
  const Case cases[] = {
      {"wrong marker", words({998, 0, 60, 0, 0, 17}), 4, false},
      {"marker only", words({999}), 4, true},
      {"three of five words", full.substr(0, 16), 16, true},
      {"one byte short", full.substr(0, 23), 23, true},
      {"two bytes", full.substr(0, 2), 2, true},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.bytes, std::ios::binary);
    AM_MidiEvent event = before;
    event.readFrom(in);
    EXPECT_TRUE(event == before) << c.what;  // never half written
    EXPECT_EQ(in.fail(), c.failed) << c.what;
    // tellg returns -1 on a failed stream, so the position is compared only where the read did not
    // fail. A wrong marker costs 4 bytes and leaves the rest unread.
    if (!c.failed) {
      EXPECT_EQ(in.tellg(), c.consumed) << c.what;
    }
  }
}

TEST(MidiEvent, SortIsStableByUnsignedTime) {
  auto run = [](std::vector<AM_MidiEvent> events, bool withScratch) {
    std::vector<AM_MidiEvent> scratch(events.size());
    sortMidiEvents(events.data(), std::int32_t(events.size()),
                   withScratch ? scratch.data() : nullptr);
    return events;
  };
  for (bool withScratch : {false, true}) {
    // Equal times keep their arrival order (the id tells it).
    const std::vector<AM_MidiEvent> events = {
        {0, 1, 0, 0, 5}, {0, 2, 0, 0, 3}, {0, 3, 0, 0, 5}, {0, 4, 0, 0, 0}};
    const std::vector<AM_MidiEvent> sorted = run(events, withScratch);
    // Times 5, 3, 5, 0 become 0, 3, 5, 5; ids 1 and 3 share time 5 and keep that order.
    const std::int32_t ids[] = {4, 2, 1, 3};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(sorted[i].id, ids[i]) << withScratch;

    // 0x80000000 is a large unsigned time, after 0x7FFFFFFF.
    const std::vector<AM_MidiEvent> wide = {{0, 1, 0, 0, std::int32_t(0x80000000u)},
                                            {0, 2, 0, 0, 0x7FFFFFFF},
                                            {0, 3, 0, 0, -1},
                                            {0, 4, 0, 0, 0}};
    const std::vector<AM_MidiEvent> order = run(wide, withScratch);
    // As unsigned, -1 is 0xFFFFFFFF and comes last; a signed comparison would give 1, 3, 4, 2.
    const std::int32_t wideIds[] = {4, 2, 1, 3};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(order[i].id, wideIds[i]) << withScratch;

    // A larger shuffled list: ascending, and stable within each time.
    std::vector<AM_MidiEvent> many;
    // The times run 0, 4, 8, 1 and so on within 0 to 10, so many events share a time while the ids
    // rise in push order.
    for (std::int32_t i = 0; i < 300; ++i) many.push_back({0, i, 0, 0, (i * 37) % 11});
    const std::vector<AM_MidiEvent> done = run(many, withScratch);
    for (std::size_t i = 1; i < done.size(); ++i) {
      ASSERT_LE(done[i - 1].time, done[i].time);
      if (done[i - 1].time == done[i].time) {
        ASSERT_LT(done[i - 1].id, done[i].id);
      }
    }
  }
}

}  // namespace
}  // namespace midi_event_test_cpp
