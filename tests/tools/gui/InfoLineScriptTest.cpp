// The information line driven through trommelux-gui scripts: a sound-set job's progress shown
// while it runs, kept six seconds of the fake clock after it finished, then the idle line again;
// and the script errors of the progress and clock commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "GuiDriverTestSupport.h"

namespace info_line_script_test_cpp {
namespace {

namespace {

namespace fs = std::filesystem;

using trx_test::readFileText;

class InfoLineScripts : public trx_gui_test::DriverFolderTest {
 protected:
  InfoLineScripts() : DriverFolderTest("gui-info") {
    std::ofstream(mFolder / "setup.txt")
        << "CONTROL type='InfoDisplay' name='Info' bounds='10 10 280 30' parent='root'\n";
  }
  trx_test::CommandResult run(const std::string& script) {
    std::ofstream(mFolder / "run.script") << script;
    return trx_test::runCommand({trx_test::testPath("TRX_GUI_PROGRAM"), "--size", "300x50",
                                 "--setup", (mFolder / "setup.txt").string(), "--script",
                                 (mFolder / "run.script").string()});
  }
  std::string png(const char* name) { return readFileText(mFolder / name); }
};

}  // namespace

TEST_F(InfoLineScripts, AFinishedJobStaysSixSecondsThenTheLineIsIdleAgain) {
  const auto result =
      run("tick\npng idle.png\n"
          "progress 'Installing Bass Set' 42 2 3\ntick\npng running.png\n"
          "progress 'Installing Bass Set' 100 3 3 done\ntick\npng done.png\n"
          "clock 5999\ntick\npng lingering.png\n"
          "clock 1\ntick\npng after.png\n"
          // A new job after the finished one is shown again.
          "progress 'Installing Keys' 10 1 2\ntick\npng second.png\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string idle = png("idle.png");
  ASSERT_FALSE(idle.empty());
  EXPECT_NE(png("running.png"), idle);
  EXPECT_NE(png("done.png"), png("running.png"));
  EXPECT_EQ(png("lingering.png"), png("done.png"));
  EXPECT_EQ(png("after.png"), idle);
  EXPECT_NE(png("second.png"), idle);
}

TEST_F(InfoLineScripts, BadProgressAndClockArgumentsEndTheScript) {
  const char* const scripts[] = {
      "progress 'Job' 42 2\n",
      "progress 'Job' 101 1 1\n",
      "progress 'Job' -1 1 1\n",
      "progress 'Job' 5 1 1 later\n",
      "progress 'Job' x 1 1\n",
      "clock\n",
      "clock -5\n",
      "clock 1e12\n",
      "clock soon\n",
  };
  for (const char* script : scripts) {
    const auto result = run(script);
    EXPECT_NE(result.exitCode, 0) << script;
    EXPECT_NE(result.output.find("line 1"), std::string::npos) << script << result.output;
  }
}

TEST_F(InfoLineScripts, ChoosingInitHandsTheInitStateToTheEngine) {
  std::ofstream(mFolder / "core.params") << "module PCore 'Core'\n"
                                            "param PCore PFile 'preset file' 1540 0 256 0\n"
                                            "param PCore PFold 'preset folder' 1540 0 256 0\n";
  std::ofstream(mFolder / "run.script") << "menu init\nclick 20 20\n";
  const auto result = trx_test::runCommand(
      {trx_test::testPath("TRX_GUI_PROGRAM"), "--size", "300x50", "--params",
       (mFolder / "core.params").string(), "--setup", (mFolder / "setup.txt").string(), "--script",
       (mFolder / "run.script").string(), "--trace", (mFolder / "run.trace").string(), "--log",
       (mFolder / "run.log").string()});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string trace = readFileText(mFolder / "run.trace");
  const std::string log = readFileText(mFolder / "run.log");
  // One state, traced with its size (the text and its terminator), its text in the log.
  const std::string head = "setStateInfo Presets ";
  const std::size_t line = trace.find(head);
  ASSERT_NE(line, std::string::npos) << trace;
  EXPECT_EQ(trace.find(head, line + 1), std::string::npos) << trace;
  const std::size_t size = std::stoul(trace.substr(line + head.size()));
  const std::string logged = "setStateInfo Presets: ";
  const std::size_t at = log.find(logged);
  ASSERT_NE(at, std::string::npos) << log;
  ASSERT_GT(size, 1u);
  const std::string state = log.substr(at + logged.size(), size - 1);
  EXPECT_EQ(state.front(), '\n') << state;
  const std::string tail = "#cm=main\nCcOp=100.00\n \n";
  ASSERT_GE(state.size(), tail.size());
  EXPECT_EQ(state.substr(state.size() - tail.size()), tail) << state;
  // The file and folder are set before the state, and the engine is told after it.
  EXPECT_LT(trace.find("PCore:PFile"), line) << trace;
  EXPECT_LT(trace.find("PCore:PFold"), line) << trace;
  EXPECT_GT(trace.find("intercom AudioMan SET_PLUGIN_INIT_STATE"), line) << trace;
  EXPECT_NE(trace.find("intercom AudioMan SET_PLUGIN_INIT_STATE"), std::string::npos) << trace;
}

namespace {

// A "Presets" list with a library (the parameters name PCore:GFile), a folder "lib" holding one
// preset and two presets to drag from "in" (and a text file that is no preset).
class InfoLineDrops : public InfoLineScripts {
 protected:
  InfoLineDrops() {
    std::ofstream(mFolder / "core.params") << "module PCore 'Core'\n"
                                              "param PCore GFile 'file' 1540 0 256 0\n";
    fs::create_directories(mFolder / "lib");
    fs::create_directories(mFolder / "in");
    for (const char* name : {"in/Fat.qvp", "in/Thin.qvp", "lib/Fat.qvp"})
      std::ofstream(mFolder / name) << "#AM=Trommelux\n#cm=main\nCcOp=50.00\n";
    std::ofstream(mFolder / "in/notes.txt") << "not a preset\n";
    // An opaque line: each picture shows only what the line draws now.
    std::ofstream(mFolder / "setup.txt", std::ios::app)
        << "PROPERTY control='Info' name='colours' id='0' value='white'\n";
  }
  trx_test::CommandResult drive(const std::string& script) {
    std::ofstream(mFolder / "run.script") << script;
    return trx_test::runCommand({trx_test::testPath("TRX_GUI_PROGRAM"), "--size", "300x50",
                                 "--params", (mFolder / "core.params").string(), "--setup",
                                 (mFolder / "setup.txt").string(), "--script",
                                 (mFolder / "run.script").string(), "--trace",
                                 (mFolder / "run.trace").string()});
  }
  std::string trace() { return readFileText(mFolder / "run.trace"); }
};

}  // namespace

TEST_F(InfoLineDrops, FeedbackForOnePresetFileOfAReadyLibrary) {
  const std::string lib = (mFolder / "lib").string();
  struct Case {
    const char* library;
    const char* drag;
    std::string feedback;
  } const cases[] = {
      {"", "in/Fat.qvp", "0 Not Allowed"},  // no library yet
      {"library 5 A\n", "in/Fat.qvp", "0 Not Allowed"},
      {"library 6 A\n", "in/Fat.qvp", "1 Load Preset"},
      {"library 6 A\n", "in/Fat.qvp in/Thin.qvp", "0 Not Allowed"},
      {"library 6 A\n", "in/notes.txt", "0 Not Allowed"},
      {"library 6 A\n", "in/Fat.qvp 1 from B", "0 Not Allowed"},
      {"library 6 A\n", "in/Fat.qvp 1 from A", "1 Load Preset"},
      {"library 6 A\n", "in/Fat.qvp 2", "0 Not Allowed"},  // a move only: nothing it offers
      {"library 6 A\npresets lib\n", "in/Fat.qvp 7", "4 Load & Copy to " + lib},
      {"library 6 A\npresets lib\n", "in/Fat.qvp 3", "1 Load Preset"},
      {"library 6 A\n", "in/Fat.qvp 7", "1 Load Preset"},  // no folder on disk to copy into
  };
  for (const Case& c : cases) {
    const auto result = drive(std::string(c.library) + "dragfiles 20 20 " + c.drag + "\n");
    ASSERT_EQ(result.exitCode, 0) << c.drag << result.output;
    EXPECT_NE(trace().find("dragfeedback " + c.feedback + "\n"), std::string::npos)
        << c.library << c.drag << "\n"
        << trace();
  }
}

TEST_F(InfoLineDrops, DropsLoadTheFileOrItsCopyAndARefusedDropTouchesNothing) {
  // A copy drop: the file is copied beside the folder's own "Fat" and the copy is loaded; the
  // line shows the hint while the drag is over it and is idle again after the drop.
  auto result = drive(
      "library 6 A\npresets lib\ntick\npng idle.png\n"
      "dragfiles 20 20 in/Fat.qvp 7\ntick\npng hint.png\n"
      "drop 20 20\ntick\npng after.png\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string copy = (mFolder / "lib" / "Fat 2.qvp").string();
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_NE(trace().find("list Presets loadPresetFromPath " + copy + "\ndrop taken"),
            std::string::npos)
      << trace();
  EXPECT_TRUE(png("hint.png") != png("idle.png"));
  EXPECT_TRUE(png("after.png") == png("idle.png"));

  // A plain drop loads the dragged file itself and copies nothing.
  result = drive("library 6 A\ndragfiles 20 20 in/Thin.qvp\ndrop 20 20\n");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(
      trace().find("loadPresetFromPath " + (mFolder / "in" / "Thin.qvp").string() + "\ndrop taken"),
      std::string::npos)
      << trace();

  // Two files, a foreign source, or a library that went busy during the drag: refused, nothing
  // loaded or copied.
  for (const char* script :
       {"library 6 A\npresets lib\ndragfiles 20 20 in/Fat.qvp in/Thin.qvp 7\n",
        "library 6 A\npresets lib\ndragfiles 20 20 in/Thin.qvp 7 from B\n",
        "library 6 A\npresets lib\ndragfiles 20 20 in/Thin.qvp 7\nlibrary 3\n"}) {
    result = drive(std::string(script) + "drop 20 20\n");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(trace().find("drop refused"), std::string::npos) << script << trace();
    EXPECT_EQ(trace().find("loadPresetFromPath"), std::string::npos) << script << trace();
    EXPECT_FALSE(fs::exists(mFolder / "lib" / "Thin.qvp")) << script;
  }
}

TEST_F(InfoLineDrops, BadDragCommandsEndTheScript) {
  for (const char* script :
       {"dragover 20 20\n", "drop 20 20\n", "dragfiles 20 20\n", "dragfiles x 20 in/Fat.qvp\n",
        "dragfiles 20 20 in/Fat.qvp 99\n", "library\n", "library 6 A B\n", "presets\n"}) {
    const auto result = drive(script);
    EXPECT_NE(result.exitCode, 0) << script;
    EXPECT_NE(result.output.find("line 1"), std::string::npos) << script << result.output;
  }
}

// The product's own "Presets" list on its library (a data folder): a folder "Lib" on disk holding
// one preset, and presets to drag from "in", one of them made by another product.
class InfoLineOnTheLibrary : public trx_gui_test::DriverFolderTest {
 protected:
  InfoLineOnTheLibrary() : DriverFolderTest("gui-info-library") {
    fs::create_directories(mFolder / "data/Scripts");
    std::ofstream(mFolder / "data/Scripts/Trommelux.txt")
        << "CONTROL type='InfoDisplay' name='Info' bounds='10 10 280 30' parent='root'\n";
    fs::create_directories(mLib);
    fs::create_directories(mFolder / "in");
    std::ofstream(mLib / "Fat.qvp") << "#AM=Trommelux\n#cm=main\nCcOp=50.00\n";
    std::ofstream(mFolder / "in/Warm.qvp") << "#AM=Trommelux\n#cm=main\nCcOp=60.00\n";
    std::ofstream(mFolder / "in/Foreign.qvp") << "#AM=Elsewhere\n#cm=main\nCcOp=60.00\n";
  }
  trx_test::CommandResult drive(const std::string& script) {
    std::ofstream(mFolder / "run.script") << "waitlibrary\nfolder " << kLibTreePath << "\n"
                                          << script;
    return trx_gui_test::runDriver(
        {"--engine", "--size", "300x50", "--setup",
         (mFolder / "data/Scripts/Trommelux.txt").string(), "--root", (mFolder / "root").string(),
         "--data", (mFolder / "data").string(), "--script", (mFolder / "run.script").string(),
         "--trace", (mFolder / "run.trace").string(), "--log", (mFolder / "run.log").string()});
  }
  std::string trace() { return readFileText(mFolder / "run.trace"); }
  // The folder tree's path of "Lib" (the list shows it).
  static constexpr const char* kLibTreePath = "\\Local\\Lib";
  const fs::path mLib = mFolder / "root/plugins/Trommelux.data/Presets/Trommelux/Lib";
};

TEST_F(InfoLineOnTheLibrary, TakesOnePresetFileLoadingItOrItsCopyAndRefusesAForeignOne) {
  const std::string warm = (mFolder / "in/Warm.qvp").string();
  const std::string copy = (mLib / "Warm.qvp").string();
  struct Case {
    const char* name;
    std::string drag;
    std::string feedback;
    bool taken;
    std::string loaded;  // the file whose name the core's "PFile" gets
  } const cases[] = {
      {"copy", "in/Warm.qvp 7", "4 Load & Copy to " + mLib.string(), true, "Warm.qvp"},
      {"load", "in/Warm.qvp 1", "1 Load Preset", true, "Warm.qvp"},
      {"foreign", "in/Foreign.qvp 1", "1 Load Preset", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(copy);
    const auto result = drive("dragfiles 20 20 " + c.drag + "\ndrop 20 20\n");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string lines = trace();
    EXPECT_NE(lines.find("dragfeedback " + c.feedback + "\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(c.taken ? "drop taken\n" : "drop refused\n"), std::string::npos) << lines;
    const std::size_t file = lines.find("PCore:PFile");
    if (c.taken) {
      ASSERT_NE(file, std::string::npos) << lines;
      EXPECT_NE(lines.find(c.loaded, file), std::string::npos) << lines;
    } else {
      EXPECT_EQ(file, std::string::npos) << lines;
      EXPECT_NE(lines.find("dialog Drag & Drop Error | Presets in drag are designed for a "
                           "different product."),
                std::string::npos)
          << lines;
    }
    // Only the copy drop writes into the folder on show.
    EXPECT_EQ(fs::exists(copy), std::string(c.name) == "copy");
  }
  EXPECT_TRUE(fs::exists(warm));
}

}  // namespace
}  // namespace info_line_script_test_cpp
