// The instrument's main panel played through trommelux-gui over the product engine, as a musician
// plays it: learning a MIDI controller on the panel's controls and moving them with it, routing a
// modulation source by dragging its handle onto a control (heard in a render) or choosing it on a
// source display (each source by its own name), playing the on-screen keyboard (its pitch in a
// render), and dropping a sound set onto the panel. What the host hears of these gestures is
// read from the trace, also when the window closes mid-drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GuiDriverTestSupport.h"
#include "HostAudioAnalysis.h"

namespace main_panel_playing_test_cpp {
namespace {

namespace fs = std::filesystem;

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  std::string at() const {
    return std::to_string(int(x + w / 2)) + " " + std::to_string(int(y + h / 2));
  }
};

// One control of the tree dump: its type, bounds, bound ports and shown value.
struct Shown {
  std::string type;
  Rect bounds;
  std::vector<std::string> ports;
  std::string value;
  bool visible = false;
};

// The tree dump's controls by name, in dump order.
std::vector<std::pair<std::string, Shown>> treeControls(const fs::path& tree) {
  std::vector<std::pair<std::string, Shown>> out;
  for (const std::string& line : trx_gui_test::fileLines(tree)) {
    if (line.find('\'') == std::string::npos) continue;
    std::size_t at = 0;
    Shown c;
    c.type = trx_gui_test::quotedField(line, at);
    const std::string name = trx_gui_test::quotedField(line, at);
    std::istringstream numbers(line.substr(at));
    numbers >> c.bounds.x >> c.bounds.y >> c.bounds.w >> c.bounds.h;
    c.visible = line.find(" visible=1 ") != std::string::npos;
    for (std::size_t p = line.find(" port="); p != std::string::npos;
         p = line.find(" port=", p + 1)) {
      const std::size_t end = line.find(' ', p + 6);
      c.ports.push_back(line.substr(p + 6, end == std::string::npos ? end : end - p - 6));
    }
    if (const std::size_t v = line.find(" value='"); v != std::string::npos)
      c.value = line.substr(v + 8, line.rfind('\'') - v - 8);
    out.emplace_back(name, c);
  }
  return out;
}

// The RMS of 10 ms windows every 5 ms, from `from` to `to` seconds.
std::vector<double> levelCurve(const std::vector<float>& signal, double rate, double from,
                               double to) {
  std::vector<double> out;
  const auto window = std::size_t(rate * 0.01), hop = std::size_t(rate * 0.005);
  for (auto at = std::size_t(rate * from); at + window <= std::size_t(rate * to); at += hop)
    out.push_back(trx_test::rmsOf(signal, at, window));
  return out;
}

// The period in seconds at which a level curve (5 ms steps) repeats: the shortest lag from 40 ms
// to 1 s whose autocorrelation peaks within 80 % of the highest (a multiple of the period
// correlates as well).
double repeatPeriod(const std::vector<double>& curve) {
  double mean = 0;
  for (double v : curve) mean += v;
  mean /= double(curve.size());
  std::vector<double> score(std::min<std::size_t>(202, curve.size() / 2), 0.0);
  for (std::size_t lag = 8; lag < score.size(); ++lag) {
    double sum = 0;
    for (std::size_t i = 0; i + lag < curve.size(); ++i)
      sum += (curve[i] - mean) * (curve[i + lag] - mean);
    score[lag] = sum / double(curve.size() - lag);
  }
  const double highest = *std::max_element(score.begin(), score.end());
  for (std::size_t lag = 9; lag + 1 < score.size(); ++lag)
    if (score[lag] >= 0.8 * highest && score[lag] >= score[lag - 1] && score[lag] >= score[lag + 1])
      return double(lag) * 0.005;
  return 0.0;
}

class MainPanelPlaying : public trx_gui_test::PanelDriverTest {
 protected:
  MainPanelPlaying() : PanelDriverTest("panel-playing") {}
  // Opens the shipped panel over the engine, runs the script and ends with a tree dump; answers
  // the trace's lines (the window's own left out).
  // A script that closes the editor ends without the dump.
  std::vector<std::string> run(const std::string& script) {
    const bool closes = script.find("close\n") != std::string::npos;
    std::vector<std::string> tree;
    if (!closes) tree = {"--tree", (mFolder / "steps.tree").string()};
    const auto result = runPanel(script, "steps.trace", "steps.log", tree);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    if (closes) return trx_gui_test::traceLinesOutsideWindow(mFolder / "steps.trace");
    mControls.clear();
    for (auto& [name, shown] : treeControls(mFolder / "steps.tree")) mControls[name] = shown;
    return trx_gui_test::traceLinesOutsideWindow(mFolder / "steps.trace");
  }
  // The control as the last run's tree showed it (the start's layout before any run).
  const Shown& control(const std::string& name) {
    if (mControls.empty()) run("");
    EXPECT_TRUE(mControls.count(name)) << name;
    return mControls[name];
  }
  std::string at(const std::string& name) { return control(name).bounds.at(); }
  trx_test::StereoFile wav(const std::string& name) {
    trx_test::StereoFile file;
    EXPECT_TRUE(trx_test::readStereoWav((mFolder / name).string(), file)) << name;
    return file;
  }
  // Trace lines that write the parameter (its "MODULE:SHORT" field).
  static std::vector<std::string> writesOf(const std::vector<std::string>& trace,
                                           const std::string& port) {
    std::vector<std::string> out;
    for (const std::string& line : trace)
      if (line.rfind("view_setParameter ", 0) == 0 &&
          line.find(" " + port + " ") != std::string::npos)
        out.push_back(line.substr(line.find(port)));
    return out;
  }
  std::map<std::string, Shown> mControls;
};

// The cables' stacking and colour texts, which the jacks write themselves when the editor opens
// (not automatable: no edit brackets them).
bool cableText(const std::string& line) {
  return line.find(" PhsIV:Cmap ") != std::string::npos ||
         line.find(" PhsIV:WSeq ") != std::string::npos;
}

// --- MIDI learn ----------------------------------------------------------------------------------

TEST_F(MainPanelPlaying, EveryLearnableControlLearnsThroughTheVeil) {
  // The learn switch lays the veil over the areas; a click on each bound control of the shown
  // pages writes one learn command (the core's "MidiC": PARAMETER 1), and the switch ends
  // learning again and takes the veil away.
  run("");
  const std::map<std::string, Shown> start = mControls;
  std::string script = "click " + at("LearnSwitch") + "\ntick\n";
  std::size_t clicks = 0;
  for (const auto& [name, c] : start) {
    // Readouts share their knob's parameter; the keyboard plays; the step editors' blocks, the
    // envelope editor's several parameters and the scope are no controller's (a click on them
    // stops learning, as on the empty panel).
    if (!c.visible || c.ports.empty() || c.type == "Keyboard" || c.type == "ValueDisplay" ||
        c.type == "GenericStep" || c.type == "SequencerSteps" || c.type == "ADSREnvelope" ||
        c.type == "DataGraph")
      continue;
    if (c.ports[0].rfind("PCore:", 0) == 0) continue;  // the look switch: the editor's state
    script += "click " + c.bounds.at() + "\n";
    ++clicks;
  }
  script += "click " + at("LearnSwitch") + "\n";
  const auto learns = writesOf(run(script), "PCore:MidiC");
  ASSERT_GT(clicks, 60u);
  ASSERT_EQ(learns.size(), clicks + 1) << testing::PrintToString(learns);
  std::set<int> learnt;  // each control its own parameter
  for (std::size_t i = 0; i < clicks; ++i) {
    std::istringstream words(learns[i]);
    std::string port;
    int parameter = -1, command = -1;
    words >> port >> parameter >> command;
    EXPECT_GE(parameter, 0) << learns[i];
    EXPECT_EQ(command, 1) << learns[i];
    learnt.insert(parameter);
  }
  EXPECT_EQ(learnt.size(), clicks);
  EXPECT_EQ(learns.back(), "PCore:MidiC -1 1");  // the switch stops learning
  EXPECT_FALSE(control("LearnVeil").visible);
}

TEST_F(MainPanelPlaying, ALearntControllerMovesTheControlAndStaysAfterLearning) {
  // Learnt through the veil on the envelope's release knob, and through the learn item of the
  // filter cutoff's menu: controller 74 then moves the parameter to both ends of its range (the
  // readout follows at the next timer step), and the assignment holds once learning ended.
  struct Case {
    const char* what;
    std::string learn, end;
    const char* readout;
    const char* atMax;
    const char* atZero;
  } cases[] = {
      {"the veil", "click " + at("LearnSwitch") + "\nclick " + at("ENV1_Rel") + "\n",
       "click " + at("LearnSwitch") + "\n", "ENV1_Rel_V", "20.00s", "0.00ms"},
      {"the knob's menu", "menu MidiLearn\nclick " + at("Filt1_Cutoff") + " context\n", "",
       "Filt1_Cutoff_V", "23.68kHz", "4.09Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto learns = writesOf(
        run(c.learn + "tick\nmidi b04a7f\ntick 2\ntree max.tree\n" +
            "midi b04a00\ntick 2\ntree zero.tree\n" + c.end + "tick\nmidi b04a7f\ntick 2\n"),
        "PCore:MidiC");
    ASSERT_FALSE(learns.empty());
    for (const auto& [tree, expected] :
         {std::pair{"max.tree", c.atMax}, std::pair{"zero.tree", c.atZero}}) {
      for (const auto& [name, shown] : treeControls(mFolder / tree)) {
        if (name == c.readout) {
          EXPECT_EQ(shown.value, expected) << tree;
        }
      }
    }
    EXPECT_EQ(control(c.readout).value, c.atMax) << "after learning ended";
  }
}

// --- modulation assignment
// -------------------------------------------------------------------------

TEST_F(MainPanelPlaying, AHandleDroppedOnAControlSetsItsSourceAsOneEdit) {
  // A handle dropped on a depth knob sets the source selector of that depth, on a source
  // selector sets it, and on a control without a source sends nothing.
  struct Case {
    const char* handle;
    const char* target;
    std::vector<std::string> writes;  // of every parameter but the core's
    const char* page = "";            // the target's page shown first
  } cases[] = {
      {"LFO_Mod", "ENV1_LMod", {"ENV1:LMSrc 15"}, "layer Env1_Body 1\n"},
      {"Env2_Mod", "LFO1_FMD1", {"LFO1:FMS1 14"}},
      {"MMap_Mod", "ENV2_RMSrc", {"ENV2:RMSrc 19"}, "layer Env2_Body 1\n"},
      {"Env1_Mod", "ENV1_Atk", {}},
      {"LFO_Mod", "Filt1_Cutoff", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.handle) + " on " + c.target);
    const std::string from = at(c.handle), to = at(c.target);
    const auto trace = run(std::string(c.page) + "down " + from + "\ndrag 600 360\ndrag " + to +
                           "\nup " + to + "\n");
    std::vector<std::string> host;
    for (const std::string& line : trx_gui_test::hostLines(mFolder / "steps.trace"))
      if (line.find(" PCore:") == std::string::npos && !cableText(line)) host.push_back(line);
    EXPECT_EQ(trx_gui_test::bracketFaults(host), "");
    std::vector<std::string> writes;
    for (const std::string& line : host)
      if (line.rfind("view_setParameter ", 0) == 0)
        writes.push_back(line.substr(line.find(' ', 18) + 1));
    EXPECT_EQ(writes, c.writes);
  }
}

TEST_F(MainPanelPlaying, AHandlesDropIsOneUndoStepAndRedoSetsTheSourceAgain) {
  struct Case {
    const char* handle;
    const char* target;
    const char* selector;  // its "MODULE:SHORT"
    const char* source;
    std::size_t edits;  // the host's: 0 for a selector it does not automate
  } cases[] = {
      {"Env2_Mod", "LFO1_FMD1", "LFO1:FMS1", "14", 3},
      {"LFO_Mod", "VCA1_PanDpt", "VCA1:PanSrc", "15", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.handle) + " on " + c.target);
    const std::string from = at(c.handle), to = at(c.target);
    run("down " + from + "\ndrag 600 360\ndrag " + to + "\nup " + to +
        "\ntick\nkey u alt\ntick\nkey r alt\ntick\n");
    std::vector<std::string> host;
    for (const std::string& line : trx_gui_test::hostLines(mFolder / "steps.trace"))
      if (line.find(" PCore:") == std::string::npos && !cableText(line)) host.push_back(line);
    if (c.edits) {
      EXPECT_EQ(trx_gui_test::bracketFaults(host), "");
    }
    EXPECT_EQ(std::size_t(std::count_if(
                  host.begin(), host.end(),
                  [](const std::string& line) { return line.rfind("edit begin ", 0) == 0; })),
              c.edits);
    std::vector<std::string> writes;  // of every parameter but the core's
    for (const std::string& line : host)
      if (line.rfind("view_setParameter ", 0) == 0)
        writes.push_back(line.substr(line.find(' ', 18) + 1));
    EXPECT_EQ(writes, (std::vector<std::string>{std::string(c.selector) + " " + c.source,
                                                std::string(c.selector) + " 0",
                                                std::string(c.selector) + " " + c.source}));
  }
}

TEST_F(MainPanelPlaying, OnlyKnobsThatTakeTheDraggedSourceShowTheDropRing) {
  // The first envelope's handle held over every knob shown: the drop ring (a circle just inside
  // the knob's bounds) shows only on the knobs whose depth has a source selector that takes the
  // envelope, and a drop there sets that selector (undone before the next knob). Every other
  // knob shows no ring and a drop on it sends nothing: the instrument has no modulation matrix
  // to route the source through.
  run("");
  const std::map<std::string, Shown> start = mControls;
  const std::string handle = at("Env1_Mod");
  std::vector<std::string> knobs;
  for (const auto& [name, c] : start)
    if (c.visible && c.type == "Knob") knobs.push_back(name);
  ASSERT_GT(knobs.size(), 40u);
  std::string script = "png base.png\n";
  for (std::size_t k = 0; k < knobs.size(); ++k)
    script += "down " + handle + "\ndrag 600 360\ndrag " + at(knobs[k]) + "\npng over" +
              std::to_string(k) + ".png\nup " + at(knobs[k]) + "\ntick\nkey u alt\ntick\n";
  const auto trace = run(script);
  // Two points of the ring in the gap at the bottom of the knob's scale, 15 degrees either side
  // of straight down and 17 pixels from the centre: clear of the knob's own arc and of the
  // pointer's mark (15 pixels on the axes), and too far apart for the beam to cross both.
  auto gapPixels = [](const fs::path& png, const Rect& b) {
    const int cx = int(b.x + b.w / 2), cy = int(b.y + b.h / 2);
    const std::string y = std::to_string(cy + 17);
    return trx_test::runCommand({"convert", png.string(), "-format",
                                 "%[hex:p{" + std::to_string(cx - 4) + "," + y + "}] %[hex:p{" +
                                     std::to_string(cx + 4) + "," + y + "}]",
                                 "info:"})
        .output;
  };
  std::set<std::string> ringed;
  for (std::size_t k = 0; k < knobs.size(); ++k) {
    const Rect& b = start.at(knobs[k]).bounds;
    std::istringstream base(gapPixels(mFolder / "base.png", b)),
        over(gapPixels(mFolder / ("over" + std::to_string(k) + ".png"), b));
    int changed = 0;
    for (int i = 0; i < 2; ++i) {
      std::string a, o;
      base >> a;
      over >> o;
      ASSERT_FALSE(o.empty()) << knobs[k];
      if (a != o) ++changed;
    }
    if (changed == 2) ringed.insert(knobs[k]);
  }
  EXPECT_EQ(ringed,
            (std::set<std::string>{"LFO1_DMD1", "LFO1_FMD1", "VCA1_PanDpt", "VCA2_PanDpt"}));
  // Each ringed knob's drop and its undo, nothing else.
  std::vector<std::string> writes;
  for (const std::string& line : trace)
    if (line.rfind("view_setParameter ", 0) == 0 && line.find(" PCore:") == std::string::npos &&
        !cableText(line))
      writes.push_back(line);
  EXPECT_EQ(writes.size(), 2 * ringed.size()) << testing::PrintToString(writes);
  const std::string log = trx_test::readFileText(mFolder / "steps.log");
  EXPECT_EQ(log.find("MatrixTarget is nullptr"), std::string::npos);
}

TEST_F(MainPanelPlaying, ASourceDisplayNamesEverySourceItsSelectorReaches) {
  // The LFO's rate source through all 22 sources (none .. CV2), the LFO's own four outputs among
  // them: each shows a name of its own.
  constexpr int kSources = 22;
  std::string script;
  for (int v = 0; v < kSources; ++v)
    script += "set LFO1:FMS1 " + std::to_string(v) + "\ntick\ntree " +
              (mFolder / ("source-" + std::to_string(v) + ".tree")).string() + "\n";
  run(script);
  std::set<std::string> names;
  for (int v = 0; v < kSources; ++v) {
    std::string shown;
    for (const auto& [name, c] : treeControls(mFolder / ("source-" + std::to_string(v) + ".tree")))
      if (name == "LFO1_FMS1") shown = c.value;
    EXPECT_FALSE(shown.empty()) << "source " << v;
    names.insert(shown);
  }
  EXPECT_EQ(names.size(), std::size_t(kSources));

  // Its menu offers the LFO's fourth output, chosen as one edit of the selector.
  const auto trace = run("menu 'LFO Sine'\nclick " + at("LFO1_FMS1") + "\n");
  EXPECT_EQ(writesOf(trace, "LFO1:FMS1"), std::vector<std::string>{"LFO1:FMS1 18"});
  EXPECT_EQ(control("LFO1_FMS1").value, "LFO Sine");
}

TEST_F(MainPanelPlaying, TheLfoDroppedOnTheLevelModKnobMovesTheLevelAtTheLfoRate) {
  // The envelope's level modulation at full depth and the LFO synced to quarter notes: a held
  // note sounds steady before the handle's drop and after it rises and falls with the LFO, twice
  // as often once the LFO's rate knob is an octave up.
  const std::string handle = at("LFO_Mod"), knob = at("ENV1_LMod");
  std::vector<double> periods;
  for (const char* rate : {"0", "1"}) {
    SCOPED_TRACE(rate);
    run(std::string("layer Env1_Body 1\ntick\nset ENV1:LMod 100\nset LFO1:Sync 4\nset LFO1:Rate ") +
        rate + "\ntick\nrender before.wav 2 0:57:100:1.9\ndown " + handle + "\ndrag " + knob +
        "\nup " + knob + "\ntick\nrender after.wav 2 0:57:100:1.9\n");
    const auto before = wav("before.wav"), after = wav("after.wav");
    const auto steady = levelCurve(before.left, before.rate, 0.3, 1.8);
    const auto moving = levelCurve(after.left, after.rate, 0.3, 1.8);
    const auto [steadyLow, steadyHigh] = std::minmax_element(steady.begin(), steady.end());
    const auto [low, high] = std::minmax_element(moving.begin(), moving.end());
    ASSERT_GT(*steadyLow, 0.001);
    EXPECT_LT(*steadyHigh / *steadyLow, 1.6);
    EXPECT_GT(*high / std::max(*low, 1e-9), 3.0);
    periods.push_back(repeatPeriod(moving));
  }
  ASSERT_GT(periods[0], 0.08);
  EXPECT_NEAR(periods[1], periods[0] / 2, periods[0] * 0.06) << periods[0];
}

// --- the keyboard
// ----------------------------------------------------------------------------------

TEST_F(MainPanelPlaying, AKeyOfTheKeyboardPlaysItsPitchUntilClickedAgain) {
  // The keyboard's keys from C (36) up across its width; a click low on a white key plays that
  // key: A 69 is its 20th white key, C 60 its 15th. The built-in sound transposes by an octave
  // down ("Transpose" -12): A 69 sounds at 220 Hz.
  const Rect keys = control("Keys").bounds;
  const float white = keys.w / 36.0f;
  auto keyAt = [&](int whiteIndex) {
    return std::to_string(int(keys.x + white * (float(whiteIndex) + 0.5f))) + " " +
           std::to_string(int(keys.y + keys.h * 0.8f));
  };
  struct Case {
    int whiteIndex;
    double hz;
  } cases[] = {{19, 220.0}, {14, 130.81}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    const auto trace =
        run("tick\nclick " + keyAt(c.whiteIndex) + "\ntick\nrender held.wav 1\nclick " +
            keyAt(c.whiteIndex) + "\ntick\nrender released.wav 2\n");
    const auto notes = writesOf(trace, "VCC:RNote");
    ASSERT_FALSE(notes.empty());
    const auto held = wav("held.wav"), released = wav("released.wav");
    const trx_test::Spectrum spectrum(held.left, std::size_t(held.rate * 0.5), held.rate);
    const double pitch = spectrum.lowestStrongPeak(0.2);
    EXPECT_NEAR(1200.0 * std::log2(pitch / c.hz), 0.0, 10.0) << pitch << " Hz";
    // Clicked again, the key lets go: the release dies away within the second render.
    EXPECT_LT(
        trx_test::rmsOf(released.left, std::size_t(released.rate * 1.5),
                        std::size_t(released.rate * 0.5)),
        trx_test::rmsOf(held.left, std::size_t(held.rate * 0.5), std::size_t(held.rate * 0.4)) *
            0.05);
  }
}

TEST_F(MainPanelPlaying, BlackKeysAreBlackAndHeldKeysShowPressedWithinOneStep) {
  // The keyboard's pictures in the dark look (the panel's default): white keys, black keys over
  // them, a held key in the accent colour from the next timer step on, whether the host's MIDI
  // holds it (C 60, C# 61) or the mouse (A 69, low on its key; the engine takes it in the audio
  // of that step); let go, it is drawn as before. At 200 % the same points of the picture at
  // twice the size.
  const Rect keys = control("Keys").bounds;
  const float white = keys.w / 36.0f, octave = 7.0f * white;
  struct Point {
    const char* what;
    float x, y;  // in the keyboard
  };
  const Point points[] = {
      {"C 36, black C# 37's left", 0.5f * white, 0.3f * keys.h},
      {"C# 37", octave * 0.12f, 0.3f * keys.h},
      {"F# 54", octave * (1.0f + 0.55f), 0.3f * keys.h},
      {"C 60 at its top", 2.0f * octave + 0.3f * white, 0.3f * keys.h},
      {"C# 61", 2.0f * octave + octave * 0.12f, 0.3f * keys.h},
      {"A 69 at its foot", 19.5f * white, 0.8f * keys.h},
  };
  const std::string whiteKey = "E4E6EAFF", blackKey = "0E0F12FF", held = "E8C36AFF";
  struct Step {
    const char* what;
    const char* png;
    std::vector<std::string> shown;  // per point
  } steps[] = {
      {"nothing held", "none", {whiteKey, blackKey, blackKey, whiteKey, blackKey, whiteKey}},
      {"C 60 and C# 61 held by MIDI", "midi", {whiteKey, blackKey, blackKey, held, held, whiteKey}},
      {"let go", "released", {whiteKey, blackKey, blackKey, whiteKey, blackKey, whiteKey}},
      {"A 69 held by the mouse", "mouse", {whiteKey, blackKey, blackKey, whiteKey, blackKey, held}},
  };
  std::string script;
  for (int scale : {1, 2}) {
    const std::string s = std::to_string(scale);
    // Window coordinates, as the picture's.
    const std::string a69 = std::to_string(int((keys.x + 19.5f * white) * float(scale))) + " " +
                            std::to_string(int((keys.y + 0.8f * keys.h) * float(scale)));
    script += "scale " + s + "\ntick\npng none-" + s +
              ".png\nmidi 903c64\nmidi 903d64\ntick\npng midi-" + s +
              ".png\nmidi 803c00\nmidi 803d00\ntick\npng released-" + s + ".png\nclick " + a69 +
              "\nrender step.wav 0.025\ntick\npng mouse-" + s + ".png\nclick " + a69 +
              "\nrender step.wav 0.025\ntick\n";
  }
  run(script);
  for (int scale : {1, 2}) {
    for (const Step& step : steps) {
      const fs::path png = mFolder / (std::string(step.png) + "-" + std::to_string(scale) + ".png");
      for (std::size_t i = 0; i < std::size(points); ++i) {
        SCOPED_TRACE(std::string(step.what) + ", " + points[i].what + ", scale " +
                     std::to_string(scale));
        const int x = int((keys.x + points[i].x) * float(scale));
        const int y = int((keys.y + points[i].y) * float(scale));
        EXPECT_EQ(trx_gui_test::pixelAt(png, x, y), step.shown[i]);
      }
    }
  }
}

// --- sound sets
// ------------------------------------------------------------------------------------

TEST_F(MainPanelPlaying, ASoundSetDroppedOnThePanelInstallsAndListsItsPresets) {
  // A sound set of the product (a zip as python3 zipfile writes it, holding a factory preset
  // under a new name) dropped on a knob of the panel: installed through the archive jobs, its
  // folder is shown in the library with its preset, which loads.
  const fs::path factory = mFolder / "Trommelux.data" / "Presets" / "Trommelux";
  fs::path preset;
  for (const auto& entry : fs::recursive_directory_iterator(factory))
    if (entry.path().extension() == ".qvp") {
      preset = entry.path();
      break;
    }
  ASSERT_FALSE(preset.empty());
  const fs::path archive = mFolder / "Strings.qorv-soundset";
  const auto zipped = trx_test::runPython(
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    z.writestr('config.json', '{\"type\": \"qorv-soundset\", \"main_product\": "
      "\"Trommelux\", \"title\": \"Strings\", \"sub_product\": [\"Trommelux\"]}')\n"
      "    z.write(sys.argv[2], 'Presets/Trommelux/Strings/Silk Pad.qvp')\n",
      {archive.string(), preset.string()});
  ASSERT_EQ(zipped.exitCode, 0) << zipped.output;
  const auto trace = run("waitjobs\ndragfiles " + at("ENV1_Atk") + " " + archive.string() +
                         " 7\ndrop " + at("ENV1_Atk") + "\nwaitjobs\npresets\n");
  std::vector<std::string> lines;
  for (const std::string& line : trace)
    if (line.starts_with("drag") || line.starts_with("drop") || line.starts_with("jobs") ||
        line.starts_with("shown") || line.starts_with("preset "))
      lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"jobs done", "dragfeedback 2 install 'Strings'",
                                             "drop taken", "jobs done", "preset Silk Pad"}))
      << testing::PrintToString(trace);
}

// --- what the host hears
// ---------------------------------------------------------------------------

TEST_F(MainPanelPlaying, UndoAndRedoSendOnlyTheValuesTheGestureChanged) {
  // The first envelope's curve shows five parameters and the sequencer's editor 128 steps (and
  // their lights): undo and redo of an attack drag, and of a drag across five steps, send the
  // values before and after of exactly the parameters the drag changed.
  const Rect env = control("ENV1_Env").bounds, seq = control("Seq1_Steps").bounds;
  // A point of a control, dx and dy from its top left corner.
  auto point = [](const Rect& r, int dx, int dy) {
    return std::to_string(int(r.x) + dx) + " " + std::to_string(int(r.y) + dy);
  };
  struct Case {
    const char* what;
    std::string drag;
    std::size_t changed;  // parameters
  } cases[] = {
      // The attack handle (top left) 30 pixels to the right.
      {"the envelope's attack",
       "down " + point(env, 6, 6) + "\ndrag " + point(env, 36, 6) + "\nup " + point(env, 36, 6) +
           "\n",
       1},
      // The steps 3 to 7 (13 pixels apart from x 5, at y 34 when 0) drawn rising.
      {"five sequencer steps",
       "down " + point(seq, 31, 22) + "\ndrag " + point(seq, 44, 20) + "\ndrag " +
           point(seq, 57, 18) + "\ndrag " + point(seq, 70, 16) + "\ndrag " + point(seq, 83, 14) +
           "\nup " + point(seq, 83, 14) + "\n",
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<std::string>> traces;
    for (const char* more : {"", "key u alt\n", "key u alt\nkey r alt\n"}) {
      run(c.drag + "tick\n" + more);
      std::vector<std::string> host;
      for (const std::string& line : trx_gui_test::hostLines(mFolder / "steps.trace"))
        if (line.find(" PCore:") == std::string::npos && !cableText(line)) host.push_back(line);
      traces.push_back(host);
    }
    std::set<std::string> changed;
    for (const std::string& sent : trx_gui_test::sentValues(traces[0]))
      changed.insert(sent.substr(0, sent.find(' ')));
    EXPECT_EQ(changed.size(), c.changed) << testing::PrintToString(traces[0]);
    EXPECT_EQ(
        trx_gui_test::undoRedoFaults(traces[0], trx_gui_test::linesAfter(traces[0], traces[1]),
                                     trx_gui_test::linesAfter(traces[1], traces[2])),
        "")
        << testing::PrintToString(traces[2]);
  }
}

TEST_F(MainPanelPlaying, GesturesCutOffByTheClosingWindowLeaveNoEditOpen) {
  struct Case {
    const char* what;
    std::string script;
    bool sends;
  } cases[] = {
      {"a knob's drag", "layer Env1_Body 1\ndown " + at("ENV1_LMod") + "\ndrag 210 500\nclose\n",
       true},
      {"a handle's drag over a depth knob",
       "layer Env1_Body 1\ndown " + at("LFO_Mod") + "\ndrag " + at("ENV1_LMod") + "\nclose\n",
       false},
      {"a key held on the keyboard", "click " + at("Keys") + "\nclose\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run(c.script);
    std::vector<std::string> host;
    for (const std::string& line : trx_gui_test::hostLines(mFolder / "steps.trace"))
      if (line.find(" PCore:") == std::string::npos && line.find(" VCC:R") == std::string::npos &&
          !cableText(line))
        host.push_back(line);
    EXPECT_EQ(trx_gui_test::bracketFaults(host), "");
    EXPECT_EQ(!host.empty(), c.sends) << testing::PrintToString(host);
  }
}

}  // namespace
}  // namespace main_panel_playing_test_cpp
