#pragma once
// Test support for the tests that run trommelux-gui as a program: the fixture and golden folders,
// a temporary folder per test, the driver's command line over a fixture, and a run's pictures at
// scale 1 and 2 judged against their golden pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "FileText.h"
#include "GoldenPicture.h"
#include "RunCommand.h"
#include "TestPaths.h"

namespace trx_gui_test {

inline std::filesystem::path fixtureFolder() { return trx_test::testPath("TRX_GUI_FIXTURES"); }
inline std::filesystem::path goldenFolder() { return fixtureFolder() / ".." / "golden"; }

// The lines of a file, without their ends.
inline std::vector<std::string> fileLines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The quoted field of a tree dump's line ("tree" command) that starts at or after `at`; `at`
// moves behind it.
inline std::string quotedField(const std::string& line, std::size_t& at) {
  const std::size_t open = line.find('\'', at);
  const std::size_t close = line.find('\'', open + 1);
  at = close + 1;
  return line.substr(open + 1, close - open - 1);
}

// Writes the floats to a file as they lie in memory, a block a chunk command reads ("@file").
inline void writeFloats(const std::filesystem::path& path, const std::vector<float>& values) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * 4));
}

// The colour of one pixel as ImageMagick names it in hexadecimal, e.g. "FF0000FF".
inline std::string pixelAt(const std::filesystem::path& png, int x, int y) {
  const std::string format = "%[hex:p{" + std::to_string(x) + "," + std::to_string(y) + "}]";
  return trx_test::runCommand({"convert", png.string(), "-format", format, "info:"}).output;
}

// Runs trommelux-gui with the arguments; its exit code and output.
inline trx_test::CommandResult runDriver(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), trx_test::testPath("TRX_GUI_PROGRAM"));
  return trx_test::runCommand(arguments);
}

// The arguments that draw a parameter file and a setup in a context of a size under a script,
// then the further arguments.
inline std::vector<std::string> fixtureArguments(const std::string& context,
                                                 const std::string& size,
                                                 const std::filesystem::path& params,
                                                 const std::filesystem::path& setup,
                                                 const std::filesystem::path& script,
                                                 const std::vector<std::string>& more = {}) {
  std::vector<std::string> arguments = {"--context", context,         "--size",  size,
                                        "--params",  params.string(), "--setup", setup.string(),
                                        "--script",  script.string()};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// The script lines that write the picture "<name>-1.png", then at scale 2 after the tick
// command "<name>-2.png".
inline std::string picturesAtBothScales(const std::string& name, const std::string& tick = "tick") {
  return "png " + name + "-1.png\nscale 2\n" + tick + "\npng " + name + "-2.png\n";
}

// A test's own temporary folder ("trx-<name>-<pid>"), removed with the test.
class DriverFolderTest : public testing::Test {
 protected:
  explicit DriverFolderTest(const std::string& name)
      : mFolder(std::filesystem::temp_directory_path() /
                ("trx-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(mFolder);
  }
  ~DriverFolderTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(mFolder, ignored);
  }

  // Runs the driver on the fixture "<fixture>.params" with "<fixture>.txt" in a context of a size
  // under the script (written to the folder as scriptName), then the further arguments.
  trx_test::CommandResult runFixture(const std::string& fixture, const std::string& context,
                                     const std::string& size, const std::string& scriptName,
                                     const std::string& script,
                                     const std::vector<std::string>& more) const {
    std::ofstream(mFolder / scriptName) << script;
    return runDriver(fixtureArguments(context, size, fixtureFolder() / (fixture + ".params"),
                                      fixtureFolder() / (fixture + ".txt"), mFolder / scriptName,
                                      more));
  }

  std::filesystem::path mFolder;
};

// The arguments of a run on the engine (LibraryDriverTest::runOnEngine): the data folder and the
// library's root or not, the files (in the test's folder) the trace and the debug log go to, if
// any, and further arguments.
struct EngineRun {
  bool data = true, root = true;
  std::string trace, log;
  std::vector<std::string> more;
};

// A test of the driver on the product's engine and its preset library: the folder's
// "data/Scripts/main.txt" is the setup (the host's pane unless the test gives another), "data"
// the data folder and "root" the root the library's folders are found below.
class LibraryDriverTest : public DriverFolderTest {
 protected:
  explicit LibraryDriverTest(
      const std::string& name,
      const std::string& setup = "CONTROL type='Pane' name='Host' parent='root'\n")
      : DriverFolderTest(name) {
    std::filesystem::create_directories(data() / "Scripts");
    std::ofstream(this->setup()) << setup;
  }
  std::filesystem::path data() const { return mFolder / "data"; }
  std::filesystem::path setup() const { return data() / "Scripts" / "main.txt"; }
  std::filesystem::path root() const { return mFolder / "root"; }
  // The product's library folder and user folder below the root.
  std::filesystem::path local() const {
    return root() / "plugins/Trommelux.data/Presets/Trommelux";
  }
  std::filesystem::path user() const {
    return root() / "plugins/Trommelux.data/UserPresets/Trommelux";
  }

  // Writes a preset file below the library folder (file: its path there), its folders made.
  void writePreset(const std::string& file, const std::string& text) const {
    std::filesystem::create_directories((local() / file).parent_path());
    std::ofstream(local() / file, std::ios::binary) << text;
  }

  // Runs the driver in the memory context on the engine with the setup and the script (written to
  // the folder as scriptName), and the run's further arguments.
  trx_test::CommandResult runOnEngine(const std::string& scriptName, const std::string& script,
                                      const EngineRun& run = {}) const {
    std::ofstream(mFolder / scriptName) << script;
    std::vector<std::string> arguments = {trx_test::testPath("TRX_GUI_PROGRAM"),
                                          "--context",
                                          "memory",
                                          "--engine",
                                          "--setup",
                                          setup().string(),
                                          "--script",
                                          (mFolder / scriptName).string()};
    if (run.data) arguments.insert(arguments.end(), {"--data", data().string()});
    if (run.root) arguments.insert(arguments.end(), {"--root", root().string()});
    if (!run.trace.empty())
      arguments.insert(arguments.end(), {"--trace", (mFolder / run.trace).string()});
    if (!run.log.empty())
      arguments.insert(arguments.end(), {"--log", (mFolder / run.log).string()});
    arguments.insert(arguments.end(), run.more.begin(), run.more.end());
    return trx_test::runCommand(arguments);
  }
};

// Installs the shipped data folder ("Trommelux.data") into a folder, as scripts/install-data does.
inline void installDataFolder(const std::filesystem::path& at) {
  const auto installed =
      trx_test::runCommand({trx_test::testPath("TRX_INSTALL_DATA"), at.string()});
  EXPECT_EQ(installed.exitCode, 0) << installed.output;
}

// A test of the driver on the shipped panel over the engine: the data folder is installed into
// the test's folder.
class PanelDriverTest : public DriverFolderTest {
 protected:
  explicit PanelDriverTest(const std::string& name) : DriverFolderTest(name) {
    installDataFolder(mFolder);
  }
  // Runs the panel with the script (written to the folder as "steps.script"); the trace and the
  // debug log go to the files of the folder so named (none where empty), then the further
  // arguments.
  trx_test::CommandResult runPanel(const std::string& script, const std::string& trace,
                                   const std::string& log,
                                   const std::vector<std::string>& more = {}) const {
    std::ofstream(mFolder / "steps.script") << script;
    std::vector<std::string> arguments = {"--engine", "--data",
                                          (mFolder / "Trommelux.data").string(), "--script",
                                          (mFolder / "steps.script").string()};
    if (!trace.empty()) arguments.insert(arguments.end(), {"--trace", (mFolder / trace).string()});
    if (!log.empty()) arguments.insert(arguments.end(), {"--log", (mFolder / log).string()});
    arguments.insert(arguments.end(), more.begin(), more.end());
    return runDriver(arguments);
  }
};

// Writes a fixture under a theme's palette to out: the COLOUR and COL_ELEMENT lines of the
// theme's file ("Trommelux<theme>.txt" in the data folder's Scripts), then the fixture.
inline void writeThemedSetup(const std::filesystem::path& out, const std::string& theme,
                             const std::filesystem::path& fixture) {
  const auto scripts = std::filesystem::path(trx_test::testPath("TRX_DATA_FOLDER")) / "Scripts";
  std::istringstream palette(trx_test::readFileText(scripts / ("Trommelux" + theme + ".txt")));
  std::ofstream setup(out);
  for (std::string line; std::getline(palette, line);)
    if (line.rfind("COLOUR ", 0) == 0 || line.rfind("COL_ELEMENT ", 0) == 0) setup << line << "\n";
  setup << trx_test::readFileText(fixture);
}

// Runs the driver on the fixture "<name>.params" with "<name>.txt" under a theme's palette and
// the script (written to the folder as "<name>.script"), at the window size; the debug log goes
// to folder/log and the host-call trace to folder/trace.
inline trx_test::CommandResult runThemedFixture(const std::filesystem::path& folder,
                                                const std::string& name, const std::string& context,
                                                const std::string& size, const std::string& script,
                                                const std::string& theme) {
  writeThemedSetup(folder / "setup.txt", theme, fixtureFolder() / (name + ".txt"));
  std::ofstream(folder / (name + ".script")) << script;
  return runDriver(fixtureArguments(
      context, size, fixtureFolder() / (name + ".params"), folder / "setup.txt",
      folder / (name + ".script"),
      {"--log", (folder / "log").string(), "--trace", (folder / "trace").string()}));
}

// Runs the driver on the engine over the library below folder/root: the fixture "<fixture>.txt"
// under a theme's palette is the data folder's own setup (folder/data/Scripts/Trommelux.txt; given
// again with --setup it would load a second copy, without the library, over the first), and the
// script is written to the folder as scriptName; the window has the size, and the debug log goes
// to folder/log.
inline trx_test::CommandResult runThemedOnEngine(
    const std::filesystem::path& folder, const std::string& context, const std::string& theme,
    const std::string& fixture, const std::string& size, const std::string& scriptName,
    const std::string& script) {
  writeThemedSetup(folder / "data/Scripts/Trommelux.txt", theme,
                   fixtureFolder() / (fixture + ".txt"));
  std::ofstream(folder / scriptName) << script;
  return runDriver({"--context", context, "--engine", "--size", size, "--script",
                    (folder / scriptName).string(), "--root", (folder / "root").string(), "--data",
                    (folder / "data").string(), "--log", (folder / "log").string()});
}

// A test of the driver on one fixture in a theme's palette, in a temporary folder of the fixture's
// name: run(context, script, theme) is runThemedFixture over "<fixture>" at the window size.
class ThemedFixtureTest : public DriverFolderTest {
 protected:
  ThemedFixtureTest(const std::string& fixture, const std::string& size)
      : DriverFolderTest(fixture), mFixture(fixture), mSize(size) {}
  trx_test::CommandResult run(const std::string& context, const std::string& script,
                              const std::string& theme = "Dark") const {
    return runThemedFixture(mFolder, mFixture, context, mSize, script, theme);
  }

 private:
  std::string mFixture, mSize;
};

// The pixels in which a rectangle (x, y, w, h in picture pixels) of two pictures of the folder
// differs; the cut rectangles are left in the folder as "cut-<name>".
inline long differingInRect(const std::filesystem::path& folder, const std::string& a,
                            const std::string& b, int x, int y, int w, int h) {
  const std::string geometry = std::to_string(w) + "x" + std::to_string(h) + "+" +
                               std::to_string(x) + "+" + std::to_string(y);
  for (const std::string& name : {a, b}) {
    const auto cut = trx_test::runCommand({"convert", (folder / name).string(), "-crop", geometry,
                                           "+repage", (folder / ("cut-" + name)).string()});
    EXPECT_EQ(cut.exitCode, 0) << cut.output;
  }
  return trx_test::differingPixels(folder / ("cut-" + a), folder / ("cut-" + b));
}

// A context to draw in and the differing pixels allowed at scale 1 and 2: the memory context
// draws pixel for pixel the same in every build, AGG's shapes and text may differ by rounding.
struct GoldenCase {
  const char* context;
  long tolerance1, tolerance2;
};

// Expects "<picture>-1.png" and "<picture>-2.png" of the folder to equal the golden pictures
// "<golden>-1.png" and "<golden>-2.png" within the case's tolerances.
inline void expectGoldenAtBothScales(const std::filesystem::path& folder,
                                     const std::string& picture, const std::string& golden,
                                     const GoldenCase& c) {
  for (int scale : {1, 2}) {
    const std::string suffix = "-" + std::to_string(scale) + ".png";
    trx_test::expectGolden(folder / (picture + suffix), goldenFolder() / (golden + suffix),
                           scale == 1 ? c.tolerance1 : c.tolerance2);
  }
}

// The golden pictures' name of a run, lower case: "<name>-<context>", then "-<theme>" where the
// run had a theme's palette.
inline std::string goldenName(const std::string& name, const std::string& context,
                              const std::string& theme = "") {
  std::string golden = name + "-" + context + (theme.empty() ? "" : "-" + theme);
  for (char& ch : golden) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return golden;
}

// Runs run(context) with the memory context (pixel-exact) and AGG (within agg's tolerances); each
// run must succeed, then check(the case) judges what it wrote.
template <class Run, class Check>
void forEachGoldenContext(const GoldenCase& agg, Run&& run, Check&& check) {
  for (const GoldenCase& c : {GoldenCase{"memory", 0, 0}, agg}) {
    SCOPED_TRACE(c.context);
    const trx_test::CommandResult result = run(c.context);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    check(c);
  }
}

// Runs run(context) with the memory context (pixel-exact) and AGG (within agg's tolerances); each
// run must succeed and write "<picture>-1.png" and "-2.png" to the folder, equal to the goldens
// "<golden>-<context>-1.png" and "-2.png".
template <class Run>
void expectRunGoldens(const std::filesystem::path& folder, const std::string& picture,
                      const std::string& golden, const GoldenCase& agg, Run&& run) {
  forEachGoldenContext(agg, run, [&](const GoldenCase& c) {
    expectGoldenAtBothScales(folder, picture, goldenName(golden, c.context), c);
  });
}

// The same in the palettes of both themes ("Dark", "Light"): run(context, theme), then
// check(the case, theme).
template <class Run, class Check>
void forEachThemedContext(const GoldenCase& agg, Run&& run, Check&& check) {
  for (const char* theme : {"Dark", "Light"}) {
    SCOPED_TRACE(theme);
    forEachGoldenContext(
        agg, [&](const char* context) { return run(context, theme); },
        [&](const GoldenCase& c) { check(c, theme); });
  }
}

// A picture a run writes ("<picture>-1.png" and "-2.png") and the name its goldens begin with.
struct ThemedPicture {
  std::string picture, golden;
};

// Runs run(context, theme) in the palettes of both themes with the memory context and AGG (within
// agg's tolerances); each run must succeed, check(its debug log "log" of the folder) judges what
// else it wrote, and each picture must equal its goldens "<golden>-<context>-<theme>-1.png" and
// "-2.png" (lower case).
template <class Run, class Check>
void expectThemedRunGoldens(const std::filesystem::path& folder,
                            const std::vector<ThemedPicture>& pictures, const GoldenCase& agg,
                            Run&& run, Check&& check) {
  forEachThemedContext(agg, run, [&](const GoldenCase& c, const char* theme) {
    check(trx_test::readFileText(folder / "log"));
    for (const ThemedPicture& p : pictures)
      expectGoldenAtBothScales(folder, p.picture, goldenName(p.golden, c.context, theme), c);
  });
}

// Runs the script over the fixture "<name>" in the palettes of both themes ("Dark", "Light"),
// with the memory context (pixel-exact) and AGG (60 and 240 pixels may differ at scale 1 and 2),
// and expects the pictures "<name>-1.png" and "<name>-2.png" the script writes to equal the
// goldens "<name>-<context>-<theme>-1.png" and "-2.png" (lower case); each run's debug log is
// handed to check.
template <class CheckLog>
void expectThemedGoldens(const std::filesystem::path& folder, const std::string& name,
                         const std::string& size, const std::string& script, CheckLog&& check) {
  expectThemedRunGoldens(
      folder, {{name, name}}, GoldenCase{"agg", 60, 240},
      [&](const char* context, const char* theme) {
        return runThemedFixture(folder, name, context, size, script, theme);
      },
      check);
}

// The lines of a host-call trace (--trace) without the window's own ("window ...").
inline std::vector<std::string> traceLinesOutsideWindow(const std::filesystem::path& trace) {
  std::vector<std::string> out;
  for (const std::string& line : fileLines(trace))
    if (line.rfind("window ", 0) != 0) out.push_back(line);
  return out;
}

// The trace's host edits and values (the other calls, a window size, are not the point here).
inline std::vector<std::string> hostLines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("edit ", 0) == 0 || line.rfind("view_setParameter ", 0) == 0)
      out.push_back(line);
  return out;
}

// The trace broken where the host would not have it: a value outside its parameter's edit, an
// edit begun twice, ended without having begun, ended with no value in it, or left open.
inline std::string bracketFaults(const std::vector<std::string>& trace) {
  std::map<int, int> open;  // parameter -> values inside its edit
  std::string faults;
  for (const std::string& line : trace) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (first == "edit") {
      int index = -1;
      words >> index;
      if (second == "begin") {
        if (open.count(index)) faults += "begun twice: " + line + "\n";
        open[index] = 0;
      } else if (!open.count(index)) {
        faults += "ended unbegun: " + line + "\n";
      } else {
        if (open[index] == 0) faults += "ended empty: " + line + "\n";
        open.erase(index);
      }
    } else if (first == "view_setParameter") {
      const int index = std::stoi(second);
      if (!open.count(index))
        faults += "outside an edit: " + line + "\n";
      else
        ++open[index];
    }
  }
  for (const auto& [index, values] : open) faults += "left open: " + std::to_string(index) + "\n";
  return faults;
}

// The lines a longer run added to a shorter one's: the script of `longer` is that of `shorter`
// with more commands, so what those sent. Empty, with a failure, when `longer` does not begin
// with `shorter`.
inline std::vector<std::string> linesAfter(const std::vector<std::string>& shorter,
                                           const std::vector<std::string>& longer) {
  const bool prefix =
      longer.size() >= shorter.size() && std::equal(shorter.begin(), shorter.end(), longer.begin());
  EXPECT_TRUE(prefix) << "the longer run did not repeat the shorter one";
  if (!prefix) return {};
  return std::vector<std::string>(longer.begin() + long(shorter.size()), longer.end());
}

// "MODULE:SHORT VALUE" of each value a trace sends, in order.
inline std::vector<std::string> sentValues(const std::vector<std::string>& trace) {
  std::vector<std::string> out;
  for (const std::string& line : trace)
    if (line.rfind("view_setParameter ", 0) == 0)
      out.push_back(line.substr(line.find(' ', 18) + 1));
  return out;
}

// What is wrong with the undo and the redo of a gesture, as the trace shows them: each must send
// every parameter the gesture sent, once, and nothing else (the undo a value other than the
// gesture's last, the one before it; the redo the gesture's last), and a parameter whose values
// the host heard in the gesture (inside its edit) inside an edit of its own.
inline std::string undoRedoFaults(const std::vector<std::string>& gesture,
                                  const std::vector<std::string>& undo,
                                  const std::vector<std::string>& redo) {
  // The third word of a line: the parameter's index, of an edit and of a value.
  auto indexOf = [](const std::string& line) {
    std::istringstream words(line);
    std::string word;
    words >> word >> word >> word;
    return line.rfind("view_setParameter ", 0) == 0 ? line.substr(18, line.find(' ', 18) - 18)
                                                    : word;
  };
  std::map<std::string, std::string> last;  // parameter -> the gesture's last value
  for (const std::string& sent : sentValues(gesture))
    last[sent.substr(0, sent.find(' '))] = sent.substr(sent.find(' ') + 1);
  std::map<std::string, int> heard;  // index -> the host heard it in the gesture
  for (const std::string& line : gesture)
    if (line.rfind("edit begin ", 0) == 0) heard[indexOf(line)] = 1;
  std::string faults;
  for (const auto& [what, trace, isRedo] :
       {std::tuple{"undo", &undo, false}, std::tuple{"redo", &redo, true}}) {
    std::vector<std::string> host;
    std::size_t edits = 0, values = 0;
    for (const std::string& line : *trace) {
      if (!heard.count(indexOf(line))) continue;
      host.push_back(line);
      if (line.rfind("edit begin ", 0) == 0) ++edits;
      if (line.rfind("view_setParameter ", 0) == 0) ++values;
    }
    faults += bracketFaults(host);
    if (edits != values) faults += std::string(what) + ": not one edit per value\n";
    std::map<std::string, int> times;
    for (const std::string& s : sentValues(*trace)) {
      const std::string parameter = s.substr(0, s.find(' ')), value = s.substr(s.find(' ') + 1);
      if (++times[parameter] > 1) faults += std::string(what) + " sent twice: " + s + "\n";
      if (!last.count(parameter))
        faults += std::string(what) + " sent what the gesture did not: " + s + "\n";
      else if ((value == last[parameter]) != isRedo)
        faults += std::string(what) + " sent the wrong value: " + s + "\n";
    }
    for (const auto& [parameter, value] : last)
      if (!times.count(parameter)) faults += std::string(what) + " left out " + parameter + "\n";
  }
  return faults;
}

}  // namespace trx_gui_test
