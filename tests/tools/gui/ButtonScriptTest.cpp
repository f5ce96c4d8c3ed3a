// Buttons driven through trommelux-gui scripts: a push-only button's trace, a radio group
// through a master, and pages shown and hidden through a button's client pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunCommand.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The values the trace shows sent to one parameter, in order.
std::vector<std::string> sentValues(const std::string& trace, const std::string& parameter) {
  std::vector<std::string> out;
  const std::string head = "view_setParameter ";
  std::size_t start = 0;
  for (std::size_t end; (end = trace.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = trace.substr(start, end - start);
    if (line.rfind(head, 0) != 0) continue;
    const std::size_t name = line.find(' ' + parameter + ' ');
    if (name != std::string::npos) out.push_back(line.substr(name + parameter.size() + 2));
  }
  return out;
}

class ButtonScripts : public testing::Test {
 protected:
  ButtonScripts()
      : mFolder(fs::temp_directory_path() / ("trx-gui-buttons-" + std::to_string(::getpid()))) {
    fs::create_directories(mFolder);
    std::ofstream(mFolder / "buttons.params") << "module Mod 'Module'\n"
                                                 "param Mod Trig 'Trigger' 0 0 1 0\n"
                                                 "param Mod Wave 'Wave' 0 0 2 0\n";
  }
  ~ButtonScripts() override {
    std::error_code ignored;
    fs::remove_all(mFolder, ignored);
  }
  // Runs the setup and script over the memory context at 300 x 100; the trace's text.
  std::string run(const std::string& setup, const std::string& script) {
    std::ofstream(mFolder / "setup.txt") << setup;
    std::ofstream(mFolder / "run.script") << script;
    const auto result = trx_test::runCommand(
        {TRX_GUI_PROGRAM, "--context", "memory", "--size", "300x100", "--params",
         (mFolder / "buttons.params").string(), "--setup", (mFolder / "setup.txt").string(),
         "--script", (mFolder / "run.script").string(), "--trace",
         (mFolder / "run.trace").string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return readFile(mFolder / "run.trace");
  }
  std::string pixelAt(const char* png, int x, int y) {
    const std::string format = "%[hex:p{" + std::to_string(x) + "," + std::to_string(y) + "}]";
    return trx_test::runCommand({"convert", (mFolder / png).string(), "-format", format, "info:"})
        .output;
  }
  fs::path mFolder;
};

}  // namespace

TEST_F(ButtonScripts, APushOnlyClickIsReleasedAtTheThirdTimerStep) {
  const std::string setup =
      "CONTROL type='Button On-Off' name='T' bounds='10 10 40 20' parent='root'\n"
      "PARAMETER control='T' port='Button Value' module='Mod' parameter='Trig'\n"
      "PROPERTY control='T' name='PushOnly' id='1' value='Yes'\n";
  // "up" runs one timer step itself.
  struct Case {
    const char* ticksAfterUp;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"", {"1"}},
      {"tick\n", {"1"}},
      {"tick 2\n", {"1", "0"}},
      {"tick 5\n", {"1", "0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticksAfterUp);
    const std::string trace = run(setup, std::string("down 20 20\nup 20 20\n") + c.ticksAfterUp);
    EXPECT_EQ(sentValues(trace, "Mod:Trig"), c.sent) << trace;
  }
}

TEST_F(ButtonScripts, ThreeButtonsWithAMasterSwitchOneParameter) {
  std::string setup =
      "CONTROL type='Button On-Off' name='M' bounds='250 70 40 20' parent='root'\n"
      "PARAMETER control='M' port='Button Value' module='Mod' parameter='Wave'\n"
      "PROPERTY control='M' name='isMaster' id='0' value='YES'\n";
  for (int i = 0; i < 3; ++i) {
    const std::string name = "W" + std::to_string(i);
    setup += "CONTROL type='Button On-Off' name='" + name + "' bounds='" +
             std::to_string(10 + 50 * i) + " 10 40 20' parent='root'\n";
    setup +=
        "PROPERTY control='" + name + "' name='onValue' id='0' value='" + std::to_string(i) + "'\n";
    setup += "PROPERTY control='" + name + "' name='master' id='1' value='M'\n";
    setup += "PROPERTY control='" + name + "' name='colours' id='0' value='black'\n";
    setup += "PROPERTY control='" + name + "' name='colours' id='3' value='red'\n";
  }
  const std::string trace = run(setup,
                                "click 130 20\nclick 80 20\nclick 30 20\nclick 80 20\n"
                                "png radio.png\n");
  EXPECT_EQ(sentValues(trace, "Mod:Wave"), (std::vector<std::string>{"2", "1", "0", "1"})) << trace;
  // Only the chosen one is lit.
  EXPECT_EQ(pixelAt("radio.png", 15, 15), "000000FF");
  EXPECT_EQ(pixelAt("radio.png", 65, 15), "FF0000FF");
  EXPECT_EQ(pixelAt("radio.png", 115, 15), "000000FF");
}

TEST_F(ButtonScripts, AButtonShowsAndHidesItsPage) {
  const std::string setup =
      "CONTROL type='Pane' name='Osc' bounds='100 10 100 80' parent='root'\n"
      "PROPERTY control='Osc' name='colours' id='0' value='red'\n"
      "CONTROL type='Pane' name='Filter' bounds='100 10 100 80' parent='root'\n"
      "PROPERTY control='Filter' name='colours' id='0' value='blue'\n"
      "CONTROL type='Button On-Off' name='ShowFilter' bounds='10 10 40 20' parent='root'\n"
      "PROPERTY control='ShowFilter' name='clientpane' id='1' value='Filter'\n";
  run(setup,
      "hide Filter\ntick\npng before.png\nclick 20 20\ntick\npng shown.png\n"
      "click 20 20\ntick\npng hidden.png\nshow Filter\ntick\nhide Filter\ntick 2\n"
      "png reset.png\nclick 20 20\ntick\npng again.png\n");
  EXPECT_EQ(pixelAt("before.png", 150, 50), "FF0000FF");
  EXPECT_EQ(pixelAt("shown.png", 150, 50), "0000FFFF");
  EXPECT_EQ(pixelAt("hidden.png", 150, 50), "FF0000FF");
  // Hidden from elsewhere: the button went off, so the next click shows the page again.
  EXPECT_EQ(pixelAt("again.png", 150, 50), "0000FFFF");
}
