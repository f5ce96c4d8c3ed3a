#pragma once
// Test support for the root-circuit effects (the delay, the oscilloscope): the real engine of a
// small product whose root circuit holds a signal source the test programs, then the module
// under test, rendered through the host entry from the first block on.
//
//   trx_test::EffectFixture f([](AM_AudioMan* e) { return new Selk_Delay(e); });
//   f.source->signal = [](std::int64_t frame) { return frame == 0 ? 1.f : 0.f; };
//   f.start(44100.f);
//   f.set("LDel", 2.f);
//   f.render(44100);                    // f.left, f.right: the host's outputs
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "AM_AudioMan.h"
#include "AM_ChunkSpan.h"
#include "AM_ProcessInfo.h"
#include "HostBlocks.h"
#include "TestProduct.h"

namespace trx_test {

// Writes signal(frame) into both of its channels, frame counted from the first call.
class SignalSource : public AM_AudioObject {
 public:
  explicit SignalSource(AM_AudioMan* engine) : AM_AudioObject(engine, "SRC: Source") {
    mChannelCount = 2;
  }
  std::int32_t getDataBlockSize() override { return 0; }
  std::int32_t getParameterStructSize() override { return 0; }
  AM_ProcessProc getProcessProc(AM_ProcessInfo*) override { return &procedure; }
  static void procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
                        AM_ProcessInfo* info) {
    auto* self = static_cast<SignalSource*>(entry->module);
    const AM_ChunkSpan span(info, *offset, *count);
    float* l = span.channel(entry->outputChannel);
    float* r = span.channel(entry->outputChannel + 1);
    for (std::int32_t i = 0; i < span.frames(); ++i) {
      const float v = self->signal ? self->signal(self->frame) : 0.f;
      if (l) l[i] = v;
      if (r) r[i] = self->rightSignal ? self->rightSignal(self->frame) : v;
      ++self->frame;
    }
  }
  std::function<float(std::int64_t)> signal;
  std::function<float(std::int64_t)> rightSignal;
  std::int64_t frame = 0;
};

class EffectProduct : public AM_AudioMan {
 public:
  using Factory = std::function<AM_AudioObject*(AM_AudioMan*)>;
  explicit EffectProduct(Factory factory) : AM_AudioMan(nullptr, 2), mFactory(std::move(factory)) {
    setPluginID(kTestSynthId);
    std::strcpy(mProcessDescription.productName, "TestSynth");
    mProcessDescription.hasModSources = true;
  }
  ~EffectProduct() override { shutdown(); }
  void createModules() override {
    source = new SignalSource(this);
    addToMainLoop(source);
    module = mFactory(this);
    addToMainLoop(module);
  }
  SignalSource* source = nullptr;
  AM_AudioObject* module = nullptr;

 private:
  Factory mFactory;
};

struct EffectFixture {
  explicit EffectFixture(EffectProduct::Factory factory)
      : engine(std::make_unique<EffectProduct>(std::move(factory))) {}

  void start(float sampleRate, double tempo = 120.0) {
    engine->engage();
    engine->setPreference("BaseLatencyBuffer16", "NO");
    source = engine->source;
    engine->setSampleRate(sampleRate);
    engine->getProcessInfo()->tempo = tempo;
    engine->reset();
    // Displays (the scope among the effects) work only while an editor shows them.
    engine->setEditorOpen(true);
  }
  void set(const char* name, float value) {
    const std::int32_t index = engine->getParameterID(engine->module->moduleIdText(), name);
    ASSERT_GE(index, 0) << name;
    engine->setParameterValue(index, value, false);
  }
  void render(std::int64_t frames, std::int32_t block = 64) {
    renderHostBlocks(*engine, frames, block, left, right);
  }

  ProductEnvironment env;
  std::unique_ptr<EffectProduct> engine;
  SignalSource* source = nullptr;
  std::vector<float> left, right;
};

}  // namespace trx_test
