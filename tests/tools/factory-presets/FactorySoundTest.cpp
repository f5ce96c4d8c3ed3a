// The factory presets as sounds: a short phrase (two low notes, a chord, a high note) rendered
// through every preset by the render host is never silent, never holds a sample that is no
// number, peaks at -0.5 dBFS at most, and no two presets sound alike (their band envelopes
// differ; the distances of all pairs are printed as a table). Loading each preset into the VST3
// and the VST2 plug-in as the host's state renders the samples the engine renders, and a note in
// the first block after such a load sounds.
//
// The sound table: each preset, loaded into a fresh engine, plays a held key from the first
// block, and a loud chord once it has settled, low, in the middle and high on the keyboard. The
// key sounds at the pitch its sound list declares, within 5 cents;
// each chord peaks at -1 dBFS at most, sustained sounds are equally loud, and the "Bright" and
// "Dark" tags agree with the spectral centroid. The table is printed. Renders of this length
// take minutes under the sanitizers, so the table is judged in builds without them (CI: the
// Release stage, scripts/check-sounds).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>

#include "BandEnvelope.h"
#include "FactoryTestSupport.h"
#include "HostAudioAnalysis.h"
#include "HostEvents.h"
#include "HostSession.h"
#include "HostVst2.h"
#include "HostVst3.h"
#include "SoundMeasures.h"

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

// A note in the first block after a preset is loaded into a playing plug-in sounds as loud as the
// same note played 6 ms (a block and a bit) later: the load's reset comes before the block's
// notes, not after them. Both formats, each with the host's own state call between two blocks.
template <typename Plugin>
double noteAfterLoadDb(const fs::path& path, const std::string& preset, double noteSeconds) {
  Plugin plugin;
  std::string error;
  EXPECT_TRUE(plugin.open(path.string(), 48000.0, 256, 120.0, error)) << error;
  std::vector<float> left, right;
  plugin.render(HostEvents{}, 0.1, left, right);  // playing before the load
  EXPECT_TRUE(plugin.loadStateText(preset, error)) << error;
  HostEvents note;
  char noteList[32];
  std::snprintf(noteList, sizeof noteList, "%g:60:100:0.4", noteSeconds);
  EXPECT_TRUE(parseNoteList(noteList, 48000.0, note, error)) << error;
  left.clear();
  right.clear();
  plugin.render(note, 0.6, left, right);
  return dbfs(
      std::max(trx_test::rmsOf(left, 0, left.size()), trx_test::rmsOf(right, 0, right.size())));
}

TEST(FactoryPluginLoad, ANoteInTheFirstBlockAfterALoadSoundsInBothPlugins) {
  trx_test::PluginHome home;
  ASSERT_EQ(trx_test::installData(home.vst2Folder(), {home.vst3Module().parent_path()}).exitCode,
            0);
  // A drum that dies away and a pad that sustains.
  std::int32_t played = 0;
  for (const auto& preset : trx_test::factoryPresets()) {
    if (preset.sound.name != "Analog Kick" && preset.sound.name != "Analog Pad") continue;
    ++played;
    const std::string text = trx_test::readFile(preset.file);
    const double firstVst3 = noteAfterLoadDb<HostVst3>(home.vst3(), text, 0.0);
    const double laterVst3 = noteAfterLoadDb<HostVst3>(home.vst3(), text, 0.006);
    const double firstVst2 = noteAfterLoadDb<HostVst2>(home.vst2(), text, 0.0);
    const double laterVst2 = noteAfterLoadDb<HostVst2>(home.vst2(), text, 0.006);
    std::cout << preset.sound.name << ": first block " << firstVst3 << " dB (VST3), " << firstVst2
              << " dB (VST2); 6 ms later " << laterVst3 << " dB (VST3), " << laterVst2
              << " dB (VST2)\n";
    EXPECT_GT(laterVst3, -50.0) << preset.sound.name;
    EXPECT_NEAR(firstVst3, laterVst3, 3.0) << preset.sound.name << ": VST3";
    EXPECT_NEAR(firstVst2, laterVst2, 3.0) << preset.sound.name << ": VST2";
  }
  EXPECT_EQ(played, 2) << "the drum and the pad are factory presets";
}

// ---------------------------------------------------------------------------------------------
// The sound table.

namespace {

// The renders' host tempo: a pattern's sixteenth steps last 0.125 s.
constexpr double kTempo = 120.0;
// The held key and its pitch render, at another rate than the chord's.
constexpr int kKey = 60;
constexpr double kPitchRate = 44100.0;
constexpr double kHeldSeconds = 2.0;
// Within this many cents of its declared interval a preset is in tune.
constexpr double kPitchToleranceCents = 5.0;
// The loudest way to play a preset: eight keys at full velocity, held kHold seconds. They start
// a second after the preset is loaded, when the values it changed have glided to their
// targets: a user picks a preset, then plays. The chord is played low, in the middle and high on
// the keyboard (kChordShifts semitones from kChordKeys), each from a fresh engine.
constexpr double kLevelRate = 48000.0;
constexpr double kChordStart = 1.0;
constexpr double kHold = 3.0;
constexpr int kChordKeys[] = {48, 55, 60, 64, 67, 72, 76, 79};
constexpr int kChordShifts[] = {-12, 0, 12};
const char* const kChordNames[] = {"low", "middle", "high"};
constexpr std::size_t kMiddleChord = 1;
// The levelling rule (docs/DEVELOPING.md, "Factory presets"): no chord peaks above kCeilingDb,
// wherever on the keyboard it is played; a sound that sustains (its middle chord held over
// seconds 1 to 3 within kSustainedLu of its loudest 400 ms) is levelled by that loudness to
// kTargetLufs; the others, which die away, by the peak of their loudest chord to kDyingPeakDb;
// both within kLevelTolerance.
constexpr double kCeilingDb = -1.0;
constexpr double kSustainedLu = 6.0;
constexpr double kTargetLufs = -19.0;
constexpr double kDyingPeakDb = -2.0;
constexpr double kLevelTolerance = 0.5;

double keyHz(double key) { return 440.0 * std::pow(2.0, (key - 69.0) / 12.0); }

// "start:key:velocity:length" for the render host's note lists.
std::string noteText(double start, int key, int velocity, double length) {
  char text[64];
  std::snprintf(text, sizeof text, "%g:%d:%d:%g ", start, key, velocity, length);
  return text;
}

// A preset's sound rendered from a fresh engine's first block.
void renderFresh(const fs::path& preset, double rate, const std::string& notes, double tail,
                 std::vector<float>& left, std::vector<float>& right) {
  HostSession session(rate, 256, kTempo);
  std::string error;
  ASSERT_TRUE(session.loadPreset(preset.string(), error)) << error;
  HostEvents events;
  ASSERT_TRUE(parseNoteList(notes, rate, events, error)) << error;
  session.render(events, tail, left, right);
}

struct Reading {
  double cents = 0.0;  // from the key
  double level = 0.0;  // RMS, dB
};

// The fundamental of windows of `seconds` starting at `starts`, in cents from the key; windows
// more than `rangeDb` under the loudest one, and windows without a period (noise, a change of
// note inside), are left out.
std::vector<Reading> pitchReadings(const std::vector<float>& mid, const std::vector<double>& starts,
                                   double seconds, double rangeDb, double lowHz, double highHz) {
  std::vector<Reading> readings;
  double loudest = -240.0;
  for (const double start : starts) {
    const auto from = std::size_t(start * kPitchRate), count = std::size_t(seconds * kPitchRate);
    const double level = trx_test::toDb(trx_test::rmsOf(mid, from, count));
    loudest = std::max(loudest, level);
    const trx_test::Fundamental f =
        trx_test::fundamentalOf(mid, from, count, kPitchRate, lowHz, highHz);
    if (f.hz > 0.0 && f.aperiodicity < 0.3)
      readings.push_back({trx_test::centsBetween(f.hz, keyHz(kKey)), level});
  }
  std::erase_if(readings, [&](const Reading& r) { return r.level < loudest - rangeDb; });
  return readings;
}

struct Heard {
  std::string name;
  FactoryPresets::Pitch pitch;
  // One interval: the median of the held key's readings. Several (a pattern): the reading of
  // each sixteenth step that sounds.
  std::vector<Reading> readings;
  double pitchCents = NAN;                           // the median, for one interval
  double chordPeakDb[std::size(kChordShifts)] = {};  // each chord's peak
  double peakDb = 0.0;                               // the loudest chord's
  double heldLufs = 0.0, loudestLufs = 0.0, rmsDb = 0.0, centroidHz = 0.0;
  bool sustained() const { return heldLufs >= loudestLufs - kSustainedLu; }
  // The declared interval nearest to a reading (its index), and the reading's distance from it
  // in cents.
  std::pair<std::size_t, double> nearestInterval(double cents) const {
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < pitch.intervals.size(); ++i)
      if (std::fabs(cents - 100.0 * pitch.intervals[i]) <
          std::fabs(cents - 100.0 * pitch.intervals[nearest]))
        nearest = i;
    return {nearest, cents - 100.0 * pitch.intervals[nearest]};
  }
};

Heard hear(const fs::path& preset, const std::string& name, const FactoryPresets::Pitch& pitch) {
  Heard heard;
  heard.name = name;
  heard.pitch = pitch;
  std::vector<float> left, right;
  if (!pitch.intervals.empty()) {
    renderFresh(preset, kPitchRate, noteText(0.0, kKey, 100, kHeldSeconds), 0.0, left, right);
    const std::vector<float> mid = trx_test::midOf(left, right);
    const auto [low, high] = std::minmax_element(pitch.intervals.begin(), pitch.intervals.end());
    const double lowHz = keyHz(kKey + *low - 24.0), highHz = keyHz(kKey + *high + 24.0);
    std::vector<double> starts;
    if (pitch.intervals.size() == 1) {
      // Overlapping tenths of a second across the held key: the median sees through a vibrato,
      // a strike and a tail.
      for (double at = 0.05; at + 0.1 <= kHeldSeconds; at += 0.05) starts.push_back(at);
      heard.readings = pitchReadings(mid, starts, 0.1, 20.0, lowHz, highHz);
      std::vector<double> cents;
      for (const Reading& r : heard.readings) cents.push_back(r.cents);
      if (cents.size() >= 2) {
        std::nth_element(cents.begin(), cents.begin() + std::ptrdiff_t(cents.size() / 2),
                         cents.end());
        heard.pitchCents = cents[cents.size() / 2];
      }
    } else {
      // The middle of each sixteenth step.
      const double step = 15.0 / kTempo;
      for (int k = 0; k < 16; ++k) starts.push_back(k * step + 0.04);
      heard.readings = pitchReadings(mid, starts, 0.07, 12.0, lowHz, highHz);
    }
  }
  heard.peakDb = -240.0;
  for (std::size_t c = 0; c < std::size(kChordShifts); ++c) {
    std::vector<float> chordLeft, chordRight;
    std::string chord;
    for (const int key : kChordKeys)
      chord += noteText(kChordStart, key + kChordShifts[c], 127, kHold);
    renderFresh(preset, kLevelRate, chord, 1.0, chordLeft, chordRight);
    heard.chordPeakDb[c] = trx_test::toDb(trx_test::peakOf(chordLeft, chordRight));
    heard.peakDb = std::max(heard.peakDb, heard.chordPeakDb[c]);
    // The middle chord's loudness and colour are the preset's own.
    if (c == kMiddleChord) {
      left = std::move(chordLeft);
      right = std::move(chordRight);
    }
  }
  const trx_test::Loudness loudness(left, right, kLevelRate);
  heard.heldLufs = loudness.of(kChordStart + 1.0, 2.0);
  heard.loudestLufs = loudness.loudestMomentary(kChordStart, kHold);
  const auto held = std::size_t((kChordStart + 1.0) * kLevelRate);
  heard.rmsDb = trx_test::rmsDbOf(left, right, held, std::size_t(2.0 * kLevelRate));
  heard.centroidHz =
      trx_test::centroidOf(left, right, kLevelRate, std::size_t(kChordStart * kLevelRate),
                           std::size_t(2.0 * kLevelRate));
  return heard;
}

// Every preset, heard once per process: the table's tests share the renders.
const std::vector<Heard>& soundTable() {
  static const std::vector<Heard> table = [] {
    std::vector<Heard> heard;
    for (const auto& preset : trx_test::factoryPresets()) {
      FactoryPresets::Pitch pitch;
      EXPECT_TRUE(FactoryPresets::parsePitch(preset.sound.pitch, pitch)) << preset.sound.name;
      heard.push_back(hear(preset.file, preset.sound.name, pitch));
    }
    std::ostringstream text;
    text << "preset                pitch (cents off)   peak dBFS low/middle/high   held LUFS"
            "   loudest LUFS   RMS dBFS   centroid Hz\n";
    for (const Heard& h : heard) {
      char pitchText[32] = "untuned";
      if (h.pitch.intervals.size() == 1) {
        std::snprintf(pitchText, sizeof pitchText, "%+.1f",
                      h.pitchCents - 100.0 * h.pitch.intervals[0]);
      } else if (!h.pitch.intervals.empty()) {
        double worst = 0.0;
        for (const Reading& r : h.readings) {
          const double off = h.nearestInterval(r.cents).second;
          if (std::fabs(off) > std::fabs(worst)) worst = off;
        }
        std::snprintf(pitchText, sizeof pitchText, "%+.1f (%zu steps)", worst, h.readings.size());
      }
      char line[200];
      std::snprintf(line, sizeof line,
                    "%-21.21s %-19s %9.1f %6.1f %6.1f %11.1f %14.1f %10.1f %13.0f  %s\n",
                    h.name.c_str(), pitchText, h.chordPeakDb[0], h.chordPeakDb[1], h.chordPeakDb[2],
                    h.heldLufs, h.loudestLufs, h.rmsDb, h.centroidHz,
                    h.sustained() ? "sustained" : "dies away");
      text << line;
    }
    std::cout << text.str();
    return heard;
  }();
  return table;
}

// GCC names the sanitizers with macros, clang (before 17) only through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TRX_SOUNDS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(TRX_SOUNDS_SANITIZED)
#define TRX_SKIP_SANITIZED() \
  GTEST_SKIP() << "the sound table is judged in builds without sanitizers (scripts/check-sounds)"
#else
#define TRX_SKIP_SANITIZED() (void)0
#endif

}  // namespace

TEST(FactorySoundTable, EveryTonalPresetPlaysTheKeyOrItsDeclaredIntervalsInTune) {
  TRX_SKIP_SANITIZED();
  for (const Heard& h : soundTable()) {
    if (h.pitch.intervals.empty()) continue;
    std::ostringstream seen;
    for (const Reading& r : h.readings) seen << " " << std::lround(r.cents);
    if (h.pitch.intervals.size() == 1) {
      ASSERT_FALSE(std::isnan(h.pitchCents)) << h.name << ": no pitch heard;" << seen.str();
      EXPECT_NEAR(h.pitchCents, 100.0 * h.pitch.intervals[0], kPitchToleranceCents)
          << h.name << ": readings" << seen.str();
      continue;
    }
    // A pattern: every step that sounds plays one of the intervals, and it plays more than one.
    std::set<std::size_t> played;
    for (const Reading& r : h.readings) {
      const auto [nearest, off] = h.nearestInterval(r.cents);
      EXPECT_LE(std::fabs(off), kPitchToleranceCents)
          << h.name << ": a step at " << r.cents << " cents; steps" << seen.str();
      played.insert(nearest);
    }
    EXPECT_GE(played.size(), 2u) << h.name << " plays no pattern; steps" << seen.str();
  }
}

TEST(FactorySoundTable, ChordsStayUnderTheCeilingAndSustainedSoundsMatchInLoudness) {
  TRX_SKIP_SANITIZED();
  double quietest = 0.0, loudest = -240.0;
  for (const Heard& h : soundTable()) {
    for (std::size_t c = 0; c < std::size(kChordShifts); ++c)
      EXPECT_LE(h.chordPeakDb[c], kCeilingDb) << h.name << ", " << kChordNames[c] << " chord";
    if (h.sustained()) {
      EXPECT_NEAR(h.heldLufs, kTargetLufs, kLevelTolerance) << h.name << " sustains";
      quietest = std::min(quietest, h.heldLufs);
      loudest = std::max(loudest, h.heldLufs);
    } else {
      EXPECT_NEAR(h.peakDb, kDyingPeakDb, kLevelTolerance)
          << h.name << " dies away (loudest chord)";
    }
  }
  std::cout << "Sustained sounds held at " << quietest << " to " << loudest << " LUFS\n";
}

// A "Bright" preset is brighter than half of the library, a "Dark" one darker.
TEST(FactorySoundTable, BrightAndDarkTagsAgreeWithTheSpectralCentroid) {
  TRX_SKIP_SANITIZED();
  const auto& table = soundTable();
  std::vector<double> centroids;
  for (const Heard& h : table) centroids.push_back(h.centroidHz);
  std::nth_element(centroids.begin(), centroids.begin() + std::ptrdiff_t(centroids.size() / 2),
                   centroids.end());
  const double median = centroids[centroids.size() / 2];
  const auto presets = trx_test::factoryPresets();
  for (std::size_t i = 0; i < presets.size(); ++i) {
    const auto tags = trx_test::listItems(presets[i].sound.character);
    const auto has = [&](const char* tag) {
      return std::find(tags.begin(), tags.end(), tag) != tags.end();
    };
    if (has("Bright")) {
      EXPECT_GT(table[i].centroidHz, median) << table[i].name << " is tagged Bright";
    }
    if (has("Dark")) {
      EXPECT_LT(table[i].centroidHz, median) << table[i].name << " is tagged Dark";
    }
  }
  std::cout << "Median spectral centroid: " << median << " Hz\n";
}

}  // namespace
}  // namespace factory_sound_test_cpp
