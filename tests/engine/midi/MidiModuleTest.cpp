// MIDI modules, controller events and the product's modulation menu.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ControlEvent.h"
#include "LogCapture.h"
#include "MM_MidiModule.h"
#include "ProductMenu.h"

namespace midi_module_test_cpp {
namespace {

namespace {

// Records the notes and controls that reach it.
class Recorder : public MM_MidiModule {
 public:
  void note(MM_Note n) override { notes.push_back(n); }
  void control(ControlEvent e) override { controls.push_back(e); }
  std::vector<MM_Note> notes;
  std::vector<ControlEvent> controls;
};

// Handles nothing itself: everything goes on to the next module.
class PassOn : public MM_MidiModule {};

// Builds little-endian bytes by shifting, so the result does not depend on the machine's own byte
// order.
std::string words(std::initializer_list<std::uint32_t> list) {
  std::string bytes;
  for (std::uint32_t w : list)
    for (int i = 0; i < 4; ++i) bytes += char((w >> (8 * i)) & 0xFF);
  return bytes;
}

}  // namespace

TEST(MidiModule, NotesAndControllersAreDispatched) {
  trx_test::LogCapture log;
  Recorder recorder;
  PassOn first;
  // With PassOn in front, the inherited handlers have to forward what they decode before the
  // recorder can see it.
  first.setNext(&recorder);

  struct NoteCase {
    float key;
    bool passed;
    std::int32_t expected;
  };
  // 127.5 is dropped, so the key is not simply truncated to 127 before the upper check. A key of
  // -1 is logged and still passed on.
  for (const NoteCase& c : {NoteCase{127.f, true, 127}, NoteCase{127.5f, false, 0},
                            NoteCase{128.f, false, 0}, NoteCase{-1.f, true, -1}}) {
    recorder.notes.clear();
    // The result is true for dropped notes too: it tells that the event type was dealt with, not
    // that a note went out.
    EXPECT_TRUE(first.handleMidiEvent(AM_MidiEvent(0, 3, c.key, 0.5f, 0)));
    ASSERT_EQ(recorder.notes.size(), c.passed ? 1u : 0u) << c.key;
    if (c.passed) {
      EXPECT_EQ(recorder.notes[0].key, c.expected);
      EXPECT_EQ(recorder.notes[0].channel, 3);
      EXPECT_EQ(recorder.notes[0].velocity, 0.5f);
    }
  }
  EXPECT_TRUE(log.contains("key -1 not in range 0-127"));

  struct ControlCase {
    std::int32_t type;
    float first;
    std::int32_t controller;
  };
  // Type 1 takes the controller number from value1, types 2 and 3 use the fixed numbers -1 and 1,
  // and type 4 adds 1100 to value1: 60 becomes 1160 and -1 becomes 1099.
  for (const ControlCase& c :
       {ControlCase{1, 7.f, 7}, ControlCase{2, 0.f, -1}, ControlCase{3, 0.f, 1},
        ControlCase{4, -1.f, 1099}, ControlCase{4, 60.f, 1160}}) {
    recorder.controls.clear();
    EXPECT_TRUE(first.handleMidiEvent(AM_MidiEvent(c.type, 2, c.first, 0.25f, 0)));
    ASSERT_EQ(recorder.controls.size(), 1u);
    EXPECT_EQ(recorder.controls[0].controller, c.controller) << c.type;
    EXPECT_EQ(recorder.controls[0].channel, 2);
    EXPECT_EQ(recorder.controls[0].value, 0.25f);
  }
  // Type 7 runs down the chain to the null module, which does not handle it.
  EXPECT_FALSE(first.handleMidiEvent(AM_MidiEvent(7, 0, 0.f, 0.f, 0)));
}

TEST(MidiModule, NullModuleRefusesANextModule) {
  trx_test::LogCapture log;
  Recorder recorder;
  EXPECT_THROW(MM_MidiModule::null().setNext(&recorder), const char*);
  EXPECT_TRUE(log.contains("Can't setNext on null object!"));
  // The null module is its own next, so following next() from it does not lead to a null pointer.
  EXPECT_EQ(MM_MidiModule::null().next(), &MM_MidiModule::null());
}

TEST(ControlEventTest, SerialisedFormsBothWays) {
  ControlEvent event(1, 74, 0.75f);
  std::ostringstream out(std::ios::binary);
  event.writeTo(out);
  // Twelve bytes hold the marker 864, the controller and the value, which leaves no room for the
  // channel.
  EXPECT_EQ(out.str().size(), 12u);
  ControlEvent copy;
  std::istringstream in(out.str(), std::ios::binary);
  copy.readFrom(in);
  EXPECT_EQ(copy.controller, 74);
  EXPECT_EQ(copy.value, 0.75f);

  // The older form without the marker.
  float value = 0.5f;
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  // Without 864 in front, the first word is taken as the controller number itself.
  std::istringstream old(words({5, bits}), std::ios::binary);
  copy.readFrom(old);
  EXPECT_EQ(copy.controller, 5);
  EXPECT_EQ(copy.value, 0.5f);

  // A stream that runs dry changes nothing.
  std::istringstream cut(words({864, 9}), std::ios::binary);
  // Marker and controller 9 are present but the value is not. The copy keeps the 5 from the read
  // before, so no field may be set until the whole event has arrived.
  copy.readFrom(cut);
  EXPECT_FALSE(cut);
  EXPECT_EQ(copy.controller, 5);
}

TEST(ProductMenuTest, LookupsAndTypedAbbreviations) {
  const ProductMenu* menu = findModulationMenuEntry("ModulationMenu", "Trommelux");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->entries.size(), 27u);
  EXPECT_EQ(findModulationMenuEntry("ModulationMenu", ""), nullptr);
  EXPECT_EQ(findModulationMenuEntry("Modulation", "Trommelux"), nullptr);

  struct Case {
    const char* typed;
    const char* name;
  };
  // The typed text need not be a plain prefix: kf2 finds KeyFollow2, and LR finds LFO Random, so
  // capitals and small letters both work. Where several names fit, one is chosen: ls gives LFO
  // Square, and the further letter in lsi leads to LFO Sine.
  for (const Case& c :
       {Case{"lt", "LFO Triangle"}, Case{"l", "LFO Triangle"}, Case{"cb", "Control B"},
        Case{"cv2", "CV2"}, Case{"LR", "LFO Random"}, Case{"x", nullptr}, Case{"kf2", "KeyFollow2"},
        Case{"ls", "LFO Square"}, Case{"lsi", "LFO Sine"}}) {
    const ProductMenuEntry* entry = findItemByNamePrefix(menu, c.typed);
    // A null name marks text that must find nothing; the continue keeps the absent entry from
    // being dereferenced.
    if (!c.name) {
      EXPECT_EQ(entry, nullptr) << c.typed;
      continue;
    }
    ASSERT_NE(entry, nullptr) << c.typed;
    EXPECT_EQ(entry->name, c.name) << c.typed;
  }
  EXPECT_EQ(findItemByNamePrefix(nullptr, "l"), nullptr);

  char slot[32] = "Name";
  EXPECT_EQ(clearNameSlot(slot), slot);
  EXPECT_EQ(slot[0], 0);
}

}  // namespace
}  // namespace midi_module_test_cpp
