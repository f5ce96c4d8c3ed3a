// The built bundle as a host sees it: the library opened with dlopen from its bundle folder,
// its entry points, the factory's class, and the instrument playing notes from its first block.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "TempHome.h"
#include "Vst3TestHost.h"

namespace {

using trx_test::EventList;

std::filesystem::path bundleLibrary() {
  return std::filesystem::path(TRX_VST3_BUNDLE) / "Contents" / "x86_64-linux" / "Trommelux.so";
}

class Vst3Bundle : public ::testing::Test {
 protected:
  void SetUp() override {
    handle = dlopen(bundleLibrary().c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "ModuleEntry"));
    getFactory = reinterpret_cast<vst3::IPluginFactory* (*)()>(dlsym(handle, "GetPluginFactory"));
    exitModule = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit"));
    ASSERT_TRUE(entry && getFactory && exitModule);
    ASSERT_TRUE(entry(handle));
  }
  void TearDown() override {
    if (exitModule) EXPECT_TRUE(exitModule());
    if (handle) dlclose(handle);
  }

  trx_test::TempHome home;  // the instrument's settings go to a folder of the test's own
  void* handle = nullptr;
  vst3::IPluginFactory* (*getFactory)() = nullptr;
  bool (*exitModule)() = nullptr;
};

// The strongest partial between 40 Hz and 4 kHz, by a DFT in 1 Hz steps.
double strongestPartial(const std::vector<float>& x, double rate) {
  double best = 0.0, bestFreq = 0.0;
  for (double f = 40.0; f < 4000.0; f += 1.0) {
    double re = 0.0, im = 0.0;
    const double w = 2.0 * M_PI * f / rate;
    for (std::size_t n = 0; n < x.size(); ++n) {
      re += x[n] * std::cos(w * double(n));
      im -= x[n] * std::sin(w * double(n));
    }
    const double m = re * re + im * im;
    if (m > best) best = m, bestFreq = f;
  }
  return bestFreq;
}

TEST_F(Vst3Bundle, FactoryDescribesTheInstrument) {
  vst3::IPluginFactory* factory = getFactory();
  ASSERT_NE(factory, nullptr);
  vst3::IPluginFactory2* f2 = nullptr;
  ASSERT_EQ(factory->queryInterface(vst3::IPluginFactory2::iid.data(), reinterpret_cast<void**>(&f2)),
            vst3::kResultOk);
  vst3::PClassInfo2 info{};
  ASSERT_EQ(f2->getClassInfo2(0, &info), vst3::kResultOk);
  EXPECT_STREQ(info.name, "Trommelux");
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.subCategories, "Instrument|Qorv");
  f2->release();
  EXPECT_EQ(factory->release(), 0u);
}

// Notes at two pitches, each rendered by a fresh instance from its first block at two rates:
// the strongest partial is a whole multiple of the note's frequency.
TEST_F(Vst3Bundle, NotesSoundAtTheirPitch) {
  vst3::IPluginFactory* factory = getFactory();
  vst3::PClassInfo cls{};
  ASSERT_EQ(factory->getClassInfo(0, &cls), vst3::kResultOk);
  for (double rate : {44100.0, 48000.0}) {
    for (int key : {57, 69}) {
      void* obj = nullptr;
      ASSERT_EQ(factory->createInstance(cls.cid, vst3::IComponent::iid.data(), &obj), vst3::kResultOk);
      auto* component = static_cast<vst3::IComponent*>(obj);
      trx_test::HostApplication app("Ardour");
      ASSERT_EQ(component->initialize(&app), vst3::kResultOk);
      vst3::IAudioProcessor* processor = nullptr;
      ASSERT_EQ(component->queryInterface(vst3::IAudioProcessor::iid.data(),
                                          reinterpret_cast<void**>(&processor)),
                vst3::kResultOk);
      vst3::ProcessSetup setup{vst3::kOffline, vst3::kSample32, 512, rate};
      ASSERT_EQ(processor->setupProcessing(setup), vst3::kResultOk);
      component->setActive(1);

      std::vector<float> left(512), right(512), rendered;
      float* channels[2] = {left.data(), right.data()};
      vst3::AudioBusBuffers out{};
      out.numChannels = 2;
      out.channelBuffers32 = channels;
      for (int block = 0; block < int(rate * 0.6) / 512; ++block) {
        EventList events;
        if (block == 0) events.events.push_back(EventList::noteOn(0, std::int16_t(key), 0.8f));
        vst3::ProcessData data{};
        data.numSamples = 512;
        data.numOutputs = 1;
        data.outputs = &out;
        data.inputEvents = &events;
        ASSERT_EQ(processor->process(data), vst3::kResultOk);
        rendered.insert(rendered.end(), left.begin(), left.end());
      }
      double peak = 0.0;
      for (float v : rendered) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, double(std::fabs(v)));
      }
      ASSERT_GT(peak, 1e-3) << "key " << key << " is silent";
      // A stretch after the attack.
      const std::vector<float> tail(rendered.begin() + long(rate * 0.2),
                                    rendered.begin() + long(rate * 0.2) + 8192);
      const double f0 = 440.0 * std::pow(2.0, (key - 69) / 12.0);
      const double partial = strongestPartial(tail, rate);
      const double ratio = partial / f0;
      EXPECT_NEAR(ratio, std::round(ratio), 0.03) << "key " << key << " at " << rate
                                                  << ": strongest partial " << partial;
      EXPECT_GE(std::round(ratio), 1.0);
      processor->release();
      component->setActive(0);
      component->terminate();
      EXPECT_EQ(component->release(), 0u);
    }
  }
  factory->release();
}

}  // namespace
