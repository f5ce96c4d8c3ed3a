// The voice circuit's event intake: note history and held counts, the sustain pedal, all notes
// off, pressure and controllers, its internal parameters and its messages.
#include <gtest/gtest.h>

#include <vector>

#include "AM_Object.h"
#include "AM_VoiceCircuit.h"
#include "VoiceTestSupport.h"

namespace voice_intake_test_cpp {
namespace {

using trx_test::GateRecord;
using trx_test::VoiceEngine;
using VCP = AM_VoiceCircuitParameters;

namespace {

// Records the codes broadcast on the engine's object host.
class MessageSpy : public AM_Object {
 public:
  explicit MessageSpy(AM_ObjectHost* host) { setHost(host); }
  // Passes the message on after noting its code, so the base class still handles it as usual.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
    codes.push_back(code);
    AM_Object::receive(sender, code, argument, data);
  }
  // Counts over the spy's whole life, as the codes are never cleared. A later check that expects
  // the same number as before therefore proves that no further message came.
  std::int32_t count(std::int32_t code) const {
    std::int32_t n = 0;
    for (std::int32_t c : codes) n += c == code ? 1 : 0;
    return n;
  }
  std::vector<std::int32_t> codes;
};

// Answers how many presses of the key are still open on the channel, not just whether it is down:
// two presses without a release give 2.
std::int32_t channelHeld(VoiceEngine& engine, std::int32_t key, std::int32_t channel = 0) {
  return engine.voices()->channelState(channel).held[key];
}

// The keys are packed eight to a byte, lowest bit first: key 60 is in byte 60 / 8 = 7 at bit 60 %
// 8 = 4.
bool keyPressedBit(VoiceEngine& engine, std::int32_t key) {
  return (engine.voices()->parameters()->keyPressed[key / 8] >> (key % 8)) & 1;
}

}  // namespace

TEST(VoiceIntake, KeyZeroIsIgnored) {
  VoiceEngine engine;
  engine.start();
  engine.noteOn(0, 0);
  engine.renderChunks(2);
  // The key must be dropped before it enters the note history, not merely stay silent, so the
  // index is checked as well as the gates.
  EXPECT_EQ(engine.voices()->historyIndex(), 0);
  EXPECT_TRUE(engine.recorder()->events.empty());
}

TEST(VoiceIntake, ASecondPressOfAHeldKeyKeepsItHeldAfterOneRelease) {
  VoiceEngine engine;
  engine.start();
  engine.noteOn(0, 60);
  // Times are absolute frames and a chunk has 64 of them, so this press falls into the second
  // chunk and renderChunks(2) covers both.
  engine.noteOn(64, 60);
  engine.renderChunks(2);
  EXPECT_EQ(channelHeld(engine, 60), 2);
  EXPECT_EQ(engine.voices()->data()->heldCounts[60], 2);
  engine.noteOff(128, 60);
  engine.renderChunks(1);
  EXPECT_EQ(channelHeld(engine, 60), 1);
  // The bit follows the count, not the latest event: it stays set while one press is open and is
  // cleared only when the count reaches 0.
  EXPECT_TRUE(keyPressedBit(engine, 60));
  engine.noteOff(192, 60);
  engine.renderChunks(1);
  EXPECT_EQ(channelHeld(engine, 60), 0);
  EXPECT_FALSE(keyPressedBit(engine, 60));
}

TEST(VoiceIntake, ThePedalDefersNoteOffsAndItsReleaseSendsExactlyThatMany) {
  VoiceEngine engine;
  engine.start();
  for (std::int32_t i = 0; i < 3; ++i) engine.noteOn(0, 60);
  engine.noteOn(0, 64);
  engine.pedal(64, true);
  engine.noteOff(128, 60);
  engine.noteOff(128, 60);
  engine.noteOff(128, 64);
  engine.renderChunks(4);
  // This is a reference to the live state, so the checks after the pedal's release see the new
  // counts without fetching it again.
  const AM_VoiceCircuit::ChannelState& ch = engine.voices()->channelState(0);
  EXPECT_EQ(ch.deferredOffs[60], 2);
  EXPECT_EQ(ch.deferredOffs[64], 1);
  EXPECT_EQ(ch.held[60], 3) << "a deferred note-off only counts";
  EXPECT_EQ(ch.held[64], 1);
  for (const auto& e : engine.recorder()->events) EXPECT_NE(e.gate, 0) << "no voice released yet";

  // Four chunks have been rendered, so frame 256 starts the next one. The deferred note-offs now
  // take effect: key 60 goes from 3 to 3 - 2 = 1 and stays pressed, key 64 from 1 to 0.
  engine.pedal(256, false);
  engine.renderChunks(2);
  EXPECT_EQ(ch.deferredOffs[60], 0);
  EXPECT_EQ(ch.deferredOffs[64], 0);
  EXPECT_EQ(ch.held[60], 1) << "two of three presses of 60 were let go";
  EXPECT_EQ(ch.held[64], 0);
  EXPECT_TRUE(keyPressedBit(engine, 60));
  EXPECT_FALSE(keyPressedBit(engine, 64));
}

TEST(VoiceIntake, InMonoThePedalDefersOnlyTheLastHeldKey) {
  VoiceEngine engine;
  engine.start();
  // Mode 1 is "mono", the second name in the mode list.
  engine.setVoiceParameter(VCP::kMode, 1.f);
  engine.noteOn(0, 60);
  engine.noteOn(0, 64);
  engine.pedal(0, true);
  // Key 60 is still down, so this release is not deferred even though the pedal is held. Only the
  // release of 60 further down, which would leave no key, waits for the pedal.
  engine.noteOff(64, 64);
  engine.renderChunks(2);
  const AM_VoiceCircuit::ChannelState& ch = engine.voices()->channelState(0);
  EXPECT_EQ(ch.deferredOffs[64], 0) << "one of two held keys is let go at once";
  EXPECT_EQ(ch.held[64], 0);
  engine.noteOff(128, 60);
  engine.renderChunks(1);
  EXPECT_EQ(ch.deferredOffs[60], 1) << "the last held key is deferred";
  EXPECT_EQ(ch.held[60], 1);
}

TEST(VoiceIntake, AllNotesOffReleasesEverythingAndClearsTheCounts) {
  VoiceEngine engine;
  engine.start();
  engine.noteOn(0, 60);
  engine.noteOn(0, 64);
  engine.noteOn(0, 67);
  engine.pedal(0, true);
  engine.noteOff(64, 67);
  engine.renderChunks(2);
  // Event type 6 is all notes off. It arrives while the pedal is down and the note-off of 67 is
  // still deferred, so it has to clear the pedal state and the deferred counts too.
  engine.event(128, 6, 0, 0.f, 0.f);
  engine.renderChunks(2);
  AM_VoiceCircuit& vc = *engine.voices();
  for (std::int32_t k = 0; k < 128; ++k) {
    EXPECT_EQ(vc.channelState(0).held[k], 0);
    EXPECT_EQ(vc.data()->heldCounts[k], 0);
    EXPECT_EQ(vc.channelState(0).deferredOffs[k], 0);
  }
  EXPECT_EQ(vc.channelState(0).sustain, 0);
  EXPECT_EQ(vc.data()->sustain, 0);
  std::int32_t releases = 0;
  for (const auto& e : engine.recorder()->events) releases += e.gate == 0 ? 1 : 0;
  // One release per note: 67 is included because the pedal had kept it sounding, and no note may
  // be released twice.
  EXPECT_EQ(releases, 3);
  for (std::int32_t v = 0; v < AM_VoiceCircuit::kMaxVoices; ++v)
    EXPECT_NE(vc.voice(v).state, voiceData::noteOn);
}

TEST(VoiceIntake, AllNotesOffEndsAKeyPressedMoreOftenThanReleased) {
  // Note-offs lost on the way (or a second keyboard) leave a key with more presses than
  // releases: all notes off must still end its voices.
  for (std::int32_t presses : {2, 3, 6}) {
    VoiceEngine engine;
    engine.start();
    // One press per chunk, so presses + 1 chunks take in all of them before the event is sent.
    for (std::int32_t i = 0; i < presses; ++i) engine.noteOn(64 * i, 60);
    engine.noteOn(0, 64);
    engine.renderChunks(presses + 1);
    engine.event(engine.chunkIndex() * 64, 6, 0, 0.f, 0.f);
    engine.renderChunks(2);
    AM_VoiceCircuit& vc = *engine.voices();
    EXPECT_EQ(vc.channelState(0).held[60], 0) << presses;
    for (std::int32_t v = 0; v < AM_VoiceCircuit::kMaxVoices; ++v) {
      EXPECT_NE(vc.voice(v).state, voiceData::noteOn) << presses << " presses, voice " << v;
      // A note still waiting for its voice has to be dropped as well, or it would start after the
      // panic.
      EXPECT_NE(vc.voice(v).state, voiceData::noteOnPending) << presses << " presses, voice " << v;
    }
  }
}

TEST(VoiceIntake, AllNotesOffEndsEveryVoiceInEveryModeAndPriority) {
  // A panic with four keys held: no voice may start again (mono and legato go back to a held
  // key when the sounding one is let go) and the output ends with the release.
  struct Case {
    const char* mode;
    const char* priority;
  };
  const Case cases[] = {{"mono", "last"},   {"mono", "lowest"},   {"mono", "highest"},
                        {"legato", "last"}, {"legato", "lowest"}, {"poly", "last"},
                        {"duo", "last"},    {"mono", "last"}};
  for (const Case& c : cases) {
    VoiceEngine engine;
    engine.start();
    // Sets a parameter by the name of its value, which keeps the cases independent of list
    // positions. The lookup needs the engine's index, the write only the circuit's own constant.
    auto named = [&](std::int32_t own, const char* name) {
      const std::int32_t index =
          engine.indexOf(engine.voices(), engine.voices()->ownParameterBase() + own);
      engine.setVoiceParameter(own, engine.getValueForValueString(index, name, false));
    };
    named(VCP::kMode, c.mode);
    named(VCP::kPriority, c.priority);
    // Renders a chunk so that mode and priority are in force before the first key arrives.
    engine.renderChunks(1);
    for (const std::int32_t key : {60, 64, 67, 72}) engine.noteOn(engine.chunkIndex() * 64, key);
    engine.renderChunks(4);
    // Only events from here on are judged, since the gates that started the four notes are
    // legitimate.
    const std::size_t before = engine.recorder()->events.size();
    engine.event(engine.chunkIndex() * 64, 6, 0, 123.f, 0.f);
    engine.renderChunks(200);
    for (std::size_t e = before; e < engine.recorder()->events.size(); ++e) {
      const GateRecord& r = engine.recorder()->events[e];
      // Gates 1 and 3 both count as a start; releases are expected and pass.
      EXPECT_TRUE(r.gate != 1 && r.gate != 3)
          << c.mode << " " << c.priority
          << ": a voice started after all notes off: " << engine.recorder()->log();
    }
    // Measures only the last 20 of the 200 chunks, which leaves the releases 180 chunks, or 11520
    // frames, to fade out.
    EXPECT_LT(trx_test::peak(engine.left, engine.left.size() - 64 * 20, engine.left.size()), 1e-4)
        << c.mode << " " << c.priority;
  }
}

TEST(VoiceIntake, InternalNoteParametersPlayAndEndANote) {
  VoiceEngine engine;
  engine.start();
  engine.setVoiceParameter(VCP::kInternalNote, 60.f);
  engine.setVoiceParameter(VCP::kInternalVelocity, 90.f);
  engine.renderChunks(2);
  // Two parameter writes must give one note, not one for each write.
  ASSERT_EQ(engine.recorder()->events.size(), 1u);
  EXPECT_EQ(engine.recorder()->events[0].gate, 1);
  // The velocity is scaled to 0..1 by 127, so 90 gives about 0.709.
  EXPECT_NEAR(engine.recorder()->events[0].level, 90.f / 127.f, 1e-6);
  EXPECT_EQ(engine.voices()->voice(0).note().channel, 0);
  // Velocity 0 ends the note. The note parameter still holds 60, which tells the circuit which key
  // to release.
  engine.setVoiceParameter(VCP::kInternalVelocity, 0.f);
  engine.renderChunks(2);
  ASSERT_EQ(engine.recorder()->events.size(), 2u);
  EXPECT_EQ(engine.recorder()->events[1].gate, 0) << "a note-off for key 60 on channel 0";
  EXPECT_EQ(channelHeld(engine, 60), 0);
}

TEST(VoiceIntake, ControllersAndTheirMeters) {
  VoiceEngine engine;
  engine.start();
  // The first chunk delivers the events of the internal controllers' defaults.
  engine.renderChunks(1);
  // Event types and controller slots are numbered differently: type 2 lands in slot 1, type 3 in
  // slot 0, 16 in slot 2 and 17 in slot 3. Type 4 is pressure, with the key as its first value.
  engine.event(64, 2, 3, 0.f, -0.5f);
  engine.event(64, 3, 3, 0.f, 0.25f);
  engine.event(64, 16, 3, 0.f, 0.75f);
  engine.event(64, 17, 3, 0.f, 1.f);
  engine.event(64, 4, 3, 61.f, 0.4f);
  engine.renderChunks(1);
  const AM_VoiceCircuit::ChannelState& ch = engine.voices()->channelState(3);
  EXPECT_EQ(ch.controllers[0], 0.25f);
  EXPECT_EQ(ch.controllers[1], -0.5f);
  EXPECT_EQ(ch.controllers[2], 0.75f);
  EXPECT_EQ(ch.controllers[3], 1.f);
  EXPECT_EQ(ch.polyPressure[61], 0.4f);
  EXPECT_EQ(ch.polyPressure[60], 0.f);
  // Meters show percent: 0.25 becomes 25 and the bend of -0.5 becomes -50.
  EXPECT_EQ(engine.voices()->controllerParameter(1), 25.f) << "ModWheel Meter";
  EXPECT_EQ(engine.voices()->controllerParameter(3), -50.f) << "PitchWheel Meter";
  // Channel pressure sets every key; events of unknown types or channels change nothing.
  engine.event(128, 4, 3, -1.f, 0.2f);
  // Each of these two events is wrong in one respect only: the first has a known type but channel
  // 16, the second a valid channel but type 18. Slot 0 must keep its 0.25.
  engine.event(128, 3, 16, 0.f, 0.9f);
  engine.event(128, 18, 3, 0.f, 0.9f);
  engine.renderChunks(1);
  EXPECT_EQ(ch.polyPressure[0], 0.2f);
  EXPECT_EQ(ch.polyPressure[127], 0.2f);
  EXPECT_EQ(engine.voices()->data()->channelPressure, 0.2f);
  EXPECT_EQ(ch.controllers[0], 0.25f);
}

TEST(VoiceIntake, NotesActiveAndVoiceMessages) {
  VoiceEngine engine;
  engine.start();
  // Declared after the engine, so it is destroyed before the engine whose host it joined.
  MessageSpy spy(engine.objectHost());
  engine.noteOn(0, 60);
  engine.noteOn(0, 64);
  engine.renderChunks(2);
  // Two notes in the same chunk are announced once, since the message marks the change from
  // silence to playing.
  EXPECT_EQ(spy.count(AM_VoiceCircuit::kMsgNotesActive), 1);
  EXPECT_EQ(engine.voices()->getActiveGateMask(), 0x3u);
  engine.noteOff(128, 60);
  engine.renderChunks(1);
  EXPECT_EQ(spy.count(AM_VoiceCircuit::kMsgNotesEnded), 0) << "a note still sounds";
  // The mask has one bit per voice: voices 0 and 1 give 0x3, and with voice 0 released 0x2 is
  // left.
  EXPECT_EQ(engine.voices()->getActiveGateMask(), 0x2u);
  engine.noteOff(192, 64);
  // Forty chunks give the release time to finish, as the voices end later than the notes.
  engine.renderChunks(40);
  EXPECT_EQ(spy.count(AM_VoiceCircuit::kMsgNotesEnded), 1);
  EXPECT_EQ(spy.count(AM_VoiceCircuit::kMsgVoicesEnded), 1) << "once, when the last voice ends";
  EXPECT_EQ(engine.voices()->getActiveGateMask(), 0u);

  // Another circuit's notes silence the circuit's own announcements.
  engine.voices()->receive(&spy, AM_VoiceCircuit::kMsgNotesActive, 0, nullptr);
  engine.noteOn(engine.chunkIndex() * 64, 67);
  engine.renderChunks(1);
  // Still 1, the announcement of the first two notes: the new note added none.
  EXPECT_EQ(spy.count(AM_VoiceCircuit::kMsgNotesActive), 1);
}

TEST(VoiceIntake, AStateOfAnOldRevisionIsBroughtUpToDate) {
  VoiceEngine engine;
  engine.start();
  AM_VoiceCircuit& vc = *engine.voices();
  engine.setVoiceParameter(VCP::kFineTune, 10.f);
  engine.setVoiceParameter(VCP::kVoices, 0.f);      // "few": 2 voices
  engine.setVoiceParameter(VCP::kVoiceStack, 4.f);  // larger than the voices
  std::int32_t mode = 0;
  // The argument is the revision of the state that was read. 2000 is not above 2405, so the fine
  // tune of 10 is doubled to 20.
  vc.receive(nullptr, AM_VoiceCircuit::kMsgStateRead, 2000, &mode);
  EXPECT_EQ(vc.parameters()->fineTune, 20.f);
  // Two voices already hold a stack of 2 (the stack never exceeds the voice count).
  EXPECT_EQ(vc.parameters()->voices, 0);

  vc.receive(nullptr, AM_VoiceCircuit::kMsgStateRead, 3000, &mode);
  EXPECT_EQ(vc.parameters()->fineTune, 20.f) << "only revisions up to 2405 double it";

  // A locked fine tune stays.
  const std::int32_t index = engine.indexOf(&vc, vc.ownParameterBase() + VCP::kFineTune);
  // The lock is set on this engine's record of the parameter. Without it, revision 100 would
  // double the value again, from 20 to 40.
  engine.paraMan()->editableRecord(index)->flags |= k_locked;
  vc.receive(nullptr, AM_VoiceCircuit::kMsgStateRead, 100, &mode);
  EXPECT_EQ(vc.parameters()->fineTune, 20.f);
}

}  // namespace
}  // namespace voice_intake_test_cpp
