/*
 * Checks the module base class through small test modules: names and ids, source and module
 * numbering, per-voice data, activity, event chains, parameter records and shared memory. Some
 * tests build a module without an engine and call it or send it messages directly; the others add
 * modules to a TestEngine. There the order matters: data sizes, patterns and the host callback are
 * set first, engage() then numbers the modules and lays out their data, and ids, parameters and
 * data blocks are read after it. Where a log line is expected, a LogCapture is created before the
 * action that writes it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AM_AudioObject.h"
#include "AM_ModuleDescription.h"
#include "AM_ProcessInfo.h"
#include "LogCapture.h"
#include "TestEngine.h"

namespace audio_object_test_cpp {
namespace {

using trx_test::param;
using trx_test::TestEngine;
using trx_test::TestModule;

TEST(AudioObject, NameGivesModuleIdTextAndDisplayName) {
  struct Case {
    const char* name;
    const char* idText;
    const char* display;
  };
  // The id is the text before the colon without trailing spaces, cut to 7 characters; the display
  // name is what follows the colon and its space. Without a colon the whole name is displayed and
  // the id is its first 7 characters, so a null name, replaced by "untitled", gives "untitle".
  const Case cases[] = {
      {"ENV1: Env1", "ENV1", "Env1"},
      {"Lag1: Lag1", "Lag1", "Lag1"},
      {"LongModuleName", "LongMod", "LongModuleName"},
      {"AB  : Spaced", "AB", "Spaced"},
      {"TooLongId: X", "TooLong", "X"},
      {nullptr, "untitle", "untitled"},
  };
  for (const auto& c : cases) {
    TestModule module(nullptr, c.name, {});
    EXPECT_STREQ(module.moduleIdText(), c.idText);
    EXPECT_STREQ(module.displayName(), c.display);
    EXPECT_STREQ(module.getName(), c.name ? c.name : "untitled");
  }
}

// A prefix (ENV) and a longer text (ENV10) both fail, so a lookup does not land on a neighbour
// whose id merely starts alike. Null matches nothing.
TEST(AudioObject, ModuleIdMatchesOnlyTheWholeId) {
  TestModule module(nullptr, "ENV1: Env1", {});
  EXPECT_TRUE(module.matchesModuleId("ENV1"));
  EXPECT_FALSE(module.matchesModuleId("ENV2"));
  EXPECT_FALSE(module.matchesModuleId("ENV"));
  EXPECT_FALSE(module.matchesModuleId("ENV10"));
  EXPECT_FALSE(module.matchesModuleId(nullptr));
}

// The number appended to the display name is the zero-based index passed in, not the engine-wide
// source number, which starts at 1.
TEST(AudioObject, SourceNamesCarryTheNumberOnlyWithSeveralSources) {
  TestModule one(nullptr, "LFO1: Lfo1", {}, 0, 1);
  ModSourceName entry;
  one.getModSourceInfo(0, entry);
  EXPECT_STREQ(entry.text, "Lfo1");
  EXPECT_EQ(entry.flags, 0xA0000u);
  EXPECT_EQ(entry.laneCount, 1);

  TestModule two(nullptr, "MM: Mapper", {}, 0, 2);
  two.getModSourceInfo(0, entry);
  EXPECT_STREQ(entry.text, "Mapper 0");
  two.getModSourceInfo(1, entry);
  EXPECT_STREQ(entry.text, "Mapper 1");
}

// The counter is passed by address from module to module: each takes its first source number from
// it and moves it on by its own source count. The first module takes 1 to 23 and leaves 24, the
// next takes 24 to 46 and leaves 47. A mask word covers 23 sources, so 0x7FFFFF (23 bits) fills
// one word while the other stays 0.
TEST(AudioObject, SourceNumbersSetTheUsageMasks) {
  TestModule low(nullptr, "A: A", {}, 0, 23);
  std::int32_t counter = 1;
  low.receive(nullptr, AM_AudioObject::kMsgNumberSources, 0, &counter);
  EXPECT_EQ(low.firstModSource(), 1);
  EXPECT_EQ(counter, 24);
  EXPECT_EQ(low.usageMask(0), 0x7FFFFFu);
  EXPECT_EQ(low.usageMask(1), 0u);

  TestModule high(nullptr, "B: B", {}, 0, 23);
  high.receive(nullptr, AM_AudioObject::kMsgNumberSources, 0, &counter);
  EXPECT_EQ(high.firstModSource(), 24);
  EXPECT_EQ(counter, 47);
  EXPECT_EQ(high.usageMask(0), 0u);
  EXPECT_EQ(high.usageMask(1), 0x7FFFFFu);

  trx_test::LogCapture log;
  TestModule beyond(nullptr, "C: C", {}, 0, 1);
  // The counter stands at 47, one past the last source number, so numbering throws a C string. An
  // exception of another type is not caught here and fails the test by itself.
  try {
    beyond.receive(nullptr, AM_AudioObject::kMsgNumberSources, 0, &counter);
    FAIL() << "no assertion for source 47";
  } catch (const char* text) {
    EXPECT_NE(std::string(text).find("Modulators exceed 46"), std::string::npos);
  }
}

TEST(AudioObject, NumberingMessagesFillTablesWithinTheirLength) {
  TestEngine engine;
  auto* env = engine.add(new TestModule(&engine, "ENV1: Env1", {}, 0, 2));
  auto* circuit =
      engine.add(new TestModule(&engine, "VCC: Voices", {}, AM_AudioObject::k_typeCircuit));
  engine.engage();
  // Root, manager, env, circuit.
  EXPECT_EQ(engine.getNumModuleInfos(), 4);
  EXPECT_EQ(engine.getModuleById(env->getModuleId()), env);
  const AM_ModuleDescription* d = engine.getModuleInfo(env->getModuleId());
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->idText, "ENV1");
  EXPECT_STREQ(d->displayName, "Env1");
  EXPECT_EQ(engine.findModuleInfo("VCC"), engine.getModuleInfo(circuit->getModuleId()));
  EXPECT_EQ(engine.findModuleInfo("VC"), nullptr);
  EXPECT_EQ(circuit->circuitIndex(), 1);  // the root is circuit 0
  // Circuits have a numbering of their own beside the module ids; -1 marks a module that is no
  // circuit.
  EXPECT_EQ(env->circuitIndex(), -1);

  // A table shorter than the module ids is not written past its end.
  AM_ModuleDescription small[1];
  AM_ModuleDescriptionTable table{small, 1};
  env->receive(nullptr, AM_AudioObject::kMsgDescribe, 0, &table);
  EXPECT_STREQ(small[0].idText, "");

  // The last argument of a message is an untyped, non-const pointer whose meaning depends on the
  // message, hence the const_cast.
  env->receive(nullptr, AM_AudioObject::kMsgSetText, 0, const_cast<char*>("a text"));
  EXPECT_STREQ(env->textBuffer(), "a text");
  // 300 characters are cut to 127; with the terminator that makes 128 bytes.
  const std::string longAlias(300, 'z');
  env->receive(nullptr, AM_AudioObject::kMsgSetAlias, 0, const_cast<char*>(longAlias.c_str()));
  EXPECT_EQ(std::strlen(env->aliasBuffer()), 127u);
}

// A clash is logged but not refused: the second module still ends up under the root, so an id text
// need not name a single module.
TEST(AudioObject, AddWarnsOfAnIdClashAndAddsAnyway) {
  trx_test::LogCapture log;
  TestEngine engine;
  engine.add(new TestModule(&engine, "ENV1: Env1", {}));
  auto* twin = engine.add(new TestModule(&engine, "ENV1: Other", {}));
  EXPECT_TRUE(log.contains("new item \"ENV1: Other\" is conflicting with module \"ENV1: Env1"));
  EXPECT_EQ(twin->parent(), engine.root());
}

// The blocks of one voice lie side by side, and that group repeats for each voice. Osc takes 32
// bytes and env 16, so both have a stride of 48: voice 2 of osc starts at byte 96 and voice 2 of
// env at 96 + 32 = 128, counted from osc's first block.
TEST(AudioObject, ChildInstancesAreCopiesOfVoiceZeroAtAStride) {
  TestEngine engine;
  auto* voices =
      engine.add(new TestModule(&engine, "VCC: Voices", {}, AM_AudioObject::k_typeCircuit));
  // The count is set on the circuit, and the modules inside it report it as their own instance
  // count.
  voices->setChildInstances(8);
  auto* osc = engine.add(new TestModule(&engine, "OSC: Osc", {}), voices);
  auto* env = engine.add(new TestModule(&engine, "ENV: Env", {}), voices);
  osc->setDataSize(20);  // rounded up to 32
  env->setDataSize(16);
  osc->pattern = 0xA5A5A5A5u;
  env->pattern = 0x12345678u;
  engine.engage();
  EXPECT_EQ(osc->instanceCount(), 8);
  EXPECT_EQ(osc->instanceStride(), 48);
  EXPECT_EQ(env->instanceStride(), 48);
  for (int v = 0; v < 8; ++v) {
    std::uint32_t word;
    // memcpy reads the word without assuming anything about the type stored at that address.
    std::memcpy(&word, static_cast<std::uint8_t*>(osc->getDataBlock(0)) + v * 48, 4);
    EXPECT_EQ(word, 0xA5A5A5A5u) << v;
    std::memcpy(&word, static_cast<std::uint8_t*>(env->getDataBlock(0)) + v * 48, 4);
    EXPECT_EQ(word, 0x12345678u) << v;
  }
  EXPECT_EQ(static_cast<std::uint8_t*>(env->getDataBlock(0)) -
                static_cast<std::uint8_t*>(osc->getDataBlock(0)),
            32);
  // The voices' data is part of the size walk.
  EXPECT_EQ(voices->getTreeDataSize(), 16 + 48 * 8);
}

// A plain module counts as active at once, whereas a k_typeModSource module waits until the usage
// mask names its source. usageMask(0) is the module's own bit in the first word, so copying it
// there marks the source as used. setAlwaysActive() wins over an empty mask.
TEST(AudioObject, ActivityFollowsTheSourcesInUse) {
  TestEngine engine;
  auto* plain = engine.add(new TestModule(&engine, "P: Plain", {}));
  auto* lfo =
      engine.add(new TestModule(&engine, "LFO: Lfo", {}, AM_AudioObject::k_typeModSource, 1));
  engine.engage();
  AM_ProcessInfo* info = engine.info();
  EXPECT_TRUE(plain->isActive(info));
  EXPECT_FALSE(lfo->isActive(info));
  info->usedSourceMasks[0] = lfo->usageMask(0);
  EXPECT_TRUE(lfo->isActive(info));
  info->usedSourceMasks[0] = 0;
  lfo->setAlwaysActive(true);
  EXPECT_TRUE(lfo->isActive(info));
  EXPECT_TRUE(lfo->isActiveNow());
}

// Linking walks the tree depth first. Circuit c lacks the chain flag and is passed over, but its
// child b is still reached and lands between a and d. The returned tail is the last member linked.
TEST(AudioObject, EventChainsLinkMembersInTreeOrder) {
  TestEngine engine;
  auto* a = engine.add(new TestModule(&engine, "A: A", {}, AM_AudioObject::k_typeMidiChain));
  auto* circuit = engine.add(new TestModule(&engine, "C: C", {}, AM_AudioObject::k_typeCircuit));
  auto* b =
      engine.add(new TestModule(&engine, "B: B", {}, AM_AudioObject::k_typeMidiChain), circuit);
  auto* d = engine.add(new TestModule(&engine, "D: D", {}, AM_AudioObject::k_typeMidiChain));
  engine.engage();
  AM_MidiEventChain head;
  AM_MidiEventChain* tail = engine.root()->linkMidiEventChain(&head);
  // The root itself is a member (it carries the flag), then a, b (inside c), d.
  EXPECT_EQ(head.nextMidiLink(), engine.root());
  EXPECT_EQ(engine.root()->nextMidiLink(), a);
  EXPECT_EQ(a->nextMidiLink(), b);
  EXPECT_EQ(b->nextMidiLink(), d);
  EXPECT_EQ(tail, d);
  EXPECT_EQ(engine.root()->findById(b->getModuleId()), b);
  EXPECT_EQ(engine.root()->findById(999), nullptr);
}

TEST(AudioObject, TreeRecordsCarryModuleAndLocalIndex) {
  TestEngine engine;
  auto* circuit = engine.add(new TestModule(
      &engine, "C: C", {param("c0", "C zero", k_int, 0, 1, 0)}, AM_AudioObject::k_typeCircuit));
  engine.add(new TestModule(
                 &engine, "X: X",
                 {param("x0", "X zero", k_float, 0, 1, 0), param("x1", "X one", k_float, 0, 1, 0)}),
             circuit);
  auto* last = engine.add(new TestModule(&engine, "L: L", {param("l0", "L zero", k_int, 0, 1, 0)}));
  engine.engage();
  AM_AudioObject* root = engine.root();
  // Tree indexes count the parameter manager's own parameters first, then follow the modules in
  // tree order: core + 0 is c0, + 1 is x0, + 2 is x1 and + 3 is l0. The local index starts again
  // in each module. core + 4 is one past the end and gives false.
  const std::int32_t core = engine.paraMan()->ownParameterCount();
  EXPECT_EQ(root->getParameterCount(true), core + 4);
  ParameterInfo rec;
  ASSERT_TRUE(root->copyParameterInfoInTree(core + 2, rec));
  EXPECT_STREQ(rec.shortName, "x1");
  EXPECT_EQ(rec.localIndex, 1);
  ASSERT_TRUE(root->copyParameterInfoInTree(core + 3, rec));
  EXPECT_STREQ(rec.shortName, "l0");
  EXPECT_EQ(rec.moduleID, last->getModuleId());
  EXPECT_FALSE(root->copyParameterInfoInTree(core + 4, rec));
  EXPECT_EQ(root->getParameterPointerInTree(core + 3), last->getParameterPointer(0));
}

// The lookup logs the index and the module, then throws a C string, so a caller never gets a null
// record for a declared parameter.
TEST(AudioObject, AModuleWithoutARecordForADeclaredParameterFails) {
  trx_test::LogCapture log;
  TestModule module(nullptr, "M: M", {param("a", "A", k_int, 0, 1, 0)});
  module.setMissingRecord(0);
  EXPECT_THROW(module.getParameterInfoInTree(0), const char*);
  EXPECT_TRUE(log.contains("getParameterInfo ( 0 ) is NULL in M: M"));
}

// Two holders share one counted record. Setting the same record again is logged but not counted:
// from 2, deleting the owner leaves 1 and deleting the user frees the block. A third count would
// have kept the block alive past both.
TEST(AudioObject, SharedMemoryLivesUntilItsLastHolder) {
  trx_test::LogCapture log;
  auto* owner = new TestModule(nullptr, "O: O", {});
  auto* user = new TestModule(nullptr, "U: U", {});
  void* buffer = owner->getSharedMemory(64);
  // New memory starts at zero; the last of the 64 bytes is the one looked at.
  EXPECT_EQ(static_cast<std::uint8_t*>(buffer)[63], 0);
  user->setSharedMemory(owner->sharedMemoryRecord());
  EXPECT_EQ(owner->sharedMemoryRecord()->referenceCount, 2);
  user->setSharedMemory(owner->sharedMemoryRecord());
  EXPECT_TRUE(log.contains("Duplicate Shared Memory Pointer ERROR in U: U"));
  EXPECT_EQ(owner->getSharedMemory(32), buffer);  // big enough already
  delete owner;
  EXPECT_FALSE(log.contains("deletes sharedMemoryRec"));
  delete user;
  EXPECT_TRUE(log.contains("U: U deletes sharedMemoryRec of size 64"));
}

TEST(AudioObject, RandomizeKeepsValuesInRangeAndSkipsHiddenParameters) {
  TestEngine engine;
  auto* m = engine.add(
      new TestModule(&engine, "R: R",
                     {param("f", "F", k_float, -10, 10, 0), param("i", "I", k_int, 0, 7, 3),
                      param("h", "H", k_float, 0, 1, 0.5f, k_internal),
                      param("t", "T", k_float, 0, 1, 0.5f, k_transient)}));
  engine.engage();
  // A single round may happen to land on 0 again, so movement is gathered over the 20 rounds.
  bool floatMoved = false;
  for (int round = 0; round < 20; ++round) {
    m->randomizeParameters(100.f);
    const float f = m->floatAt(0);
    const std::int32_t i = m->intAt(1);
    EXPECT_GE(f, -10.f);
    EXPECT_LE(f, 10.f);
    EXPECT_GE(i, 0);
    EXPECT_LE(i, 7);
    floatMoved = floatMoved || f != 0.f;
    EXPECT_EQ(m->floatAt(2), 0.5f);
    EXPECT_EQ(m->floatAt(3), 0.5f);
  }
  EXPECT_TRUE(floatMoved);
  const float before = m->floatAt(0);
  // An amount of 0 must leave the value exactly as it was, hence the comparison without tolerance.
  m->randomizeParameters(0.f);
  EXPECT_EQ(m->floatAt(0), before);
}

TEST(AudioObject, OwnParametersGoThroughTheEngine) {
  TestEngine engine;
  std::vector<std::pair<std::int32_t, std::uint32_t>> notes;
  // The lambda captures nothing; the list reaches it through the user pointer. The callback is in
  // place before add() and engage(), so the single note expected below also shows that neither of
  // them sends one.
  engine.setHostCallback(
      [](std::int32_t type, std::uint32_t value, void* user) {
        static_cast<std::vector<std::pair<std::int32_t, std::uint32_t>>*>(user)->push_back(
            {type, value});
      },
      &notes);
  auto* m = engine.add(new TestModule(&engine, "M: M", {param("a", "A", k_int, 0, 10, 0)}));
  engine.engage();
  // The int parameter takes 4.4 as 4, and both ways of reading return the stored 4. The note
  // carries the engine-wide index, which for local index 0 is the module's parameter base.
  m->setOwnParameter(0, 4.4f, true);
  EXPECT_EQ(m->intAt(0), 4);
  EXPECT_EQ(m->getOwnParameter(0), 4.f);
  EXPECT_EQ(m->getParameterValue(0), 4.f);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].first, 1);
  EXPECT_EQ(notes[0].second, std::uint32_t(m->getParameterBase()));
}

}  // namespace
}  // namespace audio_object_test_cpp
