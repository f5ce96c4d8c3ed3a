// trommelux-gui run as a program: fixtures drawn against committed pictures (ImageMagick's
// compare counts the differing pixels), tree dumps, scripts, parameters from a file and from the
// product engine, and its answers to wrong command lines and files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunCommand.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = TRX_GUI_FIXTURES;
const fs::path kGolden = fs::path(TRX_GUI_FIXTURES) / ".." / "golden";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GuiDriver : public testing::Test {
 protected:
  GuiDriver() : mFolder(fs::temp_directory_path() / ("trx-gui-" + std::to_string(::getpid()))) {
    fs::create_directories(mFolder);
  }
  ~GuiDriver() override {
    std::error_code ignored;
    fs::remove_all(mFolder, ignored);
  }
  trx_test::CommandResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), TRX_GUI_PROGRAM);
    return trx_test::runCommand(arguments);
  }
  // The number of pixels that differ (ImageMagick's absolute error count); -1 when compare
  // failed.
  static long differingPixels(const fs::path& a, const fs::path& b) {
    const auto result =
        trx_test::runCommand({"compare", "-metric", "AE", a.string(), b.string(), "null:"});
    if (result.exitCode != 0 && result.exitCode != 1) return -1;
    try {
      return std::stol(result.output);
    } catch (...) {
      return -1;
    }
  }
  fs::path mFolder;
};

}  // namespace

TEST_F(GuiDriver, NestedPanesEqualTheirGoldenPictureAndDump) {
  // The memory context draws pixel for pixel the same in every build; AGG's own primitives and
  // text may differ by rounding, within 50 pixels of a 400 x 300 picture.
  struct Case {
    const char* context;
    const char* golden;
    long tolerance;
  };
  for (const Case& c : {Case{"memory", "panes-memory.png", 0}, Case{"agg", "panes-agg.png", 50}}) {
    SCOPED_TRACE(c.context);
    const fs::path script = mFolder / "panes.script";
    fs::copy_file(kFixtures / "panes.script", script, fs::copy_options::overwrite_existing);
    const fs::path png = mFolder / (std::string(c.context) + ".png");
    const fs::path tree = mFolder / (std::string(c.context) + ".tree");
    const auto result = run({"--context", c.context, "--size", "400x300", "--setup",
                             (kFixtures / "panes.txt").string(), "--script", script.string(),
                             "--png", png.string(), "--tree", tree.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const long differing = differingPixels(png, kGolden / c.golden);
    if (differing != 0)
      fs::copy_file(png, fs::temp_directory_path() / ("trx-gui-" + std::string(c.golden)),
                    fs::copy_options::overwrite_existing);
    EXPECT_GE(differing, 0) << "compare failed";
    EXPECT_LE(differing, c.tolerance) << "the picture is in /tmp/trx-gui-" << c.golden;
    EXPECT_EQ(readFile(tree), readFile(kGolden / "panes.tree"));
    // The script's own dumps: layer 1 shown, then layer 2 with the nested pane hidden.
    const std::string two = readFile(mFolder / "panes-two.tree");
    EXPECT_NE(two.find("'Tabs' 30.00 30.00 200.00 150.00 mask=1 visible=1 layers=1/3"),
              std::string::npos)
        << two;
    EXPECT_NE(two.find("'OnTwo' 110.00 40.00 60.00 40.00 mask=2 visible=1"), std::string::npos);
    EXPECT_NE(two.find("'OnThree' 40.00 90.00 130.00 60.00 mask=4 visible=0"), std::string::npos);
    const std::string hidden = readFile(mFolder / "panes-hidden.tree");
    EXPECT_NE(hidden.find("'Nested' 30.00 200.00 340.00 70.00 mask=1 visible=0"),
              std::string::npos);
    EXPECT_NE(hidden.find("'Inset' 40.00 210.00 320.00 50.00 mask=1 visible=0"), std::string::npos);
  }
}

TEST_F(GuiDriver, ParametersFromAFileBindAndShowTheirValues) {
  const fs::path script = mFolder / "steps.script";
  std::ofstream(script) << "load " << (kFixtures / "bound.txt").string() << " Paged\n"
                        << "tree bound.tree\n";
  const fs::path log = mFolder / "gui.log";
  const auto result = run({"--context", "memory", "--params", (kFixtures / "params.txt").string(),
                           "--script", script.string(), "--log", log.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string tree = readFile(mFolder / "bound.tree");
  // The pane shows the parameter's value as its layer, and the sub pane went under it.
  EXPECT_NE(tree.find("'Paged' 0.00 0.00 200.00 100.00 mask=ffffffff visible=1 layers=2/3 "
                      "flags=0 port=Mod:Page\n"),
            std::string::npos)
      << tree;
  EXPECT_NE(tree.find("      'Pane' 'Sub' 0.00 0.00 100.00 50.00 mask=4 visible=1"),
            std::string::npos)
      << tree;
  EXPECT_NE(readFile(log).find("LOADING"), std::string::npos);
}

TEST_F(GuiDriver, TheProductEngineProvidesItsParameters) {
  const fs::path setup = mFolder / "engine.txt";
  std::ofstream(setup)
      << "CONTROL type='Pane' name='Pg' parent='root'\n"
         "PARAMETER control='Pg' port='LayerMem' module='PCore' parameter='PAGE'\n";
  const fs::path tree = mFolder / "engine.tree";
  const auto result =
      run({"--context", "memory", "--engine", "--setup", setup.string(), "--tree", tree.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(readFile(tree).find("'Pg' 0.00 0.00 200.00 200.00 mask=ffffffff visible=1 layers=0/1 "
                                "flags=0 port=PCore:PAGE"),
            std::string::npos)
      << readFile(tree);
}

TEST_F(GuiDriver, TheDataFolderGivesIncludesTheirScriptsFolder) {
  const fs::path scripts = mFolder / "data" / "Scripts";
  fs::create_directories(scripts);
  std::ofstream(scripts / "main.txt") << "CONTROL type='Pane' name='Host' parent='root'\n"
                                         "INCLUDE filename='part.txt'\n"
                                         "INCLUDE filename='../outside.txt'\n";
  std::ofstream(scripts / "part.txt") << "CONTROL type='Pane' name='FromPart' parent='Host'\n";
  std::ofstream(mFolder / "data" / "outside.txt")
      << "CONTROL type='Pane' name='Outside' parent='root'\n";
  const fs::path tree = mFolder / "data.tree";
  const fs::path log = mFolder / "data.log";
  const auto result =
      run({"--context", "memory", "--data", (mFolder / "data").string(), "--setup",
           (scripts / "main.txt").string(), "--tree", tree.string(), "--log", log.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(readFile(tree).find("'FromPart'"), std::string::npos) << readFile(tree);
  EXPECT_EQ(readFile(tree).find("'Outside'"), std::string::npos);
  EXPECT_NE(readFile(log).find("INCLUDE '../outside.txt' refused"), std::string::npos);
}

TEST_F(GuiDriver, WrongCommandLinesAndFilesEndWithStatusTwo) {
  const fs::path badParams = mFolder / "bad.params";
  std::ofstream(badParams) << "module M\nparam M X 'X' 1 zero 1 0\n";
  const fs::path badScript = mFolder / "bad.script";
  std::ofstream(badScript) << "layer Nobody 1\n";
  const fs::path oddScript = mFolder / "odd.script";
  std::ofstream(oddScript) << "jump 3\n";
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const std::string missing = (mFolder / "missing.txt").string();
  const Case cases[] = {
      {{"--colour", "red"}, "unknown option --colour"},
      {{"--context", "gdi"}, "--context is agg or memory"},
      {{"--size", "1200by600"}, "--size is WxH"},
      {{"--size", "0x600"}, "--size is WxH"},
      {{"--setup"}, "--setup needs a value"},
      {{"--params", "p", "--engine"}, "exclude each other"},
      {{"--setup", missing}, "missing.txt: cannot be read"},
      {{"--params", missing}, "missing.txt: cannot be read"},
      {{"--script", missing}, "missing.txt: cannot be read"},
      {{"--params", badParams.string()}, "bad.params line 2: MIN, MAX and DEFAULT must be numbers"},
      {{"--script", badScript.string()}, "bad.script line 1: no control named Nobody"},
      {{"--script", oddScript.string()}, "odd.script line 1: unknown command jump"},
      {{"--png", (mFolder / "no" / "such" / "folder.png").string()}, "folder.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto result = run(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  }
}

TEST_F(GuiDriver, DesignEventsMoveASelectedPaneAndUndoTakesItBack) {
  const fs::path setup = mFolder / "two.txt";
  std::ofstream(setup)
      << "CONTROL type='Pane' name='Left' bounds='10 10 100 100' parent='root'\n"
      << "CONTROL type='Pane' name='Right' bounds='200 10 100 100' parent='root'\n";
  // At scale 2 the window's (100, 100) is the editor's (50, 50), inside "Left".
  const fs::path script = mFolder / "moves.script";
  std::ofstream(script) << "scale 2\nclick 100 100\n"
                        << "key 29\nkey 29\nkey 29\nkey 31\ntree moved.tree\n"
                        << "click 500 100\nkey u alt\ntree undone.tree\n"
                        << "key r 8\ntree redone.tree\n";
  const auto result = run({"--context", "memory", "--size", "400x200", "--design", "--setup",
                           setup.string(), "--script", script.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string moved = readFile(mFolder / "moved.tree");
  EXPECT_NE(moved.find("'Left' 13.00 11.00 100.00 100.00"), std::string::npos) << moved;
  EXPECT_NE(moved.find("'Right' 200.00 10.00"), std::string::npos) << moved;
  // The arrow run and the click that ended it are one step.
  EXPECT_NE(readFile(mFolder / "undone.tree").find("'Left' 10.00 10.00"), std::string::npos);
  EXPECT_NE(readFile(mFolder / "redone.tree").find("'Left' 13.00 11.00"), std::string::npos);
  // Without --design the same keys move nothing.
  const auto plain = run({"--context", "memory", "--size", "400x200", "--setup", setup.string(),
                          "--script", script.string()});
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  EXPECT_NE(readFile(mFolder / "moved.tree").find("'Left' 10.00 10.00"), std::string::npos);
}

TEST_F(GuiDriver, EventCommandsCheckTheirArguments) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"click 10", "click X Y [MODS]"},
      {"down 10 10 meta", "down X Y [MODS]"},
      {"dblclick 10 10 16", "dblclick X Y [MODS]"},
      {"wheel 10 10", "wheel X Y DELTA [MODS]"},
      {"key left", "key KEY [MODS]"},
      {"key 300", "key KEY [MODS]"},
      {"drag 1 2 3", "drag X Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const fs::path script = mFolder / "event.script";
    std::ofstream(script) << "click 5 5 shift+ctrl\nkey a 15\n" << c.line << "\n";
    const auto result = run({"--context", "memory", "--script", script.string()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find("event.script line 3: " + std::string(c.message)),
              std::string::npos)
        << result.output;
  }
}

TEST_F(GuiDriver, HelpDescribesTheTreeDump) {
  const auto result = run({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find("mask=<hex> visible=<0|1> layers=<current>/<count> flags=<hex>"),
            std::string::npos);
  EXPECT_NE(result.output.find("load FILE [PARENT]"), std::string::npos);
}
