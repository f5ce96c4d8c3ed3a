// The render host loading a state into either plug-in format, as a process: a state the
// plug-in does not take ends the run with the same message and exit status in both formats and
// renders nothing (a VST2 plug-in answers every chunk alike and would play its default sound);
// a state it takes renders in both.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace host_plugin_state_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

std::string readBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

class HostPluginState : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both plug-ins where a user installs them, the VST2 one beside a data folder of its own, so
    // nothing of them is written elsewhere.
    const fs::path vst2Folder = home.root() / ".vst";
    fs::create_directories(vst2Folder / "Trommelux.data" / "Data");
    fs::create_symlink(trx_test::testPath("TRX_VST2_PLUGIN"), vst2Folder / "Trommelux.so");
    const fs::path module = trx_test::testPath("TRX_VST3_MODULE");
    const fs::path bundle = home.root() / ".vst3" / "Trommelux.vst3";
    fs::create_directories(bundle / "Contents" / module.parent_path().filename());
    fs::create_symlink(module,
                       bundle / "Contents" / module.parent_path().filename() / "Trommelux.so");
    plugins = {(vst2Folder / "Trommelux.so").string(), bundle.string()};
    // The sanitizer's leak check cannot inspect a process that keeps a plug-in loaded to its end.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  }
  void TearDown() override { ::unsetenv("ASAN_OPTIONS"); }
  fs::path path(const std::string& name) const { return home.root() / name; }
  trx_test::CommandResult host(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {trx_test::testPath("TRX_HOST_PROGRAM"), "-q"});
    return trx_test::runCommand(arguments);
  }
  trx_test::TempHome home;
  std::vector<std::string> plugins;  // VST2, VST3
};

const char kNote[] = "0:60:100:0.2";

}  // namespace

TEST_F(HostPluginState, BothFormatsRefuseAStateAlike) {
  ASSERT_EQ(host({"--save-state=" + path("saved.state").string()}).exitCode, 0);
  const std::string state = readBytes(path("saved.state"));
  ASSERT_NE(state.find("#AM=Trommelux"), std::string::npos);
  ASSERT_NE(state.find("$$$$"), std::string::npos);
  std::string foreign = state;
  foreign.replace(foreign.find("#AM=Trommelux"), 13, "#AM=Elsewhere");
  struct Case {
    const char* file;
    std::string text;
  };
  const Case refused[] = {{"foreign.state", foreign},
                          {"cut.state", state.substr(0, state.find("$$$$"))},
                          {"words.state", "not a state at all\n"},
                          {"empty.state", ""}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.file);
    writeBytes(path(c.file), c.text);
    std::string first;
    for (const std::string& plugin : plugins) {
      SCOPED_TRACE(plugin);
      const fs::path wav = path("refused.wav");
      fs::remove(wav);
      const auto run = host({"--plugin=" + plugin, "--state=" + path(c.file).string(), "-n", kNote,
                             "-o", wav.string()});
      EXPECT_EQ(run.exitCode, 1) << run.output;
      EXPECT_TRUE(contains(run.output, "trommelux-host: " + path(c.file).string() +
                                           ": the plug-in does not take the state"))
          << run.output;
      EXPECT_FALSE(fs::exists(wav)) << "a refused state rendered the default sound";
      if (first.empty())
        first = run.output;
      else
        EXPECT_EQ(run.output, first) << "the formats refuse differently";
    }
  }
  // The state the engine saved is taken by both.
  for (const std::string& plugin : plugins) {
    SCOPED_TRACE(plugin);
    const fs::path wav = path("taken.wav");
    fs::remove(wav);
    const auto run = host({"--plugin=" + plugin, "--state=" + path("saved.state").string(), "-n",
                           kNote, "-o", wav.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_GT(readBytes(wav).size(), 48000u);
  }
}

}  // namespace
}  // namespace host_plugin_state_test_cpp
