/*
 * Runs circuits of probe modules in a small engine and checks what their process lists hold, which
 * entries run, on which parameter block, and how bypass switches fade. A typical test adds its
 * modules, calls engage() to set up the entries, then changes parameters, slots or in-objects and
 * drives the engine with tick() and chunk(). chunk() processes the audio; tick() renews the run
 * list that chunk() works from, so a module joins or leaves that list only at a tick(). Probes
 * record what they saw during a run, and the tests compare that with the process list entries.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AM_CircuitObject.h"
#include "AM_MainLoopCircuit.h"
#include "AM_ModulationLink.h"
#include "AM_ParameterAccess.h"
#include "AM_RealtimeLog.h"
#include "CircuitTestSupport.h"
#include "LogCapture.h"

namespace circuit_object_test_cpp {
namespace {

using trx_test::CircuitEngine;
using trx_test::LogCapture;
using trx_test::param;
using trx_test::ProbeModule;

namespace {

// In a voice-split circuit a module of this type gets one entry per channel group; a module of
// type 0 gets a single entry.
constexpr std::uint32_t kModulator = AM_AudioObject::k_typeAudioModule;
// A module of this type gives its circuit an on/off switch parameter, placed after the circuit's
// routing parameters.
constexpr std::uint32_t kBypassable = AM_AudioObject::k_typeBypassable;

// A circuit that claims more entries than it has children, as a derived circuit that miscounts
// would.
class OverCountingCircuit : public AM_CircuitObject {
 public:
  using AM_CircuitObject::AM_CircuitObject;
  // Has to be called before engage(), which compares this count with the entries it really sets
  // up.
  void claimExtraEntries(std::int32_t n) { mEntryCount += n; }
};

// A module that switches together with partners.
class LinkedProbe : public ProbeModule {
 public:
  using ProbeModule::ProbeModule;
  // The list points into the vector itself, so partners must not change while a caller still uses
  // it. Without partners the count is 0.
  std::int32_t getLinkedModules(AM_AudioObject* const*& list) override {
    list = partners.data();
    return std::int32_t(partners.size());
  }
  // The pointers are borrowed; the partners are added to the engine like other modules.
  std::vector<AM_AudioObject*> partners;
};

// An in-object that adds to the first float of the parameter block it is applied to.
class AddingInObject : public AM_InObject {
 public:
  explicit AddingInObject(float amount) : mAmount(amount) {}
  // The block is either a scratch copy of the parameters or the module's own block, and the change
  // is made in whichever is passed. The value is saved before the addition; a second call in place
  // without a restore between would save the changed value and lose the original.
  bool applyInObject(AM_ModulationLink*, std::uint8_t preStep, std::int32_t lastControl,
                     AM_ProcessInfo*, void* block, std::int32_t) override {
    seenPreStep = preStep;
    seenLastControl = lastControl;
    auto* value = static_cast<float*>(block);
    saved = *value;
    *value += mAmount;
    return true;
  }
  // Writes to the module's own block, not to the one given to applyInObject(), so it is needed
  // only after a run in place.
  void restoreInObject(AM_AudioObject* module) override {
    ++restores;
    *static_cast<float*>(module->getParameterStruct()) = saved;
  }
  // Tells the two ways of running apart: it stays 0 when the module ran on a copy.
  std::int32_t restores = 0;
  std::uint8_t seenPreStep = 0;
  std::int32_t seenLastControl = -1;
  float saved = 0.f;

 private:
  float mAmount;
};

// Returns the first entry of the module, which in a voice-split circuit is its first channel
// group, or null if the circuit has no entry for it. Callers use the result unchecked, so they
// must pass a module of that very circuit.
CircuitEntry* entryOf(AM_CircuitObject* circuit, const AM_AudioObject* module) {
  CircuitProcessList* list = circuit->processList();
  for (std::int32_t i = 0; i < list->entryCount; ++i)
    if (list->entries[i].module == module) return &list->entries[i];
  return nullptr;
}

// Turns the number of a switch into an engine-wide parameter index. A circuit's parameters are its
// own fixed ones (only the main loop has them), then the routings, then the switches; b counts
// bypassable children only. With 3 own parameters and no routing, switch 0 of the main loop has
// local index 3.
std::int32_t bypassIndex(CircuitEngine& engine, AM_CircuitObject* circuit, std::int32_t b) {
  const std::int32_t own = circuit == engine.main() ? AM_MainLoopCircuit::kOwnParameterCount : 0;
  return engine.indexOf(circuit, own + circuit->routingCount() + b);
}

// A dry source of 0.25 and after it a bypassable DC of 1 in the main circuit, engaged at 48 kHz;
// bypass is the index of the DC's switch.
struct BypassableDc {
  // The source is added first and so runs first, which makes its 0.25 the dry input that remains
  // when the DC is bypassed.
  BypassableDc() {
    engine.add(new ProbeModule(&engine, "SRC: Source"))->setSignal(0.25f);
    dc = engine.add(new ProbeModule(&engine, "DC: Dc", kBypassable));
    dc->setSignal(1.f);
    engine.engage(48000.f);
    bypass = bypassIndex(engine, engine.main(), 0);
  }
  // Tests unpack this struct with a structured binding as engine, dc, bypass, so the order of the
  // members must stay.
  CircuitEngine engine{2};
  ProbeModule* dc = nullptr;
  std::int32_t bypass = -1;
};

}  // namespace

// The circuit has 2 channels. A child needing 3 gets no parent and no entry, while one needing
// exactly 2 is accepted.
TEST(CircuitObject, ChildNeedingMoreChannelsThanTheCircuitIsRefused) {
  LogCapture log;
  CircuitEngine engine(4);
  auto* circuit = engine.add(new AM_CircuitObject(&engine, "CRC: Circuit", 2, 0));
  auto* wide = new ProbeModule(&engine, "W3: Wide", 0, 3);
  circuit->add(wide);
  EXPECT_TRUE(log.contains(
      "CIRCUIT ERROR: AudioObject W3: Wide needs more Channels than available! 3 vs 2"));
  EXPECT_EQ(wide->parent(), nullptr);
  EXPECT_EQ(circuit->entryCount(), 0);
  delete wide;  // a refused child stays with the caller

  auto* fits = engine.add(new ProbeModule(&engine, "W2: Fits", 0, 2), circuit);
  EXPECT_EQ(fits->parent(), circuit);
  EXPECT_EQ(circuit->entryCount(), 1);
}

// The two modules have different parents, the main circuit and a nested one, so the id check spans
// the tree and not just the siblings.
TEST(CircuitObject, ShortIdClashIsReportedAndBothAreAdded) {
  LogCapture log;
  CircuitEngine engine(2);
  auto* circuit = engine.add(new AM_CircuitObject(&engine, "CRC: Circuit", 2, 0));
  auto* first = engine.add(new ProbeModule(&engine, "ENV1: Env1"));
  auto* second = engine.add(new ProbeModule(&engine, "ENV1: Other"), circuit);
  EXPECT_TRUE(log.contains(
      "AM_AudioObject::add: new item \"ENV1: Other\" is conflicting with module \"ENV1: Env1"));
  EXPECT_EQ(first->parent(), engine.main());
  EXPECT_EQ(second->parent(), circuit);
}

// With 16 channels the one-channel module gets 16 entries, the type 0 module one, and the
// three-channel module 16 / 3 = 5, which makes 22.
TEST(CircuitObject, VoiceSplitGivesOneEntryPerChannelGroup) {
  CircuitEngine engine(16);
  auto* circuit = new AM_CircuitObject(&engine, "VS: Split", 16, 0);
  circuit->setVoiceSplit(true);
  engine.add(circuit);
  auto* env = engine.add(new ProbeModule(&engine, "ENV1: Env1", kModulator, 1), circuit);
  auto* single = engine.add(new ProbeModule(&engine, "OUT: Out", 0, 2), circuit);
  auto* wide = engine.add(new ProbeModule(&engine, "W3: Three", kModulator, 3), circuit);
  engine.engage();

  CircuitProcessList* list = circuit->processList();
  ASSERT_EQ(list->entryCount, 16 + 1 + 5);
  EXPECT_EQ(list->activeCount, list->entryCount);
  for (std::int32_t i = 0; i < 16; ++i) {
    const CircuitEntry& e = list->entries[i];
    EXPECT_EQ(e.module, env);
    EXPECT_EQ(e.inputChannel, i);
    EXPECT_EQ(e.outputChannel, i);
    // Each channel group has its own data block, but the groups share one parameter block.
    EXPECT_EQ(e.dataBlock, env->getDataBlock(i));
    EXPECT_EQ(e.parameterBlock, env->getParameterStruct());
    EXPECT_EQ(list->order[i], i);
  }
  EXPECT_EQ(env->channelGroupCount(), 16);
  EXPECT_NE(env->getDataBlock(0), env->getDataBlock(15));
  EXPECT_EQ(list->entries[16].module, single);
  EXPECT_EQ(list->entries[16].inputChannel, 0);
  // A group width that does not divide the channels: 5 groups that fit, each with its own copy.
  for (std::int32_t j = 0; j < 5; ++j) {
    // The wide module's entries follow the 16 of env and the one of single, hence 17. Its groups
    // start at channels 0, 3, 6, 9 and 12; the last ends at 14, and channel 15 is left without a
    // group.
    const CircuitEntry& e = list->entries[17 + j];
    EXPECT_EQ(e.module, wide);
    EXPECT_EQ(e.inputChannel, 3 * j);
    EXPECT_EQ(e.dataBlock, wide->getDataBlock(j));
    EXPECT_EQ(e.reserved, 1);
    EXPECT_EQ(e.flags, 3u);
    EXPECT_FLOAT_EQ(e.fadeTime, 0.1854f);
  }
}

TEST(CircuitObject, CountsNeverClaimEntriesThatWereNotSetUp) {
  struct Case {
    bool voiceSplit;
    std::int32_t extra;
    const char* message;
    std::int32_t setUp;
  };
  // With voice split, 4 channels give 4 entries, and 2 more are claimed: 6 expected. Without it
  // there is one entry and one more claimed: 2 expected.
  const Case cases[] = {{true, 2, "ERROR: 4 CircuitModules set up, 6 expected", 4},
                        {false, 1, "ERROR: 1 CircuitModules set up, 2 expected", 1}};
  for (const Case& c : cases) {
    LogCapture log;
    CircuitEngine engine(4);
    auto* circuit = new OverCountingCircuit(&engine, "CRC: Circuit", 4, 0);
    circuit->setVoiceSplit(c.voiceSplit);
    engine.add(circuit);
    auto* probe = engine.add(new ProbeModule(&engine, "P: Probe", kModulator), circuit);
    probe->setSignal(1.f);
    circuit->claimExtraEntries(c.extra);
    engine.engage();
    EXPECT_TRUE(log.contains(c.message)) << log.text();
    CircuitProcessList* list = circuit->processList();
    // Both counts are brought down to what was set up; otherwise a run would reach entries that no
    // module filled.
    EXPECT_EQ(list->entryCount, c.setUp);
    EXPECT_EQ(list->activeCount, c.setUp);
    engine.tick();
    engine.chunk();
    // The probe runs once for each of its entries, so one chunk gives 4 runs with voice split and
    // 1 without.
    EXPECT_EQ(probe->runs, c.setUp);
  }
}

// The order of the records is fixed: 3 routings, one switch for each of the 3 bypassable children,
// then the sync trigger, 7 in all. The plain child adds none.
TEST(CircuitObject, OwnParameterRecords) {
  LogCapture log;
  CircuitEngine engine(2);
  auto* circuit = engine.add(new AM_CircuitObject(&engine, "CRC: Circuit", 2, 0));
  // Static, so the names outlive the circuit even if it keeps only the pointer.
  static const ValueName kModes[3] = {{"Serial"}, {"Parallel"}, {"Split"}};
  // The first argument is the number of choices, so the largest value in the record is one less (3
  // gives 2); the last argument is the default.
  EXPECT_EQ(circuit->addRouting(3, nullptr, 1), 0);
  EXPECT_EQ(circuit->addRouting(2, "", 0), 1);
  EXPECT_EQ(circuit->addRouting(4, "Order", 2), 2);
  circuit->setRoutingValueNames(0, kModes);
  circuit->setSyncTrigger(true);
  engine.add(new ProbeModule(&engine, "ENV1: Env1", kBypassable), circuit);
  engine.add(new ProbeModule(&engine, "P: Plain"), circuit);
  engine.add(new ProbeModule(&engine, "LFO1: LFO1", kBypassable), circuit);
  engine.add(new ProbeModule(&engine, "LONGNAME: Long", kBypassable), circuit);
  engine.engage();

  struct Expect {
    const char* shortName;
    const char* longName;
    float maxValue;
    float defaultValue;
    std::uint32_t flags;
    std::int32_t valueNames;
  };
  // Generated routing names carry a number from the second routing on. A switch takes the child's
  // id after a '#', and the result is held to 7 characters, which turns LONGNAME into #LONGNA.
  // Names for the values exist only for the routing that was given some and for the Off/On
  // switches.
  const Expect expected[] = {
      {"CrcR", "Circuit Routing ", 2, 1, 0x84, 3}, {"CrcR2", "Circuit Routing 2", 1, 0, 0x84, 0},
      {"CrcR3", "Order", 3, 2, 0x84, 0},           {"#ENV1", "Active #ENV1", 1, 1, 0x84, 2},
      {"#LFO1", "Active #LFO1", 1, 1, 0x84, 2},    {"#LONGNA", "Active #LONGNA", 1, 1, 0x84, 2},
      {"CiTr", "Sync Trigger", 1, 1, 0x104, 0},
  };
  ASSERT_EQ(circuit->ownParameterCount(), 7);
  for (std::int32_t k = 0; k < 7; ++k) {
    const auto rec = circuit->getParameterInfo(k);
    ASSERT_TRUE(rec.has_value()) << k;
    EXPECT_STREQ(rec->shortName, expected[k].shortName);
    EXPECT_STREQ(rec->longName, expected[k].longName);
    EXPECT_EQ(rec->valueType, k_int);
    EXPECT_EQ(rec->maxValue, expected[k].maxValue);
    EXPECT_EQ(rec->defaultValue, expected[k].defaultValue);
    EXPECT_EQ(rec->flags, expected[k].flags);
    ValueNameView names;
    EXPECT_EQ(circuit->getValueNames(k, names), expected[k].valueNames);
    // The engine's table carries the same names.
    const ParameterInfo* global = engine.getParameterInfo(engine.indexOf(circuit, k), false);
    ASSERT_NE(global, nullptr);
    EXPECT_STREQ(global->longName, expected[k].longName);
  }
  ValueNameView names;
  circuit->getValueNames(0, names);
  EXPECT_STREQ(names.name(2), "Split");
  circuit->getValueNames(3, names);
  EXPECT_STREQ(names.name(0), "Off");
  EXPECT_STREQ(names.name(1), "On");
  EXPECT_EQ(circuit->getParameterPointer(6), nullptr);  // Sync Trigger has no location
  // engage() has put the defaults in force, so the routings can be read without being set first.
  EXPECT_EQ(circuit->getRouting(0), 1);
  EXPECT_EQ(circuit->getRouting(2), 2);

  // At most 8 routing parameters: the process list keeps no more values.
  AM_CircuitObject spare(&engine, "SP: Spare", 1, 0);
  for (std::int32_t i = 0; i < 8; ++i) EXPECT_EQ(spare.addRouting(2, nullptr, 0), i);
  // A refused call returns -1 and leaves the count at 8, so a caller has to check the index before
  // using it.
  EXPECT_EQ(spare.addRouting(2, nullptr, 0), -1);
  EXPECT_EQ(spare.routingCount(), 8);
  EXPECT_TRUE(log.contains("addRouting SP: Spare has 8 routings already"));
}

TEST(CircuitObject, RoutingChangesReachTheCircuitAndTheEngine) {
  CircuitEngine engine(2);
  auto* circuit = engine.add(new AM_CircuitObject(&engine, "CRC: Circuit", 2, 0));
  circuit->addRouting(4, "Route", 0);
  engine.main()->addRouting(3, nullptr, 0);
  engine.engage();
  // Drops the calls made so far, so the count of 1 below stands for the one change that follows.
  engine.routingCalls.clear();

  engine.setParameterValue(engine.indexOf(circuit, 0), 3.f, false);
  EXPECT_EQ(circuit->getRouting(0), 3);
  ASSERT_EQ(engine.routingCalls.size(), 1u);
  // A recorded call holds the circuit, then the routing index and the value. The index counts
  // within the circuit's routings, not among all its parameters.
  EXPECT_EQ(engine.routingCalls[0].first, circuit);
  EXPECT_EQ(engine.routingCalls[0].second.first, 0);
  EXPECT_EQ(engine.routingCalls[0].second.second, 3.f);

  // The main loop's own parameters come first: its index 3 is the circuit's routing index 0.
  const auto rec = engine.main()->getParameterInfo(3);
  ASSERT_TRUE(rec.has_value());
  EXPECT_STREQ(rec->shortName, "CrcR");
  engine.setParameterValue(engine.indexOf(engine.main(), 3), 2.f, false);
  EXPECT_EQ(engine.main()->getRouting(0), 2);
  EXPECT_EQ(engine.routingCalls.back().first, engine.main());
}

TEST(CircuitObject, ActivityFollowsTheProcessOrderAndTheParent) {
  CircuitEngine engine(2);
  auto* circuit = engine.add(new AM_CircuitObject(&engine, "CRC: Circuit", 2, 0), nullptr);
  auto* inner = engine.add(new ProbeModule(&engine, "IN: Inner", kBypassable), circuit);
  auto* outer = engine.add(new ProbeModule(&engine, "OUT: Outer"));
  auto* stranger = new ProbeModule(&engine, "STR: Stranger");
  engine.engage();
  // Activity is asked by module id, and a circuit answers only for modules in its own process
  // order; an unknown id gives false.
  EXPECT_TRUE(circuit->isModuleActive(inner->getModuleId()));
  EXPECT_TRUE(engine.main()->isModuleActive(outer->getModuleId()));
  EXPECT_FALSE(circuit->isModuleActive(outer->getModuleId()));  // not in its order
  EXPECT_FALSE(circuit->isModuleActive(12345));

  // An order without the module.
  circuit->setActiveCount(0);
  EXPECT_FALSE(circuit->isModuleActive(inner->getModuleId()));
  // Finds the child by its full name and puts it back into the order that setActiveCount(0)
  // emptied, here with output channel 1.
  circuit->setModule("IN: Inner", 1, 1);
  EXPECT_TRUE(circuit->isModuleActive(inner->getModuleId()));
  EXPECT_EQ(entryOf(circuit, inner)->outputChannel, 1);
  {
    // The capture lives in a block of its own, so it holds only the messages of the failing call.
    LogCapture log;
    circuit->setModule("NO: Such", 0, 0);
    EXPECT_TRUE(log.contains("AM_CircuitObject::setModule( 'NO: Such' ) failed"));
  }

  // Bypassing takes effect on the audio thread.
  engine.setParameterValue(bypassIndex(engine, circuit, 0), 0.f, false);
  // Setting the parameter alone changes nothing yet; the switch counts from the next tick(), and
  // then the circuit and the module agree on it.
  EXPECT_TRUE(circuit->isModuleActive(inner->getModuleId()));
  engine.tick();
  EXPECT_FALSE(circuit->isModuleActive(inner->getModuleId()));
  EXPECT_FALSE(inner->isActiveInCircuit());
  delete stranger;
}

// A module whose parameters are modulated makes every circuit around it modulated, up through
// nested circuits, but not a plain module that holds it as a child.
TEST(CircuitObject, AModulatedModuleMarksTheCircuitsAroundIt) {
  CircuitEngine engine(2);
  auto* outer = engine.add(new AM_CircuitObject(&engine, "CRO: Outer", 2, 0));
  auto* inner = engine.add(new AM_CircuitObject(&engine, "CRI: Inner", 2, 0), outer);
  auto* holder = engine.add(new ProbeModule(&engine, "H: Holder"), inner);
  auto* held = engine.add(new ProbeModule(&engine, "HD: Held"), holder);
  auto* beside = engine.add(new ProbeModule(&engine, "B: Beside"), outer);
  // Gives one digit per module in the order main, outer, inner, holder, held, beside. The casts
  // give the list a single element type.
  auto modulated = [&] {
    std::string marks;
    for (const AM_AudioObject* m :
         {static_cast<const AM_AudioObject*>(engine.main()),
          static_cast<const AM_AudioObject*>(outer), static_cast<const AM_AudioObject*>(inner),
          static_cast<const AM_AudioObject*>(holder), static_cast<const AM_AudioObject*>(held),
          static_cast<const AM_AudioObject*>(beside)})
      marks += m->isModulated() ? '1' : '0';
    return marks;
  };
  EXPECT_EQ(modulated(), "000000");
  held->changeModulationCount(true);  // inside a plain module: only itself
  EXPECT_EQ(modulated(), "000010");
  // The holder sits directly in a circuit, so its change climbs through inner and outer to the
  // main loop.
  holder->changeModulationCount(true);
  EXPECT_EQ(modulated(), "111110");
  beside->changeModulationCount(true);
  // Outer and the main loop were marked for two reasons, holder and beside, and one remains, so
  // they stay marked while inner loses its mark. A plain flag instead of a count would have
  // cleared all three.
  holder->changeModulationCount(false);
  EXPECT_EQ(modulated(), "110011");
  beside->changeModulationCount(false);
  held->changeModulationCount(false);
  EXPECT_EQ(modulated(), "000000");
}

TEST(CircuitObject, RunListHoldsSwitchedOnEntriesAndTicksChildCircuits) {
  CircuitEngine engine(2);
  auto* circuit = engine.add(new AM_CircuitObject(&engine, "CRC: Circuit", 2, 0));
  auto* used = engine.add(new ProbeModule(&engine, "U: Used", kBypassable));
  auto* plain = engine.add(new ProbeModule(&engine, "PL: Plain"));
  auto* nested = engine.add(new ProbeModule(&engine, "N: Nested"), circuit);
  // The count is what makes a module "in use": its entry gets run flag 1 in the list below, the
  // others 0.
  used->changeModulationCount(true);
  engine.engage();
  engine.tick();

  CircuitProcessList* root = engine.main()->processList();
  std::vector<std::pair<const AM_AudioObject*, int>> listed;
  // The run list holds entry indexes and ends with 255; the limit of 64 keeps the loop finite if
  // that end mark is absent.
  for (std::int32_t k = 0; k < 64 && root->runList[k] != 255; ++k)
    listed.push_back({root->entries[root->runList[k]].module, root->runFlags[k]});
  const std::vector<std::pair<const AM_AudioObject*, int>> expected = {
      {engine.paraMan(), 0}, {circuit, 0}, {used, 1}, {plain, 0}};
  EXPECT_EQ(listed, expected);
  // One tick() of the engine also fills the nested circuit's own list: its single entry 0, then
  // the end mark.
  EXPECT_EQ(circuit->processList()->runList[0], 0);
  EXPECT_EQ(circuit->processList()->runList[1], 255);

  engine.chunk();
  EXPECT_EQ(used->runs, 1);
  EXPECT_EQ(plain->runs, 1);
  EXPECT_EQ(nested->runs, 1);
  EXPECT_EQ(nested->seenMode, 2);  // the root entry's mode byte reaches every entry

  // A bypassed entry leaves the run list once its crossfade is over.
  engine.setParameterValue(bypassIndex(engine, engine.main(), 0), 0.f, false);
  engine.tick();
  EXPECT_EQ(root->runList[2], 2);  // still crossfading
  // 200 chunks of 64 frames are 12800 frames, longer than the 0.1854 s fade at sample rates up to
  // 69 kHz.
  for (std::int32_t i = 0; i < 200; ++i) engine.chunk();
  engine.tick();
  // The list closes up: position 2, held by the bypassed module before, now names the next one.
  EXPECT_EQ(root->entries[root->runList[2]].module, plain);
  const std::int32_t before = used->runs;
  engine.chunk();
  EXPECT_EQ(used->runs, before);
}

// Only modules in use are given a copy, and only if their parameter block fits the scratch area of
// 8192 bytes. 8192 still fits, 8200 does not.
TEST(CircuitObject, ModulesInUseRunOnACopyOfTheirParameters) {
  LogCapture log;
  CircuitEngine engine(2);
  const std::vector<ParameterInfo> level = {param("Lvl", "Level", k_float, 0, 100, 25)};
  auto* copied = engine.add(new ProbeModule(&engine, "CP: Copied", 0, 1, level));
  auto* exact = engine.add(new ProbeModule(&engine, "EX: Exact", 0, 1, level));
  auto* large = engine.add(new ProbeModule(&engine, "LG: Large", 0, 1, level));
  auto* idle = engine.add(new ProbeModule(&engine, "ID: Idle", 0, 1, level));
  exact->blockBytes = 8192;
  large->blockBytes = 8200;
  // Done before engage(), as the alert about the block that is too large is expected right after
  // it, ahead of any run.
  for (ProbeModule* m : {copied, exact, large}) m->changeModulationCount(true);
  engine.engage();
  EXPECT_FALSE(log.contains("param size of EX: Exact"));
  EXPECT_TRUE(log.contains(
      "ALERT! AM_CircuitObject::runModule param size of LG: Large larger than sizeof tmpParams: "
      "8200"));

  // Both in-objects add 10 to a level of 25, so a module that sees the change reads 35 in either
  // case; the restore count and the block address show which way it took.
  AddingInObject onCopy(10.f);
  AddingInObject inPlace(10.f);
  AM_ModulationLink copyLink{&onCopy, nullptr};
  AM_ModulationLink placeLink{&inPlace, nullptr};
  copied->registerModulationLink(&copyLink, 1);
  large->registerModulationLink(&placeLink, 1);
  entryOf(engine.main(), copied)->preStep = 7;

  engine.tick();
  engine.chunk(2, 1);
  // Copied: the module saw the in-object's change on a scratch copy; its own block is untouched
  // and nothing needs restoring.
  EXPECT_NE(copied->seenBlock, copied->getParameterStruct());
  EXPECT_EQ(copied->seenFirstWord, 35.f);
  EXPECT_EQ(copied->floatAt(0), 25.f);
  EXPECT_EQ(onCopy.restores, 0);
  EXPECT_EQ(onCopy.seenPreStep, 7);
  // A step carries 4 control values, so a run ending after 3 steps has 4 · 3 - 1 = 11 as its last
  // control index.
  EXPECT_EQ(onCopy.seenLastControl, 4 * (1 + 2) - 1);
  // The entry points to the scratch copy during the run only; afterwards it must hold the module's
  // own block again.
  EXPECT_EQ(entryOf(engine.main(), copied)->parameterBlock, copied->getParameterStruct());
  EXPECT_NE(exact->seenBlock, exact->getParameterStruct());
  // Too large for the scratch area: run in place, then restored by the post chain.
  EXPECT_EQ(large->seenBlock, large->getParameterStruct());
  EXPECT_EQ(large->seenFirstWord, 35.f);
  // Run in place, the addition reached the module's own block; one restore brings the 35 back to
  // 25.
  EXPECT_EQ(inPlace.restores, 1);
  EXPECT_EQ(large->floatAt(0), 25.f);
  // Not in use: no copy.
  EXPECT_EQ(idle->seenBlock, idle->getParameterStruct());
}

TEST(CircuitObject, ModulationSourcesArePublishedAfterARun) {
  LogCapture log;
  CircuitEngine engine(2);
  auto* lfo = engine.add(new ProbeModule(&engine, "LFO1: Lfo"));
  // Two sources in two rows: the first row carries 0.75 and the next one 1 more, 1.75.
  lfo->setRows(2, 2, 0.75f);
  // A module with flag 0x40000000 publishes every row after its run, also rows it does not own.
  auto* all = engine.add(new ProbeModule(&engine, "ALL: All", AM_AudioObject::k_typePublishRows));
  all->setRows(0, 1, 0.42f);
  // Added after ALL and therefore run after it, which decides in which chunk its row is published.
  auto* quiet = engine.add(new ProbeModule(&engine, "QT: Quiet"));
  quiet->setRows(0, 1, 0.33f);  // a row but no source: nothing of its own to publish
  auto* broken = engine.add(new ProbeModule(&engine, "BR: Broken"));
  broken->setRows(1, 1, -5.f);
  engine.engage();
  engine.tick();
  engine.chunk();
  AM_ProcessInfo* info = engine.info();
  EXPECT_EQ(info->rowValues[lfo->firstModSlot()], 0.75f);
  EXPECT_EQ(info->rowValues[lfo->firstModSlot() + 1], 1.75f);
  EXPECT_EQ(info->rowValues[all->firstModSlot()], 0.42f);
  // When ALL published the rows in this chunk, the quiet module had not run yet, so its value
  // appears one chunk later.
  EXPECT_EQ(info->rowValues[quiet->firstModSlot()], 0.f);
  EXPECT_EQ(info->rowValues[broken->firstModSlot()], 0.f);
  const std::string report = "ALERT! ModSource value <-> buffer section mismatch BR: Broken " +
                             std::to_string(broken->firstModSlot());
  AM_STD::RealtimeLog::shared().drain();  // the audio thread's messages wait in the ring
  EXPECT_TRUE(log.contains(report));

  engine.chunk();
  EXPECT_EQ(info->rowValues[quiet->firstModSlot()], 0.33f);  // published by "ALL"
  EXPECT_EQ(info->rowValues[broken->firstModSlot()], 0.f);
  // Reported once per entry, not per chunk.
  const std::string text = log.text();
  EXPECT_EQ(text.find(report), text.rfind(report));
}

TEST(CircuitObject, BypassCrossfadesLinearlyToDryAndReversesMidFade) {
  BypassableDc circuit;
  // Bound by reference, so engine, dc and bypass are the members of the struct and not copies.
  auto& [engine, dc, bypass] = circuit;
  engine.tick();
  engine.chunk();
  EXPECT_EQ(engine.channel(0)[63], 1.f);

  constexpr std::int32_t fade = std::int32_t(0.1854f * 48000.f);  // 8899 samples
  // No tick() is needed for this change: the module is already in the run list, and chunk() itself
  // takes the new switch value.
  engine.setParameterValue(bypass, 0.f, false);
  // 1 - 0.75 w: w runs from 0 to 1 over the fade, then the dry 0.25 stays.
  auto expectedAt = [](std::int32_t t) {
    return t >= fade ? 0.25f : 1.f - 0.75f * float(t) / float(fade);
  };
  std::int32_t t = 0;
  // 50 chunks are 3200 of the 8899 frames, so the fade is about a third done and the output has
  // come down from 1 to about 0.7303.
  for (std::int32_t c = 0; c < 50; ++c, t += 64) {
    engine.chunk();
    for (std::int32_t k = 0; k < 64; ++k)
      ASSERT_NEAR(engine.channel(0)[k], expectedAt(t + k), 1e-4) << t + k;
  }
  // Switched on again mid-fade: the fade turns back from where it is.
  const float reached = 1.f - 0.75f * float(t) / float(fade);
  // Counted before the switch goes on, since switching on resets the module once even though it
  // never stopped running.
  const std::int32_t resetsBefore = dc->resets;
  engine.setParameterValue(bypass, 1.f, false);
  engine.chunk();
  EXPECT_EQ(dc->resets, resetsBefore + 1);
  EXPECT_NEAR(engine.channel(0)[0], reached, 1e-4);
  // After 63 frames the fade stands where it was at frame 3200 - 63 = 3137 on the way down, which
  // gives about 0.7356. A jump or a restart from dry would miss both this value and the one at
  // frame 0.
  EXPECT_NEAR(engine.channel(0)[63], 1.f - 0.75f * float(t - 63) / float(fade), 1e-4);
  // Going back takes as many frames as the fade had covered, 3200; these 60 chunks with the one
  // above give 3840.
  for (std::int32_t c = 1; c < 60; ++c) engine.chunk();
  EXPECT_EQ(engine.channel(0)[63], 1.f);
  EXPECT_EQ(entryOf(engine.main(), dc)->crossfading, 0);

  // The whole fade to dry, then the module leaves the run list and the dry signal passes.
  engine.setParameterValue(bypass, 0.f, false);
  // Runs past the end of the fade, so the last frames also show that the output stays at the dry
  // value.
  for (t = 0; t < fade + 128; t += 64) {
    engine.chunk();
    for (std::int32_t k = 0; k < 64; ++k)
      ASSERT_NEAR(engine.channel(0)[k], expectedAt(t + k), 2e-4) << t + k;
  }
  const CircuitEntry* entry = entryOf(engine.main(), dc);
  EXPECT_EQ(entry->crossfading, 0);
  // 1 is the fully dry end of the fade. The position stays there after the crossfade has ended.
  EXPECT_EQ(entry->fadePosition, 1.f);
  EXPECT_EQ(entry->flags & k_entrySwitchedOn, 0u);
  // Only this tick() takes the module off the run list; from then on it is not run and its input
  // passes unchanged.
  engine.tick();
  const std::int32_t runs = dc->runs;
  engine.chunk();
  EXPECT_EQ(dc->runs, runs);
  EXPECT_EQ(engine.channel(0)[10], 0.25f);
}

TEST(CircuitObject, SwitchOnOfAModuleNotRunSinceLandsProcessedAtOnce) {
  BypassableDc circuit;
  auto& [engine, dc, bypass] = circuit;
  engine.setParameterValue(bypass, 0.f, false);
  engine.tick();
  // 150 chunks are 9600 frames, more than the 8899 of the fade.
  for (std::int32_t i = 0; i < 150; ++i) engine.chunk();
  engine.tick();  // fade over: the module left the run list

  engine.setParameterValue(bypass, 1.f, false);
  engine.chunk();  // the change is taken; the module is not in the run list yet
  EXPECT_EQ(engine.channel(0)[0], 0.25f);
  engine.tick();
  // Unlike a switch in mid-fade, there is no running signal to fade from, so the first processed
  // frame already has the full value of 1.
  engine.chunk();
  for (std::int32_t k = 0; k < 64; ++k) ASSERT_EQ(engine.channel(0)[k], 1.f) << k;
  EXPECT_EQ(entryOf(engine.main(), dc)->crossfading, 0);
}

// The partner is not bypassable and has no switch of its own; its entry follows the lead's, fade
// direction included.
TEST(CircuitObject, LinkedModulesSwitchWithTheirPartner) {
  CircuitEngine engine(2);
  auto* partner = new ProbeModule(&engine, "PT: Partner");
  auto* lead = new LinkedProbe(&engine, "LD: Lead", kBypassable);
  // Filled before engage(), so the list is complete when the circuit sets up its entries.
  lead->partners.push_back(partner);
  engine.add(partner);
  engine.add(lead);
  engine.engage();
  engine.tick();
  engine.setParameterValue(bypassIndex(engine, engine.main(), 0), 0.f, false);
  engine.chunk();
  EXPECT_EQ(entryOf(engine.main(), lead)->flags & k_entrySwitchedOn, 0u);
  EXPECT_EQ(entryOf(engine.main(), partner)->flags & k_entrySwitchedOn, 0u);
  EXPECT_EQ(entryOf(engine.main(), partner)->fadeDirection, k_fadeTowardsDry);
  const std::int32_t partnerResets = partner->resets;
  engine.setParameterValue(bypassIndex(engine, engine.main(), 0), 1.f, false);
  engine.chunk();
  EXPECT_NE(entryOf(engine.main(), partner)->flags & k_entrySwitchedOn, 0u);
  EXPECT_EQ(partner->resets, partnerResets);  // only the switched module itself is reset
}

// A slot adds source · depth to its target for the length of a run, scaled by a via source if it
// has one, and the target gets its old value back afterwards.
TEST(CircuitObject, MatrixSlotsApplyForTheRunAndRestoreAfterwards) {
  CircuitEngine engine(2);
  const std::vector<ParameterInfo> level = {param("Lvl", "Level", k_float, 0, 100, 10)};
  auto* target = engine.add(new ProbeModule(&engine, "TG: Target", 0, 1, level));
  engine.engage();
  AM_ProcessInfo* info = engine.info();
  // With no smoothing the controller's new value counts in full in the next chunk, which the exact
  // comparisons need.
  info->controllerSmoothing = 0;
  const std::int32_t rowBase = engine.main()->extension()->rowBase;

  AM_MatrixSlot slots[2];
  // Lists of slot indexes, ended by -1. Only slot 0 is named; slot 1 exists but is in neither
  // list.
  std::int32_t apply[2] = {0, -1};
  std::int32_t restore[2] = {0, -1};
  slots[0].source = rowBase;  // ModWhl
  slots[0].depth = 50.f;
  // 0 means no via source, so the 100 in via has no effect until a source is set further down.
  slots[0].viaSource = 0;
  slots[0].via = 100.f;
  slots[0].target = static_cast<float*>(target->getParameterPointer(0));
  slots[0].scale = 1.f;
  // The bounds limit the sum of base value and modulation, not the modulation alone.
  slots[0].lower = 0.f;
  slots[0].upper = 100.f;
  // The engine's record now points to arrays on this test's stack.
  info->matrixSlots = slots;
  info->matrixSlotCount = 2;
  info->matrixApplyLists = apply;
  info->matrixRestoreLists = restore;

  engine.dispatchMidiEvent(AM_MidiEvent(3, 0, 0.f, 1.f, 0), -1);
  engine.tick();
  engine.chunk();
  EXPECT_EQ(target->seenFirstWord, 60.f);  // 1 · 50 · 1 + 10
  EXPECT_EQ(target->floatAt(0), 10.f);
  // An applied of 0 shows that the slot holds no pending change after the run.
  EXPECT_EQ(slots[0].applied, 0);

  // Through a via row at 0.5 with 100 %; the sum is clamped to the upper bound.
  slots[0].viaSource = rowBase + 1;  // PitchW
  // The mod wheel is still at 1, so the sum is 1 · 50 · 0.5 + 10 = 35.
  engine.dispatchMidiEvent(AM_MidiEvent(2, 0, 0.f, 0.5f, 0), -1);
  engine.chunk();
  EXPECT_EQ(target->seenFirstWord, 35.f);
  // 500 · 0.5 + 10 is 260, which the upper bound cuts to 100.
  slots[0].depth = 500.f;
  engine.chunk();
  EXPECT_EQ(target->seenFirstWord, 100.f);

  // A target changed meanwhile keeps its new value.
  engine.main()->applyMatrixSlots(info, 15);
  // Written between apply and restore, as a parameter change during a run would be. Restoring the
  // saved 10 here would undo that change, so the slot only gives up its claim.
  AM_ParameterAccess::storeFloat(slots[0].target, 77.f);
  engine.main()->restoreMatrixSlots(info);
  EXPECT_EQ(target->floatAt(0), 77.f);
  EXPECT_EQ(slots[0].applied, 0);
  // The engine is destroyed after the slots and lists, so the record must let go of them before
  // the test ends.
  info->matrixSlots = nullptr;
  info->matrixApplyLists = nullptr;
  info->matrixRestoreLists = nullptr;
  info->matrixSlotCount = 0;
}

TEST(CircuitObject, ParameterBroadcastRefreshesProcedures) {
  CircuitEngine engine(2);
  auto* probe = engine.add(new ProbeModule(&engine, "P: Probe"));
  auto* other = engine.add(new ProbeModule(&engine, "O: Other"));
  probe->blockBytes = 16;
  engine.engage();
  CircuitEntry* entry = entryOf(engine.main(), probe);
  CircuitEntry* otherEntry = entryOf(engine.main(), other);
  // Cleared by hand, so a procedure that is set again can only come from the call under test.
  entry->procedure = nullptr;
  otherEntry->procedure = nullptr;
  // The broadcast names its sender, and only the sender's entry is refreshed;
  // updateProcessProcedures() also reaches the other one.
  engine.main()->receive(probe, AM_AudioObject::kMsgParameterBroadcast, 0,
                         probe->getParameterStruct());
  EXPECT_NE(entry->procedure, nullptr);
  EXPECT_EQ(otherEntry->procedure, nullptr);
  engine.main()->updateProcessProcedures();
  EXPECT_NE(otherEntry->procedure, nullptr);

  // A post-chain object without successor announces itself with message 28.
  struct PostObject : public AM_Object, public AddingInObject {
    // The amount is not used here; the object serves only to be registered.
    PostObject() : AddingInObject(0.f) {}
  } post;
  engine.main()->receive(&post, AM_CircuitObject::kMsgPostChain, 0, nullptr);
  // The two bases may lie at different addresses within the object, so the comparison goes through
  // AM_InObject, the type the chain holds.
  EXPECT_EQ(engine.main()->postChain(), static_cast<AM_InObject*>(&post));
}

}  // namespace
}  // namespace circuit_object_test_cpp
