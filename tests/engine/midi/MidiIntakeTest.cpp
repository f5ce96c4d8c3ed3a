// MIDI intake: the double buffer, raw-message decoding and controller events.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AM_CoreParameterTable.h"
#include "AM_ParaMan.h"
#include "AM_RealtimeLog.h"
#include "LogCapture.h"
#include "TestEngine.h"

namespace midi_intake_test_cpp {
namespace {

namespace {

// Closes the current block and returns its events in time order. The swap has to come first,
// because the sort and the read range work on the side that was being filled until then. It also
// gives later events an empty side, so successive calls do not see each other's events.
std::vector<AM_MidiEvent> takeBlock(AM_AudioMan& engine) {
  engine.swapMidiEventBuffers();
  engine.sortMidiEvents();
  AM_MidiEventBuffer& buffer = engine.midiEventBuffer();
  return {buffer.readBegin(), buffer.readEnd()};
}

struct EngagedEngine {
  // Engages at once, because events added before engage are dropped. With the default host name
  // the event times stay as given.
  EngagedEngine(const char* host = "TestHost")
      : engine(std::make_unique<trx_test::TestEngine>(0, 0, 0, host)) {
    engine->engage();
  }
  std::unique_ptr<trx_test::TestEngine> engine;
};

TEST(MidiEventBuffer, FullSideRefusesTheNextEventAndTheSwapStartsAfresh) {
  trx_test::LogCapture log;
  auto buffer = std::make_unique<AM_MidiEventBuffer>();
  for (std::int32_t i = 0; i < AM_MidiEventBuffer::kCapacity; ++i)
    ASSERT_TRUE(buffer->push(AM_MidiEvent(0, 0, 60.f, 100.f, i)));
  EXPECT_FALSE(buffer->push(AM_MidiEvent(1, 2, 3.f, 4.f, 5)));
  // The refusal is reported through the realtime log, which is drained here so that its text can
  // be found in the capture.
  AM_STD::RealtimeLog::shared().drain();
  EXPECT_TRUE(log.contains("BAD! difference between write and after-write pointer"));
  EXPECT_TRUE(log.contains("AM_MidiEvent( type 1, id 2"));

  buffer->swap();
  EXPECT_EQ(buffer->readCount(), AM_MidiEventBuffer::kCapacity);
  // Times equal push indices, so this entry shows that the refused event did not disturb the
  // stored ones.
  EXPECT_EQ(buffer->readBegin()[3071].time, 3071);
  EXPECT_TRUE(buffer->push(AM_MidiEvent(0, 0, 61.f, 1.f, 7)));
  // The second swap exposes only the event pushed since the first; the full block is gone from the
  // read side.
  buffer->swap();
  ASSERT_EQ(buffer->readCount(), 1);
  EXPECT_EQ(buffer->readBegin()[0].value1, 61.f);
}

TEST(MidiEventBuffer, SortIsStableAmongThousandsOfEvents) {
  auto buffer = std::make_unique<AM_MidiEventBuffer>();
  buffer->push(AM_MidiEvent(0, 0, 1.f, 0.f, 10));
  buffer->push(AM_MidiEvent(0, 0, 2.f, 0.f, 5));
  buffer->push(AM_MidiEvent(0, 0, 3.f, 0.f, 5));
  // The times run 0, 62, 27 and so on within 0 to 96, so many events share a time, while value1
  // rises with push order and serves as the arrival number.
  for (std::int32_t i = 0; i < 3000; ++i)
    buffer->push(AM_MidiEvent(1, 0, float(100 + i), 0.f, (i * 7919) % 97));
  buffer->swap();
  buffer->sortReadRange();
  const AM_MidiEvent* e = buffer->readBegin();
  for (std::int32_t i = 1; i < buffer->readCount(); ++i) {
    ASSERT_LE(e[i - 1].time, e[i].time);
    if (e[i - 1].time == e[i].time && e[i - 1].type == 1 && e[i].type == 1) {
      ASSERT_LT(e[i - 1].value1, e[i].value1) << "equal times keep push order";
    }
  }
  std::vector<float> fives;
  for (std::int32_t i = 0; i < buffer->readCount(); ++i)
    if (e[i].type == 0 && e[i].time == 5) fives.push_back(e[i].value1);
  EXPECT_EQ(fives, (std::vector<float>{2.f, 3.f}));
}

TEST(MidiIntake, RawMessagesDecode) {
  EngagedEngine fixture;
  auto& engine = *fixture.engine;
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::int32_t consumed;
    std::vector<AM_MidiEvent> events;
  };
  // Pitch bend joins two 7-bit halves, the low one first, and centres them: 0x7F, 0x7F is 16383
  // and gives (16383 - 8192) / 8192, while 0x00, 0x40 is 8192 and gives 0. Channel pressure has no
  // key, so value1 is -1. Controller 1 yields two events; controller 64 keeps its raw 127 where
  // controller 1 is scaled to 1. A consumed count of 0 means that nothing was decoded.
  const std::vector<Case> cases = {
      {{0x93, 60, 100}, 3, {AM_MidiEvent(0, 3, 60.f, 100.f, 4)}},
      {{0x90, 60, 0}, 3, {AM_MidiEvent(0, 0, 60.f, 0.f, 4)}},  // a note-off
      {{0x81, 61, 64}, 3, {AM_MidiEvent(0, 1, 61.f, 0.f, 4)}},
      {{0xE0, 0x00, 0x40}, 3, {AM_MidiEvent(2, 0, 0.f, 0.f, 4)}},
      {{0xE0, 0x7F, 0x7F}, 3, {AM_MidiEvent(2, 0, 0.f, 8191.f / 8192.f, 4)}},
      {{0xE0, 0x00, 0x00}, 3, {AM_MidiEvent(2, 0, 0.f, -1.f, 4)}},
      {{0xA2, 64, 127}, 3, {AM_MidiEvent(4, 2, 64.f, 1.f, 4)}},
      {{0xD5, 127}, 2, {AM_MidiEvent(4, 5, -1.f, 1.f, 4)}},
      {{0xB0, 64, 127}, 3, {AM_MidiEvent(8, 0, 64.f, 127.f, 4)}},
      {{0xB0, 123, 0}, 3, {AM_MidiEvent(6, 0, 123.f, 0.f, 4)}},
      {{0xB0, 1, 127}, 3, {AM_MidiEvent(3, 0, 1.f, 1.f, 4), AM_MidiEvent(1, 0, 1.f, 1.f, 4)}},
      {{0xF8}, 0, {}},
      {{0x40, 1, 2}, 0, {}},
      {{0x90, 60}, 0, {}},  // cut short
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine.processMidiMessage(c.bytes.data(), std::int32_t(c.bytes.size()), 4),
              c.consumed)
        << int(c.bytes[0]);
    EXPECT_EQ(takeBlock(engine), c.events) << int(c.bytes[0]);
  }
}

TEST(MidiIntake, AULabZeroesTimesAndEventsBeforeEngageAreDropped) {
  auto fresh = std::make_unique<trx_test::TestEngine>(0, 0, 0, "AULab");
  fresh->addMidiEvent(0, 0, 60.f, 1.f, 30);
  EXPECT_TRUE(takeBlock(*fresh).empty());
  fresh->engage();
  fresh->addMidiEvent(0, 0, 60.f, 1.f, 30);
  // For the host AULab time 30 comes out as 0.
  EXPECT_EQ(takeBlock(*fresh), (std::vector<AM_MidiEvent>{AM_MidiEvent(0, 0, 60.f, 1.f, 0)}));
}

TEST(MidiIntake, BankSelectIsStoredAndQueuesNothing) {
  EngagedEngine fixture;
  fixture.engine->handleMidiController(0, 0, 5, 0);
  EXPECT_EQ(fixture.engine->midiBank(), 5);
  EXPECT_TRUE(takeBlock(*fixture.engine).empty());
}

TEST(MidiIntake, ControlAAndBControllersAlsoSendTheirOwnEvents) {
  EngagedEngine fixture;
  auto& engine = *fixture.engine;
  AM_ParaMan* pm = engine.paraMan();
  // Turns a table constant into the index setParameterValue takes: constant to local row, then
  // local row to core index.
  auto core = [&](std::int32_t row) { return pm->coreIndex(pm->coreTable().fixedLocalIndex(row)); };
  engine.setParameterValue(core(AM_CoreParameterTable::kCtrlA), 2.f, false);
  engine.setParameterValue(core(AM_CoreParameterTable::kCtrlB), 11.f, false);
  // Controller 2 is Control A here, so an event of type 16 goes out ahead of the usual type 1,
  // both with 127 scaled to 1. Controller 12 is neither A nor B and gets type 1 alone.
  engine.handleMidiController(3, 2, 127, 5);
  engine.handleMidiController(3, 11, 0, 6);
  engine.handleMidiController(3, 12, 64, 7);
  EXPECT_EQ(takeBlock(engine),
            (std::vector<AM_MidiEvent>{
                AM_MidiEvent(16, 3, 2.f, 1.f, 5), AM_MidiEvent(1, 3, 2.f, 1.f, 5),
                AM_MidiEvent(17, 3, 11.f, 0.f, 6), AM_MidiEvent(1, 3, 11.f, 0.f, 6),
                AM_MidiEvent(1, 3, 12.f, 64.f / 127.f, 7)}));
  // Controller 0 as Control A means none.
  engine.setParameterValue(core(AM_CoreParameterTable::kCtrlA), 0.f, false);
  engine.handleMidiController(3, 2, 127, 5);
  EXPECT_EQ(takeBlock(engine), (std::vector<AM_MidiEvent>{AM_MidiEvent(1, 3, 2.f, 1.f, 5)}));
}

TEST(MidiIntake, ADirectParameterChangeActsAtOnceAndOtherTypesAreIgnored) {
  EngagedEngine fixture;
  auto& engine = *fixture.engine;
  AM_ParaMan* pm = engine.paraMan();
  const std::int32_t page =
      pm->coreIndex(pm->coreTable().fixedLocalIndex(AM_CoreParameterTable::kPAGE));
  // For type 7 the id is a parameter index and value1 the new value. The change can be read before
  // any buffer swap, and the empty block at the end shows that it was not queued as well.
  engine.addMidiEvent(7, page, 9.f, 0.f, 12);
  EXPECT_EQ(engine.getParameterValue(page, false), 9.f);
  engine.addMidiEvent(5, 0, 1.f, 1.f, 0);
  engine.addMidiEvent(18, 0, 60.f, 1.f, 0);
  EXPECT_TRUE(takeBlock(engine).empty());
}

}  // namespace

}  // namespace
}  // namespace midi_intake_test_cpp
