// The factory presets as sounds: a short phrase (two low notes, a chord, a high note) rendered
// through every preset by the render host is never silent, never holds a sample that is no
// number, peaks at -0.5 dBFS at most, and no two presets sound alike (their band envelopes
// differ; the distances of all pairs are printed as a table). Loading each preset into the VST3
// and the VST2 plug-in as the host's state renders the samples the engine renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <sstream>

#include "FactoryTestSupport.h"
#include "HostAudioAnalysis.h"
#include "HostEvents.h"
#include "HostSession.h"
#include "HostVst2.h"
#include "HostVst3.h"
#include "BandEnvelope.h"

namespace factory_sound_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

// Low notes, a chord, a high note; its parts end at these seconds (the last one is the tail).
const char kPhrase[] =
    "0:36:100:0.3 0.35:43:100:0.3 0.7:60:90:0.5 0.7:64:90:0.5 0.7:67:90:0.5 1.3:84:100:0.3";
const std::vector<double> kParts{0.0, 0.7, 1.3, 1.6, 2.2};
const char* const kPartNames[] = {"low notes", "chord", "high note"};
// Below this distance two presets count as alike (the level alone is not a difference).
constexpr double kAlikeDb = 2.0;

double dbfs(double value) { return 20.0 * std::log10(std::max(value, 1e-12)); }

}  // namespace

TEST(FactorySound, EveryPresetPlaysThePhraseAudiblyWithinRangeAndUnlikeTheOthers) {
  trx_test::TempFolder folder("factory-sound");
  const auto presets = trx_test::factoryPresets();
  std::vector<trx_test::BandEnvelope> envelopes;
  for (const auto& preset : presets) {
    const fs::path wav = folder / (preset.sound.name + ".wav");
    const auto result = trx_test::runHost(
        {"-p", preset.file.string(), "-n", kPhrase, "--tail=0.6", "-o", wav.string()});
    ASSERT_EQ(result.exitCode, 0) << preset.sound.name << ": " << result.output;
    trx_test::StereoFile audio;
    ASSERT_TRUE(trx_test::readStereoWav(wav.string(), audio)) << preset.sound.name;
    ASSERT_GE(double(audio.left.size()) / audio.rate, kParts.back()) << preset.sound.name;

    double peak = 0.0;
    bool finite = true;
    for (std::size_t i = 0; i < audio.left.size(); ++i) {
      finite = finite && std::isfinite(audio.left[i]) && std::isfinite(audio.right[i]);
      peak = std::max({peak, double(std::fabs(audio.left[i])), double(std::fabs(audio.right[i]))});
    }
    EXPECT_TRUE(finite) << preset.sound.name;
    EXPECT_LE(dbfs(peak), -0.5) << preset.sound.name;
    for (std::size_t part = 0; part < 3; ++part) {
      const auto from = std::size_t(kParts[part] * audio.rate);
      const auto count = std::size_t((kParts[part + 1] - kParts[part]) * audio.rate);
      const double level = std::max(trx_test::rmsOf(audio.left, from, count),
                                    trx_test::rmsOf(audio.right, from, count));
      EXPECT_GT(dbfs(level), -60.0)
          << preset.sound.name << " is silent in its " << kPartNames[part];
    }
    envelopes.emplace_back(audio.left, audio.right, audio.rate, kParts);
  }

  // The table: one row per preset, its distance to every other (by number).
  std::ostringstream table;
  table << "Band-envelope distances in dB (level taken away):\n";
  double closest = std::numeric_limits<double>::infinity();
  std::size_t first = 0, second = 0;
  for (std::size_t i = 0; i < presets.size(); ++i) {
    char head[64];
    std::snprintf(head, sizeof head, "%2zu %-20.20s", i + 1, presets[i].sound.name.c_str());
    table << head;
    for (std::size_t j = 0; j < presets.size(); ++j) {
      if (i == j) {
        table << "     -";
        continue;
      }
      const double d = envelopes[i].distance(envelopes[j]);
      char cell[16];
      std::snprintf(cell, sizeof cell, "%6.1f", d);
      table << cell;
      if (j > i && d < closest) {
        closest = d;
        first = i;
        second = j;
      }
    }
    table << "\n";
  }
  std::cout << table.str() << "Closest pair: " << presets[first].sound.name << " and "
            << presets[second].sound.name << " at " << closest << " dB\n";
  EXPECT_GE(closest, kAlikeDb) << presets[first].sound.name << " and " << presets[second].sound.name
                               << " sound alike";
}

// Each preset loaded into the plug-ins as the host's state (as a host restores a project, or
// loads a preset file into the plug-in's state) renders the engine's samples: the VST3 plug-in
// the same samples, the VST2 plug-in the same up to the end of its last block. The render host's
// parts drive the engine and the plug-ins in this process, as a host loads them.
TEST(FactoryPluginLoad, EveryPresetRendersInBothPluginsAsInTheEngine) {
  trx_test::PluginHome home;
  ASSERT_EQ(trx_test::installData(home.vst2Folder(), {home.vst3Module().parent_path()}).exitCode,
            0);
  HostEvents chord;
  std::string error;
  ASSERT_TRUE(parseNoteList("0:48:100:0.25 0:55:90:0.25 0:64:90:0.25", 48000.0, chord, error));
  for (const auto& preset : trx_test::factoryPresets()) {
    const std::string text = trx_test::readFile(preset.file);
    std::vector<float> engine[2], vst3[2], vst2[2];
    {
      HostSession session(48000.0, 256, 120.0);
      ASSERT_TRUE(session.loadPreset(preset.file.string(), error)) << error;
      session.render(chord, 0.15, engine[0], engine[1]);
    }
    {
      HostVst3 plugin;
      ASSERT_TRUE(plugin.open(home.vst3().string(), 48000.0, 256, 120.0, error)) << error;
      ASSERT_TRUE(plugin.loadStateText(text, error)) << preset.sound.name << ": " << error;
      plugin.render(chord, 0.15, vst3[0], vst3[1]);
    }
    {
      HostVst2 plugin;
      ASSERT_TRUE(plugin.open(home.vst2().string(), 48000.0, 256, 120.0, error)) << error;
      ASSERT_TRUE(plugin.loadStateText(text, error)) << preset.sound.name << ": " << error;
      plugin.render(chord, 0.15, vst2[0], vst2[1]);
    }
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(vst3[c], engine[c]) << preset.sound.name << ": the VST3 render differs";
      ASSERT_GT(vst2[c].size(), 16000u) << preset.sound.name;
      ASSERT_LE(vst2[c].size(), engine[c].size()) << preset.sound.name;
      EXPECT_TRUE(std::equal(vst2[c].begin(), vst2[c].end(), engine[c].begin()))
          << preset.sound.name << ": the VST2 render differs";
    }
  }
}

}  // namespace
}  // namespace factory_sound_test_cpp
