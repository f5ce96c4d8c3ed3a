// Fuzzes the live blocks of the three displays as the engine could leave them: the input is cut
// into a spectrum, scope bytes, a curve block, a point list, render data, a render configuration
// and a scene, each parameter as large as its piece (the spectrum always its 8200 bytes). The
// first bytes choose the graph mode, the curve style, the data graph's width, the interface
// scale, and which headers get planted extremes: curve and record counts near 2^31, record and
// point offsets and distances near 2^63 (both signs), a scene count near 2^64. Every display
// then ticks, draws a frame into the editor, and ticks and draws again. libFuzzer's
// -malloc_limit_mb (fuzz_data_graphs.flags) holds every single allocation under 16 MB: the
// displays size nothing by what a block claims.
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_StandardControls.h"
#include "AM_View_DataGraph.h"
#include "AM_View_MultiDataGraph.h"
#include "ViewTestSupport.h"

namespace {

constexpr std::size_t kHeader = 6;
constexpr float kWidths[] = {1, 4, 64, 129, 300, 1100};

struct Pieces {
  std::vector<std::vector<unsigned char>> parts;
};

// Seven pieces: the sizes come from 2-byte fields after the header, the bytes from the rest.
Pieces cut(const std::uint8_t* data, std::size_t size) {
  Pieces out;
  std::size_t at = kHeader + 14;
  for (int i = 0; i < 7; ++i) {
    std::size_t want = 1;
    if (kHeader + 2 * i + 1 < size)
      want = std::size_t(data[kHeader + 2 * i]) | std::size_t(data[kHeader + 2 * i + 1]) << 8;
    // Long pieces reach the megabyte inputs.
    if (i == 4 || i == 3) want *= 16;
    want = want == 0 ? 1 : want;
    std::vector<unsigned char> piece(want, 0);
    const std::size_t take = at < size ? std::min(want, size - at) : 0;
    if (take) std::memcpy(piece.data(), data + at, take);
    at += take;
    out.parts.push_back(std::move(piece));
  }
  return out;
}

template <class T>
void plant(std::vector<unsigned char>& bytes, std::size_t at, T value) {
  if (bytes.size() >= at + sizeof value) std::memcpy(bytes.data() + at, &value, sizeof value);
}

void plantExtremes(Pieces& p, std::uint8_t which, std::uint8_t k) {
  const std::int64_t big = std::numeric_limits<std::int64_t>::max() - std::int64_t(k);
  const std::uint32_t nearTwo31 = 0x7FFFFFF0u + (k & 15u);
  auto& curves = p.parts[2];
  auto& render = p.parts[4];
  auto& scene = p.parts[6];
  if (which & 1) plant(curves, 0, std::int32_t(k & 7));
  if (which & 2) plant(curves, 4, std::int32_t(nearTwo31));
  if (which & 4) plant(render, 8, nearTwo31);
  if (which & 8) plant(render, 16, (k & 1) ? -big : big);
  if (which & 16) plant(render, 24, (k & 2) ? -big / 3 : big / 2);
  if (which & 32)
    for (std::size_t r = 64; r + 36 <= render.size() && r < 4096; r += 36) {
      plant(render, r + 8, (k & 4) ? -big : big);
      plant(render, r + 20, nearTwo31 * 2u);
    }
  if (which & 64) plant(scene, 320, std::numeric_limits<std::uint64_t>::max() - k);
}

struct Fixture {
  explicit Fixture(const Pieces& p, float width, float scale) : screen(640, 420), vi(&provider) {
    registerStandardControlTypes();
    registerCurveControlTypes();
    const std::int32_t m = provider.addModule("Ana");
    const auto size = [&](int i) { return float(p.parts[std::size_t(i)].size()); };
    ids[0] = provider.addParameter(m, "Spc", "Spectrum", k_chunk, 0, 8200, 0);
    ids[1] = provider.addParameter(m, "Osc", "Scope", k_chunkArray, 0, size(1), 0);
    ids[2] = provider.addParameter(m, "Crv", "Curves", k_chunkArray, 0, size(2), 0);
    ids[3] = provider.addParameter(m, "Pts", "Points", 0x704, 0, size(3), 0);
    ids[4] = provider.addParameter(m, "Dat", "Render Data", k_chunk, 0, size(4), 0);
    ids[5] = provider.addParameter(m, "Cfg", "Render Config", k_chunk, 0, size(5), 0);
    ids[6] = provider.addParameter(m, "Scn", "Scene", k_chunk, 0, size(6), 0);
    viewMan = std::make_unique<AM_OffscreenViewMan>(&vi, &screen);
    viewMan->registerVocabulary();
    AM_View_Pane* editRoot = viewMan->createEditRoot({0, 0, 640, 420});
    editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    vi.attachViewMan(viewMan.get());
    viewMan->setScale(scale);
    for (int i = 0; i < 7; ++i) {
      std::vector<char> block(i == 0 ? 8200 : p.parts[std::size_t(i)].size(), 0);
      std::memcpy(block.data(), p.parts[std::size_t(i)].data(),
                  std::min(block.size(), p.parts[std::size_t(i)].size()));
      provider.setChunk(ids[i], block.data());
    }
    const std::string w = std::to_string(width);
    std::string setup =
        "COLOUR name='c' rgba='80a0c0ff'\nCOLOUR name='d' rgba='f0e0a0c0'\n"
        "GRAPHIC name='g' path='1' type='rounded rect'\n"
        "GR_PROPERTY graphic='g' name='width' id='0' value='12'\n"
        "GR_PROPERTY graphic='g' name='height' id='0' value='9'\n";
    const char* ports[4][2] = {{"Plain Spectrum", "Spc"},
                               {"Oscilloscope", "Osc"},
                               {"DataGraph Value", "Crv"},
                               {"Points", "Pts"}};
    for (int i = 0; i < 4; ++i) {
      const std::string name = "G" + std::to_string(i);
      setup += "CONTROL type='DataGraph' name='" + name + "' bounds='0 " + std::to_string(i * 40) +
               " " + w + " 96' parent='root'\n";
      for (int slot = 0; slot < 8; ++slot)
        setup += "PROPERTY control='" + name + "' name='colours' id='" + std::to_string(slot) +
                 "' value='c'\n";
      setup += "PROPERTY control='" + name + "' name='graphics' id='1' value='g'\n";
      setup += "PARAMETER control='" + name + "' port='" + ports[i][0] +
               "' module='Ana' parameter='" + ports[i][1] + "'\n";
    }
    setup += "CONTROL type='MultiDataGraph' name='M' bounds='200 200 300 150' parent='root'\n";
    for (int slot = 0; slot < 15; ++slot)
      setup += "PROPERTY control='M' name='colours' id='" + std::to_string(slot) + "' value='" +
               (slot == 14 ? "d" : "c") + "'\n";
    setup +=
        "PROPERTY control='M' name='graphics' id='0' value='g'\n"
        "PARAMETER control='M' port='RenderData' module='Ana' parameter='Dat'\n"
        "PARAMETER control='M' port='RenderConfig' module='Ana' parameter='Cfg'\n"
        "CONTROL type='GraphicsScene' name='S' bounds='500 10 100 103' parent='root'\n"
        "PROPERTY control='S' name='colours' id='0' value='c'\n";
    for (int slot = 0; slot < 20; slot += 3)
      setup += "PROPERTY control='S' name='graphics' id='" + std::to_string(slot) + "' value='g'\n";
    setup += "PARAMETER control='S' port='Scene' module='Ana' parameter='Scn'\n";
    viewMan->parseSetup(setup.c_str(), std::int32_t(setup.size()), false);
  }
  ~Fixture() { viewMan->beforeDelete(); }

  AM_MemoryContext screen;
  view_test::TestProvider provider;
  view_test::TestInterface vi;
  std::unique_ptr<AM_OffscreenViewMan> viewMan;
  std::int32_t ids[7] = {};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  Pieces pieces = cut(data, size);
  plantExtremes(pieces, data[2], data[3]);
  AM_View_DataGraph::setGraphMode(data[0] % 5);
  AM_View_MultiDataGraph::setGraphMode((data[0] / 5) % 5);
  Fixture f(pieces, kWidths[data[1] % 6], (data[1] / 6) % 2 ? 2.0f : 1.0f);
  const char* style = (data[4] & 3) == 0   ? "0"
                      : (data[4] & 3) == 1 ? "1"
                      : (data[4] & 3) == 2 ? "2"
                                           : "3";
  for (int i = 0; i < 4; ++i)
    if (AM_ViewControl* g = AM_ViewControl::findControlByName(f.viewMan->getRoot(),
                                                              ("G" + std::to_string(i)).c_str()))
      g->setProperty("PolygonLine", 0, style);
  for (int round = 0; round < 2; ++round) {
    for (int t = 0; t < 3; ++t) f.viewMan->onTimer();
    f.viewMan->redrawAll();
  }
  return 0;
}
