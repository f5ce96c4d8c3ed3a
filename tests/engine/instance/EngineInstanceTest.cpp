/*
 * Runs whole engines against a test environment and reads back their module tree, numbering,
 * memory layout, log and timers. Constructing a product engine already claims the record of its
 * plug-in id; engage() then builds the tree and starts the timer, and deletion gives both back.
 * What engage() reads, such as the product name, host name, channel count and preference files,
 * therefore has to be in place before it is called. Instance records and the definition table
 * belong to the whole process, so the tests that fill up or install them empty them again at their
 * end. Where a ProductEnvironment is used it is declared ahead of the engines, so that it outlives
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AM_InstanceRecs.h"
#include "AM_InterComObject.h"
#include "AM_MainLoopCircuit.h"
#include "AM_ParaMan.h"
#include "AM_PluginDefinition.h"
#include "AM_PreferencesAudio.h"
#include "AM_ProcessBlock.h"
#include "AM_StandAloneParams.h"
#include "AM_StopWatch.h"
#include "CircuitTestSupport.h"
#include "CustomParamTable.h"
#include "LogCapture.h"
#include "MidiAssignMap.h"
#include "TestProduct.h"

namespace engine_instance_test_cpp {
namespace {

using trx_test::kTestEffectId;
using trx_test::kTestSynthId;
using trx_test::LogCapture;
using trx_test::ProductEnvironment;
using trx_test::TestProduct;

namespace {

// A named object for the shared-object slots.
class Named : public AM_Object {
 public:
  explicit Named(std::string name) : mName(std::move(name)) {}
  const char* getName() const override { return mName.c_str(); }

 private:
  // Held by value, so the pointer from getName() stays valid as long as the object lives.
  std::string mName;
};

// Goes from the first child along the sibling links, so the names come in tree order and
// grandchildren are left out. A null parent gives an empty list, which then fails a comparison
// instead of crashing.
std::vector<std::string> childNames(AM_Tree* parent) {
  std::vector<std::string> names;
  for (AM_Tree* node = parent ? parent->firstChild() : nullptr; node; node = node->nextSibling())
    names.push_back(node->getName());
  return names;
}

}  // namespace

TEST(EngineInstance, EngageBuildsTheTreeCountsTheInstanceAndStartsTheTimer) {
  ProductEnvironment env;
  LogCapture log;
  TestProduct engine;
  EXPECT_EQ(engine.engagePhase(), AM_AudioMan::kConstructed);
  // The constructor has counted the instance already, before any call to engage().
  EXPECT_EQ(engine.getInstanceCount(), 1);
  // The definition row's bus layout.
  EXPECT_EQ(engine.getProcessDescription().inputBusses, 0);
  EXPECT_EQ(engine.getProcessDescription().outputBusses, 1);
  engine.engage();

  EXPECT_EQ(engine.engagePhase(), AM_AudioMan::kEngaged);
  EXPECT_EQ(engine.getProcessDescription().instrument, 1);
  EXPECT_TRUE(engine.getProcessDescription().hasModSources);
  AM_AudioObject* root = engine.getRootModule();
  // An ASSERT, because root is dereferenced straight after; going on with a null root would crash
  // the test program.
  ASSERT_NE(dynamic_cast<AM_MainLoopCircuit*>(root), nullptr);
  EXPECT_STREQ(root->getName(), "main: Main Output");
  EXPECT_EQ(childNames(root),
            (std::vector<std::string>{"PCore: Core", "CRC: Circuit", "DLY1: Delay"}));
  // The core has to be the first child: other checks reach the shared modules through this
  // position, and iCom is in turn the first child of the core.
  EXPECT_EQ(root->firstChild(), engine.getParaMan());
  EXPECT_EQ(childNames(engine.getParaMan()), std::vector<std::string>{"iCom"});
  EXPECT_EQ(engine.getInterCom(), engine.getParaMan()->firstChild());
  EXPECT_EQ(childNames(engine.circuit), (std::vector<std::string>{"ENV1: Env1", "OSC1: Osc1"}));
  EXPECT_EQ(root->host(), engine.objectHost());
  EXPECT_EQ(engine.osc->host(), engine.objectHost());
  EXPECT_EQ(engine.adjustCalls, 1);

  // Numbering: module ids, descriptions, circuits, sources and the event chain heads.
  AM_ProcessInfo* info = engine.getProcessInfo();
  EXPECT_EQ(engine.getNumModuleInfos(), info->moduleCount);
  EXPECT_EQ(engine.getNumModuleInfos(), 7);  // main, PCore, iCom, CRC, ENV1, OSC1, DLY1
  // Module ids are dense and double as table indexes, so entry id must hold the module with that
  // same id, from 0 to moduleCount - 1.
  for (std::int32_t id = 0; id < info->moduleCount; ++id)
    EXPECT_EQ(info->moduleTable[id]->getModuleId(), id);
  EXPECT_EQ(engine.circuitCount(), 2);
  // The root counts as a circuit itself and takes entry 0, which puts the product's own circuit at
  // entry 1 and makes the count 2.
  EXPECT_EQ(info->circuitModuleIds[0], root->getModuleId());
  EXPECT_EQ(info->circuitModuleIds[1], engine.circuit->getModuleId());
  EXPECT_EQ(engine.getNumModSources(), 1 + 4 + 2);  // none, the root's four lanes, ENV1's two
  EXPECT_EQ(info->midiChainHead, static_cast<AM_MidiEventChain*>(root));
  EXPECT_EQ(info->tempo, 120.0);
  EXPECT_EQ(info->quartersPerBar, 4.f);
  EXPECT_EQ(info->presetVersion, 0x10002);

  // The product's preferences, applied to this engine ("SmoothMidiCtrls" is LIGHT).
  ASSERT_NE(engine.getAudioPreferences(), nullptr);
  EXPECT_EQ(info->controllerSmoothing, 1);
  EXPECT_EQ(engine.getPreferenceValue(1), 1);  // "BaseLatencyBuffer16" YES
  ASSERT_NE(engine.getPublishedTable(), nullptr);

  // The stop watch and the timer.
  ASSERT_NE(engine.getStopWatch(), nullptr);
  EXPECT_STREQ(engine.getStopWatch()->getName(), "watch: watch");
  EXPECT_EQ(env.timers.timerCount(), 1);
  EXPECT_TRUE(engine.timerRunning());
  // tick() returns how many timers it fired. The single entry in engine.ticks then shows that
  // nothing had fired between engage() and this call.
  EXPECT_EQ(env.timers.tick(), 1);
  EXPECT_EQ(engine.ticks.size(), 1u);
}

// Covers both ends of the transform: each engine owns a separate one, and a module gets to its own
// engine's transform rather than a common one.
TEST(EngineInstance, EachEngineHasARealFftItsModulesReach) {
  ProductEnvironment env;
  TestProduct a, b;
  EXPECT_NE(&a.fft(), &b.fft());
  // The scratch area starts as 1, 0, 0, ... from construction on.
  const float* scratch = a.fft().scratch();
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(scratch[0], 1.f);
  // ASSERT ends the test at the first wrong entry, where EXPECT would print one failure for each
  // of them.
  for (int i = 1; i < AM_FFT::kScratchFloats; ++i) ASSERT_EQ(scratch[i], 0.f) << i;
  a.engage();
  // A module finds it through its engine: a cosine of amplitude 0.5 at bin 5 of 2048 points is
  // 0.5 in entry 5 of the spectrum, and the inverse gives the cosine back.
  AM_FFT& fft = a.osc->engine()->fft();
  EXPECT_EQ(&fft, &a.fft());
  // The length goes with the 11 passed to the transforms below: 2 to the power of 11 is 2048.
  // Changing one without the other breaks the calls.
  std::vector<float> table(2048), spectrum(2048), back(2048);
  // Five whole periods fit the table, 409.6 samples each, so the wave closes on itself and its
  // energy stays in bin 5 without leaking into bin 6.
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = 0.5f * std::cos(2.0f * 3.14159265f * 5.f * float(i) / 2048.f);
  ASSERT_TRUE(fft.forwardReal(11, table.data(), spectrum.data()));
  // The forward transform is scaled so that an entry reads as the amplitude itself, and the
  // inverse needs no further factor. The tolerance of 1e-5 leaves room for float rounding.
  EXPECT_NEAR(spectrum[5], 0.5f, 1e-5f);
  EXPECT_NEAR(spectrum[6], 0.f, 1e-5f);
  ASSERT_TRUE(fft.inverseReal(11, spectrum.data(), back.data()));
  for (std::size_t i = 0; i < table.size(); ++i) ASSERT_NEAR(back[i], table[i], 1e-5f) << i;
}

// An AM_AudioMan without a product on top still builds a root, a core and iCom, but belongs to no
// plug-in id: no instance is counted, no record exists and no preferences are loaded.
TEST(EngineInstance, APlainEngineGetsTheCoreButNoIdentity) {
  ProductEnvironment env;
  LogCapture log;
  AM_ObjectHost viewHost(64);
  viewHost.setName("ViewHost");
  {
    // The inner scope ends the engine's life while viewHost is still there, which lets the count
    // after it show that the engine has taken its objects out again.
    AM_AudioMan engine(&viewHost, 2);
    EXPECT_EQ(engine.objectHost(), &viewHost);
    engine.engage();
    EXPECT_EQ(engine.engagePhase(), AM_AudioMan::kEngaged);
    EXPECT_NE(engine.getParaMan(), nullptr);
    EXPECT_NE(engine.getInterCom(), nullptr);
    EXPECT_EQ(childNames(engine.getRootModule()), std::vector<std::string>{"PCore: Core"});
    EXPECT_EQ(engine.getInstanceCount(), 0);
    EXPECT_FALSE(engine.getInstanceRecord().has_value());
    EXPECT_EQ(engine.getAudioPreferences(), nullptr);
    EXPECT_STREQ(engine.getProcessDescription().productName, "AM_Plugin");
    EXPECT_EQ(engine.getProcessDescription().instrument, 0);
    EXPECT_TRUE(log.contains("void AM_AudioMan::createModules()"));
    EXPECT_FALSE(log.contains("loadPreferences() - "));
    // The engine's objects are registered with the host passed in; without this check the count of
    // 0 after the scope would prove nothing.
    EXPECT_GT(viewHost.count(), 0);
  }
  // The engine left the host it was given, which it does not delete.
  EXPECT_EQ(viewHost.count(), 0);
  EXPECT_STREQ(viewHost.name(), "ViewHost");
}

TEST(EngineInstance, AStandAloneHostAddsItsParametersUnderTheCore) {
  ProductEnvironment env;
  TestProduct engine;
  // The pointer is only compared with what the parameter module hands back and is not dereferenced
  // here, so the engine's own address serves as a distinct non-null value.
  auto* standAlone = reinterpret_cast<AM_StandAloneHost*>(&engine);  // opaque to the engine
  // Has to come before engage(), which builds the tree and decides there whether the stand-alone
  // module is added after iCom.
  engine.setStandAloneHost(standAlone);
  engine.engage();
  EXPECT_EQ(childNames(engine.getParaMan()),
            (std::vector<std::string>{"iCom", "StdAlne: StandAloneParams"}));
  // Modules are looked up by the short part of the name, in front of the colon.
  auto* params = dynamic_cast<AM_StandAloneParams*>(engine.findModule("StdAlne"));
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->standAloneHost(), standAlone);
}

TEST(EngineInstance, InstancesOfOneIdShareARecordThatTheLastOneClears) {
  ProductEnvironment env;
  LogCapture log;
  // Held by pointer so that the test can end each engine at a chosen moment with reset().
  auto first = std::make_unique<TestProduct>();
  first->engage();
  auto second = std::make_unique<TestProduct>();
  second->engage();
  EXPECT_EQ(first->getInstanceCount(), 2);
  EXPECT_EQ(second->getInstanceCount(), 2);
  // The optional holds its own copy of the record, so it does not follow later changes; the test
  // has to call find() again after the engines are gone.
  const auto record = AM_InstanceRecs::find(kTestSynthId);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->instanceCount, 2);
  // One published table and one set of preferences for both.
  EXPECT_EQ(first->getPublishedTable(), second->getPublishedTable());
  EXPECT_EQ(record->publishedTable, first->getPublishedTable());
  EXPECT_EQ(first->getAudioPreferences(), second->getAudioPreferences());
  EXPECT_EQ(record->preferences, first->getAudioPreferences());

  first.reset();
  EXPECT_EQ(second->getInstanceCount(), 1);
  // The table and the preferences belong to the record, not to the engine that caused them to be
  // built, so deleting the first engine must leave them in place for the second.
  EXPECT_EQ(AM_InstanceRecs::publishedTable(kTestSynthId), second->getPublishedTable());
  EXPECT_EQ(AM_InstanceRecs::preferences(kTestSynthId), second->getAudioPreferences());

  second.reset();
  const auto cleared = AM_InstanceRecs::find(kTestSynthId);
  ASSERT_TRUE(cleared.has_value());  // the record keeps its id
  // The count has gone 2, 1, 0, and only the step to 0 drops the table and the preferences.
  EXPECT_EQ(cleared->instanceCount, 0);
  EXPECT_EQ(cleared->publishedTable, nullptr);
  EXPECT_EQ(cleared->preferences, nullptr);
  EXPECT_TRUE(log.contains("AM_InstanceRecs[ i ].preferences == NULL: 0"));

  // A third instance builds them again.
  TestProduct third;
  // The record kept its id with a count of 0, so this engine takes it up again, brings the count
  // to 1 and fills in a fresh table and preferences.
  third.engage();
  EXPECT_EQ(third.getInstanceCount(), 1);
  EXPECT_NE(third.getPublishedTable(), nullptr);
  EXPECT_NE(third.getAudioPreferences(), nullptr);
}

TEST(EngineInstance, A33rdPluginIdGetsNoRecord) {
  ProductEnvironment env;
  LogCapture log;
  // Records keep their ids after their last instance has gone, so earlier tests in the same
  // process can have used some up. This frees them before the count is taken.
  AM_InstanceRecs::clearUnusedForTesting();
  std::vector<std::unique_ptr<TestProduct>> engines;
  // Read once before the loop, since each engine built there takes a record and lowers the number.
  const std::int32_t free = AM_InstanceRecs::freeRecordCount();
  for (std::int32_t i = 0; i < free; ++i)
    engines.push_back(std::make_unique<TestProduct>(0x51000000u + std::uint32_t(i)));
  EXPECT_EQ(AM_InstanceRecs::freeRecordCount(), 0);
  for (const auto& e : engines) EXPECT_EQ(e->getInstanceCount(), 1);

  // Lies outside the range of ids used in the loop, so it cannot join an existing record and would
  // need a new one.
  TestProduct extra(0x52000000u);
  EXPECT_EQ(extra.getInstanceCount(), 0);
  EXPECT_FALSE(extra.getInstanceRecord().has_value());
  // This is the name of a row in the test definitions, so the null preferences and table below
  // cannot be put down to an unknown product name.
  std::strcpy(extra.getProcessDescription().productName, "TestSynth");
  extra.engage();
  EXPECT_EQ(extra.getAudioPreferences(), nullptr);
  EXPECT_EQ(extra.getPublishedTable(), nullptr);
  EXPECT_TRUE(log.contains("ALERT! No plug-in definition for Plug-In ID 52000000"));

  // The engines must go first, as a record counts as unused only without instances. The extra
  // engine is still alive here but holds no record, so all records can become free.
  engines.clear();
  AM_InstanceRecs::clearUnusedForTesting();
  EXPECT_EQ(AM_InstanceRecs::freeRecordCount(), AM_InstanceRecs::kRecordCount);
}

TEST(EngineInstance, TheIdentityComesFromTheDefinitionRow) {
  ProductEnvironment env;
  LogCapture log;
  TestProduct effect(kTestEffectId);
  EXPECT_EQ(effect.getPluginID(), kTestEffectId);
  EXPECT_EQ(effect.getProcessDescription().inputBusses, 2);
  EXPECT_EQ(effect.getProcessDescription().outputBusses, 4);
  EXPECT_EQ(effect.getProcessDescription().channelsPerBus, 2);
  // A row of another kind clears the instrument flag.
  std::strcpy(effect.getProcessDescription().productName, "TestEffect");
  // Starts the flag at 1, so that the 0 read after engage() shows that engage() wrote it.
  effect.getProcessDescription().instrument = 1;
  effect.engage();
  EXPECT_EQ(effect.getProcessDescription().instrument, 0);

  // An id without a row keeps the defaults.
  TestProduct unknown(0x12345678u);
  EXPECT_TRUE(log.contains("ALERT! No plug-in definition for Plug-In ID 12345678"));
  EXPECT_EQ(unknown.getProcessDescription().inputBusses, 1);
  EXPECT_EQ(unknown.getProcessDescription().outputBusses, 1);
  EXPECT_EQ(unknown.getProcessDescription().channelsPerBus, 2);

  // Setting another id moves the instance to that id's record.
  unknown.setPluginID(kTestEffectId);
  EXPECT_EQ(AM_InstanceRecs::instanceCount(0x12345678u), 0);
  EXPECT_EQ(unknown.getInstanceCount(), 2);
  // Setting the id the engine already has must not count it a second time, so the number stays 2.
  unknown.setPluginID(kTestEffectId);
  EXPECT_EQ(unknown.getInstanceCount(), 2);
}

TEST(EngineInstance, HostNamesSetTheReportModeAndTheBitwigFlag) {
  LogCapture log;
  struct Case {
    std::string host;
    std::int32_t mode;
    bool bitwigFlag;
    std::string stored;
  };
  const std::string longName(200, 'h');
  // The table pins down the matching. "Cuba" is enough for mode 24 while "cubase" is not, so it
  // goes by the start of the name and by case. The flag is cleared for exactly "Bitwig Studio",
  // and a version number behind it is enough to miss. A name of 200 characters is stored cut to
  // 127.
  const std::vector<Case> cases = {
      {"Cubase 12", 24, true, "Cubase 12"},
      {"Nuendo", 24, true, "Nuendo"},
      {"Cuba", 24, true, "Cuba"},
      {"cubase", 1, true, "cubase"},
      {"Bitwig Studio", 1, false, "Bitwig Studio"},
      {"Bitwig Studio 5", 1, true, "Bitwig Studio 5"},
      {"Live", 1, true, "Live"},
      {longName, 1, true, longName.substr(0, 127)},
  };
  for (const Case& c : cases) {
    // A fresh engine for each case keeps the mode and flag of one host name from carrying over to
    // the next.
    AM_AudioMan engine(nullptr, 2);
    engine.setHostName(c.host.c_str());
    EXPECT_EQ(engine.latencyReportMode(), c.mode) << c.host;
    EXPECT_EQ(engine.bitwigFlag(), c.bitwigFlag) << c.host;
    EXPECT_EQ(std::string(engine.getHostName()), c.stored) << c.host;
  }
  EXPECT_TRUE(log.contains("Hostname: 'Cubase 12'"));
  EXPECT_TRUE(log.contains("Cubase/Nuendo safe reporting activated"));

  AM_AudioMan engine(nullptr, 2);
  EXPECT_STREQ(engine.getHostName(), "unknown");
  EXPECT_STREQ(engine.getPluginAPI(), "unknown");
  // Null is stored as an empty name; it does not bring back the starting value "unknown".
  engine.setHostName(nullptr);
  EXPECT_STREQ(engine.getHostName(), "");
  engine.setPluginAPI("VST3");
  EXPECT_STREQ(engine.getPluginAPI(), "VST3");
  EXPECT_TRUE(log.contains("Plugin API: 'VST3'"));
}

TEST(EngineInstance, TheBitwigHostHasTheChannelLayoutFixedAtSetUp) {
  // The layout rule needs more than two channels per bus (below that its range is 0 to 0).
  struct Case {
    const char* host;
    float layout;
  };
  for (const Case& c : {Case{"Bitwig Studio", 2.f}, Case{"Bitwig Studio 5", 0.f}}) {
    ProductEnvironment env;
    AM_AudioMan engine(nullptr, 2);
    // Four channels per bus lift the layout parameter out of its 0 to 0 range. Like the host name,
    // the number has to be set before engage(), which builds the parameter.
    engine.getProcessDescription().channelsPerBus = 4;
    engine.setHostName(c.host);
    engine.engage();
    AM_ParaMan* pm = engine.getParaMan();
    // Two steps: the table gives the index within the core's own parameters, and coreIndex() turns
    // that into the engine-wide index that getParameterValue() takes.
    const std::int32_t layout =
        pm->coreIndex(pm->coreTable().fixedLocalIndex(AM_CoreParameterTable::kChLay));
    EXPECT_EQ(engine.getParameterValue(layout, false), c.layout) << c.host;
  }
}

TEST(EngineInstance, SharedObjectsTakeSixteenSlotsAndAreFoundByName) {
  AM_AudioMan engine(nullptr, 2);
  // The return value is the slot taken, 0 to 15. Registering hands the object over, which is why
  // these are made with new and not deleted here.
  for (std::int32_t i = 0; i < 16; ++i)
    EXPECT_EQ(engine.registerSharedObject(new Named("obj" + std::to_string(i))), i);
  // May live on the stack only because all slots are taken and the engine refuses it. The return
  // value 16, one past the last slot, says so, and ownership stays with the caller.
  Named extra("extra");
  EXPECT_EQ(engine.registerSharedObject(&extra), 16);
  EXPECT_EQ(engine.findSharedObject("extra"), nullptr);
  ASSERT_NE(engine.findSharedObject("obj7"), nullptr);
  EXPECT_STREQ(engine.findSharedObject("obj7")->getName(), "obj7");
  EXPECT_EQ(engine.findSharedObject("none"), nullptr);
  EXPECT_EQ(engine.findSharedObject(nullptr), nullptr);
  // The engine deletes the sixteen (the leak check would see them otherwise).
}

TEST(EngineInstance, PlugNamesAndDefinitionsByName) {
  LogCapture log;
  // Has to run before install(): the table is process-wide, and this checks the lookup while there
  // is none.
  EXPECT_EQ(getPlugName(0), nullptr);  // no table installed
  AM_PluginDefinitions::install(trx_test::testDefinitionTable());
  EXPECT_STREQ(getPlugName(0), "TestSynth");
  EXPECT_STREQ(getPlugName(1), "TestEffect");
  EXPECT_TRUE(log.contains("getPlugName 1"));
  // The test table has rows 0 and 1, so 2 is the first index past its end; negative and far too
  // large indexes must also give null rather than read outside the table.
  for (std::int32_t index : {2, 31, 32, -1, 1000}) EXPECT_EQ(getPlugName(index), nullptr) << index;
  EXPECT_EQ(findPluginDefinitionByName("TestSynth"), trx_test::testDefinitionTable());
  // The lookup returns a pointer into the installed table itself, not a copy, so it can be
  // compared by address.
  EXPECT_EQ(findPluginDefinitionByName("TestEffect"), trx_test::testDefinitionTable() + 1);
  // Names must match in full: one trailing space is enough to miss.
  EXPECT_EQ(findPluginDefinitionByName("TestSynth "), nullptr);
  EXPECT_EQ(findPluginDefinitionByName(""), nullptr);
  EXPECT_EQ(findPluginDefinitionByName(nullptr), nullptr);
  EXPECT_EQ(AM_PluginDefinitions::findById(kTestEffectId), trx_test::testDefinitionTable() + 1);
  EXPECT_EQ(AM_PluginDefinitions::findById(0), nullptr);
  // Takes the process-wide table out again; otherwise the check for no table at the top would fail
  // if this test ran twice in one process.
  AM_PluginDefinitions::install(nullptr);
  EXPECT_EQ(findPluginDefinitionByName("TestSynth"), nullptr);
}

TEST(EngineInstance, EveryAreaOfTheProcessBlockIsAlignedInsideTheBlock) {
  ProductEnvironment env;
  TestProduct engine;
  engine.engage();
  AM_ProcessBlockCounts counts;
  counts.modulationSlots = engine.modulationSlotCount();
  counts.channelsPerBus = engine.getProcessDescription().channelsPerBus;
  counts.rootChannels = engine.rootChannelCount();
  counts.matrixSlots = 0;
  counts.circuits = engine.circuitCount();
  counts.parameterBytes = engine.getRootModule()->getTreeParameterStructSize();
  counts.dataBytes = engine.getRootModule()->getTreeDataSize();
  // Slots are not the same as sources: this product has seven modulation sources, but the two of
  // ENV1 take no slot here, which leaves five.
  EXPECT_EQ(counts.modulationSlots, 1 + 4 + 0);  // slot 0, the root's four lanes
  EXPECT_EQ(counts.circuits, 2);

  // Of the factors, 68 is 16 floats of modulation buffer plus one float row value for each slot,
  // 256 is 64 floats for each root channel, and 12 is three 32-bit table entries for each circuit.
  // With these counts the four products are 340 + 5632 + 1024 + 24 = 7020 bytes, to which the info
  // struct, the parameters, the fixed 256 and the data are added.
  const std::size_t expected = 68 * 5 + 2816 * 2 + 256 * 4 + 12 * 2 + sizeof(AM_ProcessInfo) +
                               std::size_t(counts.parameterBytes) + 256 +
                               std::size_t(counts.dataBytes);
  EXPECT_EQ(std::size_t(engine.processBlockSize()), expected);

  const auto* begin = static_cast<const std::uint8_t*>(engine.processBlock());
  const auto* end = begin + engine.processBlockSize();
  AM_ProcessInfo* info = engine.getProcessInfo();
  // True if the area starts on a 16-byte boundary and lies in the block; ending exactly at the
  // block's end is allowed.
  auto inside = [&](const void* p, std::size_t bytes) {
    const auto* at = static_cast<const std::uint8_t*>(p);
    return at >= begin && at + bytes <= end && reinterpret_cast<std::uintptr_t>(at) % 16 == 0;
  };
  const std::int32_t c = counts.channelsPerBus;
  const std::int32_t r = counts.rootChannels;
  const std::int32_t s = counts.modulationSlots;
  const std::int32_t p = counts.circuits;
  struct Area {
    void* start;
    std::size_t bytes;
  };
  // The order here is the order in memory, and the loop below depends on it: an entry moved out of
  // place fails the check against the one before.
  const std::vector<Area> areas = {
      {info, sizeof(AM_ProcessInfo)},
      {info->modulationBuffers, sizeof(float) * 16 * std::size_t(s)},
      {engine.renderCarryBuffers(), sizeof(float) * 192 * std::size_t(c)},
      {info->channelBuffers, sizeof(float) * 64 * std::size_t(c + r)},
      {info->scratchBuffers, sizeof(float) * 256 * std::size_t(c)},
      {info->circuitModuleIds, sizeof(std::int32_t) * std::size_t(p)},
      {info->circuitTableB, sizeof(std::int32_t) * std::size_t(p)},
      {info->circuitTableC, sizeof(std::int32_t) * std::size_t(p)},
      {info->rowValues, sizeof(float) * std::size_t(s)},
      {engine.getParaMan()->getDataBlock(0), 16},
  };
  const std::uint8_t* previous = nullptr;
  for (std::size_t k = 0; k < areas.size(); ++k) {
    EXPECT_TRUE(inside(areas[k].start, areas[k].bytes)) << "area " << k;
    const auto* at = static_cast<const std::uint8_t*>(areas[k].start);
    EXPECT_GT(at, previous) << "area " << k;  // in layout order, none overlapping the last
    // Points to the last byte of this area, so the strict comparison for the next one allows areas
    // that touch but none that share a byte.
    previous = at + areas[k].bytes - 1;
  }
  // Every area can be written whole (the sanitizer checks the bounds).
  for (std::size_t k = 1; k + 1 < areas.size(); ++k) std::memset(areas[k].start, 0, areas[k].bytes);
  // The clearing loop leaves out area 0, the info struct, because zeroing it would wipe the
  // pointers and counts read here. The channel buffers hold the root channels first, 64 floats
  // each, so with four of them the extra ones begin at float 256.
  EXPECT_EQ(info->extraBuffers, info->channelBuffers + 64 * r);
  EXPECT_EQ(info->channelCount, r);
  EXPECT_EQ(info->scratchChannelCount, 4 * c);
  EXPECT_EQ(info->rowCount, s);
  for (float* channel : info->outputs) EXPECT_EQ(channel, nullptr);
}

TEST(ProcessBlock, AreasStayAlignedAndInsideForAnyCounts) {
  struct Case {
    std::int32_t s, c, r, z, p, m, b;
  };
  const std::vector<Case> cases = {
      {1, 2, 10, 0, 3, 160, 4096}, {0, 0, 0, 0, 0, 0, 0},     {7, 1, 2, 3, 5, 48, 16},
      {9, 3, 1, 1, 1, 0, 0},       {33, 2, 10, 2, 7, 16, 32}, {1, 16, 16, 5, 9, 4096, 8192},
  };
  for (const Case& k : cases) {
    // The values go in by position, so the order of the letters in Case has to stay that of the
    // fields of AM_ProcessBlockCounts.
    const AM_ProcessBlockCounts counts{k.s, k.c, k.r, k.z, k.p, k.m, k.b};
    const std::size_t size = AM_ProcessBlock::blockSize(counts);
    // The first case gives 68 + 5632 + 2560 + 0 + 0 + 36 + 160 + 256 + 4096 = 12808 bytes plus the
    // info struct. The case of all zeros still needs 256 bytes plus the struct.
    EXPECT_EQ(size, std::size_t(68 * k.s + 2816 * k.c + 256 * k.r + 64 * k.z + 8 * k.z * k.p +
                                12 * k.p + k.m + 256 + k.b) +
                        sizeof(AM_ProcessInfo));
    // An odd start address, as a plain allocation might give.
    std::vector<std::uint8_t> memory(size + 1, 0);
    // The vector has one byte more than the block, so starting one byte in still leaves the full
    // size.
    std::uint8_t* block = memory.data() + 1;
    std::vector<std::uint8_t> storage(size, 0);
    for (std::uint8_t* start : {block, storage.data()}) {
      std::fill(start, start + size, 0);
      const AM_ProcessBlock layout(counts, start);
      std::size_t last = 0;
      // The areas are visited in enum order. Each must begin at or after the end of the one
      // before, and the last must end within the size even when the start address is odd, so any
      // padding for alignment has to fit in as well.
      for (std::int32_t a = 0; a < AM_ProcessBlock::kAreaCount; ++a) {
        const auto area = AM_ProcessBlock::Area(a);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(layout.area(area)) % 16, 0u) << a;
        EXPECT_GE(layout.offset(area), last) << a;
        last = layout.offset(area) + AM_ProcessBlock::areaSize(counts, area);
        EXPECT_LE(last, size) << a;
      }
      AM_ProcessInfo* info = layout.build();
      EXPECT_EQ(info->matrixSlotCount, k.z);
      // Both lists have one entry for each pair of slot and circuit, 3 * 5 = 15 in the third case,
      // and build() marks them with -1. As the memory was filled with 0 before, the marks can only
      // come from build().
      for (std::int32_t i = 0; i < k.z * k.p; ++i) {
        EXPECT_EQ(info->matrixApplyLists[i], -1);
        EXPECT_EQ(info->matrixRestoreLists[i], -1);
      }
    }
  }
}

TEST(EngineInstance, ShutdownThenDeletionKillsTheTimerOnce) {
  ProductEnvironment env;
  {
    TestProduct engine;
    engine.engage();
    EXPECT_EQ(env.timers.timerCount(), 1);
    // Stops the timer but leaves the parameters usable, so values can still be set and read until
    // the engine is deleted.
    engine.shutdown();
    EXPECT_TRUE(engine.isShutDown());
    EXPECT_FALSE(engine.timerRunning());
    EXPECT_EQ(env.timers.timerCount(), 0);
    EXPECT_EQ(env.timers.killCount(), 1);
    // Parameter calls still work.
    engine.setParameterValue(engine.indexOf(engine.osc, trx_test::osc::kWave), 2.f, false);
    EXPECT_EQ(engine.getParameterValue(engine.indexOf(engine.osc, trx_test::osc::kWave), false),
              2.f);
  }
  // The engine has been deleted by now, and the kill count is still 1: the destructor does not
  // stop a timer that shutdown() has already stopped.
  EXPECT_EQ(env.timers.killCount(), 1);
  // Deleted without shutdown, after its timer ticked: deletion stops the timer once (the same
  // with the timer thread ticking: EngineDestruction in the concurrency tests).
  auto* engine = new TestProduct;
  engine->engage();
  EXPECT_EQ(env.timers.tick(), 1);
  delete engine;
  EXPECT_EQ(env.timers.killCount(), 2);
  EXPECT_EQ(env.timers.timerCount(), 0);
  // No timer is left, so nothing can call into the deleted engine.
  EXPECT_EQ(env.timers.tick(), 0);
}

TEST(EngineInstance, EngageRunsOnceAndChecksParameterNames) {
  ProductEnvironment env;
  LogCapture log;
  class Duplicates : public TestProduct {
   public:
    void createModules() override {
      // Builds the normal modules as well; without OSC1 in the tree, the check that its names
      // raise no error would pass without testing anything.
      TestProduct::createModules();
      // The first two parameters share the name "Same" and the first and third share the short
      // name "a", so one module sets off both messages.
      addToMainLoop(new trx_test::TestModule(this, "DUP: Dup",
                                             {trx_test::param("a", "Same", k_float, 0, 1, 0),
                                              trx_test::param("b", "Same", k_float, 0, 1, 0),
                                              trx_test::param("a", "Other", k_float, 0, 1, 0)}));
    }
  } engine;
  engine.engage();
  EXPECT_TRUE(log.contains("ERROR! parameter name Same in module DUP: Dup is not unique "));
  EXPECT_TRUE(log.contains("ERROR! parameter short name a in module DUP: Dup is not unique"));
  EXPECT_FALSE(log.contains("in module OSC1: Osc1 is not unique"));
  AM_AudioObject* root = engine.getRootModule();
  // A second call only logs an alert: the root stays the same object and no second timer is
  // started.
  engine.engage();
  EXPECT_TRUE(log.contains("ALERT! AM_AudioMan::engage called again"));
  EXPECT_EQ(engine.getRootModule(), root);
  EXPECT_EQ(env.timers.timerCount(), 1);
}

TEST(EngineInstance, ControlADefaultAndControlBDefaultPreferencesSetTheControls) {
  // The preferences choose the controllers of Control A and B: the value an engine starts with,
  // and its default.
  struct Case {
    const char* file;
    float controlA, controlB;
  };
  const Case cases[] = {
      {"", 2.f, 11.f},  // the registered defaults: CC 2 and CC 11
      {"V_PROPERTY name='Preference' id='0' value='AudioPrefs:Control A Default:CC 1 Mod Wheel'\n"
       "V_PROPERTY name='Preference' id='0' value='AudioPrefs:Control B Default:none'\n",
       1.f, 0.f},
  };
  for (const Case& c : cases) {
    ProductEnvironment env;
    // Written before the engine exists, since the first instance of an id loads the preferences.
    // The engine dies at the end of each round and its record is cleared, so the next round reads
    // its own file.
    env.folder.write("com.Qorv.TestSynth.Preferences.txt", c.file);
    TestProduct engine;
    engine.engage();
    AM_ParaMan* pm = engine.getParaMan();
    const auto& table = pm->coreTable();
    const std::int32_t a = pm->coreIndex(table.fixedLocalIndex(AM_CoreParameterTable::kCtrlA));
    const std::int32_t b = pm->coreIndex(table.fixedLocalIndex(AM_CoreParameterTable::kCtrlB));
    EXPECT_EQ(engine.getParameterValue(a, false), c.controlA) << c.file;
    EXPECT_EQ(engine.getParameterValue(b, false), c.controlB) << c.file;
    // The preference has to reach the parameter's default too, not only its present value, or a
    // reset would bring back the registered controller.
    EXPECT_EQ(pm->record(a)->defaultValue, c.controlA) << c.file;
    EXPECT_EQ(pm->record(b)->defaultValue, c.controlB) << c.file;
  }
}

TEST(EngineInstance, TheFirstInstanceReadsTheMidiAssignFile) {
  ProductEnvironment env;
  LogCapture log;
  env.folder.write("com.Qorv.TestSynth.midiassign.txt",
                   "// Global MidiCC Map\n\n\n1:74=OSC1:Pitch, normal, 0, Continuous7bit, No\n");
  TestProduct first;
  first.engage();
  ASSERT_NE(first.getAudioPreferences(), nullptr);
  MidiAssignMap* map = first.getAudioPreferences()->midiAssignMap();
  ASSERT_NE(map, nullptr);
  // Stops the test here if the line was not read, because assignAt(0) is dereferenced next.
  ASSERT_EQ(map->assignCount(), 1);
  // The name "OSC1:Pitch" in the file has been resolved to the engine-wide parameter index.
  EXPECT_EQ(map->assignAt(0)->parameter, first.indexOf(first.osc, trx_test::osc::kPitch));
  EXPECT_TRUE(log.contains("getMidiAssignPath(): '"));

  // A second instance of the id shares the map and does not read the file again.
  env.folder.write("com.Qorv.TestSynth.midiassign.txt",
                   "// Global MidiCC Map\n\n\n1:74=OSC1:Pitch, normal, 0, Continuous7bit, No\n"
                   "1:75=OSC1:Wave, normal, 0, Continuous7bit, No\n");
  TestProduct second;
  second.engage();
  EXPECT_EQ(second.getAudioPreferences()->midiAssignMap(), map);
  // The file now has two assignments, so a second read would show as a count of 2. The first
  // engine is still alive, which keeps the shared map in place.
  EXPECT_EQ(map->assignCount(), 1);
}

TEST(ProcessBlock, ABypassFadeWiderThanTheScratchBuffersStaysInsideThem) {
  // Ten engine channels, two per bus: the scratch buffers hold the dry copy of eight.
  trx_test::CircuitEngine engine(10);
  auto* source = engine.add(new trx_test::ProbeModule(&engine, "SRC: Source", 0, 10));
  source->setSignal(0.25f);
  auto* wide = engine.add(
      new trx_test::ProbeModule(&engine, "WIDE: Wide", AM_AudioObject::k_typeBypassable, 10));
  wide->setSignal(1.f);
  engine.engage(48000.f);
  // Four scratch channels for each channel of a bus, 4 * 2 = 8, which is two fewer than the
  // module's ten.
  EXPECT_EQ(engine.info()->scratchChannelCount, 8);
  engine.tick();
  engine.chunk();
  // The bypass switches follow the root's own parameters. The source is added with type 0 and is
  // not bypassable, so the first switch belongs to the wide module.
  const std::int32_t bypass = engine.indexOf(engine.main(), AM_MainLoopCircuit::kOwnParameterCount);
  engine.setParameterValue(bypass, 0.f, false);
  for (std::int32_t c = 0; c < 20; ++c) engine.chunk();
  // Mid-fade: the first eight channels fade towards the dry signal, the last two stay processed.
  EXPECT_LT(engine.channel(0)[63], 1.f);
  EXPECT_GT(engine.channel(7)[63], 0.25f);
  // Channels 8 and 9 have no dry copy to mix with, so they must be exactly 1 and not just close to
  // it.
  EXPECT_EQ(engine.channel(8)[63], 1.f);
  EXPECT_EQ(engine.channel(9)[63], 1.f);
  // After the fade the module is out and every channel carries the dry signal.
  for (std::int32_t c = 0; c < 200; ++c) {
    engine.tick();
    engine.chunk();
  }
  // The comparison is exact, since by now the source's signal has to pass through untouched,
  // including on the two channels that took no part in the fade.
  for (std::int32_t ch = 0; ch < 10; ++ch) EXPECT_EQ(engine.channel(ch)[63], 0.25f) << ch;
}

}  // namespace
}  // namespace engine_instance_test_cpp
