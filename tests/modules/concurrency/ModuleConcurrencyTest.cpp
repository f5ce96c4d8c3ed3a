// Runs under ThreadSanitizer as well: while the audio thread plays notes through an envelope, an
// LFO and a mapper, one thread edits every parameter of the three modules (values, selectors,
// trigger choices, step data, labels) and resets them, and another runs the engine's timer,
// which rebuilds the mapper's tap maps. At the end the last edit is in the maps.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "AM_Lfo.h"
#include "AM_ModMapper.h"
#include "ModuleTestEngine.h"
#include "Vendrak_ADSR.h"

namespace module_concurrency_test_cpp {
namespace {

using trx_test::ModuleEngine;
using trx_test::ModuleRig;

namespace {

const ValueName kTriggers[5] = {{"Gate"}, {"Loop"}, {"LFO1"}, {"ModSeq1"}, {"ModSeq2"}};

struct Modules {
  Vendrak_ADSR* env = nullptr;
  AM_Lfo* lfo = nullptr;
  AM_ModMapper* mapper = nullptr;
};

// Every parameter of a module through the engine, with values that sweep its range.
void editAll(ModuleEngine& engine, AM_AudioObject* module, std::int32_t round) {
  for (std::int32_t k = 0; k < module->ownParameterCount(); ++k) {
    const auto record = module->getParameterInfo(k);
    if (!record) continue;
    const std::int32_t index = engine.indexOf(module, k);
    const std::uint32_t kind = valueKind(record->valueType);
    if (kind == k_meter) continue;
    if (kind == k_chunk) {
      const auto bytes = std::int32_t(record->maxValue);
      std::vector<float> data(std::size_t(bytes) / 4 + 1);
      for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = float(((round + std::int32_t(i)) % 21) - 10) * 0.15f;  // some beyond -1 .. 1
      if (record->valueType == k_chunkText)
        engine.setParameterValueComplex(index, round % 2 ? "Env A" : "Env B", 6);
      else
        engine.setParameterValueComplex(index, data.data(), bytes);
      continue;
    }
    const ParameterInfo* full = engine.getParameterInfo(index, false);
    const float low = full ? full->minValue : record->minValue;
    const float high = full ? full->maxValue : record->maxValue;
    const float share = float((round * 7 + k * 3) % 11) / 10.f;
    engine.setParameterValue(index, low + (high - low) * share, false);
  }
}

}  // namespace

TEST(ModuleConcurrency, EveryParameterChangesWhileVoicesRender) {
  Modules m;
  ModuleRig rig([&m](ModuleEngine& e) -> AM_AudioObject* {
    m.lfo = e.addVoiceModule(new AM_Lfo(&e, "LFO1: LFO1"));
    m.lfo->setAlwaysActive(true);
    m.env = e.addVoiceModule(new Vendrak_ADSR(&e, "ENV1: Env1"));
    m.env->setAlwaysActive(true);
    m.env->setTriggerNames(kTriggers, 5);
    m.mapper = e.addVoiceModule(new AM_ModMapper(&e, "MMap1: MMap1"));
    m.mapper->setAlwaysActive(true);
    m.mapper->allocateTapMaps();
    return m.mapper;
  });
  ModuleEngine& engine = rig.engine;
  engine.start(48000.f);

  // A state to load now and then: its steps build the mapper's maps on the loading thread, while
  // the timer builds them too and the audio thread takes them over.
  std::int32_t length = 0;
  const AM_StateText saved = engine.getStateInfo(length, 0, nullptr);
  ASSERT_TRUE(saved);
  const std::string state(saved->data(), ::strnlen(saved->data(), std::size_t(length)));

  std::atomic<bool> done{false};
  std::atomic<std::int32_t> rendered{0};
  std::thread editor([&] {
    for (std::int32_t round = 0; round < 300 || rendered.load() < 400; ++round) {
      editAll(engine, m.env, round);
      editAll(engine, m.lfo, round);
      editAll(engine, m.mapper, round);
      if (round % 5 == 2) engine.setStateInfo(state.data(), std::int32_t(state.size()), 0);
      if (round % 17 == 0) {
        m.env->reset();
        m.lfo->reset();
        m.mapper->reset();
        m.mapper->runCommand(AM_ModMapper::kCommandRandomize);
      }
    }
    done.store(true);
  });
  std::thread timer([&] {
    while (!done.load()) rig.env.timers.tick();
  });

  std::int32_t block = 0;
  while (!done.load() || block < 200) {
    if (block % 3 == 0) engine.noteOn(engine.rendered(), 40 + block % 40, 1 + block % 127);
    if (block % 5 == 0) engine.noteOff(engine.rendered(), 40 + (block + 20) % 40);
    engine.render(64, block % 7 == 3 ? 48 : 64);  // now and then the latency path's chunks
    rendered.store(++block);
  }
  editor.join();
  timer.join();

  // The last steps, made on this thread now that the others are done, reach the maps with the
  // next timer step and the mapper's next call.
  std::vector<float> steps(128);
  for (std::size_t i = 0; i < steps.size(); ++i) steps[i] = i % 2 ? 0.5f : -0.5f;
  engine.set(m.mapper, AM_ModMapper::kNumber, 17.f);  // 128 steps
  engine.setParameterValueComplex(engine.indexOf(m.mapper, AM_ModMapper::kSteps), steps.data(),
                                  512);
  rig.env.timers.tick();
  engine.render(64);
  EXPECT_EQ(m.mapper->builtChangeCount(), m.mapper->changeCount());
  const float* maps = m.mapper->liveTapMaps();
  ASSERT_TRUE(maps);
  for (std::int32_t p = 0; p < AM_ModMapper::kTablePoints; p += 16)
    ASSERT_EQ(maps[p], steps[std::size_t(p / 16)]) << p;
  EXPECT_EQ(engine.recorder()->uncleanValues(), 0);
  EXPECT_TRUE(trx_test::clean(engine.left));
}

}  // namespace
}  // namespace module_concurrency_test_cpp
