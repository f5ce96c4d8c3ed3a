// The built bundle as a host sees it: the library opened with dlopen from its bundle folder,
// its entry points, the factory's class, and the instrument playing notes from its first block.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AM_TimerService.h"
#include "TempHome.h"
#include "TestPaths.h"
#include "Trommelux_AudioMan.h"
#include "Vst3TestHost.h"

namespace {

using trx_test::EventList;

std::filesystem::path bundleLibrary() {
  return std::filesystem::path(trx_test::testPath("TRX_VST3_BUNDLE")) / "Contents" /
         "x86_64-linux" / "Trommelux.so";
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
    if (exitModule) {
      EXPECT_TRUE(exitModule());
    }
    // The library stays loaded: the engine's process-wide tables live until the process ends.
  }

  // The factory's one class made and initialised as a host does; null when either step fails.
  static vst3::IComponent* initializedInstance(vst3::IPluginFactory* factory,
                                               trx_test::HostApplication& app) {
    vst3::PClassInfo cls{};
    void* obj = nullptr;
    if (factory->getClassInfo(0, &cls) != vst3::kResultOk ||
        factory->createInstance(cls.cid, vst3::IComponent::iid.data(), &obj) != vst3::kResultOk)
      return nullptr;
    auto* component = static_cast<vst3::IComponent*>(obj);
    if (component->initialize(&app) == vst3::kResultOk) return component;
    component->release();
    return nullptr;
  }

  // An initialised instance's controller, as a host holds it (null when that fails); closed by
  // closeController, which checks that nothing else holds the instance.
  vst3::IEditController* openController(trx_test::HostApplication& app) {
    mFactory = getFactory();
    mComponent = initializedInstance(mFactory, app);
    if (!mComponent ||
        mComponent->queryInterface(vst3::IEditController::iid.data(),
                                   reinterpret_cast<void**>(&mController)) != vst3::kResultOk)
      return nullptr;
    return mController;
  }
  void closeController() {
    if (mController) mController->release();
    if (mComponent) {
      mComponent->terminate();
      EXPECT_EQ(mComponent->release(), 0u);
    }
    if (mFactory) mFactory->release();
    mController = nullptr;
    mComponent = nullptr;
    mFactory = nullptr;
  }

  trx_test::TempHome home;  // the instrument's settings go to a folder of the test's own
  void* handle = nullptr;
  vst3::IPluginFactory* (*getFactory)() = nullptr;
  bool (*exitModule)() = nullptr;
  vst3::IPluginFactory* mFactory = nullptr;
  vst3::IComponent* mComponent = nullptr;
  vst3::IEditController* mController = nullptr;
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
  ASSERT_EQ(
      factory->queryInterface(vst3::IPluginFactory2::iid.data(), reinterpret_cast<void**>(&f2)),
      vst3::kResultOk);
  vst3::PClassInfo2 info{};
  ASSERT_EQ(f2->getClassInfo2(0, &info), vst3::kResultOk);
  EXPECT_STREQ(info.name, "Trommelux");
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.subCategories, "Instrument|Qorv");
  f2->release();
  EXPECT_EQ(factory->release(), 0u);
}

// The same note rendered through the plug-in and through the product engine itself.
std::vector<float> renderThroughEngine(double rate, int key, int blocks) {
  AM_Platform::ManualTimerService timers;
  AM_Platform::installTimerService(&timers);
  std::vector<float> rendered;
  {
    Trommelux_AudioMan engine;
    engine.engage();
    AM_ProcessInfo* info = engine.getProcessInfo();
    info->sampleRate = float(rate);
    info->samplePeriod = float(1.0 / rate);
    info->sampleRateD = rate;
    info->samplePeriodD = 1.0 / rate;
    engine.reset();
    std::vector<float> left(512), right(512);
    engine.addMidiEvent(0, 0, float(key), 100.f, 0);
    for (int block = 0; block < blocks; ++block) {
      info->blockFrames = 512;
      info->outputs[0] = left.data();
      info->outputs[1] = right.data();
      info->setCurrentQuarter(0.0, 0.0, 0);
      engine.process();
      rendered.insert(rendered.end(), left.begin(), left.end());
    }
    engine.shutdown();
  }
  AM_Platform::installTimerService(nullptr);
  return rendered;
}

// Notes at two pitches, each rendered by a fresh instance from its first block at two rates:
// the plug-in plays what the engine plays, at the note's pitch class.
TEST_F(Vst3Bundle, NotesSoundAtTheirPitch) {
  vst3::IPluginFactory* factory = getFactory();
  for (double rate : {44100.0, 48000.0}) {
    for (int key : {57, 69}) {
      trx_test::HostApplication app("Ardour");
      vst3::IComponent* component = initializedInstance(factory, app);
      ASSERT_NE(component, nullptr);
      vst3::IAudioProcessor* processor = nullptr;
      ASSERT_EQ(component->queryInterface(vst3::IAudioProcessor::iid.data(),
                                          reinterpret_cast<void**>(&processor)),
                vst3::kResultOk);
      vst3::ProcessSetup setup{vst3::kOffline, vst3::kSample32, 512, rate};
      ASSERT_EQ(processor->setupProcessing(setup), vst3::kResultOk);
      component->setActive(1);

      const int blocks = int(rate * 0.4) / 512;
      std::vector<float> left(512), right(512), rendered;
      float* channels[2] = {left.data(), right.data()};
      vst3::AudioBusBuffers out{};
      out.numChannels = 2;
      out.channelBuffers32 = channels;
      for (int block = 0; block < blocks; ++block) {
        EventList events;
        if (block == 0)
          events.events.push_back(EventList::noteOn(0, std::int16_t(key), 100.f / 127.f));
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
      const auto from = long(rate * 0.15);
      const double partial = strongestPartial(
          std::vector<float>(rendered.begin() + from, rendered.begin() + from + 8192), rate);
      const std::vector<float> direct = renderThroughEngine(rate, key, blocks);
      const double expected = strongestPartial(
          std::vector<float>(direct.begin() + from, direct.begin() + from + 8192), rate);
      EXPECT_NEAR(partial, expected, 1.0) << "key " << key << " at " << rate;
      // The pitch class of the key: the strongest partial is the key's frequency moved by whole
      // octaves.
      const double f0 = 440.0 * std::pow(2.0, (key - 69) / 12.0);
      const double octaves = std::log2(partial / f0);
      EXPECT_NEAR(octaves, std::round(octaves), 0.04)
          << "key " << key << " at " << rate << ": strongest partial " << partial;
      processor->release();
      component->setActive(0);
      component->terminate();
      EXPECT_EQ(component->release(), 0u);
    }
  }
  factory->release();
}

// A host's reset to the declared defaults gives the instrument's default sound: the built-in
// state sets "Voices" to another value than its record's default, which was declared once.
TEST_F(Vst3Bundle, DeclaredDefaultsAreTheValuesOfAFreshInstance) {
  trx_test::HostApplication app("Ardour");
  vst3::IEditController* controller = openController(app);
  ASSERT_NE(controller, nullptr);
  std::int32_t checked = 0;
  bool sawVoices = false;
  for (std::int32_t i = 0; i < controller->getParameterCount(); ++i) {
    vst3::ParameterInfo info{};
    ASSERT_EQ(controller->getParameterInfo(i, info), vst3::kResultOk);
    if (info.id >= 200000) continue;  // MIDI-controller proxies and the program
    EXPECT_EQ(info.defaultNormalizedValue, controller->getParamNormalized(info.id))
        << trx_test::utf8(info.title);
    sawVoices = sawVoices || trx_test::utf8(info.title) == "VCC: Voices";
    ++checked;
  }
  EXPECT_GT(checked, 100);
  EXPECT_TRUE(sawVoices);
  closeController();
}

// A host loading a large project takes seconds between initialize and setState; the state is
// still the project's, with the look and size the user saved (a preset would leave them).
TEST_F(Vst3Bundle, AProjectStateSecondsAfterInitializeKeepsTheSavedSize) {
  trx_test::HostApplication app("Ardour");
  ASSERT_NE(openController(app), nullptr);
  trx_test::MemoryStream saved;
  ASSERT_EQ(mComponent->getState(&saved), vst3::kResultOk);
  std::string text = saved.bytes.substr(4);
  const std::size_t line = text.find("\nGScale=");
  ASSERT_NE(line, std::string::npos);
  const std::size_t end = text.find('\n', line + 1);
  ASSERT_NE(text.substr(line, end - line), "\nGScale=5");
  text.replace(line, end - line, "\nGScale=5");
  closeController();

  ASSERT_NE(openController(app), nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  trx_test::MemoryStream project = trx_test::MemoryStream::chunk(text, std::int32_t(text.size()));
  ASSERT_EQ(mComponent->setState(&project), vst3::kResultOk);
  trx_test::MemoryStream after;
  ASSERT_EQ(mComponent->getState(&after), vst3::kResultOk);
  EXPECT_NE(after.bytes.find("\nGScale=5\n"), std::string::npos);
  closeController();
}

// A host's lane list shows titles only (Ardour shows no unit names): both envelopes and the lag
// have an "Attack", so every title names its module first, as the VST2 names do, and no two are
// alike; ids and short titles stay what projects and control surfaces stored.
TEST_F(Vst3Bundle, EveryParameterTitleIsItsOwnAndNamesItsModule) {
  trx_test::HostApplication app("Ardour");
  vst3::IEditController* controller = openController(app);
  ASSERT_NE(controller, nullptr);
  std::map<std::string, std::int32_t> titles;
  std::map<std::uint32_t, std::pair<std::string, std::string>> byId;  // title, short title
  for (std::int32_t i = 0; i < controller->getParameterCount(); ++i) {
    vst3::ParameterInfo info{};
    ASSERT_EQ(controller->getParameterInfo(i, info), vst3::kResultOk);
    const std::string title = trx_test::utf8(info.title);
    const auto [at, fresh] = titles.emplace(title, i);
    EXPECT_TRUE(fresh) << "'" << title << "' titles parameters " << at->second << " and " << i;
    byId[info.id] = {title, trx_test::utf8(info.shortTitle)};
  }
  EXPECT_GT(titles.size(), 2000u);
  const std::pair<std::uint32_t, const char*> known[] = {{2, "VCC: Voices"},
                                                         {12, "ENV1: Attack"},
                                                         {24, "ENV2: Attack"},
                                                         {120, "Lag1: Attack"},
                                                         {200000, "CC 0, CH 1"}};
  for (const auto& [id, title] : known) {
    ASSERT_TRUE(byId.count(id)) << id;
    EXPECT_EQ(byId[id].first, title) << id;
    EXPECT_EQ(byId[id].second.find(": "), std::string::npos) << "short title " << byId[id].second;
  }
  closeController();
}

}  // namespace
