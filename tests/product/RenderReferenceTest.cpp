// The instrument renders seven sounds as it did when their references were made: the default
// sound and six that reach every part of the oscillator block (all lanes patched, a
// self-oscillating filter, fast modulation, the sequencer, parameters moved while notes sound,
// 96 kHz), each played as a chord, released into silence and played again. The references are FLAC
// files in render-references/ (24-bit, scaled by a power of two that the file's comment names); a
// render must stay within -100 dB (RMS of the difference against the RMS of the reference) on every
// code path of the oscillator block: the one the processor chooses and the plain SSE2 one that
// TROMMELUX_SIMD=sse2 forces.
//
// Each sound is an explicit list of parameter values over the record defaults of the modules
// that make the sound, so that a change of the built-in default state leaves the references
// alone; the delay is switched off (its own tests cover it).
//
// TRX_WRITE_RENDER_REFERENCES=1 writes the references anew instead of comparing (only when the
// sound is meant to change).
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AM_VoiceCircuit.h"
#include "ProductFixture.h"
#include "TestPaths.h"
#include "Vendrak_Osc.h"

namespace render_reference_test_cpp {
namespace {

namespace {

using trx_test::ProductFixture;

struct Setting {
  const char* module;
  const char* name;
  float value;
};

struct Note {
  double at;  // seconds from the first note
  std::int32_t key;
  std::int32_t velocity;  // 0: note-off
};

// A parameter set while the notes play (at the block that holds the time).
struct Change {
  double at;  // seconds from the first note
  Setting setting;
};

struct Sound {
  const char* name;
  float rate;
  std::vector<Setting> settings;
  std::vector<Note> notes;
  double seconds;  // rendered from the first note on
  std::vector<Change> changes = {};
};

// The modules whose parameters make the sound; each is set to its record defaults first.
constexpr const char* kSoundModules[] = {"PhsIV", "Osc1", "Osc2", "Multi1", "Multi2",
                                         "Filt1", "Lag1", "VCA1", "VCA2",   "ENV1",
                                         "ENV2",  "LFO1", "Seq1"};

// A chord, released into silence (the voices end and the instance falls idle), then one note.
std::vector<Note> phrase(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t later) {
  return {{0.0, a, 100}, {0.0, b, 90}, {0.0, c, 110},     {0.12, a, 0},
          {0.12, b, 0},  {0.12, c, 0}, {0.3, later, 100}, {0.4, later, 0}};
}

std::vector<Sound> sounds() {
  std::vector<Sound> list;
  // The default sound: oscillator 1 fully distorted to a saw, straight to the left output.
  list.push_back({"default",
                  48000.f,
                  {{"Osc1", "PDVal", 100.f}, {"ENV1", "Rel", 15.f}},
                  phrase(57, 64, 69, 72),
                  0.44});
  // Every lane of every part patched, most reading each other.
  list.push_back(
      {"all-lanes",
       48000.f,
       {{"Osc1", "PMSrc", 9.f},     {"Osc1", "PMDpt", 30.f},    {"Osc1", "PMRes", 1.f},
        {"Osc1", "FMSrc", 24.f},    {"Osc1", "FMDpt", 10.f},    {"Osc1", "FMRes", 1.f},
        {"Osc1", "PDSrc", 33.f},    {"Osc1", "PDDpt", 60.f},    {"Osc1", "PDVal", 20.f},
        {"Osc1", "PDWv1", 3.f},     {"Osc1", "PDWv2", 6.f},     {"Osc1", "VMSc", 52.f},
        {"Osc1", "VMDpt", 30.f},    {"Osc1", "Vol", 70.f},      {"Osc1", "FType", 2.f},
        {"Osc1", "FVal", 1.f},      {"Osc1", "FSrc", 46.f},     {"Osc1", "FDpt", 0.5f},
        {"Osc1", "Phase", 25.f},    {"Osc2", "TMode", 1.f},     {"Osc2", "Tune", 2.f},
        {"Osc2", "Fine", 7.f},      {"Osc2", "PMSrc", 12.f},    {"Osc2", "PMDpt", 20.f},
        {"Osc2", "PMRes", 5.f},     {"Osc2", "FMSrc", 56.f},    {"Osc2", "FMDpt", 5.f},
        {"Osc2", "FMRes", 0.f},     {"Osc2", "PDWv1", 5.f},     {"Osc2", "PDVal", 50.f},
        {"Osc2", "PDSrc", 16.f},    {"Osc2", "PDDpt", 40.f},    {"Osc2", "FType", 3.f},
        {"Osc2", "FVal", 0.5f},     {"Osc2", "Reset", 2.f},     {"Multi1", "In1A", 8.f},
        {"Multi1", "In1B", 9.f},    {"Multi1", "In2A", 22.f},   {"Multi1", "In2B", 2.f},
        {"Multi1", "Gain12", 70.f}, {"Multi1", "Gain34", 20.f}, {"Multi2", "In1A", 4.f},
        {"Multi2", "InRM", 5.f},    {"Multi2", "In2A", 55.f},   {"Multi2", "In2B", 54.f},
        {"Multi2", "Gain12", 60.f}, {"Multi2", "Gain34", 40.f}, {"Lag1", "Input", 9.f},
        {"Lag1", "Input2", 16.f},   {"Lag1", "Attack", 2.f},    {"Lag1", "Release", 4.f},
        {"PhsIV", "Qtz1", 4.f},     {"PhsIV", "Qtz1S", 25.f},   {"PhsIV", "InvSrc1", 16.f},
        {"PhsIV", "RecSrc1", 9.f},  {"PhsIV", "SHSrc1", 3.f},   {"PhsIV", "SHTrg1", 56.f},
        {"PhsIV", "OutSrc1", 12.f}, {"PhsIV", "Out1B", 17.f},   {"PhsIV", "OutSrc2", 13.f},
        {"PhsIV", "Out2B", 20.f},   {"PhsIV", "CVSrc1", 54.f},  {"PhsIV", "CVSrc2", 25.f},
        {"PhsIV", "FiltLk", 2.f},   {"PhsIV", "VtoD", 20.f},    {"Filt1", "FMSrc", 16.f},
        {"Filt1", "FBSrc", 17.f},   {"Filt1", "FMDpt", 6.f},    {"Filt1", "Cutoff", 80.f},
        {"Filt1", "FMSrc1", 33.f},  {"Filt1", "FMDpt1", 30.f},  {"Filt1", "FMSrc2", 52.f},
        {"Filt1", "FMDpt2", 10.f},  {"Filt1", "KeyFol", 50.f},  {"Filt1", "Res", 60.f},
        {"Filt1", "ResSrc", 24.f},  {"Filt1", "ResDpt", 20.f},  {"ENV2", "Atk", 5.f},
        {"ENV2", "Dec", 30.f},      {"ENV2", "Sus", 40.f},      {"LFO1", "Rate", 2.f}},
       phrase(48, 55, 60, 67),
       0.44});
  // The filter oscillating by itself, following the key, its cutoff swept by envelope 2.
  list.push_back({"resonance",
                  44100.f,
                  {{"Osc1", "PDVal", 50.f},
                   {"Osc1", "Vol", 20.f},
                   {"Osc2", "Tune", 7.f},
                   {"Osc2", "Vol", 20.f},
                   {"Filt1", "FMSrc", 8.f},
                   {"Filt1", "FBSrc", 9.f},
                   {"Filt1", "FMDpt", -6.f},
                   {"Filt1", "Cutoff", 60.f},
                   {"Filt1", "KeyFol", 100.f},
                   {"Filt1", "Res", 100.f},
                   {"Filt1", "FMSrc1", 33.f},
                   {"Filt1", "FMDpt1", 24.f},
                   {"PhsIV", "OutSrc1", 12.f},
                   {"PhsIV", "OutSrc2", 44.f},
                   {"PhsIV", "FiltHP", 1.f}},
                  phrase(45, 52, 57, 57),
                  0.44});
  // A fast LFO on pitch, distortion, cutoff and resonance; oscillator 2 phase-modulated.
  list.push_back({"fast-modulation",
                  48000.f,
                  {{"LFO1", "Rate", 5.f},      {"Osc1", "FMSrc", 52.f},   {"Osc1", "FMDpt", 20.f},
                   {"Osc1", "FMRes", 1.f},     {"Osc1", "PDSrc", 56.f},   {"Osc1", "PDDpt", 50.f},
                   {"Osc1", "PDVal", 30.f},    {"PhsIV", "VtoD", 50.f},   {"Osc2", "PMSrc", 8.f},
                   {"Osc2", "PMDpt", 50.f},    {"Osc2", "PMRes", 0.f},    {"Osc2", "FMSrc", 58.f},
                   {"Osc2", "FMDpt", 10.f},    {"Filt1", "FMSrc", 8.f},   {"Filt1", "FBSrc", 9.f},
                   {"Filt1", "Cutoff", 90.f},  {"Filt1", "FMSrc1", 52.f}, {"Filt1", "FMDpt1", 40.f},
                   {"Filt1", "ResSrc", 56.f},  {"Filt1", "ResDpt", 30.f}, {"Filt1", "Res", 40.f},
                   {"PhsIV", "OutSrc1", 12.f}, {"PhsIV", "OutSrc2", 9.f}},
                  phrase(50, 57, 62, 62),
                  0.44});
  // The sequencer at four steps a beat on pitch, cutoff and volume, morphing between snapshots.
  Sound sequencer{"sequencer",
                  48000.f,
                  {{"Seq1", "Div", 4.f},
                   {"Seq1", "Mul2", 2.f},
                   {"Seq1", "SnMo", 0.5f},
                   {"Seq1", "SnMD", 1.f},
                   {"Osc1", "FMSrc", 28.f},
                   {"Osc1", "FMDpt", 24.f},
                   {"Osc1", "FMRes", 2.f},
                   {"Osc1", "PDVal", 60.f},
                   {"Osc2", "VMSc", 29.f},
                   {"Osc2", "VMDpt", 80.f},
                   {"Filt1", "FMSrc", 8.f},
                   {"Filt1", "FBSrc", 9.f},
                   {"Filt1", "Cutoff", 70.f},
                   {"Filt1", "FMSrc1", 31.f},
                   {"Filt1", "FMDpt1", 40.f},
                   {"Filt1", "Res", 50.f},
                   {"PhsIV", "OutSrc1", 12.f},
                   {"PhsIV", "OutSrc2", 9.f},
                   {"PhsIV", "CVSrc1", 31.f}},
                  phrase(48, 52, 55, 60),
                  0.44};
  static char names[2][16][8];
  for (std::int32_t snapshot = 0; snapshot < 2; ++snapshot) {
    for (std::int32_t step = 0; step < 16; ++step) {
      std::snprintf(names[snapshot][step], sizeof names[snapshot][step], "V%d_%d", snapshot + 1,
                    step + 1);
      const float value = snapshot == 0 ? float((step % 4) * 25 - 20) : float(50 - 5 * step);
      sequencer.settings.push_back({"Seq1", names[snapshot][step], value});
    }
  }
  list.push_back(sequencer);
  // At 96 kHz: a square-ish distortion into the resonant filter, a lag on the low-pass.
  // The levels, the distortion, the resonance and the filter's drive moved while notes sound
  // (the engine glides each change over several blocks).
  list.push_back({"automation",
                  48000.f,
                  {{"Osc1", "PDVal", 30.f},
                   {"Osc1", "PDSrc", 52.f},
                   {"Osc1", "PDDpt", 20.f},
                   {"Osc2", "PMSrc", 8.f},
                   {"Osc2", "PMDpt", 40.f},
                   {"Osc2", "Tune", 5.f},
                   {"Filt1", "FMSrc", 8.f},
                   {"Filt1", "FBSrc", 9.f},
                   {"Filt1", "FMDpt", -6.f},
                   {"Filt1", "Cutoff", 90.f},
                   {"Filt1", "Res", 40.f},
                   {"PhsIV", "OutSrc1", 12.f},
                   {"PhsIV", "OutSrc2", 9.f}},
                  phrase(53, 60, 64, 65),
                  0.44,
                  {{0.03, {"Filt1", "FMDpt", 12.f}},
                   {0.05, {"Osc1", "PDVal", 90.f}},
                   {0.05, {"Osc1", "Vol", 80.f}},
                   {0.07, {"Filt1", "Res", 75.f}},
                   {0.08, {"Filt1", "Cutoff", 60.f}},
                   {0.09, {"Osc1", "PDSrc", 0.f}},
                   {0.1, {"Osc2", "PMDpt", 10.f}},
                   {0.31, {"Filt1", "FMDpt", -20.f}},
                   {0.33, {"Osc1", "PDVal", 10.f}},
                   {0.35, {"Osc2", "Vol", 20.f}}}});
  list.push_back({"96k",
                  96000.f,
                  {{"Osc1", "PDWv1", 1.f},
                   {"Osc1", "PDVal", 70.f},
                   {"Osc2", "TMode", 3.f},
                   {"Osc2", "Tune", 24.f},
                   {"Osc2", "Vol", 30.f},
                   {"Filt1", "FMSrc", 8.f},
                   {"Filt1", "FBSrc", 9.f},
                   {"Filt1", "Cutoff", 100.f},
                   {"Filt1", "Res", 80.f},
                   {"Filt1", "KeyFol", 30.f},
                   {"Lag1", "Input", 12.f},
                   {"Lag1", "Attack", 1.f},
                   {"Lag1", "Release", 1.f},
                   {"PhsIV", "OutSrc1", 12.f},
                   {"PhsIV", "OutSrc2", 24.f}},
                  phrase(60, 67, 71, 76),
                  0.44});
  return list;
}

// Sets a parameter by module and short name; the value must be taken as it is.
void set(Trommelux_AudioMan& engine, const char* module, const char* name, float value) {
  const std::int32_t index = engine.getParameterID(module, name);
  ASSERT_GE(index, 0) << module << ":" << name;
  engine.setParameterValue(index, value, false);
  EXPECT_FLOAT_EQ(engine.getParameterValue(index, false), value) << module << ":" << name;
}

// The sound rendered in 64-frame blocks from a quarter of a second before its first note (the
// settings' smoothing and the delay's bypass fade are over by then); answers the frames from
// the first note on, left and right interleaved. sideBySide: whether the voice circuit may
// render its voices side by side.
// With `published` given, what the oscillator block publishes after each block is appended to
// it: the free-running phases of its four lanes and the calibration's capture.
std::vector<float> render(const Sound& sound, bool sideBySide = true,
                          std::vector<float>* published = nullptr) {
  ProductFixture f;
  Trommelux_AudioMan& engine = f.start(sound.rate);
  auto* circuit = dynamic_cast<AM_VoiceCircuit*>(engine.findModule("VCC"));
  EXPECT_NE(circuit, nullptr);
  if (circuit) circuit->setVoiceBatching(sideBySide);
  for (const char* name : kSoundModules) {
    AM_AudioObject* module = engine.findModule(name);
    EXPECT_NE(module, nullptr) << name;
    if (!module) continue;
    for (std::int32_t k = 0; k < module->ownParameterCount(); ++k) {
      const auto info = module->getParameterInfo(k);
      if (!info || (info->valueType != k_int && info->valueType != k_float)) continue;
      engine.setParameterValue(module->getParameterBase() + k, info->defaultValue, false);
    }
  }
  set(engine, "VCC", "Trsp", 0.f);
  set(engine, "main", "CcOp", 100.f);  // the output level, whatever the default sound's
  set(engine, "main", "#Delay1", 0.f);
  set(engine, "VCA1", "VCA", 1.f);  // envelope 1
  set(engine, "VCA2", "VCA", 1.f);
  set(engine, "ENV1", "Rel", 12.f);  // the chord has ended well before the last note
  const std::int32_t voices = engine.getParameterID("VCC", "Voices");
  float eight = 0.f;
  EXPECT_TRUE(engine.getValueForText(voices, "8", eight, false));
  engine.setParameterValue(voices, eight, false);
  for (const Setting& s : sound.settings) set(engine, s.module, s.name, s.value);

  constexpr std::int32_t kBlock = 64;
  const auto preroll = std::int64_t(std::lround(0.25 * sound.rate)) / kBlock * kBlock;
  const auto frames = std::int64_t(std::lround(sound.seconds * sound.rate));
  for (std::int64_t at = -preroll; at < frames; at += kBlock) {
    for (const Note& n : sound.notes) {
      const auto frame = std::int64_t(std::lround(n.at * sound.rate));
      if (frame >= at && frame < at + kBlock)
        f.note(n.velocity > 0 ? 0x90 : 0x80, n.key, n.velocity, std::int32_t(frame - at));
    }
    for (const Change& c : sound.changes) {
      const auto frame = std::int64_t(std::lround(c.at * sound.rate));
      if (frame >= at && frame < at + kBlock)
        set(engine, c.setting.module, c.setting.name, c.setting.value);
    }
    f.render(kBlock, kBlock);
    if (published) {
      auto* block = dynamic_cast<Vendrak_Osc*>(engine.findModule("PhsIV"));
      EXPECT_NE(block, nullptr);
      if (!block) continue;
      for (std::int32_t lane = 0; lane < 4; ++lane)
        published->push_back(block->freeRunningPhase(lane));
      for (float captured :
           {block->capturedPitch(), block->capturedCutoff(), block->capturedCoefficient()})
        published->push_back(captured);
    }
  }
  std::vector<float> out;
  out.reserve(std::size_t(2 * frames));
  for (std::int64_t i = preroll; i < preroll + frames; ++i) {
    out.push_back(f.left[std::size_t(i)]);
    out.push_back(f.right[std::size_t(i)]);
  }
  return out;
}

std::string referencePath(const Sound& sound) {
  return std::string(trx_test::testPath("TRX_RENDER_REFERENCES")) + "/" + sound.name + ".flac";
}

// The largest power of two by which the render still fits below full scale.
int gainExponent(const std::vector<float>& frames) {
  float peak = 0.f;
  for (float s : frames) peak = std::max(peak, std::fabs(s));
  return peak > 0.f ? int(std::floor(std::log2(0.99 / double(peak)))) : 0;
}

void writeReference(const Sound& sound, const std::vector<float>& frames) {
  SF_INFO info{};
  info.samplerate = int(sound.rate);
  info.channels = 2;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
  SNDFILE* file = sf_open(referencePath(sound).c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  const int exponent = gainExponent(frames);
  const std::string comment = "gain 2^" + std::to_string(exponent);
  sf_set_string(file, SF_STR_COMMENT, comment.c_str());
  std::vector<float> scaled(frames);
  for (float& s : scaled) s = std::ldexp(s, exponent);
  EXPECT_EQ(sf_writef_float(file, scaled.data(), sf_count_t(scaled.size() / 2)),
            sf_count_t(scaled.size() / 2));
  sf_close(file);
}

// The reference's frames at their own level; empty when the file cannot be read.
std::vector<float> readReference(const Sound& sound) {
  SF_INFO info{};
  SNDFILE* file = sf_open(referencePath(sound).c_str(), SFM_READ, &info);
  if (!file) return {};
  std::vector<float> frames(std::size_t(info.frames) * 2);
  const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
  const char* comment = sf_get_string(file, SF_STR_COMMENT);
  int exponent = 0;
  if (!comment || std::sscanf(comment, "gain 2^%d", &exponent) != 1 || got != info.frames ||
      info.channels != 2 || info.samplerate != int(sound.rate))
    frames.clear();
  sf_close(file);
  for (float& s : frames) s = std::ldexp(s, -exponent);
  return frames;
}

// RMS of the difference against the RMS of the reference, in dB.
double differenceDb(const std::vector<float>& render, const std::vector<float>& reference) {
  double difference = 0.0, signal = 0.0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    const double d = double(render[i]) - double(reference[i]);
    difference += d * d;
    signal += double(reference[i]) * double(reference[i]);
  }
  if (difference == 0.0) return -400.0;
  return 10.0 * std::log10(difference / signal);
}

class SimdChoice {
 public:
  explicit SimdChoice(const char* value) {
    if (const char* old = std::getenv(kName)) mOld = old;
    if (value)
      setenv(kName, value, 1);
    else
      unsetenv(kName);
  }
  ~SimdChoice() {
    if (mOld.empty())
      unsetenv(kName);
    else
      setenv(kName, mOld.c_str(), 1);
  }

 private:
  static constexpr const char* kName = "TROMMELUX_SIMD";
  std::string mOld;
};

TEST(RenderReference, EachSoundMatchesItsReferenceOnEveryCodePath) {
  const bool write = std::getenv("TRX_WRITE_RENDER_REFERENCES") != nullptr;
  for (const Sound& sound : sounds()) {
    if (write) {
      SimdChoice plain("sse2");
      writeReference(sound, render(sound));
      continue;
    }
    const std::vector<float> reference = readReference(sound);
    ASSERT_FALSE(reference.empty()) << referencePath(sound);
    double loudest = 0.0;
    for (float s : reference) loudest = std::max(loudest, double(std::fabs(s)));
    EXPECT_GT(loudest, 0.01) << sound.name << ": the reference is silent";
    for (const char* path : {static_cast<const char*>(nullptr), "sse2"}) {
      SimdChoice choice(path);
      const std::vector<float> now = render(sound);
      ASSERT_EQ(now.size(), reference.size()) << sound.name;
      EXPECT_LT(differenceDb(now, reference), -100.0)
          << sound.name << " on the " << (path ? path : "chosen") << " path";
    }
  }
}

// Eight keys struck at different frames of a block (so that the voices' spans differ), a ninth
// that takes a sounding voice over, the keys let go one after another, then a chord of four.
std::vector<Note> eightVoices() {
  std::vector<Note> notes;
  const std::int32_t keys[] = {48, 52, 55, 60, 64, 67, 71, 74};
  const double starts[] = {0.0, 0.0, 0.0, 0.0003, 0.0007, 0.02, 0.02, 0.05};
  for (std::int32_t i = 0; i < 8; ++i) {
    notes.push_back({starts[i], keys[i], 60 + 8 * i});
    notes.push_back({0.15 + 0.013 * i, keys[i], 0});
  }
  notes.push_back({0.1, 76, 100});
  notes.push_back({0.2, 76, 0});
  for (const std::int32_t key : {50, 57, 62, 65}) {
    notes.push_back({0.3, key, 90});
    notes.push_back({0.38, key, 0});
  }
  return notes;
}

// Voices rendered side by side, several in the lanes of one vector, give exactly the samples
// they give rendered one after another, with every part of the oscillator block in use, and
// leave the block publishing what it publishes then (the last voice's phases and capture).
TEST(RenderReference, VoicesSideBySideSoundAsVoiceByVoice) {
  // A voice whose CV output follows a computed source is rendered alone: the sounds are also
  // played with their CV outputs off, so that every part goes through the vector lanes.
  std::vector<Sound> list = sounds();
  std::vector<const char*> variants(list.size(), "");
  for (Sound sound : sounds()) {
    bool cv = false;
    for (Setting& s : sound.settings)
      if (std::strcmp(s.module, "PhsIV") == 0 && std::strncmp(s.name, "CVSrc", 5) == 0) {
        s.value = 0.f;
        cv = true;
      }
    if (cv) {
      list.push_back(sound);
      variants.push_back(" (CV outputs off)");
    }
  }
  // Both outputs patched alike (the lanes compute the left and copy it to the right while the
  // right's DC blocker and decimators hold the left's bits), then the right moved away and back
  // while the notes sound (from then on it rings from its own state) and new notes later.
  for (std::size_t n = 0, count = list.size(); n < count; ++n) {
    if (std::strcmp(list[n].name, "default") != 0 &&
        (std::strcmp(list[n].name, "all-lanes") != 0 || *variants[n] == '\0'))
      continue;
    Sound sound = list[n];
    float outputs[2] = {8.f, 0.f};  // the record defaults of OutSrc1 and Out1B
    for (const Setting& s : sound.settings)
      if (std::strcmp(s.module, "PhsIV") == 0 && std::strcmp(s.name, "OutSrc1") == 0)
        outputs[0] = s.value;
      else if (std::strcmp(s.module, "PhsIV") == 0 && std::strcmp(s.name, "Out1B") == 0)
        outputs[1] = s.value;
    sound.settings.push_back({"PhsIV", "OutSrc2", outputs[0]});
    sound.settings.push_back({"PhsIV", "Out2B", outputs[1]});
    sound.changes.push_back({0.06, {"PhsIV", "OutSrc2", 9.f}});
    sound.changes.push_back({0.1, {"PhsIV", "OutSrc2", outputs[0]}});
    list.push_back(sound);
    variants.push_back(" (both outputs alike)");
  }
  // The default sound's left output then also reading, while the notes sound, a bus source that
  // nothing read before (each voice's alternating value): the lanes take its row in from then on.
  Sound moved = list.front();
  moved.changes.push_back({0.06, {"PhsIV", "Out1B", 73.f}});
  list.push_back(moved);
  variants.push_back(" (an output moved to a source read by nothing before)");
  for (std::size_t n = 0; n < list.size(); ++n) {
    Sound sound = list[n];
    const char* variant = variants[n];
    sound.notes = eightVoices();
    for (const char* path : {static_cast<const char*>(nullptr), "sse2"}) {
      SimdChoice choice(path);
      std::vector<float> publishedTogether, publishedApart;
      const std::vector<float> together = render(sound, true, &publishedTogether);
      const std::vector<float> apart = render(sound, false, &publishedApart);
      ASSERT_EQ(publishedTogether.size(), publishedApart.size());
      const auto published =
          std::mismatch(publishedTogether.begin(), publishedTogether.end(), publishedApart.begin());
      EXPECT_TRUE(published.first == publishedTogether.end())
          << sound.name << variant << ": value " << (published.first - publishedTogether.begin())
          << " published (7 per block: 4 phases, pitch, cutoff, coefficient) " << *published.first
          << " against " << *published.second;
      ASSERT_EQ(together.size(), apart.size());
      std::size_t differing = 0, first = 0;
      for (std::size_t i = 0; i < apart.size(); ++i)
        if (together[i] != apart[i] && differing++ == 0) first = i;
      EXPECT_EQ(differing, 0u) << sound.name << variant << " on the " << (path ? path : "chosen")
                               << " path, first at frame " << first / 2 << ": " << together[first]
                               << " against " << apart[first] << " ("
                               << differenceDb(together, apart) << " dB)";
    }
  }
}

}  // namespace

}  // namespace
}  // namespace render_reference_test_cpp
