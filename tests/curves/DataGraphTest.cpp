// The data graph: spectra made with numpy (the sine's peak column, sample rates out of range,
// the end frequency, the labels), curve and point-list blocks with their limits against the
// block and the point list, the update rhythm of the graph modes, the afterglow's pixel
// transform worked out by hand, the scale texts, scope sources by drops, the wheel, the
// graph-mode menu and its shared preference description.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AM_Context.h"
#include "AM_CurveControls.h"
#include "AM_FastLog2.h"
#include "AM_StandardControls.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewPreferenceListener.h"
#include "AM_View_DataGraph.h"
#include "InputTestSupport.h"
#include "LogCapture.h"
#include "RunCommand.h"
#include "TempFolder.h"

namespace data_graph_test_cpp {
namespace {

namespace {

void registerTypes() {
  registerStandardControlTypes();
  registerCurveControlTypes();
}

struct GraphIndices {
  std::int32_t scope = -1, spectrum = -1, smallSpectrum = -1, curves = -1, points = -1,
               doUpdate = -1, wheel = -1, source[4] = {-1, -1, -1, -1}, signal = -1;
};

constexpr std::int32_t kCurveBytes = 160 + 4 * 4 * 256;
constexpr std::int32_t kPointBytes = 8 * 20000;

// An engine with every block a data graph reads, and a graph made on request with the ports
// named.
struct GraphDesk : GraphIndices, trx_test::EditorBench<input_test::RecordingViewMan> {
  GraphDesk()
      : EditorBench({.product = "GraphDesk",
                     .module = "Ana",
                     .registerTypes = &registerTypes,
                     .build = [this](view_test::TestProvider& p, std::int32_t m) {
                       scope = p.addParameter(m, "Osc", "Scope Data", k_chunkArray, 0, 512, 0);
                       spectrum = p.addParameter(m, "Spc", "Spectrum", k_chunk, 0, 8200, 0);
                       smallSpectrum =
                           p.addParameter(m, "Sp4", "Small Spectrum", k_chunk, 0, 4096, 0);
                       curves = p.addParameter(m, "Crv", "Curves", k_chunkArray, 0, kCurveBytes, 0);
                       points = p.addParameter(m, "Pts", "Points", 0x704, 0, kPointBytes, 0);
                       doUpdate = p.addParameter(m, "Upd", "Do Update", k_meter, 0, 1, 0);
                       wheel = p.addParameter(m, "Whl", "Wheel", k_float, 0, 3, 1);
                       for (int i = 0; i < 4; ++i) {
                         const std::string s = "Src" + std::to_string(i + 1);
                         source[i] = p.addParameter(m, s.c_str(), s.c_str(), k_int, 0, 20, 0);
                         p.getParameterInfo(source[i], false);
                       }
                       signal = p.addParameter(m, "Sig", "Signal", k_float, 0, 1, 0);
                     }}) {
    editRoot->setEditable(false);
    for (std::int32_t i : {wheel, source[0], source[1], source[2], source[3]}) automatable(i);
  }
  void automatable(std::int32_t index) {
    auto* record = const_cast<ParameterInfo*>(viewInterface.getParameterInfo(index, false));
    record->flags |= k_automatable;
  }
  // A graph "G<n>" of the size with PARAMETER lines for the ports named ("Oscilloscope=Osc").
  AM_View_DataGraph* graph(const std::vector<std::pair<std::string, std::string>>& ports,
                           float width = 128, float height = 128) {
    const std::string name = "G" + std::to_string(++mMade);
    std::string text = "CONTROL type='DataGraph' name='" + name + "' bounds='0 0 " +
                       std::to_string(width) + " " + std::to_string(height) + "' parent='root'\n";
    for (const auto& [port, parameter] : ports)
      text += "PARAMETER control='" + name + "' port='" + port + "' module='Ana' parameter='" +
              parameter + "'\n";
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    auto* g = dynamic_cast<AM_View_DataGraph*>(find(name.c_str()));
    if (g) g->setFlags(g->getFlags() & ~AM_ViewControl::kFlagEditable);
    return g;
  }
  void load(std::int32_t index, const std::vector<char>& bytes) {
    std::vector<char> block(std::size_t(provider.getParameterInfo(index, false)->maxValue), 0);
    std::memcpy(block.data(), bytes.data(), std::min(block.size(), bytes.size()));
    provider.setChunk(index, block.data());
  }

 private:
  int mMade = 0;
};

template <class T>
void put(std::vector<char>& bytes, std::size_t at, T value) {
  if (bytes.size() < at + sizeof value) bytes.resize(at + sizeof value, 0);
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

std::vector<char> spectrumHeader(std::int32_t n, float rate) {
  std::vector<char> bytes(8200, 0);
  put(bytes, 0, n);
  put(bytes, 4, rate);
  return bytes;
}

// A curve block: C, n, names, label lines, values of each curve.
std::vector<char> curveBlock(std::int32_t c, std::int32_t n,
                             const std::vector<std::vector<float>>& values) {
  std::vector<char> bytes(160, 0);
  put(bytes, 0, c);
  put(bytes, 4, n);
  for (int l = 0; l < 4; ++l) put(bytes, 144 + 4 * l, -1.0f);
  std::size_t at = 160;
  for (const auto& curve : values)
    for (float v : curve) put(bytes, (at += 4) - 4, v);
  return bytes;
}

std::vector<char> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// --- spectrum ---------------------------------------------------------------------------------

TEST(DataGraph, ASineMadeWithNumpyPeaksAtItsFrequencysColumn) {
  trx_test::TempFolder folder;
  const char* make = R"(
import numpy as np, sys, os
n, rate = 2048, 48000.0
t = np.arange(n) / rate
spectrum = np.fft.rfft(np.sin(2 * np.pi * 1000.0 * t) * np.hanning(n))
block = np.int32(n).tobytes() + np.float32(rate).tobytes()
block += spectrum.real[:1024].astype('<f4').tobytes() + spectrum.imag[:1024].astype('<f4').tobytes()
assert len(block) == 8200
open(os.path.join(sys.argv[1], 'sine.bin'), 'wb').write(block)
)";
  const auto made = trx_test::runPython(make, {folder.root().string()});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  GraphDesk desk;
  AM_View_DataGraph* g = desk.graph({{"Plain Spectrum", "Spc"}}, 256, 100);
  ASSERT_NE(g, nullptr);
  desk.load(desk.spectrum, readBytes(folder.root() / "sine.bin"));
  g->renderFrame(true);
  ASSERT_EQ(g->pointCount(0), 257);
  EXPECT_EQ(g->endFrequency(), 21000.0f);
  // Column c shows 50 Hz x (21000 / 50)^(c / 256).
  const int expected = int(std::lround(256.0 * std::log(1000.0 / 50.0) / std::log(21000.0 / 50.0)));
  int peak = 0;
  for (int c = 1; c < 256; ++c)
    if (g->columnLevel(c) > g->columnLevel(peak)) peak = c;
  EXPECT_NEAR(peak, expected, 1);
  // A level v lies at ((48 - 24) k - 9) - k v with k = (H - 9) / 48.
  const float k = 91.0f / 48.0f;
  EXPECT_NEAR(g->point(peak + 1).y, 24.0f * k - 9.0f - k * g->columnLevel(peak), 0.01f);
}

TEST(DataGraph, SampleRatesDecideBetweenTheBlockAndTheFlatDefault) {
  GraphDesk desk;
  AM_View_DataGraph* g = desk.graph({{"Plain Spectrum", "Spc"}}, 128, 128);
  ASSERT_NE(g, nullptr);
  const float flat = fastLinearToDecibel(std::sqrt(0.5f));
  trx_test::LogCapture log;
  // Rate 8000: out of bounds, the flat default at 44.1 kHz, the end frequency kept.
  desk.load(desk.spectrum, spectrumHeader(2048, 8000.0f));
  g->renderFrame(true);
  EXPECT_TRUE(log.contains("sample rate 8000 in spectrum out of bounds. Set to 44k1 default."));
  ASSERT_EQ(g->pointCount(0), 129);
  for (int c = 0; c < 128; ++c) ASSERT_NEAR(g->columnLevel(c), flat, 1e-3f) << c;
  EXPECT_EQ(g->endFrequency(), 21000.0f);
  // Rate 32000: the end frequency comes down to 16 kHz, and stays there at 48 kHz.
  desk.load(desk.spectrum, spectrumHeader(2048, 32000.0f));
  g->renderFrame(true);
  EXPECT_EQ(g->endFrequency(), 16000.0f);
  desk.load(desk.spectrum, spectrumHeader(2048, 48000.0f));
  g->renderFrame(true);
  EXPECT_EQ(g->endFrequency(), 16000.0f);
  // An empty block (all bins 0) reads -120 dB everywhere.
  EXPECT_NEAR(g->columnLevel(40), -120.0f, 1e-3f);
  // A transform length the block cannot have shows the flat default rather than dividing by it.
  desk.load(desk.spectrum, spectrumHeader(0, 48000.0f));
  g->renderFrame(true);
  EXPECT_NEAR(g->columnLevel(40), flat, 1e-3f);
}

TEST(DataGraph, ASpectrumRateThatIsNoNumberIsLoggedAndShowsTheFlatDefault) {
  GraphDesk desk;
  AM_View_DataGraph* g = desk.graph({{"Plain Spectrum", "Spc"}}, 128, 128);
  ASSERT_NE(g, nullptr);
  const float flat = fastLinearToDecibel(std::sqrt(0.5f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The log line comes every hundred frames: a hundred and one frames print it at least once.
  struct Case {
    float rate;
    const char* logged;
  } cases[] = {{nan, "sample rate 0 in spectrum"},
               {-nan, "sample rate 0 in spectrum"},
               {inf, "sample rate 1000000000 in spectrum"},
               {-inf, "sample rate -1000000000 in spectrum"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    trx_test::LogCapture log;
    desk.load(desk.spectrum, spectrumHeader(2048, c.rate));
    for (int frame = 0; frame <= 100; ++frame) g->renderFrame(true);
    EXPECT_TRUE(log.contains(c.logged)) << log.text();
    ASSERT_EQ(g->pointCount(0), 129);
    EXPECT_NEAR(g->columnLevel(40), flat, 1e-3f);
  }
}

TEST(DataGraph, LabelsSitAtTheirColumnsAndWideGraphsDrawTheFirst1024Columns) {
  GraphDesk desk;
  AM_View_DataGraph* narrow = desk.graph({{"Plain Spectrum", "Spc"}}, 128, 128);
  ASSERT_NE(narrow, nullptr);
  desk.load(desk.spectrum, spectrumHeader(2048, 48000.0f));
  narrow->renderFrame(true);
  ASSERT_EQ(narrow->labelCount(), 5);
  const int columns[] = {13, 38, 64, 90, 115};
  for (int l = 0; l < 5; ++l) {
    EXPECT_EQ(narrow->labelColumn(l), columns[l]) << l;
    EXPECT_NEAR(narrow->labelFrequency(l),
                50.0 * std::pow(21000.0 / 50.0, double(columns[l]) / 128.0),
                narrow->labelFrequency(l) * 0.002)
        << l;
  }
  trx_test::LogCapture log;
  AM_View_DataGraph* wide = desk.graph({{"Plain Spectrum", "Spc"}}, 1500, 100);
  ASSERT_NE(wide, nullptr);
  wide->renderFrame(true);
  wide->renderFrame(true);
  EXPECT_EQ(wide->pointCount(0), 1025);
  EXPECT_EQ(wide->labelCount(), 32);
  const std::string text = log.text();
  const std::string line = "is 1500 columns wide, draws the first 1024";
  ASSERT_NE(text.find(line), std::string::npos) << text;
  EXPECT_EQ(text.find(line), text.rfind(line)) << "logged once";
}

TEST(DataGraph, ASpectrumParameterOfTheWrongSizeStaysUnconnected) {
  trx_test::LogCapture log;
  GraphDesk desk;
  AM_View_DataGraph* g = desk.graph({{"Plain Spectrum", "Sp4"}});
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->getParamInfo(AM_View_DataGraph::kSpectrumPort), nullptr);
  EXPECT_TRUE(log.contains("AM_View_DataGraph::connectParameterPort " + std::string(g->getName()) +
                           " Param 3 / Small Spectrum is wrong type"))
      << log.text();
  g->renderFrame(true);
  EXPECT_EQ(g->pointCount(0), 0);
}

// --- curves and points ------------------------------------------------------------------------

TEST(DataGraph, CurvePointsFollowTheBlockAndAbsentCurvesLeaveOnlyTheirSeparator) {
  GraphDesk desk;
  AM_View_DataGraph* g = desk.graph({{"DataGraph Value", "Crv"}}, 129, 101);
  ASSERT_NE(g, nullptr);
  auto block = curveBlock(2, 3, {{0.0f, 0.5f, 1.0f}, {-10000.0f, 0.2f, 0.3f}});
  std::memcpy(block.data() + 16, "Level", 6);
  put(block, 144, 0.25f);
  desk.load(desk.curves, block);
  g->renderFrame(true);
  ASSERT_EQ(g->curveCount(), 2);
  ASSERT_EQ(g->pointCount(0), 3);
  // x from 0.5 over W - 1, y = (1 - v)(H - 1) + 0.5.
  const AM_Point expected[] = {{0.5f, 100.5f}, {64.5f, 50.5f}, {128.5f, 0.5f}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(g->point(i).x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(g->point(i).y, expected[i].y) << i;
  }
  EXPECT_STREQ(g->curveName(0), "Level");
  EXPECT_FLOAT_EQ(g->labelY(0), 75.5f);
  EXPECT_FLOAT_EQ(g->labelY(1), -1.0f);
  // The absent curve: no points, only its separator after the first curve's.
  EXPECT_EQ(g->pointCount(1), 0);
  EXPECT_EQ(g->curveStart(1), 4);
  EXPECT_EQ(g->point(3).x, AM_View_DataGraph::kSeparator);
  EXPECT_EQ(g->point(4).x, AM_View_DataGraph::kSeparator);
}

TEST(DataGraph, CurveCountsAndLengthsAreCheckedAgainstTheBlockBeforeReading) {
  trx_test::LogCapture log;
  GraphDesk desk;
  AM_View_DataGraph* g = desk.graph({{"DataGraph Value", "Crv"}});
  ASSERT_NE(g, nullptr);
  struct Case {
    std::int32_t c, n;
    std::int32_t shownCurves, pointsOfFirst;
  } cases[] = {
      {7, 10, 4, 10},                                            // more than 4 curves: the first 4
      {1, (kCurveBytes - 160) / 4, 1, (kCurveBytes - 160) / 4},  // exactly the block
      {1, (kCurveBytes - 160) / 4 + 1, 0, 0},                    // one value past its end
      {4, 0x7FFFFFFF, 0, 0},                                     // a count near 2^31
      {0x40000000, 0x40000000, 0, 0},                            // C x n beyond any block
      {-3, 10, 0, 0},
      {2, -1, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.c) + " x " + std::to_string(k.n));
    desk.load(desk.curves, curveBlock(k.c, k.n, {std::vector<float>(256, 0.5f)}));
    g->renderFrame(true);
    EXPECT_EQ(g->curveCount(), k.shownCurves);
    EXPECT_EQ(g->pointCount(0), k.pointsOfFirst);
  }
  EXPECT_TRUE(log.contains("exceed the block")) << log.text();
}

TEST(DataGraph, ACurveLongerThanThePointListIsLeftOutWithALogLine) {
  trx_test::LogCapture log;
  GraphDesk desk;
  // A curve parameter big enough for 20000 values.
  const std::int32_t big = desk.provider.addParameter(desk.module, "Big", "Big Curves",
                                                      k_chunkArray, 0, 160 + 4 * 20000, 0);
  desk.attach();
  AM_View_DataGraph* g = desk.graph({{"DataGraph Value", "Big"}});
  ASSERT_NE(g, nullptr);
  desk.load(big, curveBlock(1, 20000, {std::vector<float>(20000, 0.5f)}));
  g->renderFrame(true);
  EXPECT_EQ(g->pointCount(0), 0);
  EXPECT_TRUE(log.contains("does not fit the 16384-point list")) << log.text();
  // The envelope style of the same block fits (one column per step).
  g->setProperty("PolygonLine", 0, "1");
  g->renderFrame(true);
  EXPECT_GT(g->pointCount(0), 0);
  EXPECT_EQ(g->drawingStyle(), AM_View_DataGraph::kFilled);
}

TEST(DataGraph, PointListPairsInsideTheRangeLandOnTheControl) {
  trx_test::LogCapture log;
  GraphDesk desk;
  AM_View_DataGraph* g = desk.graph({{"Points", "Pts"}}, 200, 100);
  ASSERT_NE(g, nullptr);
  std::vector<char> bytes;
  const float pairs[][2] = {
      {100.0f, 0.0f}, {-99.9f, 0.0f}, {0.0f, -100.0f}, {NAN, 1.0f}, {50.0f, 50.0f}};
  for (const auto& p : pairs) {
    put(bytes, bytes.size(), p[0]);
    put(bytes, bytes.size(), p[1]);
  }
  desk.load(desk.points, bytes);
  g->renderFrame(true);
  // The zero pairs filling the rest of the block sit at the centre: two kept above, then those.
  EXPECT_EQ(g->drawingStyle(), AM_View_DataGraph::kPixels);
  // x W / 200 + W / 2: -99.9 lands 0.1 / 200 of the width from the left edge.
  EXPECT_NEAR(g->point(0).x, 0.0005f * 200.0f, 1e-4f);
  EXPECT_FLOAT_EQ(g->point(0).y, 50.0f);
  EXPECT_FLOAT_EQ(g->point(1).x, 150.0f);
  EXPECT_FLOAT_EQ(g->point(1).y, 75.0f);
  // 20000 pairs in the block: the list keeps 16383 and says so.
  EXPECT_EQ(g->pointCount(0), AM_View_DataGraph::kMaxPoints - 1);
  EXPECT_TRUE(log.contains("the points beyond 16383 are not drawn")) << log.text();
}

// --- rhythm and afterglow ---------------------------------------------------------------------

TEST(DataGraph, EcoRendersEverySecondTickAndTheOtherModesEveryTick) {
  GraphDesk desk;
  AM_View_DataGraph* g = desk.graph({{"Oscilloscope", "Osc"}});
  ASSERT_NE(g, nullptr);
  desk.load(desk.scope, std::vector<char>(512, 'x'));
  const std::int32_t saved = AM_View_DataGraph::graphMode();
  for (const auto& [mode, frames] :
       {std::pair{AM_GraphModes::kEco, 10}, std::pair{AM_GraphModes::kFast, 20},
        std::pair{AM_GraphModes::kWind, 20}}) {
    SCOPED_TRACE(mode);
    AM_View_DataGraph::setGraphMode(mode);
    desk.viewMan->setPreference("DataGraph", "Graph Mode", AM_GraphModes::kNames[mode], 0, 1,
                                std::int32_t(0));
    g->timer();  // the first tick after the change
    const std::int64_t before = g->framesRendered();
    for (int t = 0; t < 20; ++t) g->timer();
    EXPECT_EQ(g->framesRendered() - before, frames);
  }
  AM_View_DataGraph::setGraphMode(saved);
}

TEST(DataGraph, WithADoUpdatePortTheGraphStandsByUntilTheValueChanges) {
  GraphDesk desk;
  AM_View_DataGraph* g = desk.graph({{"Oscilloscope", "Osc"}, {"DoUpdate", "Upd"}});
  ASSERT_NE(g, nullptr);
  desk.load(desk.scope, std::vector<char>(512, 'x'));
  const std::int32_t saved = AM_View_DataGraph::graphMode();
  // Per tick while redraws are pending: a frame, and the catch-up frame of the divider.
  for (const auto& [mode, busyTicks] :
       {std::pair{AM_GraphModes::kFast, 5}, std::pair{AM_GraphModes::kEco, 1}}) {
    SCOPED_TRACE(AM_GraphModes::kNames[mode]);
    AM_View_DataGraph::setGraphMode(mode);
    desk.provider.value(desk.doUpdate) += 1.0f;
    std::vector<std::int64_t> frames;
    for (int t = 0; t < 8; ++t) {
      const std::int64_t before = g->framesRendered();
      g->timer();
      frames.push_back(g->framesRendered() - before);
    }
    for (int t = 0; t < 8; ++t) EXPECT_EQ(frames[std::size_t(t)], t < busyTicks ? 2 : 0) << t;
  }
  AM_View_DataGraph::setGraphMode(saved);
}

TEST(DataGraph, WithoutAScopeTheGlowingModesFadeAndSmearAndTheOthersClear) {
  GraphDesk desk;
  AM_View_DataGraph* g = desk.graph({{"Points", "Pts"}});
  ASSERT_NE(g, nullptr);
  desk.load(desk.points, std::vector<char>(8, 0));  // every pair (0, 0): the centre (64, 64)
  const std::int32_t saved = AM_View_DataGraph::graphMode();
  const auto at = [&](int x, int y) {
    AM_Context* image = g->offscreen();
    const std::uint8_t* p = image->buffer() + (std::size_t(y) * image->stride() + x) * 4;
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  for (const auto& [mode, glows] :
       {std::pair{AM_GraphModes::kFast, false}, std::pair{AM_GraphModes::kGlow, true},
        std::pair{AM_GraphModes::kWind, true}, std::pair{AM_GraphModes::kEco, false}}) {
    SCOPED_TRACE(AM_GraphModes::kNames[mode]);
    AM_View_DataGraph::setGraphMode(mode);
    g->renderFrame(true);
    g->renderFrame(true);
    EXPECT_EQ(at(64, 64), (std::array<int, 4>{0x64, 0xFF, 0x64, 0xFF}));
    // Last frame's pixel, faded to 0.75 and smeared with 0.5, reaches its neighbours.
    EXPECT_EQ(at(66, 64)[3] > 0, glows);
    EXPECT_EQ(at(64, 63)[3] > 0, glows);
  }
  AM_View_DataGraph::setGraphMode(saved);
}

TEST(DataGraph, TheAfterglowTransformGivesTheBytesWorkedOutByHand) {
  // A 4 x 4 buffer: pixel (x, y) = blue, green, red, alpha.
  std::array<std::uint8_t, 64> start{};
  for (int i = 0; i < 16; ++i) {
    start[std::size_t(4 * i + 0)] = std::uint8_t(10 * i);
    start[std::size_t(4 * i + 1)] = std::uint8_t(10 * i + 5);
    start[std::size_t(4 * i + 2)] = std::uint8_t(10 * i + 2);
    start[std::size_t(4 * i + 3)] = std::uint8_t(100 + 10 * i);
  }
  struct Case {
    std::int32_t mode;
    bool productLook;
    int pixel;  // index into the 16 pixels
    std::uint8_t bytes[4];
  } cases[] = {
      // glow, product look: a = A·220 >> 8; (a >> 1, a, a >> 1, a). Pixel 5: A = 150, a = 128.
      {AM_GraphModes::kGlow, true, 5, {64, 128, 64, 128}},
      // glow, plain: a = A·225 >> 8; (a >> 3, G·160 >> 8, a, a). Pixel 5: a = 131, G = 55 -> 34.
      {AM_GraphModes::kGlow, false, 5, {16, 34, 131, 131}},
      // fire, product look: a = A·240 >> 8. Pixel 0: A = 100, a = 93.
      {AM_GraphModes::kFire, true, 0, {46, 93, 46, 93}},
      // fire, plain: a = A·230 >> 8; G·180 >> 8. Pixel 15: A = 250, a = 224; G = 155 -> 108.
      {AM_GraphModes::kFire, false, 15, {28, 108, 224, 224}},
      // wind, plain: pixel (2, 0) from (0, 2) = pixel 8: A = 180 -> a = 161, G = 85 -> 66,
      // R = 82 -> 73, blue 0.
      {AM_GraphModes::kWind, false, 2, {0, 66, 73, 161}},
      // wind, product look: pixel (2, 1) from (0, 3) = pixel 12: A = 220 -> a = 189.
      {AM_GraphModes::kWind, true, 6, {94, 189, 94, 189}},
      // wind: the last column is left as it was.
      {AM_GraphModes::kWind, true, 3, {30, 35, 32, 130}},
      // wind: (1, 0) reads outside; the left column and the bottom row are cleared.
      {AM_GraphModes::kWind, false, 1, {0, 0, 0, 0}},
      {AM_GraphModes::kWind, true, 4, {0, 0, 0, 0}},
      {AM_GraphModes::kWind, true, 14, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.productLook ? " product" : " plain") + " pixel " +
                 std::to_string(c.pixel));
    std::array<std::uint8_t, 64> pixels = start;
    AM_View_DataGraph::transformAfterglow(pixels.data(), 4, 4, 4, c.mode, c.productLook);
    for (int b = 0; b < 4; ++b)
      EXPECT_EQ(int(pixels[std::size_t(4 * c.pixel + b)]), int(c.bytes[b])) << "byte " << b;
  }
}

TEST(DataGraph, ScaleTextsFollowTheRangeAndTheFrequency) {
  const std::array<std::string, 9> db = AM_View_DataGraph::decibelLabels(48.0f);
  const std::array<std::string, 9> expected = {"+24", "+18", "+12", "+6", "0",
                                               "-6",  "-12", "-18", "-24"};
  EXPECT_EQ(db, expected);
  const std::pair<float, const char*> frequencies[] = {
      {1500.0f, "1.5k"},   {999.0f, "999"}, {1000.0f, "1.0k"}, {12345.0f, "12.3k"},
      {19999.0f, "19.9k"}, {20000.0f, ""},  {0.0f, ""},        {NAN, ""}};
  for (const auto& [f, text] : frequencies)
    EXPECT_EQ(AM_View_DataGraph::frequencyLabel(f), text) << f;
}

// --- interaction ------------------------------------------------------------------------------

TEST(DataGraph, FiveDropsFillTheScopeSourcesRoundRobinInsideHostEdits) {
  GraphDesk desk;
  AM_View_DataGraph* g = desk.graph({{"ScopeSource1", "Src1"},
                                     {"ScopeSource2", "Src2"},
                                     {"ScopeSource3", "Src3"},
                                     {"ScopeSource4", "Src4"}});
  ASSERT_NE(g, nullptr);
  for (int i = 0; i < 4; ++i) desk.provider.value(desk.source[i]) = 9.0f;
  EXPECT_TRUE(g->acceptsModulationSource(0, "LFO 1", -1));
  EXPECT_FALSE(g->acceptsModulationSource(4, nullptr, desk.signal));  // no 0x10000 flag
  desk.viewInterface.sent.clear();
  for (std::int32_t s : {3, 4, 5, 6, 7}) g->assignScopeSource(s);
  const std::vector<std::pair<std::int32_t, float>> expected = {{desk.source[0], 3.0f},
                                                                {desk.source[1], 4.0f},
                                                                {desk.source[2], 5.0f},
                                                                {desk.source[3], 6.0f},
                                                                {desk.source[0], 7.0f}};
  EXPECT_EQ(desk.viewInterface.sent, expected);
  // Each value reached the host inside an edit of its own.
  ASSERT_EQ(desk.viewInterface.host.size(), 15u);
  for (std::size_t i = 0; i < 15; i += 3) {
    EXPECT_EQ(desk.viewInterface.host[i].rfind("begin ", 0), 0u) << i;
    EXPECT_EQ(desk.viewInterface.host[i + 2].rfind("end ", 0), 0u) << i;
  }
  // A free source (value 0) is taken first, and resets the round robin.
  desk.provider.value(desk.source[2]) = 0.0f;
  desk.viewInterface.sent.clear();
  g->assignScopeSource(11);
  g->assignScopeSource(-1);
  ASSERT_EQ(desk.viewInterface.sent.size(), 1u);
  EXPECT_EQ(desk.viewInterface.sent[0], std::make_pair(desk.source[2], 11.0f));
}

TEST(DataGraph, ADroppedParameterIsFoundAmongTheScopeSourceNames) {
  GraphDesk desk;
  desk.provider.setValueNames(desk.source[0], {"Off", "Ana:Upd", "Ana:Sig"});
  auto* signal =
      const_cast<ParameterInfo*>(desk.viewInterface.getParameterInfo(desk.signal, false));
  AM_View_DataGraph* g = desk.graph({{"ScopeSource1", "Src1"}, {"ScopeSource2", "Src2"}});
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->acceptsModulationSource(4, nullptr, desk.signal));
  signal->flags |= 0x10000u;
  EXPECT_TRUE(g->acceptsModulationSource(4, nullptr, desk.signal));
  desk.viewInterface.sent.clear();
  g->dropModulationSource(4, nullptr, desk.signal);
  g->dropModulationSource(4, nullptr, desk.wheel);  // not among the names: nothing
  const std::vector<std::pair<std::int32_t, float>> expected = {{desk.source[0], 2.0f}};
  EXPECT_EQ(desk.viewInterface.sent, expected);
}

TEST(DataGraph, TheWheelStepsItsPortWithinTheRangeAndThePortQueryAnswersTheParameter) {
  GraphDesk desk;
  AM_View_DataGraph* g = desk.graph({{"Wheel", "Whl"}});
  ASSERT_NE(g, nullptr);
  for (float step : {1.0f, 1.0f, 1.0f, -1.0f}) EXPECT_TRUE(g->mouseWheel(step, 0));
  EXPECT_FLOAT_EQ(desk.provider.value(desk.wheel), 2.0f);
  // The port-value query reads the parameter (the engine's side changed it).
  desk.provider.value(desk.wheel) = 3.0f;
  const auto* answer =
      static_cast<const float*>(g->getCurrentValuePtr(AM_View_DataGraph::kWheelPort));
  ASSERT_NE(answer, nullptr);
  EXPECT_FLOAT_EQ(*answer, 3.0f);
  EXPECT_TRUE(g->mouseWheel(1.0f, 0));  // at the maximum already
  EXPECT_FLOAT_EQ(desk.provider.value(desk.wheel), 3.0f);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(g->mouseWheel(-1.0f, 0));
  EXPECT_FLOAT_EQ(desk.provider.value(desk.wheel), 0.0f);
}

TEST(DataGraph, AWheelRunReachesTheHostInsideOneEdit) {
  GraphDesk desk;
  AM_View_DataGraph* g = desk.graph({{"Wheel", "Whl"}});
  ASSERT_NE(g, nullptr);
  desk.viewMan->handleScrollWheel({64, 64}, 1.0f, 0);
  desk.viewMan->handleScrollWheel({64, 64}, 1.0f, 0);
  for (int t = 0; t < 100; ++t) desk.viewMan->onTimer();
  const std::string w = std::to_string(desk.wheel);
  const std::vector<std::string> expected = {"begin " + w, "set " + w + " 2", "set " + w + " 3",
                                             "end " + w};
  EXPECT_EQ(desk.viewInterface.host, expected);
}

TEST(DataGraph, TheModeMenuOffersFireAndWindOnlyWithAScopeAndStoresTheChoice) {
  GraphDesk desk;
  AM_View_DataGraph* plain = desk.graph({{"Points", "Pts"}});
  AM_View_DataGraph* scope = desk.graph({{"Oscilloscope", "Osc"}});
  ASSERT_TRUE(plain && scope);
  const std::int32_t saved = AM_View_DataGraph::graphMode();
  for (const auto& [g, offered] : {std::pair{plain, 3u}, std::pair{scope, 5u}}) {
    EXPECT_TRUE(g->mouseDown({10, 10}, 2));
    std::vector<std::string> names;
    ASSERT_FALSE(desk.viewMan->shownMenus.empty());
    const auto& items = desk.viewMan->shownMenus.back();
    for (std::size_t i = 1; i < items.size(); ++i) names.push_back(items[i].text);
    ASSERT_EQ(names.size(), offered);
    EXPECT_EQ(names.back(), offered == 3 ? "glow" : "wind");
  }
  AM_ViewMenuItem item{};
  item.value = (52u << 16) | 5u;
  EXPECT_TRUE(scope->performEditMenuCommand({0, 0}, 0, 1, &item));
  EXPECT_EQ(AM_View_DataGraph::graphMode(), AM_GraphModes::kGlow);
  EXPECT_STREQ(desk.viewMan->getPreference("DataGraph", "Graph Mode", 0), "glow");
  // The menu opens at the current mode.
  EXPECT_TRUE(scope->mouseDown({10, 10}, 2));
  const std::int32_t initial = desk.viewMan->initialItems.back();
  ASSERT_GT(initial, 0);
  EXPECT_EQ(desk.viewMan->shownMenus.back()[std::size_t(initial)].text, "glow");
  item.value = (57u << 16) | 5u;  // no mode: handled, ignored
  EXPECT_TRUE(scope->performEditMenuCommand({0, 0}, 0, 1, &item));
  EXPECT_EQ(AM_View_DataGraph::graphMode(), AM_GraphModes::kGlow);
  // A stored name of another editor reaches the graph when it paints.
  desk.viewMan->setPreference("DataGraph", "Graph Mode", "eco", 0, 1, std::int32_t(0));
  scope->readGraphModePreference();
  EXPECT_EQ(AM_View_DataGraph::graphMode(), AM_GraphModes::kEco);
  desk.viewMan->setPreference("DataGraph", "Graph Mode", "sparkle", 0, 1, std::int32_t(0));
  scope->readGraphModePreference();
  EXPECT_EQ(AM_View_DataGraph::graphMode(), AM_GraphModes::kEco);
  AM_View_DataGraph::setGraphMode(saved);
}

TEST(DataGraph, ThreeGraphsShareOneModeDescriptionDestroyedInAnyOrder) {
  GraphDesk desk;
  const AM_Rect bounds{0, 0, 128, 128};
  const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}};
  for (const auto& order : orders) {
    SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
    std::unique_ptr<AM_ViewControl> graphs[3];
    const AM_ViewPreferenceDescription* shared = nullptr;
    for (auto& g : graphs) {
      g.reset(desk.viewMan->createControl("DataGraph", &bounds));
      std::vector<const AM_ViewPreferenceDescription*> out;
      g->getPreferenceDescriptions(out);
      g->getPreferenceDescriptions(out);  // asked again: still one user
      ASSERT_EQ(out.size(), 2u);
      if (!shared) shared = out[0];
      EXPECT_EQ(out[0], shared);
    }
    for (int k = 0; k < 2; ++k) {
      graphs[order[k]].reset();
      // The others still read it (ASan would report a freed description).
      EXPECT_STREQ(shared->section, "DataGraph");
      EXPECT_STREQ(shared->key, "Graph Mode");
      EXPECT_STREQ(shared->defaultValue, "glow");
    }
    graphs[order[2]].reset();
  }
}

}  // namespace
}  // namespace data_graph_test_cpp
