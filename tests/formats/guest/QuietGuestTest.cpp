// A plug-in is a guest in its host's process: an instance of the VST2 plug-in or the VST3 bundle,
// loaded with dlopen in a host process of its own, created, played, its state taken and loaded,
// and destroyed, prints nothing on standard output or standard error. Its log goes where the
// user asks: standard error with TROMMELUX_LOG=stderr, or the Desktop log file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "RunCommand.h"
#include "ScopedEnv.h"
#include "TempHome.h"
#include "TestPaths.h"

namespace {

struct Format {
  const char* name;
  const char* pathVariable;  // the environment variable with the plug-in's path
  const char* apiLine;       // a line every instance logs
};
const Format kFormats[] = {
    {"vst2", "TRX_VST2_PLUGIN", "Plugin API: 'VST2'"},
    {"vst3", "TRX_VST3_BUNDLE", "Plugin API: 'VST3'"},
};

trx_test::CommandResult runGuest(const Format& format) {
  return trx_test::runCommand({trx_test::testPath("TRX_QUIET_GUEST"), format.name,
                               trx_test::testPath(format.pathVariable)});
}

}  // namespace

TEST(QuietGuest, AnInstanceFromLoadToUnloadPrintsNothing) {
  for (const Format& format : kFormats) {
    trx_test::TempHome home;  // no Desktop log file, no settings, no data folder
    trx_test::ScopedEnv quiet("TROMMELUX_LOG", nullptr);
    const trx_test::CommandResult result = runGuest(format);
    EXPECT_EQ(result.exitCode, 0) << format.name;
    EXPECT_EQ(result.output, "") << format.name;
  }
}

TEST(QuietGuest, TheLogGoesWhereTheUserAsks) {
  for (const Format& format : kFormats) {
    {
      trx_test::TempHome home;
      trx_test::ScopedEnv wanted("TROMMELUX_LOG", "stderr");
      const trx_test::CommandResult result = runGuest(format);
      EXPECT_EQ(result.exitCode, 0) << format.name;
      EXPECT_NE(result.output.find(format.apiLine), std::string::npos) << format.name;
    }
    {
      trx_test::TempHome home;
      trx_test::ScopedEnv quiet("TROMMELUX_LOG", nullptr);
      const std::filesystem::path desktop = home.root() / "Desktop";
      std::filesystem::create_directories(desktop);
      std::ofstream(desktop / "Trommelux.log") << "";
      const trx_test::CommandResult result = runGuest(format);
      EXPECT_EQ(result.exitCode, 0) << format.name;
      EXPECT_EQ(result.output, "") << format.name;
      std::ifstream file(desktop / "Trommelux.log");
      const std::string log((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
      EXPECT_NE(log.find(format.apiLine), std::string::npos) << format.name;
    }
  }
}
