// The instrument's curve editors and live scope in trommelux-gui over the product engine, as a
// musician uses them while notes play: dragging the envelope's attack handle makes the next
// note rise more slowly, drawing a sequencer step down silences the sound during that step, and
// the scope shows a rendered sine as a sine. What sounds is measured (the rendered output's
// level over time), not only that something changed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FileText.h"
#include "GuiDriverTestSupport.h"

namespace panel_curves_driver_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

constexpr double kRate = 48000.0;  // the driver's engine

struct Box {
  float x = 0, y = 0, w = 0, h = 0;
};

// The bounds of a control in a tree dump ("'TYPE' 'NAME' X Y W H ...").
Box boundsIn(const std::string& tree, const std::string& name) {
  Box b;
  const std::size_t at = tree.find("' '" + name + "' ");
  if (at == std::string::npos) return b;
  std::sscanf(tree.c_str() + at + name.size() + 4, "%f %f %f %f", &b.x, &b.y, &b.w, &b.h);
  return b;
}

std::vector<float> readFloats(const fs::path& path) {
  const std::string bytes = trx_test::readFileText(path);
  std::vector<float> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

// The RMS level of the output from `from` to `to` seconds.
double level(const std::vector<float>& out, double from, double to) {
  const auto a = std::size_t(from * kRate), b = std::min(out.size(), std::size_t(to * kRate));
  double sum = 0.0;
  for (std::size_t i = a; i < b; ++i) sum += double(out[i]) * double(out[i]);
  return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
}

// When the output's level (5 ms windows) first reaches 90 % of its highest, in seconds.
double riseTime(const std::vector<float>& out) {
  std::vector<double> windows;
  for (double t = 0.0; t + 0.005 <= double(out.size()) / kRate; t += 0.005)
    windows.push_back(level(out, t, t + 0.005));
  double peak = 0.0;
  for (double w : windows) peak = std::max(peak, w);
  for (std::size_t i = 0; i < windows.size(); ++i)
    if (windows[i] >= 0.9 * peak) return 0.005 * double(i);
  return 1e9;
}

class PanelCurves : public trx_gui_test::PanelDriverTest {
 protected:
  PanelCurves() : PanelDriverTest("panel-curves") {
    // Where the panel put the controls: the tree of a first start.
    run("tree " + (mFolder / "main.tree").string() + "\n");
    mTree = trx_test::readFileText(mFolder / "main.tree");
  }
  void run(const std::string& script) {
    const auto result = runPanel(script, "", "log");
    ASSERT_EQ(result.exitCode, 0) << result.output;
  }
  // A press at one point, a drag in two moves and the release at another.
  static std::string drag(float x0, float y0, float x1, float y1) {
    std::ostringstream s;
    s << "down " << x0 << ' ' << y0 << "\ndrag " << (x0 + x1) / 2 << ' ' << (y0 + y1) / 2
      << "\ndrag " << x1 << ' ' << y1 << "\nup " << x1 << ' ' << y1 << '\n';
    return s.str();
  }
  std::string raw(const char* name) const { return (mFolder / name).string(); }
  std::string mTree;
};

}  // namespace

TEST_F(PanelCurves, DraggingTheAttackHandleMakesTheNextNoteRiseMoreSlowly) {
  const Box env = boundsIn(mTree, "ENV1_Env");
  ASSERT_GT(env.w, 100.0f) << mTree;
  // With the attack at 0 its handle sits at the inner area's top left (6 pixels in); 25 pixels
  // to the right is 25 / 54 of the attack's range.
  const float hx = env.x + 6.0f, hy = env.y + 6.0f;
  // The attack is smoothed in the engine: a note right after a change would start while the
  // value still glides, so a short note lets it settle first, as time passes between a
  // musician's drag and the next note.
  const std::string settle = "play 0:60:100:0.1 0.3\n";
  run("set ENV1:Atk 0\n" + settle + "play 0:69:100:0.6 0.3 " + raw("before.raw") + "\n" +
      drag(hx, hy, hx + 25.0f, hy + 3.0f) + settle + "play 0:69:100:0.6 0.3 " + raw("after.raw") +
      "\n"
      "state " +
      raw("state.txt") + "\n");
  const std::vector<float> before = readFloats(raw("before.raw"));
  const std::vector<float> after = readFloats(raw("after.raw"));
  ASSERT_GT(before.size(), std::size_t(0.6 * kRate));
  ASSERT_GT(after.size(), std::size_t(0.6 * kRate));
  // A click-fast attack before; after the drag about 46 % of the range: hundreds of ms.
  EXPECT_LT(riseTime(before), 0.02);
  EXPECT_GT(riseTime(after), 0.15);
  EXPECT_LT(riseTime(after), 0.59);
  // Early in the note the slower attack is still far below the sustained level.
  EXPECT_LT(level(after, 0.01, 0.04), 0.3 * level(before, 0.01, 0.04));
  // The drag set the attack, and only within the editor's handle (the engine's state says so).
  const std::string state = trx_test::readFileText(raw("state.txt"));
  const std::size_t atk = state.find("#cm=ENV1");
  ASSERT_NE(atk, std::string::npos) << state;
  float value = -1.0f;
  std::sscanf(state.c_str() + state.find("Atk=", atk) + 4, "%f", &value);
  EXPECT_NEAR(value, 46.3f, 1.0f);
}

TEST_F(PanelCurves, DrawingASequencerStepDownSilencesThatStep) {
  const Box seq = boundsIn(mTree, "Seq1_Steps");
  ASSERT_GT(seq.w, 100.0f) << mTree;
  // The step editor's steps: 16 whole-pixel columns from 5 pixels in; the value -1 at the
  // bottom of the area inset by 5.
  const float width = std::trunc((seq.w - 10.0f) / 16.0f);
  const auto stepX = [&](int t) { return seq.x + 5.0f + width * float(t) + width / 2.0f; };
  const float bottom = seq.y + seq.h - 5.0f;
  // The sequencer's 16th-note output scales the oscillator's volume; at 120 BPM a step lasts
  // 125 ms, so with the note the third one plays from 250 to 375 ms. Each measured note follows
  // another, so that both start from the same kind of engine state.
  const std::string first = "play 0:60:100:0.3 0.3\n";
  run("set Osc1:VMSc 31\nset Osc1:VMDpt 100\n" + first + "play 0:69:100:0.6 0.3 " +
      raw("before.raw") + "\n" + drag(stepX(2), seq.y + seq.h / 2, stepX(2), bottom) + first +
      "play 0:69:100:0.6 0.3 " + raw("after.raw") +
      "\n"
      "state " +
      raw("state.txt") + "\n");
  const std::vector<float> before = readFloats(raw("before.raw"));
  const std::vector<float> after = readFloats(raw("after.raw"));
  // The third step against the second and the fifth of the same note.
  const auto third = [](const std::vector<float>& out) { return level(out, 0.265, 0.36); };
  const auto others = [](const std::vector<float>& out) {
    return 0.5 * (level(out, 0.14, 0.235) + level(out, 0.515, 0.6));
  };
  ASSERT_GT(others(before), 0.01);
  // Before: the third step sounds like the others. After: far below them.
  EXPECT_NEAR(third(before), others(before), 0.2 * others(before));
  EXPECT_LT(third(after), 0.4 * others(after));
  // The drawn step is the third step's value at the bottom of its range, and no other.
  const std::string state = trx_test::readFileText(raw("state.txt"));
  const std::size_t seq1 = state.find("#cm=Seq1");
  ASSERT_NE(seq1, std::string::npos) << state;
  for (int t = 1; t <= 16; ++t) {
    const std::string key = "V1_" + std::to_string(t) + "=";
    float value = 0.0f;
    std::sscanf(state.c_str() + state.find(key, seq1) + key.size(), "%f", &value);
    EXPECT_EQ(value, t == 3 ? -100.0f : 0.0f) << key;
  }
}

TEST_F(PanelCurves, TheScopeShowsARenderedSineAsASine) {
  const Box scope = boundsIn(mTree, "Scope1_Plot");
  ASSERT_GT(scope.w, 50.0f) << mTree;
  // A pure sine (no phase distortion) near 223 Hz; a sweep of 512 samples (10.7 ms: 2.4
  // periods) at a gain of 8.
  run("set Osc1:PDVal 0\nset Scope1:frq -7\nset Scope1:scl 3\n"
      "play 0:69:100:1 0\n"
      "png " +
      raw("scope.png") + "\n");
  // The scope's pixels, read through ImageMagick as raw RGBA.
  const int x0 = int(scope.x) + 2, y0 = int(scope.y) + 2;
  const int w = int(scope.w) - 4, h = int(scope.h) - 4;
  const std::string crop = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x0) +
                           "+" + std::to_string(y0);
  const auto converted = trx_test::runCommand(
      {"convert", raw("scope.png"), "-crop", crop, "-depth", "8", "rgba:" + raw("scope.rgba")});
  ASSERT_EQ(converted.exitCode, 0) << converted.output;
  const std::string pixels = trx_test::readFileText(raw("scope.rgba"));
  ASSERT_EQ(pixels.size(), std::size_t(w * h * 4));
  // The trace: in each column, the rows in the trace's colour (the dark theme's value colour,
  // e8c36a), their mean the trace's height there.
  std::vector<double> xs, ys;
  for (int x = 0; x < w; ++x) {
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < h; ++y) {
      const auto* p = reinterpret_cast<const unsigned char*>(pixels.data() + 4 * (y * w + x));
      if (std::abs(p[0] - 0xe8) + std::abs(p[1] - 0xc3) + std::abs(p[2] - 0x6a) < 60) {
        sum += y;
        ++count;
      }
    }
    if (count > 0) {
      xs.push_back(x);
      ys.push_back(sum / count);
    }
  }
  ASSERT_GT(xs.size(), std::size_t(w * 3 / 4)) << "the trace covers too few columns";
  // The best sine through the trace over periods of 30 to 80 pixels (least squares of
  // a sin + b cos + c at each), judged by how much of the trace's variance it explains.
  double bestFit = 0.0, bestPeriod = 0.0, bestAmplitude = 0.0;
  double mean = 0.0;
  for (double y : ys) mean += y;
  mean /= double(ys.size());
  double variance = 0.0;
  for (double y : ys) variance += (y - mean) * (y - mean);
  for (double period = 30.0; period <= 80.0; period += 0.25) {
    double ss = 0, sc = 0, cc = 0, sy = 0, cy = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const double s = std::sin(2 * M_PI * xs[i] / period), c = std::cos(2 * M_PI * xs[i] / period);
      const double y = ys[i] - mean;
      ss += s * s;
      sc += s * c;
      cc += c * c;
      sy += s * y;
      cy += c * y;
    }
    const double det = ss * cc - sc * sc;
    if (std::fabs(det) < 1e-9) continue;
    const double a = (sy * cc - cy * sc) / det, b = (cy * ss - sy * sc) / det;
    double residual = 0.0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const double fit =
          a * std::sin(2 * M_PI * xs[i] / period) + b * std::cos(2 * M_PI * xs[i] / period);
      residual += (ys[i] - mean - fit) * (ys[i] - mean - fit);
    }
    const double explained = 1.0 - residual / variance;
    if (explained > bestFit) {
      bestFit = explained;
      bestPeriod = period;
      bestAmplitude = std::hypot(a, b);
    }
  }
  EXPECT_GT(bestFit, 0.97);
  // 512 samples of 222.7 Hz at 48 kHz are 2.38 periods across the trace's width.
  EXPECT_NEAR(double(w) / bestPeriod, 2.38, 0.2);
  EXPECT_GT(bestAmplitude, double(h) * 0.25);
}

}  // namespace
}  // namespace panel_curves_driver_test_cpp
