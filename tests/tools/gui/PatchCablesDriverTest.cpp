// The instrument's patch cables in trommelux-gui over the product engine, from the shipped data
// folder: a cable drawn from a source jack to a selector's jack sets that selector inside one
// host edit, writes the cables' texts, and the sound follows the patch (a render of the state
// afterwards equals a render with the selector set directly, and differs from the one before).
// The Patch page with its cables, in both themes at 100 % and 200 %, against committed pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace patch_cables_driver_test_cpp {
namespace {

namespace fs = std::filesystem;
using trx_gui_test::fileLines;

// The Patch page of the oscillators' area.
constexpr const char* kShowPatchPage = "layer Osc_Body 5\n";

struct Box {
  float x = 0, y = 0, w = 0, h = 0;
  bool visible = false;
  std::string value;
};

// The controls of a tree dump by name: bounds, visibility and the value a readout shows.
std::map<std::string, Box> controlsOf(const fs::path& tree) {
  std::map<std::string, Box> out;
  for (const std::string& line : fileLines(tree)) {
    const std::size_t first = line.find('\'');
    if (first == std::string::npos) continue;
    const std::size_t typeEnd = line.find('\'', first + 1);
    const std::size_t nameStart = line.find('\'', typeEnd + 1);
    const std::size_t nameEnd = line.find('\'', nameStart + 1);
    if (nameEnd == std::string::npos) continue;
    Box b;
    std::sscanf(line.c_str() + nameEnd + 1, " %f %f %f %f", &b.x, &b.y, &b.w, &b.h);
    b.visible = line.find(" visible=1 ") != std::string::npos;
    const std::size_t value = line.find(" value='");
    if (value != std::string::npos) b.value = line.substr(value + 8, line.rfind('\'') - value - 8);
    out[line.substr(nameStart + 1, nameEnd - nameStart - 1)] = b;
  }
  return out;
}

std::string centre(const Box& b) {
  return std::to_string(int(b.x + b.w / 2)) + " " + std::to_string(int(b.y + b.h / 2));
}

class PatchCables : public trx_gui_test::PanelDriverTest {
 protected:
  PatchCables() : PanelDriverTest("patch-cables") {}
  // Runs the editor over the engine with the script; the trace goes to trace.txt.
  void run(const std::string& script, const std::vector<std::string>& more = {}) {
    const auto result = runPanel(script, "trace.txt", "editor.log", more);
    ASSERT_EQ(result.exitCode, 0) << result.output;
  }
  // The Patch page's controls.
  std::map<std::string, Box> patchPage() {
    run(std::string(kShowPatchPage) + "tree " + (mFolder / "patch.tree").string() + "\n");
    return controlsOf(mFolder / "patch.tree");
  }
  // A note rendered from a state text, with further settings; the WAV file's bytes.
  std::string render(const fs::path& state, const std::string& name,
                     const std::vector<std::string>& settings = {}) {
    const fs::path wav = mFolder / (name + ".wav");
    std::vector<std::string> arguments = {trx_test::testPath("TRX_HOST_PROGRAM"),
                                          "--state=" + state.string(),
                                          "--notes=0:57:100:0.4",
                                          "--tail=0.1",
                                          "--quiet",
                                          "--output=" + wav.string()};
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    const auto result = trx_test::runCommand(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return trx_test::readFileText(wav);
  }
};

TEST_F(PatchCables, ADrawnCableSetsTheSelectorInOneEditAndTheSoundFollowsThePatch) {
  const auto page = patchPage();
  const Box& white = page.at("Wire@White");
  const Box& out1 = page.at("Jack_PhsIV_OutSrc1");
  ASSERT_TRUE(white.visible);
  ASSERT_TRUE(out1.visible);
  const fs::path before = mFolder / "before.txt", after = mFolder / "after.txt";
  const fs::path tree = mFolder / "after.tree";
  run(std::string(kShowPatchPage) + "state " + before.string() + "\ndown " + centre(white) +
      "\ndrag 300 200\ndrag " + centre(out1) + "\nup " + centre(out1) + "\ntick\nstate " +
      after.string() + "\nlayer Osc_Body 2\ntree " + tree.string() + "\n");

  // The host hears the selector's new value (White, source 3) inside one edit of its own.
  const std::vector<std::string> trace = fileLines(mFolder / "trace.txt");
  std::string index;
  std::vector<std::string> texts;
  for (const std::string& line : trace) {
    std::istringstream in(line);
    std::string word, number, port;
    in >> word >> number >> port;
    if (word != "view_setParameter") continue;
    if (port == "PhsIV:OutSrc1") index = number;
    if (port == "PhsIV:WSeq" || port == "PhsIV:Cmap") texts.push_back(port);
  }
  ASSERT_FALSE(index.empty()) << trx_test::readFileText(mFolder / "trace.txt");
  std::vector<std::string> ofSelector;
  for (const std::string& line : trace) {
    if (line == "edit begin " + index || line == "edit end " + index) ofSelector.push_back(line);
    if (line.rfind("view_setParameter " + index + " ", 0) == 0) ofSelector.push_back(line);
  }
  EXPECT_EQ(ofSelector, (std::vector<std::string>{"edit begin " + index,
                                                  "view_setParameter " + index + " PhsIV:OutSrc1 3",
                                                  "edit end " + index}));
  // The cables' colour text records the new cable.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "PhsIV:Cmap"), texts.end());
  // The routing page's choice shows the source the cable chose.
  EXPECT_EQ(controlsOf(tree).at("PhsIV_OutSrc1").value, "White");

  // The sound: as the selector set directly says, not as before.
  const std::string drawn = render(after, "drawn");
  const std::string direct = render(before, "direct", {"--set=PhsIV:OutSrc1=White"});
  const std::string old = render(before, "before");
  ASSERT_GT(drawn.size(), 44u);
  EXPECT_TRUE(drawn == direct) << "the drawn cable does not sound as the selector set directly";
  EXPECT_FALSE(drawn == old) << "the cable changed nothing that sounds";
}

TEST_F(PatchCables, OpeningThePanelRecordsTheCableColoursInOneText) {
  // The shipped sound holds no colours: every input jack takes one when the editor opens, and
  // the block's colour text carries them all in one write. The setup message once more finds
  // them recorded and writes nothing.
  const auto page = patchPage();
  std::size_t inputs = 0;
  for (const auto& [name, box] : page)
    if (name.rfind("Jack_", 0) == 0 && name.compare(name.size() - 2, 2, "_L") != 0) ++inputs;
  ASSERT_GE(inputs, 40u);
  run("tick 2\nmessage 74\ntick 2\n");
  std::vector<std::string> colourTexts;
  for (const std::string& line : fileLines(mFolder / "trace.txt"))
    if (line.find(" PhsIV:Cmap ") != std::string::npos) colourTexts.push_back(line);
  ASSERT_EQ(colourTexts.size(), 1u);
  EXPECT_EQ(std::size_t(std::count(colourTexts[0].begin(), colourTexts[0].end(), '>')), inputs)
      << colourTexts[0];
}

TEST_F(PatchCables, EveryJackReachesItsSourceOrItsSelector) {
  const auto page = patchPage();
  std::vector<std::string> outputs, inputs;
  for (const auto& [name, box] : page) {
    if (name.rfind("Wire@", 0) == 0) outputs.push_back(name);
    if (name.rfind("Jack_", 0) == 0 && name.compare(name.size() - 2, 2, "_L") != 0)
      inputs.push_back(name);
  }
  ASSERT_GE(outputs.size(), 40u);
  ASSERT_GE(inputs.size(), 40u);
  // Every source onto Out 2, then White onto every selector's jack.
  const std::string out2 = centre(page.at("Jack_PhsIV_OutSrc2"));
  std::string script = kShowPatchPage;
  for (const std::string& name : outputs)
    script += "down " + centre(page.at(name)) + "\ndrag 300 200\nup " + out2 + "\n";
  for (const std::string& name : inputs)
    script += "down " + centre(page.at("Wire@White")) + "\ndrag 300 200\nup " +
              centre(page.at(name)) + "\n";
  run(script);
  std::set<std::string> sourceValues, whitePorts;
  for (const std::string& line : fileLines(mFolder / "trace.txt")) {
    std::istringstream in(line);
    std::string word, index, port, value;
    in >> word >> index >> port >> value;
    if (word != "view_setParameter") continue;
    if (port == "PhsIV:OutSrc2") sourceValues.insert(value);
    if (value == "3") whitePorts.insert(port);
  }
  // A jack named after no source of the block, or bound to no selector, sets nothing.
  sourceValues.erase("0");
  EXPECT_EQ(sourceValues.size(), outputs.size());
  std::set<std::string> selectors;
  for (const std::string& name : inputs) {
    std::string port = name.substr(5);
    port[port.find('_')] = ':';
    selectors.insert(port);
  }
  EXPECT_EQ(whitePorts, selectors);
}

TEST_F(PatchCables, AnEditorClosedMidDragEndsTheCableAsItsReleaseInsideAnEdit) {
  const auto page = patchPage();
  const Box& white = page.at("Wire@White");
  const Box& out2 = page.at("Jack_PhsIV_OutSrc2");
  for (const char* end : {"close", "lost\nclose"}) {
    SCOPED_TRACE(end);
    run(std::string(kShowPatchPage) + "down " + centre(white) + "\ndrag 300 200\ndrag " +
        centre(out2) + "\n" + end + "\n");
    std::vector<std::string> calls;
    std::string index;
    for (const std::string& line : fileLines(mFolder / "trace.txt")) {
      if (line.find(" PhsIV:OutSrc2 ") != std::string::npos) {
        index = line.substr(18, line.find(' ', 18) - 18);
        calls.push_back("set " + line.substr(line.rfind(' ') + 1));
      } else if (!index.empty() && line == "edit end " + index) {
        calls.push_back("end");
      } else if (line.rfind("edit begin ", 0) == 0) {
        calls.push_back(line);
      }
    }
    ASSERT_FALSE(index.empty());
    // The edit of the selector opened right before its value and closed after it.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 3], "edit begin " + index);
    EXPECT_EQ(calls[calls.size() - 2], "set 3");
    EXPECT_EQ(calls.back(), "end");
  }
}

TEST_F(PatchCables, APlugPulledOutOnEmptySpaceUnplugsTheSelector) {
  const auto page = patchPage();
  const Box& out1 = page.at("Jack_PhsIV_OutSrc1");
  const fs::path tree = mFolder / "after.tree";
  // The shipped sound has Out 1 on Osc1: its plug pulled onto the empty filter area.
  run(std::string(kShowPatchPage) + "down " + centre(out1) + "\ndrag " + centre(out1) +
      "\ndrag 300 160\nup 300 160\ntick\nlayer Osc_Body 2\ntree " + tree.string() + "\n");
  EXPECT_EQ(controlsOf(tree).at("PhsIV_OutSrc1").value, "none");
}

TEST_F(PatchCables, APlugTakenOffIsOneUndoStepAndRedoTakesItOffAgain) {
  // The shipped sound has Out 1 on Osc1 (8). Pulled onto empty space or double-clicked off, the
  // selector goes to 0; one undo plugs the cable back (8, the readout shows its source again),
  // redo takes it off again, each value inside an edit of its own.
  const auto page = patchPage();
  const Box& out1 = page.at("Jack_PhsIV_OutSrc1");
  const fs::path tree = mFolder / "undone.tree";
  struct Case {
    const char* what;
    std::string gesture;
  } cases[] = {
      {"pulled out",
       "down " + centre(out1) + "\ndrag " + centre(out1) + "\ndrag 300 160\nup 300 160\n"},
      {"double-clicked", "dblclick " + centre(out1) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run(std::string(kShowPatchPage) + "layer Osc_Body 2\ntick\ntree " +
        (mFolder / "start.tree").string() + "\n" + kShowPatchPage + c.gesture +
        "tick\nkey u alt\ntick\nlayer Osc_Body 2\ntick\ntree " + tree.string() + "\n" +
        kShowPatchPage + "key r alt\ntick\n");
    std::vector<std::string> host, values;
    for (const std::string& line : trx_gui_test::hostLines(mFolder / "trace.txt"))
      if (line.find(" PCore:") == std::string::npos &&
          line.find(" PhsIV:Cmap ") == std::string::npos &&
          line.find(" PhsIV:WSeq ") == std::string::npos) {
        host.push_back(line);
        if (line.find(" PhsIV:OutSrc1 ") != std::string::npos)
          values.push_back(line.substr(line.rfind(' ') + 1));
      }
    EXPECT_EQ(trx_gui_test::bracketFaults(host), "");
    EXPECT_EQ(values, (std::vector<std::string>{"0", "8", "0"}));
    const std::string source = controlsOf(mFolder / "start.tree").at("PhsIV_OutSrc1").value;
    EXPECT_NE(source, "none");
    EXPECT_EQ(controlsOf(tree).at("PhsIV_OutSrc1").value, source);
  }
}

TEST_F(PatchCables, ThePatchPageDrawsAsItsGoldenPicturesInBothThemes) {
  const auto page = patchPage();
  // A second cable (White to the filter's input) beside the shipped one, then the pictures.
  const std::string cable = "down " + centre(page.at("Wire@White")) + "\ndrag 200 200\nup " +
                            centre(page.at("Jack_Filt1_FMSrc")) + "\ntick\n";
  for (const char* theme : {"Dark", "Light"}) {
    SCOPED_TRACE(theme);
    std::ofstream(mFolder / "Trommelux.data" / "Scripts" / "Trommeluxdefault.txt")
        << "INCLUDE filename='Trommelux" << theme << ".txt'\n";
    std::string script = std::string(kShowPatchPage) + cable;
    for (const char* scale : {"1", "2"})
      script += std::string("scale ") + scale + "\ntick\npng " +
                (mFolder / (std::string(theme) + scale + ".png")).string() + "\n";
    run(script);
    for (const auto& [scale, size, tolerance] :
         {std::tuple{"1", "100", 400L}, std::tuple{"2", "200", 1600L}}) {
      std::string lower = theme;
      lower[0] = char(std::tolower(lower[0]));
      const std::string golden = "patch-cables-" + lower + "-" + size + ".png";
      SCOPED_TRACE(golden);
      trx_test::expectGolden(mFolder / (std::string(theme) + scale + ".png"),
                             trx_gui_test::goldenFolder() / golden, tolerance);
    }
  }
}

}  // namespace
}  // namespace patch_cables_driver_test_cpp
