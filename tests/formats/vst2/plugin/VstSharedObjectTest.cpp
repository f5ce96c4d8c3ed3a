// The built plug-in as a host sees it: vst/Trommelux.so opened with dlopen, the effect made
// through VSTPluginMain, played with MIDI notes and measured, its state chunk saved and restored.
// The plug-in file is reached through a symbolic link in a temporary folder that holds its data
// folder, so the instance finds "Trommelux.data" beside it and writes nothing elsewhere.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TempHome.h"
#include "TestPaths.h"
#include "VstInterface.h"
#ifdef TROMMELUX_WITH_VST3
#include "Vst3Interfaces.h"
#endif

using namespace vst2;

namespace {

VstIntPtr plainHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterGetCurrentProcessLevel:
      return kVstProcessLevelOffline;
    case audioMasterGetProductString:
      std::strcpy(static_cast<char*>(ptr), "SharedObjectTest");
      return 1;
    default:
      return 0;
  }
}

class VstSharedObject : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path folder = home.root() / "vst";
    std::filesystem::create_directories(folder / "Trommelux.data" / "Data");
    std::filesystem::create_symlink(trx_test::testPath("TROMMELUX_VST2_SO"),
                                    folder / "Trommelux.so");
    library = ::dlopen((folder / "Trommelux.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(::dlsym(library, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
  }
  void TearDown() override {
    if (library) ::dlclose(library);
  }
  AEffect* open(float rate) {
    AEffect* effect = entry(&plainHost);
    if (!effect) return nullptr;
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, rate);
    effect->dispatcher(effect, effSetBlockSize, 0, 256, nullptr, 0.f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.f);
    return effect;
  }
  static void close(AEffect* effect) {
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.f);
  }
  static void send(AEffect* effect, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof event;
    event.midiData[0] = char(status);
    event.midiData[1] = char(d1);
    event.midiData[2] = char(d2);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&event);
    effect->dispatcher(effect, effProcessEvents, 0, 0, &list, 0.f);
  }
  static std::vector<float> render(AEffect* effect, std::int32_t frames) {
    std::vector<float> left, right(256);
    std::vector<float> block(256);
    for (std::int32_t done = 0; done < frames; done += 256) {
      float* outs[2] = {block.data(), right.data()};
      effect->processReplacing(effect, nullptr, outs, 256);
      left.insert(left.end(), block.begin(), block.end());
    }
    return left;
  }
  // The fundamental by autocorrelation: the first lag whose normalised correlation is within 10 %
  // of the best one between 30 Hz and 2 kHz, refined by parabolic interpolation.
  static double pitch(const std::vector<float>& x, double rate) {
    const std::size_t n = x.size();
    const std::size_t minLag = std::size_t(rate / 2000.0), maxLag = std::size_t(rate / 30.0);
    std::vector<double> r(maxLag + 2, 0.0);
    for (std::size_t lag = minLag; lag <= maxLag + 1; ++lag) {
      double sum = 0.0, e0 = 0.0, e1 = 0.0;
      for (std::size_t i = 0; i + lag < n; ++i) {
        sum += double(x[i]) * x[i + lag];
        e0 += double(x[i]) * x[i];
        e1 += double(x[i + lag]) * x[i + lag];
      }
      r[lag] = sum / std::sqrt(e0 * e1 + 1e-30);
    }
    double best = 0.0;
    for (std::size_t lag = minLag; lag <= maxLag; ++lag) best = std::max(best, r[lag]);
    for (std::size_t lag = minLag + 1; lag <= maxLag; ++lag) {
      if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
        const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
        const double shift = (a - 2 * b + c) != 0.0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
        return rate / (double(lag) + shift);
      }
    }
    return 0.0;
  }

  trx_test::TempHome home;
  void* library = nullptr;
  AEffect* (*entry)(audioMasterCallback) = nullptr;
};

}  // namespace

TEST_F(VstSharedObject, TheEditorsSizeIsThePanelsBeforeTheEditorOpens) {
  // Hosts size their window from effEditGetRect before effEditOpen: the answer is the size of
  // the data folder's panel (its "Panel" pane), not a default the panel then overflows. The
  // first test of the suite: the plug-in stays loaded from the folder of the first test that
  // opens it, and looks for its data folder there.
  const std::filesystem::path scripts = home.root() / "vst" / "Trommelux.data" / "Scripts";
  std::filesystem::copy(std::filesystem::path(trx_test::testPath("TRX_DATA_FOLDER")) / "Scripts",
                        scripts, std::filesystem::copy_options::recursive);
  int width = 0, height = 0;
  std::ifstream panel(scripts / "TrommeluxPanel.txt");
  for (std::string line; std::getline(panel, line);)
    if (line.rfind("CONTROL type='Pane' name='Panel' ", 0) == 0)
      std::sscanf(line.c_str() + line.find("bounds='"), "bounds='%*f %*f %d.%*d %d", &width,
                  &height);
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  AEffect* effect = open(48000.f);
  ASSERT_NE(effect, nullptr);
  ERect* rect = nullptr;
  ASSERT_EQ(effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.f), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->right, width);
  EXPECT_EQ(rect->bottom, height);
  close(effect);
}

TEST_F(VstSharedObject, InstrumentRecord) {
  AEffect* effect = open(44100.f);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->magic, kEffectMagic);
  EXPECT_EQ(effect->uniqueID, fourCC("KqTx"));
  EXPECT_EQ(effect->numInputs, 0);
  EXPECT_EQ(effect->numOutputs, 2);
  EXPECT_NE(effect->flags & effFlagsIsSynth, 0);
  EXPECT_NE(effect->flags & effFlagsHasEditor, 0);
  EXPECT_GT(effect->numParams, 0);
  char text[64] = {};
  effect->dispatcher(effect, effGetEffectName, 0, 0, text, 0.f);
  EXPECT_STREQ(text, "Trommelux");
  effect->dispatcher(effect, effGetVendorString, 0, 0, text, 0.f);
  EXPECT_STREQ(text, "Qorv");
  EXPECT_EQ(effect->dispatcher(effect, effGetPlugCategory, 0, 0, nullptr, 0.f), kPlugCategSynth);
  close(effect);
}

// Each key sounds at its equal-tempered pitch relative to A 440; the default sound may sit whole
// octaves away from the key (its oscillators' octave settings), the same for every key.
TEST_F(VstSharedObject, NotesSoundAtTheirPitch) {
  for (const double rate : {44100.0, 48000.0}) {
    AEffect* effect = open(float(rate));
    ASSERT_NE(effect, nullptr);
    double octaveShift = 0.0;
    for (const int key : {45, 52, 57, 64, 69}) {
      send(effect, 0x90, std::uint8_t(key), 100);
      const std::vector<float> sound = render(effect, 16384);
      send(effect, 0x80, std::uint8_t(key), 0);
      render(effect, 44100);  // let the release end
      const std::vector<float> steady(sound.begin() + 4096, sound.end());
      const double expected = 440.0 * std::pow(2.0, (key - 69) / 12.0);
      const double measured = pitch(steady, rate);
      ASSERT_GT(measured, 0.0) << "key " << key << " at " << rate;
      const double octaves = std::log2(measured / expected);
      if (key == 45) octaveShift = std::round(octaves);
      EXPECT_NEAR(octaves, octaveShift, 0.03)
          << "key " << key << " at " << rate << ": " << measured << " Hz";
    }
    close(effect);
  }
}

TEST_F(VstSharedObject, ChunkRestoresAndChangesTheSound) {
  AEffect* source = open(44100.f);
  AEffect* target = open(44100.f);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(target, nullptr);
  send(target, 0x90, 69, 100);
  const std::vector<float> before = render(target, 8192);
  send(target, 0x80, 69, 0);
  render(target, 44100);

  // Every automatable parameter of the source moved to a quarter of its range.
  for (VstInt32 i = 0; i < source->numParams; ++i) source->setParameter(source, i, 0.25f);
  std::vector<float> values;
  for (VstInt32 i = 0; i < source->numParams; ++i)
    values.push_back(source->getParameter(source, i));
  void* data = nullptr;
  const VstIntPtr size = source->dispatcher(source, effGetChunk, 0, 0, &data, 0.f);
  ASSERT_GT(size, 8);
  const std::string chunk(static_cast<const char*>(data), std::size_t(size));
  EXPECT_EQ(chunk.rfind("#pgm=initialize\n", 0), 0u);

  std::string restored = chunk;
  EXPECT_EQ(
      target->dispatcher(target, effSetChunk, 0, VstIntPtr(restored.size()), restored.data(), 0.f),
      1);
  for (VstInt32 i = 0; i < target->numParams; ++i)
    EXPECT_NEAR(target->getParameter(target, i), values[std::size_t(i)], 1e-4) << "parameter " << i;
  send(target, 0x90, 69, 100);
  const std::vector<float> after = render(target, 8192);
  double difference = 0.0;
  for (std::size_t i = 0; i < before.size(); ++i) difference += std::fabs(before[i] - after[i]);
  EXPECT_GT(difference, 1.0);
  close(source);
  close(target);
}

// What a host shows for each value of a parameter with steps (a list of names or whole numbers)
// tells the values apart, in the 8 bytes a VST 2 host gives (the text the host stores is cut
// there), and reads back as that value. The host's buffer is filled with marks first: nothing is
// written past its eighth byte.
TEST_F(VstSharedObject, EveryValueOfAParameterWithStepsShowsItsOwnText) {
  AEffect* effect = open(44100.f);
  ASSERT_NE(effect, nullptr);
  std::int32_t stepped = 0;
  for (VstInt32 i = 0; i < effect->numParams; ++i) {
    // The values the parameter takes, found as a host finds them: set and read back.
    std::map<float, std::string> texts;
    for (int k = 0; k <= 400 && texts.size() <= 200; ++k) {
      effect->setParameter(effect, i, float(k) / 400.f);
      char text[64];
      std::memset(text, '#', sizeof text);
      effect->dispatcher(effect, effGetParamDisplay, i, 0, text, 0.f);
      ASSERT_EQ(text[8], '#') << "parameter " << i << " wrote past the host's 8 bytes";
      ASSERT_NE(std::memchr(text, 0, 8), nullptr) << "parameter " << i;
      texts[effect->getParameter(effect, i)] = text;
    }
    if (texts.size() > 200) continue;  // continuous: its texts are rounded numbers
    ++stepped;
    char name[64] = {};
    effect->dispatcher(effect, effGetParamName, i, 0, name, 0.f);
    std::map<std::string, float> seen;
    for (const auto& [value, text] : texts) {
      const auto [at, fresh] = seen.emplace(text, value);
      EXPECT_TRUE(fresh) << "parameter " << i << " (" << name << "): " << at->second << " and "
                         << value << " both show '" << text << "'";
      // The text reads back as its value.
      effect->setParameter(effect, i, texts.begin()->first == value ? 1.f : 0.f);
      std::string typed = text;
      EXPECT_EQ(effect->dispatcher(effect, effString2Parameter, i, 0, typed.data(), 0.f), 1)
          << "parameter " << i << " (" << name << "): '" << text << "'";
      EXPECT_FLOAT_EQ(effect->getParameter(effect, i), value)
          << "parameter " << i << " (" << name << "): '" << text << "'";
    }
  }
  EXPECT_GT(stepped, 40);
  close(effect);
}

#ifdef TROMMELUX_WITH_VST3
// The two formats' builds in one host process: each keeps its own copy of the libraries inside,
// so the VST3 factory answers and the VST2 effect plays while both are loaded.
TEST_F(VstSharedObject, LoadsBesideTheVst3Build) {
  void* vst3 = ::dlopen(trx_test::testPath("TROMMELUX_VST3_MODULE").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(vst3, nullptr) << ::dlerror();
  auto moduleEntry = reinterpret_cast<bool (*)(void*)>(::dlsym(vst3, "ModuleEntry"));
  auto moduleExit = reinterpret_cast<bool (*)()>(::dlsym(vst3, "ModuleExit"));
  auto getFactory =
      reinterpret_cast<vst3::IPluginFactory* (*)()>(::dlsym(vst3, "GetPluginFactory"));
  ASSERT_TRUE(moduleEntry && moduleExit && getFactory);
  EXPECT_EQ(::dlsym(vst3, "VSTPluginMain"), nullptr);
  EXPECT_EQ(::dlsym(library, "GetPluginFactory"), nullptr);
  ASSERT_TRUE(moduleEntry(vst3));
  vst3::IPluginFactory* factory = getFactory();
  ASSERT_NE(factory, nullptr);

  AEffect* effect = open(44100.f);
  ASSERT_NE(effect, nullptr);
  ASSERT_GE(factory->countClasses(), 1);
  vst3::PClassInfo info{};
  EXPECT_EQ(factory->getClassInfo(0, &info), vst3::kResultOk);
  EXPECT_STREQ(info.name, "Trommelux");
  send(effect, 0x90, 69, 100);
  const std::vector<float> sound = render(effect, 8192);
  float peak = 0.f;
  for (float v : sound) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.01f);
  close(effect);
  factory->release();
  EXPECT_TRUE(moduleExit());
  ::dlclose(vst3);
}
#endif
