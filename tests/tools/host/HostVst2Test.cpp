// The render host driving the VST2 plug-in, as a process: a phrase rendered through
// vst/Trommelux.so gives the samples the engine itself renders, and a state saved through the
// plug-in's chunk and loaded again renders the same.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace host_vst2_test_cpp {
namespace {

namespace {

std::string readBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The sample bytes of a WAV file (its "data" chunk).
std::string samples(const std::string& wav) {
  const std::size_t at = wav.find("data");
  if (at == std::string::npos || at + 8 > wav.size()) return {};
  std::uint32_t size = 0;
  std::memcpy(&size, wav.data() + at + 4, 4);
  return wav.substr(at + 8, size);
}

class HostVst2 : public ::testing::Test {
 protected:
  void SetUp() override {
    // The plug-in beside a data folder of its own, so nothing of it is written elsewhere.
    const std::filesystem::path folder = home.root() / "vst";
    std::filesystem::create_directories(folder / "Trommelux.data" / "Data");
    std::filesystem::create_symlink(trx_test::testPath("TRX_VST2_PLUGIN"), folder / "Trommelux.so");
    plugin = (folder / "Trommelux.so").string();
  }
  std::string path(const std::string& name) const { return (home.root() / name).string(); }
  trx_test::CommandResult host(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), trx_test::testPath("TRX_HOST_PROGRAM"));
    return trx_test::runCommand(arguments);
  }
  trx_test::TempHome home;
  std::string plugin;
};

const char kPhrase[] = "0:48:100:0.5 0:60:90:0.5 0.5:64:90:0.5 1:67:110:0.7";

}  // namespace

TEST_F(HostVst2, RendersAsTheEngineDoes) {
  // The sanitizer's leak check cannot inspect a process that keeps the plug-in loaded to its end
  // (it stays loaded by design); the plug-in's own leaks are checked in formats.VstSharedObject.
  ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  const auto engine = host({"-q", "-n", kPhrase, "-o", path("engine.wav")});
  ASSERT_EQ(engine.exitCode, 0) << engine.output;
  const auto vst2 = host({"-q", "--plugin=" + plugin, "-n", kPhrase, "-o", path("vst2.wav"),
                          "--save-state=" + path("vst2.state")});
  ASSERT_EQ(vst2.exitCode, 0) << vst2.output;
  // The same samples; the engine's render runs on to the end of its last whole block.
  const std::string a = samples(readBytes(path("engine.wav")));
  const std::string b = samples(readBytes(path("vst2.wav")));
  ASSERT_GT(b.size(), 48000u);
  ASSERT_LE(b.size(), a.size());
  EXPECT_LT(a.size() - b.size(), 256u * 2 * sizeof(float));
  EXPECT_TRUE(a.compare(0, b.size(), b) == 0) << "the plug-in's render differs from the engine's";
  const std::string state = readBytes(path("vst2.state"));
  EXPECT_EQ(state.rfind("#pgm=initialize\n", 0), 0u);

  const auto again = host({"-q", "--plugin=" + plugin, "--state=" + path("vst2.state"), "-n",
                           kPhrase, "-o", path("again.wav")});
  ASSERT_EQ(again.exitCode, 0) << again.output;
  EXPECT_TRUE(samples(readBytes(path("again.wav"))) == b);
  ::unsetenv("ASAN_OPTIONS");
}

}  // namespace
}  // namespace host_vst2_test_cpp
