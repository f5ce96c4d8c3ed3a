// trommelux-gui run as a program: fixtures drawn against committed pictures (ImageMagick's
// compare counts the differing pixels), tree dumps, scripts, parameters from a file and from the
// product engine, and its answers to wrong command lines and files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "GuiDriverTestSupport.h"

namespace gui_driver_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

using trx_gui_test::fixtureFolder;
using trx_gui_test::goldenFolder;
using trx_gui_test::pixelAt;
using trx_test::readFileText;

// Scripts are written into the folder of the base class, and the bare file names inside them are
// read back from that same folder. Each run() is a separate process, so nothing but the files
// carries over from one run to the next within a test.
class GuiDriver : public trx_gui_test::DriverFolderTest {
 protected:
  GuiDriver() : DriverFolderTest("gui") {}
  trx_test::CommandResult run(std::vector<std::string> arguments) {
    return trx_gui_test::runDriver(std::move(arguments));
  }
  // Splits at line ends and drops whatever follows the last one: "a\nb\n" gives a and b, "a\nb"
  // gives only a, and an empty text gives no lines. Empty lines in between are kept, which matters
  // to callers that count or compare whole lists.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      out.push_back(text.substr(start, end - start));
    return out;
  }
  // Two panes side by side under the root: "Left" (10, 10) and "Right" (200, 10), 100 x 100.
  fs::path writeTwoPanes() {
    const fs::path setup = mFolder / "two.txt";
    // The stream is a temporary that closes with this statement, so the file is complete before
    // its path is returned and handed to the driver.
    std::ofstream(setup) << "CONTROL type='Pane' name='Left' bounds='10 10 100 100' parent='root'\n"
                         << "CONTROL type='Pane' name='Right' bounds='200 10 100 100' "
                            "parent='root'\n";
    return setup;
  }
};

}  // namespace

// Both contexts run the same script and must give the same dump, since the layout does not depend
// on how it is drawn. Only the pictures have a golden file per context.
TEST_F(GuiDriver, NestedPanesEqualTheirGoldenPictureAndDump) {
  // The memory context draws pixel for pixel the same in every build; AGG's own primitives and
  // text may differ by rounding, within 50 pixels of a 400 x 300 picture.
  struct Case {
    const char* context;
    const char* golden;
    // The greatest number of differing pixels that still passes; 0 demands an identical picture.
    long tolerance;
  };
  for (const Case& c : {Case{"memory", "panes-memory.png", 0}, Case{"agg", "panes-agg.png", 50}}) {
    SCOPED_TRACE(c.context);
    const fs::path script = mFolder / "panes.script";
    // The script's own dumps are read from the test's folder, so it runs from a copy there and not
    // from the fixtures. The second context finds the copy of the first, hence the overwriting.
    fs::copy_file(fixtureFolder() / "panes.script", script, fs::copy_options::overwrite_existing);
    const fs::path png = mFolder / (std::string(c.context) + ".png");
    const fs::path tree = mFolder / (std::string(c.context) + ".tree");
    const auto result = run({"--context", c.context, "--size", "400x300", "--setup",
                             (fixtureFolder() / "panes.txt").string(), "--script", script.string(),
                             "--png", png.string(), "--tree", tree.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    trx_test::expectGolden(png, goldenFolder() / c.golden, c.tolerance);
    EXPECT_EQ(readFileText(tree), readFileText(goldenFolder() / "panes.tree"));
    // The script's own dumps: layer 1 shown, then layer 2 with the nested pane hidden.
    const std::string two = readFileText(mFolder / "panes-two.tree");
    // The mask has one bit per layer of the parent, counted from 0. With layers=1/3 the current
    // layer is 1, so mask 2 (bit 1) is visible, while mask 4 (bit 2) is hidden.
    EXPECT_NE(two.find("'Tabs' 30.00 30.00 200.00 150.00 mask=1 visible=1 layers=1/3"),
              std::string::npos)
        << two;
    EXPECT_NE(two.find("'OnTwo' 110.00 40.00 60.00 40.00 mask=2 visible=1"), std::string::npos);
    EXPECT_NE(two.find("'OnThree' 40.00 90.00 130.00 60.00 mask=4 visible=0"), std::string::npos);
    const std::string hidden = readFileText(mFolder / "panes-hidden.tree");
    EXPECT_NE(hidden.find("'Nested' 30.00 200.00 340.00 70.00 mask=1 visible=0"),
              std::string::npos);
    // "Inset" lies inside the rectangle of "Nested" and is reported hidden along with it, although
    // its own mask is still 1.
    EXPECT_NE(hidden.find("'Inset' 40.00 210.00 320.00 50.00 mask=1 visible=0"), std::string::npos);
  }
}

// No --setup is given here: the controls come from the script's load command, which shows that
// controls loaded later are bound to the parameters of the file as well.
TEST_F(GuiDriver, ParametersFromAFileBindAndShowTheirValues) {
  const fs::path script = mFolder / "steps.script";
  std::ofstream(script) << "load " << (fixtureFolder() / "bound.txt").string() << " Paged\n"
                        << "tree bound.tree\n";
  const fs::path log = mFolder / "gui.log";
  const auto result =
      run({"--context", "memory", "--params", (fixtureFolder() / "params.txt").string(), "--script",
           script.string(), "--log", log.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string tree = readFileText(mFolder / "bound.tree");
  // The pane shows the parameter's value as its layer, and the sub pane went under it.
  EXPECT_NE(tree.find("'Paged' 0.00 0.00 200.00 100.00 mask=ffffffff visible=1 layers=2/3 "
                      "flags=0 port=Mod:Page\n"),
            std::string::npos)
      << tree;
  // Mask 4 is bit 2, the layer the parameter has chosen, so the sub pane is visible. A pane still
  // on its first layer would show visible=0 here.
  EXPECT_NE(tree.find("      'Pane' 'Sub' 0.00 0.00 100.00 50.00 mask=4 visible=1"),
            std::string::npos)
      << tree;
  EXPECT_NE(readFileText(log).find("LOADING"), std::string::npos);
}

// The parameter comes from the engine and not from a file, so the port=PCore:PAGE in the dump
// proves that the binding found it. The setup gives no bounds, and the dump shows the 200 x 200
// the pane gets instead.
TEST_F(GuiDriver, TheProductEngineProvidesItsParameters) {
  const fs::path setup = mFolder / "engine.txt";
  std::ofstream(setup)
      << "CONTROL type='Pane' name='Pg' parent='root'\n"
         "PARAMETER control='Pg' port='LayerMem' module='PCore' parameter='PAGE'\n";
  const fs::path tree = mFolder / "engine.tree";
  const auto result =
      run({"--context", "memory", "--engine", "--setup", setup.string(), "--tree", tree.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(
      readFileText(tree).find("'Pg' 0.00 0.00 200.00 200.00 mask=ffffffff visible=1 layers=0/1 "
                              "flags=0 port=PCore:PAGE"),
      std::string::npos)
      << readFileText(tree);
}

// The main setup includes one file from the Scripts folder and one from above it. The refused
// include is logged and does not end the run: the status stays 0 and the other controls are there.
TEST_F(GuiDriver, TheDataFolderGivesIncludesTheirScriptsFolder) {
  const fs::path scripts = mFolder / "data" / "Scripts";
  fs::create_directories(scripts);
  std::ofstream(scripts / "main.txt") << "CONTROL type='Pane' name='Host' parent='root'\n"
                                         "INCLUDE filename='part.txt'\n"
                                         "INCLUDE filename='../outside.txt'\n";
  std::ofstream(scripts / "part.txt") << "CONTROL type='Pane' name='FromPart' parent='Host'\n";
  // The outside file really exists, so its control missing from the tree comes from the refusal
  // and not from a file that could not be found.
  std::ofstream(mFolder / "data" / "outside.txt")
      << "CONTROL type='Pane' name='Outside' parent='root'\n";
  const fs::path tree = mFolder / "data.tree";
  const fs::path log = mFolder / "data.log";
  const auto result =
      run({"--context", "memory", "--data", (mFolder / "data").string(), "--setup",
           (scripts / "main.txt").string(), "--tree", tree.string(), "--log", log.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(readFileText(tree).find("'FromPart'"), std::string::npos) << readFileText(tree);
  EXPECT_EQ(readFileText(tree).find("'Outside'"), std::string::npos);
  EXPECT_NE(readFileText(log).find("INCLUDE '../outside.txt' refused"), std::string::npos);
}

// A wrong command line, an unreadable file and a wrong script line share the status 2, so the
// message is what tells them apart. Each case therefore looks for the part of the message that
// names its own mistake.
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
  // The case with both --params and --engine names a file "p" that the test never writes; the
  // expected message is still the conflict of the two options.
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
  // Script commands of the live editor with wrong arguments.
  struct Line {
    const char* text;
    const char* message;
  };
  // These run on a setup that loads, so the command's own arguments are the mistake. "Paged"
  // exists there, for instance, and the message must be about its missing port, not about an
  // unknown control.
  const Line scriptLines[] = {
      {"tick many", "tick [N], N from 0 to 1000000"},
      {"set Page 3", "set MODULE:PARAM VALUE"},
      {"set Mod:Nothing 3", "no parameter Mod:Nothing"},
      {"control Paged Volume 1", "Paged has no port Volume"},
      {"scale 9", "scale S, S from 0.25 to 4"},
      {"pref AllViews KeyControl", "pref SECTION KEY VALUE"},
      {"intercom ViewMan", "intercom ADDRESSEES SUBJECT [BODY]"},
  };
  for (const Line& line : scriptLines) {
    SCOPED_TRACE(line.text);
    const fs::path wrong = mFolder / "wrong.script";
    std::ofstream(wrong) << line.text << "\n";
    const auto result =
        run({"--context", "memory", "--params", (fixtureFolder() / "layered.params").string(),
             "--setup", (fixtureFolder() / "layered.txt").string(), "--script", wrong.string()});
    EXPECT_EQ(result.exitCode, 2);
    // Each script has a single command, so the prefix is the same for all of them and the message
    // must follow it directly.
    EXPECT_NE(result.output.find(std::string("wrong.script line 1: ") + line.message),
              std::string::npos)
        << result.output;
  }
}

// Key 29 moves the selected pane right and key 31 down, one unit each whatever the scale: three
// and one take "Left" from (10, 10) to (13, 11). The second click, at (500, 100), is the editor's
// (250, 50) inside "Right"; it ends the run of arrows, so that the undo which follows takes back
// the four moves together.
TEST_F(GuiDriver, DesignEventsMoveASelectedPaneAndUndoTakesItBack) {
  const fs::path setup = writeTwoPanes();
  // At scale 2 the window's (100, 100) is the editor's (50, 50), inside "Left".
  const fs::path script = mFolder / "moves.script";
  // The modifier may be a name or a number: "key u alt" undoes, and "key r 8" redoes with the
  // number in place of the name.
  std::ofstream(script) << "scale 2\nclick 100 100\n"
                        << "key 29\nkey 29\nkey 29\nkey 31\ntree moved.tree\n"
                        << "click 500 100\nkey u alt\ntree undone.tree\n"
                        << "key r 8\ntree redone.tree\n";
  const auto result = run({"--context", "memory", "--size", "400x200", "--design", "--setup",
                           setup.string(), "--script", script.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // Read into a string before the second run below, which executes the same script and overwrites
  // this dump.
  const std::string moved = readFileText(mFolder / "moved.tree");
  EXPECT_NE(moved.find("'Left' 13.00 11.00 100.00 100.00"), std::string::npos) << moved;
  EXPECT_NE(moved.find("'Right' 200.00 10.00"), std::string::npos) << moved;
  // The arrow run and the click that ended it are one step.
  EXPECT_NE(readFileText(mFolder / "undone.tree").find("'Left' 10.00 10.00"), std::string::npos);
  EXPECT_NE(readFileText(mFolder / "redone.tree").find("'Left' 13.00 11.00"), std::string::npos);
  // Without --design the same keys move nothing.
  const auto plain = run({"--context", "memory", "--size", "400x200", "--setup", setup.string(),
                          "--script", script.string()});
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  // The dump now comes from the run without --design. The click selected nothing that the arrows
  // could move, so "Left" is where the setup put it.
  EXPECT_NE(readFileText(mFolder / "moved.tree").find("'Left' 10.00 10.00"), std::string::npos);
}

// With the default view manager the "menu" command comes before the click: it stores the answer
// that the next menu takes as it opens. The choice may be a part of the item's text, as "bring"
// is, and a slash leads into a submenu.
TEST_F(GuiDriver, TheScriptAnswersMenusAndTheLogListsThem) {
  const fs::path setup = writeTwoPanes();
  const fs::path script = mFolder / "menus.script";
  // The modifiers "context" and 2 both open the pane's menu here.
  std::ofstream(script) << "menu bring\nclick 50 50 context\ntree order.tree\n"
                        << "menu 'LayerMask/Layer 2'\nclick 50 50 2\ntree masks.tree\n";
  const fs::path log = mFolder / "menus.log";
  const auto result = run({"--context", "memory", "--size", "400x200", "--design", "--setup",
                           setup.string(), "--script", script.string(), "--log", log.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // "bring to front": drawn last, so dumped after its sibling; "Layer 2" toggled off.
  const std::string order = readFileText(mFolder / "order.tree");
  EXPECT_LT(order.find("'Right'"), order.find("'Left'")) << order;
  // "Layer 2" counts from 1 and is bit 1 of the mask, so switching it off turns ffffffff into
  // fffffffd.
  EXPECT_NE(
      readFileText(mFolder / "masks.tree").find("'Left' 10.00 10.00 100.00 100.00 mask=fffffffd"),
      std::string::npos);
  const std::string lines = readFileText(log);
  EXPECT_NE(lines.find("menu 1 Left"), std::string::npos) << lines;
  EXPECT_NE(lines.find("menu chosen"), std::string::npos);
  EXPECT_NE(lines.find("LayerMask/Layer 2"), std::string::npos);
  // A choice that names no item stops the script.
  std::ofstream(script) << "menu Nothing\nclick 50 50 context\n";
  // The error names the script's second line, the click, and not the "menu" command before it: the
  // choice is matched when a menu opens.
  const auto wrong = run(
      {"--context", "memory", "--design", "--setup", setup.string(), "--script", script.string()});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_NE(wrong.output.find("line 2: menu choice 'Nothing' names no single item"),
            std::string::npos)
      << wrong.output;
}

// With --viewman agg the pop-up stays open after the press, so here "menu" follows the click, the
// other way round from the test with stored answers. That leaves room for a picture of the open
// menu between the two commands.
TEST_F(GuiDriver, TheEditorsOwnViewManagerDrawsItsPopupAndTakesClicksAndTyping) {
  // The editor's own pop-up opens offscreen at the press, shows in the picture, and "menu"
  // clicks the submenu's row, then the item's; the edit field takes the typed text.
  const fs::path setup = writeTwoPanes();
  const fs::path script = mFolder / "agg.script";
  // The three pictures are taken before the press, while the menu is open and after the choice.
  // They are compared at the same points below, so no command between them may change the panes
  // there.
  std::ofstream(script) << "png before.png\nclick 50 50 context\npng open.png\n"
                        << "menu 'LayerMask/Layer 2'\npng closed.png\ntree masks.tree\n"
                        << "dblclick 250 50\ntext 'New name'\nenter\ntree renamed.tree\n";
  const fs::path log = mFolder / "agg.log";
  const auto result = run({"--viewman", "agg", "--size", "400x200", "--design", "--setup",
                           setup.string(), "--script", script.string(), "--log", log.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string lines = readFileText(log);
  EXPECT_NE(lines.find("menu chosen"), std::string::npos) << lines;
  EXPECT_NE(lines.find("LayerMask/Layer 2"), std::string::npos) << lines;
  EXPECT_NE(
      readFileText(mFolder / "masks.tree").find("'Left' 10.00 10.00 100.00 100.00 mask=fffffffd"),
      std::string::npos)
      << readFileText(mFolder / "masks.tree");
  const std::string tree = readFileText(mFolder / "renamed.tree");
  // The double click at (250, 50) hits the pane called "Right", which keeps its position at x 200
  // under the new name.
  EXPECT_NE(tree.find("'New name' 200.00"), std::string::npos) << tree;
  // The menu's light grey just inside its top-left corner and at its minimum width, where the
  // editor alone draws something else; after the choice the editor's pixels are back.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{52, 52}, {165, 53}}) {
    // The menu opens at the press at (50, 50). The point (165, 53) is 115 to the right of it,
    // still inside the least width of 120 that the scale test below measures. Two greys are
    // accepted for rounding.
    const std::string open = pixelAt(mFolder / "open.png", x, y);
    EXPECT_TRUE(open == "EFEFEFFF" || open == "F0F0F0FF") << x << "," << y << " " << open;
    EXPECT_NE(pixelAt(mFolder / "before.png", x, y), open);
    // The same pixels as before the press prove that the closed menu was painted over and left
    // nothing behind.
    EXPECT_EQ(pixelAt(mFolder / "closed.png", x, y), pixelAt(mFolder / "before.png", x, y));
  }
  // A choice that is not in the open menu stops the script.
  std::ofstream(script) << "click 50 50 context\nmenu Nothing\n";
  const auto wrong =
      run({"--viewman", "agg", "--design", "--setup", setup.string(), "--script", script.string()});
  // Here the wrong choice itself is the second line, since the menu is already open when the
  // command runs.
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_NE(wrong.output.find("line 2: menu choice 'Nothing' names no single item"),
            std::string::npos)
      << wrong.output;
}

// The run of the pop-up's background grey (0xEE to 0xF2 in each channel) in a picture from (x, y)
// to the right, or down; the cut pixels go through a raw file of the folder.
int menuGreyRun(const fs::path& folder, const fs::path& png, int x, int y, bool down) {
  const fs::path raw = folder / "run.rgb";
  // The cut is one pixel thick and far longer than the pictures; convert trims it to the picture's
  // edge, so the size need not be known here.
  const std::string geometry =
      (down ? "1x10000+" : "10000x1+") + std::to_string(x) + "+" + std::to_string(y);
  // An rgb: file has no header. At 8 bits it is three bytes per pixel in the order of the cut,
  // which the loop below relies on.
  const auto cut = trx_test::runCommand({"convert", png.string(), "-crop", geometry, "+repage",
                                         "-depth", "8", "rgb:" + raw.string()});
  EXPECT_EQ(cut.exitCode, 0) << cut.output;
  const std::string bytes = readFileText(raw);
  int run = 0;
  // The condition needs a complete triple, so an empty file gives 0. The casts to an unsigned type
  // matter because a plain char may be signed, and 0xF0 would then compare as a negative number.
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3, ++run)
    for (std::size_t c = 0; c < 3; ++c)
      if (std::uint8_t(bytes[i + c]) < 0xEE || std::uint8_t(bytes[i + c]) > 0xF2) return run;
  return run;
}

// The same script is run at two scales with two view managers. The menu has to grow with the
// scale, and a click at the scaled place has to hit the same row.
TEST_F(GuiDriver, PopupMenusFollowTheInterfaceScale) {
  // A label's engine menu: "Copy", a separator, "Paste", a separator and "Edit Label...", rows
  // of 20 and 7 units; "Edit Label..." is the row from 54 to 74 units down the menu.
  const fs::path params = fixtureFolder() / "label-menu.params",
                 setup = fixtureFolder() / "label-menu.txt";
  // The second entry of each list also serves as the label in the failure messages, so it has to
  // stay the distinguishing word.
  const std::vector<std::vector<std::string>> viewMans = {{"--viewman", "agg"},
                                                          {"--context", "memory"}};
  for (const auto& viewMan : viewMans) {
    // The first index is the scale less one, the second is 0 for the width and 1 for the height.
    int size[2][2] = {};  // width and height at scale 1 and 2
    for (int scale : {1, 2}) {
      SCOPED_TRACE(viewMan[1] + " at scale " + std::to_string(scale));
      // The menu opens at the press (window pixels); its item is clicked where the scale puts it.
      const int x = 60 * scale, y = 17 * scale;
      const fs::path script = mFolder / "scaled.script", log = mFolder / "scaled.log",
                     open = mFolder / ("open-" + std::to_string(scale) + ".png");
      // The second click goes 64 units below the press, the middle of the row from 54 to 74; at
      // scale 2 that is 128 pixels. A menu whose rows did not scale would be missed and no text
      // entry would open.
      std::ofstream(script) << "chunk Mod:Name 5761726d00\n"
                               "chunk Mod:Menu 0100000000000000436f7079002d00506173746500\n"
                            << "scale " << scale << "\nclick " << x << " " << y << "\npng "
                            << open.string() << "\nclick " << x + 30 * scale << " "
                            << y + 64 * scale << "\n";
      // The log keeps its name through the four runs. Removing it makes sure that the entry found
      // below was written by this run.
      fs::remove(log);
      std::vector<std::string> arguments = {"--size",  "300x200",      "--params", params.string(),
                                            "--setup", setup.string(), "--script", script.string(),
                                            "--log",   log.string()};
      arguments.insert(arguments.begin(), viewMan.begin(), viewMan.end());
      const auto result = run(arguments);
      ASSERT_EQ(result.exitCode, 0) << result.output;
      // The text entry opening is the proof that the click landed on "Edit Label..." and not on a
      // neighbouring row.
      EXPECT_NE(readFileText(log).find("text entry Patch 'Warm' 32"), std::string::npos)
          << readFileText(log);
      // The border takes a pixel at each side at both scales.
      size[scale - 1][0] = menuGreyRun(mFolder, open, x + 1, y + 3 * scale, false) + 2;
      size[scale - 1][1] = menuGreyRun(mFolder, open, x + 3 * scale, y + 1, true) + 2;
    }
    SCOPED_TRACE(viewMan[1]);
    EXPECT_EQ(size[0][0], 120);  // the least width: the texts are narrow
    // Three rows of 20 and two separators of 7 make 74.
    EXPECT_EQ(size[0][1], 74);
    // The doubled menu must be exactly 240 x 148, the border still being one pixel wide: 238 grey
    // pixels and 2 of border.
    EXPECT_EQ(size[1][0], 2 * size[0][0]);
    EXPECT_EQ(size[1][1], 2 * size[0][1]);
  }
}

// "save" writes back into the file given as --setup, so the test works on a copy of the fixture.
// The runs build on each other through that file, and their order matters.
TEST_F(GuiDriver, DesignSavesReadBackAndArrowMovesShowInTheSavedFile) {
  // The fixture saved once (normalised), then loaded and saved again: the same bytes.
  const fs::path setup = mFolder / "panes.txt";
  fs::copy_file(fixtureFolder() / "panes.txt", setup, fs::copy_options::overwrite_existing);
  const fs::path save = mFolder / "save.script";
  std::ofstream(save) << "save\n";
  auto runOn = [&](const fs::path& script) {
    return run({"--context", "memory", "--size", "400x300", "--design", "--setup", setup.string(),
                "--script", script.string()});
  };
  ASSERT_EQ(runOn(save).exitCode, 0);
  // The fixture may be written in another form than the editor's own, for instance without
  // decimals. The first save settles that, and its text is the reference for the comparisons that
  // follow.
  const std::string once = readFileText(setup);
  ASSERT_EQ(runOn(save).exitCode, 0);
  EXPECT_EQ(readFileText(setup), once);
  EXPECT_NE(once.find("CONTROL type='Pane' name='Main' bounds='10.00 10.00 380.00 280.00'"),
            std::string::npos)
      << once;
  // "Main" selected (a click on its free corner), four right arrows, saved: x + 4.
  const fs::path moves = mFolder / "moves.script";
  // The point (385, 285) lies within "Main", which reaches from 10 to 390 and from 10 to 290,
  // close to its corner.
  std::ofstream(moves) << "click 385 285\nkey 29\nkey 29\nkey 29\nkey 29\nsave\n";
  ASSERT_EQ(runOn(moves).exitCode, 0);
  EXPECT_NE(readFileText(setup).find("name='Main' bounds='14.00 10.00 380.00 280.00'"),
            std::string::npos);
  // The same moves undone before the save give the file back.
  std::ofstream(setup, std::ios::binary) << once;
  // The file was put back first, because the run before had saved x as 14. The four arrows are one
  // undo step, so a single undo is enough.
  std::ofstream(moves) << "click 385 285\nkey 29\nkey 29\nkey 29\nkey 29\nkey u alt\nsave\n";
  ASSERT_EQ(runOn(moves).exitCode, 0);
  EXPECT_EQ(readFileText(setup), once);
  // Loaded without --design nothing of the setup is written back.
  ASSERT_EQ(
      run({"--context", "memory", "--setup", setup.string(), "--script", save.string()}).exitCode,
      0);
  // The file is still rewritten, now without a control line. This check comes last because it uses
  // up the setup.
  EXPECT_EQ(readFileText(setup).find("CONTROL type="), std::string::npos);
}

// "escape" drops the typed text and "enter" takes it. Both entries are given the same name, so
// finding "Left" unchanged and "Renamed" at x 200 shows which of the two answers took effect.
TEST_F(GuiDriver, TextEntriesAreAnsweredFromTheScript) {
  const fs::path setup = writeTwoPanes();
  const fs::path script = mFolder / "rename.script";
  std::ofstream(script) << "dblclick 50 50\ntext Renamed\nescape\n"
                        << "dblclick 250 50\ntext Renamed\nenter\ntree renamed.tree\n";
  const fs::path log = mFolder / "rename.log";
  const auto result = run({"--context", "memory", "--size", "400x200", "--design", "--setup",
                           setup.string(), "--script", script.string(), "--log", log.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string tree = readFileText(mFolder / "renamed.tree");
  EXPECT_NE(tree.find("'Left' 10.00"), std::string::npos) << tree;
  EXPECT_NE(tree.find("'Renamed' 200.00"), std::string::npos) << tree;
  // The log line gives the control's name, the text the entry opened with and its length limit.
  EXPECT_NE(readFileText(log).find("text entry Right 'Right' 32"), std::string::npos);
  // Without an open entry the answer is an error.
  std::ofstream(script) << "enter\n";
  // The script's only command is "enter", with no setup and no double click before it, so no entry
  // can be open.
  const auto wrong = run({"--context", "memory", "--script", script.string()});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_NE(wrong.output.find("line 1: no text entry is open"), std::string::npos);
}

// The two lines before the wrong one are valid and show accepted forms: modifier names joined by a
// plus and the number 15. If either were refused, the error would name an earlier line than the
// third. The number 16 is the first one too large.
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
    // The answer to a wrong argument is the usage of that command. The modifiers are in brackets
    // because they may be left out; drag takes none, so its third number is a mistake.
    EXPECT_NE(result.output.find("event.script line 3: " + std::string(c.message)),
              std::string::npos)
        << result.output;
  }
}

// Asking for help is no error, so the status is 0, unlike for the wrong command lines. The line
// about the dump is spelled out since the other tests search for text in that format.
TEST_F(GuiDriver, HelpDescribesTheTreeDump) {
  const auto result = run({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find("mask=<hex> visible=<0|1> layers=<current>/<count> flags=<hex>"),
            std::string::npos);
  EXPECT_NE(result.output.find("load FILE [PARENT]"), std::string::npos);
}

// A change made by "set" or "control" is drawn at the next tick, so each picture is taken after
// one. The value 7 has no layer, and the pane falls back to its first.
TEST_F(GuiDriver, EngineAndControlChangesTurnALayeredPaneAtTheNextStep) {
  const fs::path script = mFolder / "live.script";
  std::ofstream(script) << "png start.png\n"
                           "set Mod:Page 2\ntick\npng two.png\n"
                           "set Mod:Page 7\ntick\npng seven.png\n"
                           "control Paged 1\ncontrol Paged 1\ntick\npng one.png\n"
                           "scale 2\ntick\npng scaled.png\n";
  const fs::path trace = mFolder / "live.trace";
  const auto result = run({"--context", "memory", "--size", "100x40", "--params",
                           (fixtureFolder() / "layered.params").string(), "--setup",
                           (fixtureFolder() / "layered.txt").string(), "--script", script.string(),
                           "--trace", trace.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // The squares of layers 0, 1 and 2 (red, green, blue) over the pane's grey.
  struct Case {
    const char* png;
    // Multiplies the sample points, which are given for scale 1.
    int scale;
    const char* first;
    const char* second;
    const char* third;
  };
  const char* grey = "404040FF";
  const Case cases[] = {
      {"start.png", 1, "FF0000FF", grey, grey}, {"two.png", 1, grey, grey, "0000FFFF"},
      {"seven.png", 1, "FF0000FF", grey, grey},  // no layer 7: the first one
      {"one.png", 1, grey, "00FF00FF", grey},   {"scaled.png", 2, grey, "00FF00FF", grey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png);
    const fs::path png = mFolder / c.png;
    // The points lie 30 units apart, one in each layer's square. The square of the shown layer has
    // its colour, and the other two places show the pane behind them.
    EXPECT_EQ(pixelAt(png, 15 * c.scale, 15 * c.scale), c.first);
    EXPECT_EQ(pixelAt(png, 45 * c.scale, 15 * c.scale), c.second);
    EXPECT_EQ(pixelAt(png, 75 * c.scale, 15 * c.scale), c.third);
  }
  // The engine's changes are not sent back; every change of the user is sent, in order; the
  // scale asks the window for the doubled size.
  EXPECT_EQ(lines(readFileText(trace)),
            (std::vector<std::string>{"view_setParameter 0 Mod:Page 1",
                                      "view_setParameter 0 Mod:Page 1", "window 200x80"}));
}

// The Scripts folder is created but left empty, so there is no setup to load. The editor must
// still start, with a message page of its own and the size 600 x 400.
TEST_F(GuiDriver, ADataFolderWithoutItsSetupStartsTheMessagePageAndKeepsPreferences) {
  const fs::path data = mFolder / "data";
  const fs::path support = mFolder / "support";
  fs::create_directories(data / "Scripts");
  fs::create_directories(support);
  const fs::path script = mFolder / "start.script";
  std::ofstream(script) << "tree start.tree\n"
                           "pref AudioPrefs 'NKS Auto Map' YES\n"
                           "pref AllViews 'Graphics Gamma' 3\n"
                           "scale 1.5\ntick\npng start.png\n";
  const fs::path trace = mFolder / "start.trace";
  const auto result =
      run({"--context", "memory", "--params", (fixtureFolder() / "layered.params").string(),
           "--data", data.string(), "--support", support.string(), "--script", script.string(),
           "--trace", trace.string(), "--log", (mFolder / "start.log").string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string tree = readFileText(mFolder / "start.tree");
  EXPECT_NE(tree.find("'editRootControl' 0.00 0.00 600.00 400.00"), std::string::npos) << tree;
  EXPECT_NE(tree.find("'MsgPane'"), std::string::npos) << tree;
  // The editor follows the scale: 600 x 400 at 1.5.
  const auto size =
      trx_test::runCommand({"identify", "-format", "%wx%h", (mFolder / "start.png").string()});
  // 600 x 1.5 is 900 and 400 x 1.5 is 600.
  EXPECT_EQ(size.output, "900x600");
  // The engine hears of the start and of the engine-side preference, in that order.
  const std::vector<std::string> calls = lines(readFileText(trace));
  // The position of a line in the trace, or the number of lines if it is not there. A missing
  // first line thus fails the comparison below, but a missing second one would pass it, which is
  // why its presence is checked separately.
  const auto at = [&calls](const std::string& line) {
    return std::find(calls.begin(), calls.end(), line) - calls.begin();
  };
  EXPECT_LT(at("intercom AudioMan COM_VIEW_INITIALIZED "),
            at("intercom AudioMan COM_SET_AUDIO_PREF NKS Auto Map:YES"));
  EXPECT_LT(at("intercom AudioMan COM_SET_AUDIO_PREF NKS Auto Map:YES"),
            std::ptrdiff_t(calls.size()));
  // The support folder keeps the editor's preferences.
  const std::string preferences = readFileText(support / "com.Qorv.Trommelux.Preferences.txt");
  // Both preferences are kept in the file, the one sent to the engine as well as the one that
  // concerns the view alone.
  EXPECT_NE(preferences.find("value='AllViews:Graphics Gamma:3'"), std::string::npos)
      << preferences;
  EXPECT_NE(preferences.find("value='AudioPrefs:NKS Auto Map:YES'"), std::string::npos);
}

// The test goes through the saved setup file three times: once to settle its form, once with the
// changes and once with the changes undone.
TEST_F(GuiDriver, TheInspectorShowsTheSelectedControlAndChangesItUndoably) {
  // A data folder whose editor setup holds an inspector with one template row.
  const fs::path data = mFolder / "design-rows";
  // "save" rewrites the setup inside the data folder, so the fixture is copied with its subfolders
  // and the copy is used.
  fs::copy(fixtureFolder() / "design-rows", data, fs::copy_options::recursive);
  const fs::path main = data / "Scripts" / "Trommelux.txt";
  // Each call starts a new process on the same data folder. What one script saved is therefore
  // what the next one loads.
  auto runScript = [&](const std::string& lines) {
    const fs::path script = mFolder / "inspect.script";
    std::ofstream(script) << lines;
    return run({"--context", "memory", "--data", data.string(), "--design", "--size", "400x300",
                "--script", script.string()});
  };
  // The setup as the editor writes it, without the instance counter (clones of rows raise it).
  auto savedSetup = [&] {
    std::string text = readFileText(main);
    // If the counter is not in the file, find gives npos and substr returns the whole text.
    return text.substr(0, text.find("V_PROPERTY name='ObjectInstance'"));
  };
  ASSERT_EQ(runScript("save\n").exitCode, 0);
  const std::string original = savedSetup();
  // 'i' shows the inspector; the click selects the pane, whose ten look properties get rows
  // cloned from the name row; the third row ("Inset", step 1) takes three wheel notches and
  // the name row a new name.
  const std::string change =
      "key i\nclick 50 50\ntree selected.tree\nwheel 345 68 3\ntick 25\n"
      "dblclick 345 30\ntext Renamed\nenter\ntree changed.tree\n";
  auto result = runScript(change + "save\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string selected = readFileText(mFolder / "selected.tree");
  EXPECT_NE(selected.find("'*i*CtrlProperty9' 300.00 222.00 90.00 16.00 mask=1 visible=1"),
            std::string::npos)
      << selected;
  // The ten rows are numbered from 0, so 9 is the last and a row 10 would be one too many.
  EXPECT_EQ(selected.find("'*i*CtrlProperty10'"), std::string::npos);
  EXPECT_NE(selected.find("'*i*CtrlProps' 200.00 20.00 200.00 220.00"), std::string::npos);
  EXPECT_NE(readFileText(mFolder / "changed.tree").find("'Pane' 'Renamed' 10.00 10.00"),
            std::string::npos);
  const std::string changed = savedSetup();
  // The property is saved under the new name of its control, so this one line proves both changes.
  EXPECT_NE(changed.find("PROPERTY control='Renamed' name='Inset' id='0' value='3.00'"),
            std::string::npos)
      << changed;
  // Both changes undone (alt+u twice) and saved: the file as it was.
  std::ofstream(main, std::ios::binary) << original;
  result = runScript(change + "key u alt\nkey u alt\ntree undone.tree\nsave\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(readFileText(mFolder / "undone.tree").find("'Pane' 'Target' 10.00 10.00"),
            std::string::npos);
  // Equal text shows that the undo leaves no trace in the saved setup, apart from the counter that
  // savedSetup cuts off.
  EXPECT_EQ(savedSetup(), original);
}

// The parameter "Txt:Name" takes 32 bytes. A chunk is refused as a whole when it is longer,
// whether the bytes come from a file or from the line, while one that fills it exactly or is
// shorter is accepted.
TEST_F(GuiDriver, ChunkCommandsCheckTheParameterAndTheBytes) {
  // One byte over the limit and exactly at it, so the boundary is tested from both sides.
  std::ofstream(mFolder / "long.bin") << std::string(33, 'x');
  std::ofstream(mFolder / "fits.bin") << std::string(32, 'x');
  struct Case {
    const char* line;
    const char* message;  // null: accepted
  } cases[] = {
      {"chunk Txt:Name", "chunk MODULE:PARAM HEXBYTES|@FILE"},
      {"chunk TxtName 41", "chunk MODULE:PARAM HEXBYTES|@FILE"},
      {"chunk Txt:Nope 41", "no parameter Txt:Nope"},
      {"chunk Mod:Page 41", "Mod:Page is no chunk"},
      {"chunk Txt:Name 414", "chunk HEXBYTES: pairs of hexadecimal digits"},
      {"chunk Txt:Name 4G", "chunk HEXBYTES: pairs of hexadecimal digits"},
      {"chunk Txt:Name @missing.bin", "missing.bin: cannot be read"},
      {"chunk Txt:Name @long.bin", "Txt:Name holds 32 bytes, given more"},
      {"chunk Txt:Name 00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF00",
       "Txt:Name holds 32 bytes, given more"},
      {"chunk Txt:Name @fits.bin", nullptr},
      {"chunk Txt:Name 416263", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const fs::path script = mFolder / "chunk.script";
    std::ofstream(script) << c.line << "\n";
    const auto result =
        run({"--context", "memory", "--params", (fixtureFolder() / "params.txt").string(),
             "--script", script.string()});
    // The cases without a message have to end with status 0.
    EXPECT_EQ(result.exitCode, c.message ? 2 : 0) << result.output;
    if (c.message) {
      EXPECT_NE(result.output.find("chunk.script line 1: " + std::string(c.message)),
                std::string::npos)
          << result.output;
    }
  }
}

TEST_F(GuiDriver, AHostileSnappingChunkReachesASliderAndItsMenuReadsItSafely) {
  // A Snapping block as a preset or a host could hand it over: 16 records whose names fill their
  // 20 bytes without a terminator, and a count of 2^63.
  const fs::path block = mFolder / "snap.bin";
  // The "<" in the format means little endian without padding: 16 records of 4 + 20 bytes are 384,
  // and the 8 bytes of the count make 392.
  const auto python = trx_test::runCommand(
      {"python3", "-c",
       "import struct,sys\n"
       "data = b''.join(struct.pack('<f20s', i / 15.0, bytes([65 + i]) * 20) for i in range(16))\n"
       "data += struct.pack('<Q', 2 ** 63)\n"
       "open(sys.argv[1], 'wb').write(data)\n",
       block.string()});
  ASSERT_EQ(python.exitCode, 0) << python.output;
  // This must equal the size declared for "Snap" below, because a larger chunk would be refused
  // before it reached the slider.
  ASSERT_EQ(fs::file_size(block), 392u);
  std::ofstream(mFolder / "snap.params") << "module Mod 'Module'\n"
                                            "param Mod Val 'Value' 1 0 10 5\n"
                                            "param Mod Snap 'Snapping' 4 0 392 0\n";
  std::ofstream(mFolder / "snap.txt")
      << "CONTROL type='Slider' name='S' bounds='0 0 200 20' parent='root'\n"
         "PROPERTY control='S' name='direction' id='0' value='horizontal'\n"
         "PARAMETER control='S' port='Slider Value' module='Mod' parameter='Val'\n"
         "PARAMETER control='S' port='Snapping' module='Mod' parameter='Snap'\n";
  // The context menu's "set to C..." is the third point, 2/15 of the range.
  std::ofstream(mFolder / "snap.script") << "chunk Mod:Snap @snap.bin\n"
                                            "menu 'set to C'\n"
                                            "click 50 10 context\n";
  // The log lists the menu's items and the trace shows the value the choice sent; the two are
  // checked one after the other.
  const fs::path log = mFolder / "snap.log", trace = mFolder / "snap.trace";
  const auto result =
      run({"--context", "memory", "--params", (mFolder / "snap.params").string(), "--setup",
           (mFolder / "snap.txt").string(), "--script", (mFolder / "snap.script").string(), "--log",
           log.string(), "--trace", trace.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  std::vector<std::string> items;
  // Takes the text after " set to " (8 characters) from each menu line, leaving out the line that
  // reports the choice, which would otherwise count as a further item.
  for (const std::string& line : lines(readFileText(log)))
    if (line.rfind("menu ", 0) == 0 && line.find("menu chosen") == std::string::npos)
      if (const std::size_t at = line.find(" set to "); at != std::string::npos)
        items.push_back(line.substr(at + 8));
  // The count in the block is far larger than the number of records, yet the menu has the 16 that
  // fit.
  ASSERT_EQ(items.size(), 16u);
  // Each name is one letter 20 times, so a name read past its end would show the bytes of the next
  // record here.
  for (std::size_t i = 0; i < items.size(); ++i)
    EXPECT_EQ(items[i], std::string(20, char('A' + i)));  // ascending, cut at 20 bytes
  const std::vector<std::string> traced = lines(readFileText(trace));
  ASSERT_FALSE(traced.empty());
  const std::string prefix = "view_setParameter 0 Mod:Val ";
  // The choice is the script's last act, so its value is on the last line of the trace.
  ASSERT_EQ(traced.back().rfind(prefix, 0), 0u) << traced.back();
  // Item C has index 2 and the value 2/15; on the range from 0 to 10 that is about 1.333. The
  // tolerance covers the rounding of the printed number.
  EXPECT_NEAR(std::stof(traced.back().substr(prefix.size())), 10.0f * 2.0f / 15.0f, 0.01f);
}

// Three labels are double-clicked: one bound to a short text and committed, one bound to a long
// text and cancelled, and one with a fixed text.
TEST_F(GuiDriver, ACaptionLabelEditsItsTextParameterThroughTheTextEntry) {
  const fs::path params = mFolder / "label.params";
  std::ofstream(params) << "module Mod 'Module'\n"
                           "param Mod Name 'Patch Name' 1540 0 32 0\n"
                           "param Mod Notes 'Notes' 1540 0 2000 0\n";
  const fs::path setup = mFolder / "label.txt";
  std::ofstream(setup) << "CONTROL type='Pane' name='Box' bounds='20 20 120 60' parent='root'\n"
                          "CONTROL type='Label' name='Caption' bounds='0 44 120 14' parent='Box'\n"
                          "PROPERTY control='Caption' name='parentLabel' id='0' value='yes'\n"
                          "PARAMETER control='Caption' port='Text' module='Mod' parameter='Name'\n"
                          "CONTROL type='Label' name='Notes' bounds='20 120 200 40' parent='root'\n"
                          "PARAMETER control='Notes' port='Text' module='Mod' parameter='Notes'\n"
                          "CONTROL type='Label' name='Fixed' bounds='20 170 120 14' parent='root'\n"
                          "PROPERTY control='Fixed' name='labeltext' id='0' value='Hello'\n";
  const fs::path script = mFolder / "label.script";
  // The caption lies in "Box", so its bounds count from there: (0, 44) becomes (20, 64) in the
  // window, and the click at y 70 is within its 14 units of height.
  std::ofstream(script) << "dblclick 60 70\ntext 'Warm Pad'\nenter\n"
                        << "dblclick 60 130\ntext 'first second'\nescape\n"
                        << "dblclick 60 175\ntree label.tree\n";
  const fs::path log = mFolder / "label.log";
  const fs::path trace = mFolder / "label.trace";
  const auto result = run({"--context", "memory", "--size", "400x200", "--params", params.string(),
                           "--setup", setup.string(), "--script", script.string(), "--log",
                           log.string(), "--trace", trace.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string tree = readFileText(mFolder / "label.tree");
  EXPECT_NE(tree.find("'Label' 'Caption' 20.00 64.00 120.00 14.00"), std::string::npos) << tree;
  EXPECT_NE(tree.find("text='Warm Pad'"), std::string::npos) << tree;
  // The caption's entry is single-line and 32 long, the long text's 2000-byte one opens 1024;
  // a fixed label outside design mode opens none.
  const std::string logText = readFileText(log);
  // The empty quotes are the text the parameter holds at the start.
  EXPECT_NE(logText.find("text entry Caption '' 32"), std::string::npos) << logText;
  EXPECT_NE(logText.find("text entry Notes '' 1024"), std::string::npos) << logText;
  EXPECT_EQ(logText.find("text entry Fixed"), std::string::npos);
  // Only the committed edit reached the parameter; the trace shows a text parameter's text.
  const std::vector<std::string> calls = lines(readFileText(trace));
  // The exact count shows that the typing is sent once, when "enter" commits it, and not character
  // by character.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "view_setParameter 0 Mod:Name \"Warm Pad\""), 1);
  for (const std::string& call : calls) EXPECT_EQ(call.find("Mod:Notes"), std::string::npos);
}

// Both choices start from the same menu and differ in where the answer goes: "Edit Label..." is
// the editor's own entry and changes the name, the engine's entries are answered through the menu
// parameter.
TEST_F(GuiDriver, ALabelsEngineMenuOffersEditLabelAndAnswersTheOtherEntries) {
  // The engine fills the menu block with "Copy", a separator and "Paste" (present flag, the
  // chosen entry, NUL-ended entries).
  const fs::path params = fixtureFolder() / "label-menu.params",
                 setup = fixtureFolder() / "label-menu.txt";
  const std::string engine =
      "chunk Mod:Name 5761726d00\n"
      "chunk Mod:Menu 0100000000000000436f7079002d00506173746500\n";
  struct Case {
    const char* choice;
    bool edits;  // the entry opens and the new name reaches the parameter
  } cases[] = {{"'Edit Label...'", true}, {"Paste", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    const fs::path script = mFolder / "menu.script", log = mFolder / "menu.log",
                   trace = mFolder / "menu.trace";
    // The second press finds the holder empty: no menu again.
    std::ofstream(script) << engine << "menu " << c.choice << "\nclick 60 17\n"
                          << (c.edits ? "text 'Bright Pad'\nenter\n" : "")
                          << "click 60 17\ntree menu.tree\n";
    // Both files keep their names through the two cases, so what the first one wrote must not be
    // found in the second.
    fs::remove(log), fs::remove(trace);
    const auto result = run({"--context", "memory", "--size", "200x60", "--params", params.string(),
                             "--setup", setup.string(), "--script", script.string(), "--log",
                             log.string(), "--trace", trace.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::vector<std::string> items;
    for (const std::string& line : lines(readFileText(log)))
      if (line.rfind("menu ", 0) == 0) items.push_back(line);
    // Six lines and no more also show that the second press opened no menu, as that would have
    // listed further items.
    ASSERT_EQ(items.size(), 6u) << readFileText(log);  // four entries, a separator, the choice
    // The lines at 1 and 3 are the separators, and the line at 5 reports the choice.
    EXPECT_NE(items[0].find("Copy"), std::string::npos);
    EXPECT_NE(items[2].find("Paste"), std::string::npos);
    EXPECT_NE(items[4].find("Edit Label..."), std::string::npos);
    EXPECT_NE(items[5].find(c.edits ? "Edit Label..." : "Paste"), std::string::npos) << items[5];
    const std::string logText = readFileText(log);
    // Compares two truths, so the entry has to be absent for "Paste" just as it has to be present
    // for the edit.
    EXPECT_EQ(logText.find("text entry Patch 'Warm' 32") != std::string::npos, c.edits) << logText;
    // The edit sends the name, a menu entry sends the answered block back.
    const std::vector<std::string> calls = lines(readFileText(trace));
    // Counts the trace lines of one parameter; the blanks around the name keep a longer name with
    // the same beginning from matching.
    auto sent = [&](const std::string& parameter) {
      return std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
        return call.find(" Mod:" + parameter + " ") != std::string::npos;
      });
    };
    // The two counts are opposites: an edit must not send the menu block, and an engine entry must
    // not touch the name.
    EXPECT_EQ(sent("Name"), c.edits ? 1 : 0);
    EXPECT_EQ(sent("Menu"), c.edits ? 0 : 1);
    EXPECT_EQ(readFileText(mFolder / "menu.tree").find("text='Bright Pad'") != std::string::npos,
              c.edits);
  }
}

// The two labels have the same text, size and background, and only "Red" sets a colour for its
// text. A difference in redness between them therefore comes from that colour alone.
TEST_F(GuiDriver, ALabelPaintsItsBackgroundAndItsTextInItsColours) {
  const fs::path setup = mFolder / "colours.txt";
  std::ofstream(setup) << "CONTROL type='Label' name='Red' bounds='10 10 160 30' parent='root'\n"
                          "PROPERTY control='Red' name='labeltext' id='0' value='WWWWWWWW'\n"
                          "PROPERTY control='Red' name='colours' id='0' value='greyC0'\n"
                          "PROPERTY control='Red' name='colours' id='1' value='red'\n"
                          "PROPERTY control='Red' name='displayTextSize' id='0' value='20'\n"
                          "CONTROL type='Label' name='Plain' bounds='10 50 160 30' parent='root'\n"
                          "PROPERTY control='Plain' name='labeltext' id='0' value='WWWWWWWW'\n"
                          "PROPERTY control='Plain' name='colours' id='0' value='greyC0'\n"
                          "PROPERTY control='Plain' name='displayTextSize' id='0' value='20'\n";
  const fs::path script = mFolder / "colours.script";
  std::ofstream(script) << "png one.png\nscale 2\ntick\npng two.png\n";
  const auto result = run({"--context", "agg", "--size", "200x100", "--setup", setup.string(),
                           "--script", script.string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // The mean of red less green over a label's rectangle: above zero only for red text.
  auto redness = [](const fs::path& png, int scale, int y) {
    // The label's 160 x 30 rectangle, multiplied by the scale: 320x60+20+20 for the upper one at
    // scale 2.
    const std::string crop = std::to_string(160 * scale) + "x" + std::to_string(30 * scale) + "+" +
                             std::to_string(10 * scale) + "+" + std::to_string(y * scale);
    // The grey background and black text have equal red and green and add nothing to the mean. Red
    // text raises it, however its edges are smoothed, so no exact glyph pixel has to be known.
    const auto out = trx_test::runCommand({"convert", png.string(), "-crop", crop, "+repage",
                                           "-format", "%[fx:mean.r-mean.g]", "info:"});
    return std::stod(out.output);
  };
  // The scale of the second picture doubles the sample points and the rectangle, so the same two
  // checks cover both pictures.
  for (const int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    const fs::path png = mFolder / (scale == 1 ? "one.png" : "two.png");
    // The corners are the background; the text lies in the middle.
    EXPECT_EQ(pixelAt(png, 11 * scale, 11 * scale), "C0C0C0FF");
    EXPECT_EQ(pixelAt(png, 11 * scale, 51 * scale), "C0C0C0FF");
    EXPECT_GT(redness(png, scale, 10), 0.01);
    EXPECT_NEAR(redness(png, scale, 50), 0.0, 0.001);  // black text
  }
}

}  // namespace
}  // namespace gui_driver_test_cpp
