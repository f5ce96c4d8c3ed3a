/*
 * Exercises the audio preference enums, the per-product preference store built on them, and the
 * MIDI-assign messages that store answers. The plain tests build or acquire a store from a product
 * identity and read its choices back by name. The fixture tests send a subject and body to the
 * store, then compare the effects of that one edit: the map in memory, the map file in a temporary
 * folder, the texts queued for the editor and the notices on the engine's host. The queue has to
 * be drained between edits, because a drain returns everything queued since the last one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AM_AudioPrefEnums.h"
#include "AM_InterComObject.h"
#include "AM_PreferencesAudio.h"
#include "AudioPreferenceExtractor.h"
#include "LogCapture.h"
#include "MidiAssignMap.h"
#include "TempDataFolder.h"
#include "TestEngine.h"

namespace preferences_audio_test_cpp {
namespace {

using trx_test::param;
using trx_test::TestEngine;
using trx_test::TestModule;

namespace {

// The final true selects the option set that includes the two control defaults; the same call with
// false gives a store that has no "Control A Default". The texts also reappear in the names of the
// files these tests read and write.
ProductIdentity instrument() {
  return makeProductIdentity("Trommelux", "Qorv", "Trommelux", "Trommelux", true);
}

std::string chosen(const AM_PreferencesAudio& preferences, const char* key) {
  const AudioPrefEnum* value = preferences.findPreference(key);
  return value ? value->getName() : "<none>";
}

// Listens for the preference update notice on the engine's host.
class NoticeProbe : public AM_Object {
 public:
  // Sender and payload are ignored and codes other than 191 are dropped, so unrelated traffic on
  // the host cannot disturb the count.
  void receive(AM_Object*, std::int32_t code, std::int32_t, void*) override {
    if (code == 191) ++notices;
  }
  // A running total for the whole test, not reset by a drain: 1 after the first edit, 3 after the
  // third.
  int notices = 0;
};

// An engine with an InterCom module, a module to assign, and the product's audio preferences
// with an empty MIDI-assign map, as the engine sets them up.
struct AssignFixture : testing::Test {
  AssignFixture() {
    interCom = engine.add(new AM_InterComObject(&engine), engine.paraMan());
    env = engine.add(new TestModule(&engine, "ENV1: Env1",
                                    {param("Atk", "Attack", k_float, 0, 100, 0, k_automatable)}));
    engine.engage();
    engine.setInterCom(interCom);
    // The store owns the map once it is moved in. The engine, by contrast, gets only a raw pointer
    // to the store, which stays owned by this fixture.
    preferences = std::make_unique<AM_PreferencesAudio>(instrument());
    preferences->setMidiAssignMap(std::make_unique<MidiAssignMap>());
    engine.setAudioPreferences(preferences.get());
    probe.setMessageMask(0x1);
    probe.setHost(engine.objectHost());
  }
  // The probe and the preferences are declared after the engine, so they are destroyed before it.
  // Both links are cut here first; otherwise the engine would still point at them while it is
  // itself being torn down.
  ~AssignFixture() override {
    probe.setHost(nullptr);
    engine.setAudioPreferences(nullptr);
  }

  // Dereferences without a check, which holds because the constructor installs a map before a test
  // body runs.
  MidiAssignMap& map() { return *preferences->midiAssignMap(); }
  // Delivers a message as if the InterCom had passed it on, with the engine as the provider that
  // turns names such as ENV1:Atk into parameter indices.
  void receive(const char* subject, const char* body) {
    preferences->receiveCom(subject, body, interCom, &engine);
  }
  // Empties the outgoing queue. The count is taken once, since each read of kMessageOut removes a
  // text, and the lock is held throughout so that count and reads agree. Each text is copied into
  // a string before the next read.
  std::vector<std::string> drain() {
    std::lock_guard<std::recursive_mutex> guard(AM_InterComObject::ringLock());
    std::vector<std::string> texts;
    for (std::int32_t n = interCom->queuedCount(); n > 0; --n)
      texts.push_back(
          static_cast<const char*>(interCom->getParameterData(AM_InterComObject::kMessageOut)));
    return texts;
  }
  std::string file() const { return data.read("com.Qorv.Trommelux.midiassign.txt"); }

  // The log and the data folder come before the engine so that they exist when it is built and
  // outlast it when it goes.
  trx_test::LogCapture log;
  trx_test::TempDataFolder data;
  TestEngine engine;
  AM_InterComObject* interCom = nullptr;
  TestModule* env = nullptr;
  std::unique_ptr<AM_PreferencesAudio> preferences;
  NoticeProbe probe;
};

}  // namespace

TEST(AudioPrefEnums, ValuesAreFoundByTheirExactNames) {
  const MidiControlSmoothing* light = MidiControlSmoothing::named("LIGHT");
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->index(), 1);
  EXPECT_EQ(light->getKey(), "SmoothMidiCtrls");
  EXPECT_EQ(light->getSettingId(), 4);
  // Both lookups return the same shared object, so values can be compared by pointer. The next
  // check shows that matching is case-sensitive.
  EXPECT_EQ(light->findValue("SMOOTH"), MidiControlSmoothing::named("SMOOTH"));
  EXPECT_EQ(light->findValue("smooth"), nullptr);
  EXPECT_EQ(light->values().size(), 3u);
  EXPECT_EQ(BaseLatency::named("YES")->getSettingId(), 1);
  EXPECT_EQ(Multicore_NumberOfThreads::named("8")->index(), 8);
  EXPECT_EQ(XY_AutoSetup::named("if empty")->index(), 2);

  // Entry 0 is "none" and the remaining 119 are controllers, so list position, index and CC number
  // coincide: a[2] is "CC 2 Breath" with index 2.
  const auto& a = ControlADefaultCC::all();
  const auto& b = ControlBDefaultCC::all();
  ASSERT_EQ(a.size(), 120u);
  EXPECT_EQ(a[0]->getName(), "none");
  EXPECT_EQ(a[2]->getName(), "CC 2 Breath");
  EXPECT_EQ(a[2]->index(), 2);
  // The two lists have the same layout but separate objects, because each value carries the key of
  // its own option. The casts make pointers to different classes comparable.
  EXPECT_NE(static_cast<const void*>(a[2]), static_cast<const void*>(b[2]));
  EXPECT_EQ(b[11]->getKey(), "Control B Default");
  EXPECT_EQ(a[1]->findValue("None"), nullptr);

  // A copy lives outside the shared list, yet its lookups still lead to the shared objects.
  const MidiControlSmoothing copy(*light);
  EXPECT_EQ(copy.getName(), "LIGHT");
  EXPECT_EQ(copy.findValue("OFF"), MidiControlSmoothing::named("OFF"));
}

TEST(AudioPreferences, ProductsRegisterTheirOptionsWithDefaults) {
  // Must exist before the store is constructed, or the creation message checked below would be
  // missed.
  trx_test::LogCapture log;
  AM_PreferencesAudio preferences(instrument());
  EXPECT_TRUE(log.contains("new instance of  AM_PreferencesAudio created for Trommelux # "));
  EXPECT_EQ(preferences.optionCount(), 4);
  EXPECT_EQ(chosen(preferences, "SmoothMidiCtrls"), "LIGHT");
  EXPECT_EQ(chosen(preferences, "BaseLatencyBuffer16"), "YES");
  EXPECT_EQ(chosen(preferences, "Control A Default"), "CC 2 Breath");
  EXPECT_EQ(chosen(preferences, "Control B Default"), "CC 11 Expression");
  EXPECT_EQ(preferences.findPreference("Control B Default")->index(), 11);
  char text[64];
  // The text is key and value name joined by a colon. A key the product has not registered gives
  // false instead.
  EXPECT_TRUE(preferences.formatPreference(text, sizeof text, "SmoothMidiCtrls"));
  EXPECT_STREQ(text, "SmoothMidiCtrls:LIGHT");
  EXPECT_FALSE(preferences.formatPreference(text, sizeof text, "Number Of Threads"));

  AM_PreferencesAudio effect(makeProductIdentity("Fx", "Qorv", "Fx", "Fx", false));
  EXPECT_EQ(chosen(effect, "RT Latency Compensation"), "NO");
  EXPECT_EQ(effect.findPreference("Control A Default"), nullptr);
}

TEST(AudioPreferences, FileEntriesSwitchOnlyKnownValuesOfRegisteredKeys) {
  trx_test::LogCapture log;
  AM_PreferencesAudio preferences(instrument());
  AudioPreferenceExtractor extractor(preferences);
  extractor.setPreference("AudioPrefs", "SmoothMidiCtrls", "SMOOTH", 0, 3, 0);
  EXPECT_EQ(chosen(preferences, "SmoothMidiCtrls"), "SMOOTH");
  // Only the case differs from the accepted value. The entry is logged and the earlier choice
  // stays, with no fall back to the default LIGHT.
  extractor.setPreference("AudioPrefs", "SmoothMidiCtrls", "smooth", 0, 3, 0);
  EXPECT_EQ(chosen(preferences, "SmoothMidiCtrls"), "SMOOTH");
  EXPECT_TRUE(log.contains("didn't find matching preference value for \"smooth\""));
  extractor.setPreference("AudioPrefs", "Control A Default", "None", 0, 3, 0);
  EXPECT_EQ(chosen(preferences, "Control A Default"), "CC 2 Breath");
  extractor.setPreference("AudioPrefs", "Control A Default", "CC 1 Mod Wheel", 0, 3, 0);
  EXPECT_EQ(preferences.findPreference("Control A Default")->index(), 1);
  // An entry from a file can switch an option but not create one, so the key remains unknown
  // afterwards.
  extractor.setPreference("AudioPrefs", "Number Of Threads", "8", 0, 3, 0);
  EXPECT_EQ(preferences.findPreference("Number Of Threads"), nullptr);
  // Key and value would both be acceptable, but the entry is passed over: its section is not
  // AudioPrefs, and its fifth argument is 0 where the entries above have 3.
  extractor.setPreference("AllViews", "BaseLatencyBuffer16", "NO", 0, 0, 0);
  EXPECT_EQ(chosen(preferences, "BaseLatencyBuffer16"), "YES");
}

TEST(AudioPreferences, SharedPerProductLoadedFromTheFileAndLimitedTo32) {
  trx_test::LogCapture log;
  trx_test::TempDataFolder data;
  // Has to be written before the first acquire, which is when the store reads its file.
  data.write("com.Qorv.Trommelux.Preferences.txt",
             "V_PROPERTY name='Author' id='0' value=''\n"
             "V_PROPERTY name='Preference' id='0' value='AudioPrefs:SmoothMidiCtrls:OFF'\n"
             "V_PROPERTY name='Preference' id='0' value='AudioPrefs:BaseLatencyBuffer16:NO'\n");
  const std::int32_t alive = AM_PreferencesAudio::instanceCount();
  AM_PreferencesAudio* first = AM_PreferencesAudio::acquire(instrument());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(chosen(*first, "SmoothMidiCtrls"), "OFF");
  EXPECT_EQ(chosen(*first, "BaseLatencyBuffer16"), "NO");
  // Same product, same store, but one more acquisition, which is why first is released twice at
  // the end.
  EXPECT_EQ(AM_PreferencesAudio::acquire(instrument()), first);

  std::vector<AM_PreferencesAudio*> others;
  // With first this makes 32 stores. The limit counts stores and not acquisitions: first is held
  // twice, so 33 acquisitions are open and all succeeded.
  for (int i = 0; i < 31; ++i) {
    const std::string name = "P" + std::to_string(i);
    others.push_back(AM_PreferencesAudio::acquire(
        makeProductIdentity(name.c_str(), "Qorv", name.c_str(), name.c_str(), true)));
    ASSERT_NE(others.back(), nullptr);
  }
  EXPECT_EQ(AM_PreferencesAudio::acquire(makeProductIdentity("Late", "Qorv", "Late", "Late", true)),
            nullptr);
  EXPECT_TRUE(log.contains("ERROR more than 32 Late AM_PreferencesAudio instances!"));
  for (AM_PreferencesAudio* other : others) AM_PreferencesAudio::release(other);
  AM_PreferencesAudio::release(first);
  AM_PreferencesAudio::release(first);
  EXPECT_EQ(AM_PreferencesAudio::instanceCount(), alive);
}

TEST_F(AssignFixture, AddChangeAndDeleteRewriteTheFileAndAnnounceIt) {
  // The write counter is shared by the whole process, so the expected numbers are built relative
  // to its value at the start.
  const std::int32_t writes = MidiAssignMap::writeCount();
  receive("ADD_MIDI_ASSIGN", "1:74=ENV1:Atk, normal, 0, Continuous7bit, No");
  ASSERT_EQ(map().assignCount(), 1);
  EXPECT_EQ(map().assignAt(0)->parameter, engine.indexOf(env, 0));
  EXPECT_EQ(file(),
            "// Global MidiCC Map\n\n\n"
            "1:74=ENV1:Atk, normal, 0, Continuous7bit, No //Env1:Attack\n");
  const std::string counter = std::to_string(writes + 1);
  EXPECT_EQ(drain(),
            (std::vector<std::string>{"\\@Preferences\\#MIDI_ASSIGN_MAP_CHANGED\\+" + counter,
                                      "\\@MidiLearnPane\\#MIDI_ASSIGN_MAP_CHANGED\\+" + counter,
                                      "\\@MidiAssignMenu\\#MIDI_ASSIGN_MAP_CHANGED\\+" + counter}));
  EXPECT_EQ(probe.notices, 1);

  // The number before the arrow is the slot to replace, and the rest is a complete new assign. The
  // parameter "none" is stored as index -1 and written with the remark "no parameter".
  receive("SINGLE_MIDI_ASSIGN_CHANGED", "0->0:1=none, fine, 0, Encoder64, Yes");
  EXPECT_EQ(map().assignAt(0)->parameter, -1);
  EXPECT_EQ(file(), "// Global MidiCC Map\n\n\n0:1=none, fine, 0, Encoder64, Yes //no parameter\n");
  const std::vector<std::string> second = drain();
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[2],
            "\\@MidiAssignMenu\\#MIDI_ASSIGN_MAP_CHANGED\\+" + std::to_string(writes + 2));

  receive("SINGLE_MIDI_ASSIGN_DELETED", "0");
  EXPECT_EQ(map().assignCount(), 0);
  EXPECT_EQ(file(), "// Global MidiCC Map\n\n\n");
  EXPECT_EQ(drain().size(), 3u);
  // One notice for each of the three edits, matching the three file writes.
  EXPECT_EQ(probe.notices, 3);
}

TEST_F(AssignFixture, MessagesThatCannotBeAppliedChangeNothing) {
  receive("ADD_MIDI_ASSIGN", "1:74=ENV1:Atk, normal, 0, Continuous7bit, No");
  // Discards the texts of the successful add, so that an empty queue below proves the bad message
  // sent nothing.
  drain();
  const std::string before = file();
  // Copied by value, since a reference into the map would change along with the slot it is
  // compared to.
  const MidiAssign kept = *map().assignAt(0);

  struct Case {
    const char* subject;
    const char* body;
    const char* logged;
  };
  // The map holds one assign, so slot 0 is the only valid target. The cases cover a slot out of
  // range, a missing arrow, an unreadable assign, an unknown module, a slot that is not a number
  // and an unknown subject.
  const Case cases[] = {
      {"SINGLE_MIDI_ASSIGN_CHANGED", "1->0:1=none, fine, 0, Encoder64, Yes",
       "receiveCom -> wtf are you sending me?"},
      {"SINGLE_MIDI_ASSIGN_CHANGED", "0 0:1=none, fine, 0, Encoder64, Yes",
       "receiveCom no delimiter '->' found"},
      {"SINGLE_MIDI_ASSIGN_CHANGED", "0->no assign here", "can't read midi assign"},
      {"SINGLE_MIDI_ASSIGN_CHANGED", "0->1:2=NOPE:Atk, normal, 0, Encoder64, No",
       "can't read midi assign"},
      {"ADD_MIDI_ASSIGN", "garbage", "can't read midi assign"},
      {"SINGLE_MIDI_ASSIGN_DELETED", "5", ""},
      {"SINGLE_MIDI_ASSIGN_DELETED", "x", ""},
      {"SOMETHING_ELSE", "0", ""},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that a message logged by an earlier one cannot satisfy the check.
    log.clear();
    receive(c.subject, c.body);
    EXPECT_TRUE(log.contains(c.logged)) << c.subject << " " << c.body << "\n" << log.text();
    ASSERT_EQ(map().assignCount(), 1) << c.body;
    EXPECT_EQ(map().assignAt(0)->controller, kept.controller) << c.body;
    EXPECT_EQ(file(), before) << c.body;
    EXPECT_TRUE(drain().empty()) << c.body;
  }

  log.clear();
  // Calls the store directly because the helper always supplies a provider. The body itself is
  // well formed, so the refusal comes from the missing provider alone.
  preferences->receiveCom("ADD_MIDI_ASSIGN", "0:1=none, fine, 0, Encoder64, Yes", interCom,
                          nullptr);
  EXPECT_TRUE(log.contains("no parameter provider set, can't update midi assign"));
  preferences->sendUpdateMessage(nullptr);
  EXPECT_TRUE(log.contains("can't send message because intercom pointer is NULL!"));
  EXPECT_EQ(map().assignCount(), 1);
}

TEST_F(AssignFixture, The1024thAddIsRefused) {
  MidiAssign assign;
  assign.parameter = -1;
  // The condition does the work: entries are appended until the map refuses one.
  while (map().appendAssign(assign)) {
  }
  ASSERT_EQ(map().assignCount(), MidiAssignMap::kMaxAssigns);
  receive("ADD_MIDI_ASSIGN", "2:7=ENV1:Atk, normal, 0, Encoder64, No");
  EXPECT_TRUE(log.contains("error: too many midi assigns. cannot set any more!"));
  EXPECT_EQ(map().assignCount(), MidiAssignMap::kMaxAssigns);
  // The refused message carried controller 7; the last slot still holding 0 shows that it was not
  // overwritten.
  EXPECT_EQ(map().assignAt(1022)->controller, 0);
}

TEST_F(AssignFixture, EditorMessagesReachThePreferencesThroughTheInterCom) {
  // The text names the target, then the subject, then the body, each behind its own backslash
  // marker. The InterCom splits it and hands subject and body to the store.
  const std::string text =
      "\\@Preferences\\#ADD_MIDI_ASSIGN\\+3:20=ENV1:Atk, fine, 2, Encoder127, Yes";
  // The length includes the terminating zero, hence the extra 1.
  engine.paraMan()->setParameterValueComplex(
      engine.indexOf(interCom, AM_InterComObject::kMessageIn), text.c_str(),
      std::int32_t(text.size() + 1));
  ASSERT_EQ(map().assignCount(), 1);
  // In "3:20" the number after the colon is the controller, and the closing "Yes" sets pageOnly.
  EXPECT_EQ(map().assignAt(0)->controller, 20);
  EXPECT_EQ(map().assignAt(0)->pageOnly, 1);
  EXPECT_EQ(drain().size(), 3u);
  EXPECT_TRUE(log.contains("AM_PreferencesAudio::receiveCom 0, ADD_MIDI_ASSIGN 3:20="));
}

}  // namespace
}  // namespace preferences_audio_test_cpp
