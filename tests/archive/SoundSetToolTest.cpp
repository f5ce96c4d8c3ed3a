// trommelux-soundset run as a real process: pack, list, verify, unpack and plan a sound set.
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"

namespace fs = std::filesystem;
using trx_test::TempFolder;

namespace {

trx_test::CommandResult tool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), TRX_SOUNDSET_TOOL);
  return trx_test::runCommand(arguments);
}

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

class SoundSetToolTest : public testing::Test {
 protected:
  SoundSetToolTest() {
    trx_test::writeFile(mSet / "config.json", R"({"type": "qorv-soundset",
      "manufacturer": "Qorv", "main_product": "Trommelux", "sub_product": "Trommelux",
      "min_product_version": "1.2.3", "title": "Tool Set", "revision": 4})");
    for (int i = 0; i < 40; ++i)
      trx_test::writeFile(mSet / "Presets/Trommelux/Bass" / ("B" + std::to_string(i) + ".qvp"),
                          std::string(std::size_t(1000 + i * 100), char('a' + i % 26)));
    trx_test::writeFile(mSet / "Modules/Filters/F.qvm", "filter");
    fs::create_directories(mSet / "Presets/Trommelux/Empty");
  }
  TempFolder mTemp{"tool"};
  fs::path mSet = mTemp / "Tool Set";
};

TEST_F(SoundSetToolTest, PackListVerifyAndUnpackRoundTrip) {
  const fs::path archive = mTemp / "Tool Set.qorv-soundset";
  const auto pack = tool({"pack", mSet.string(), archive.string()});
  ASSERT_EQ(pack.exitCode, 0) << pack.output;
  EXPECT_TRUE(contains(pack.output, "0 errors")) << pack.output;
  EXPECT_EQ(trx_test::runCommand({"unzip", "-t", archive.string()}).exitCode, 0);

  const auto list = tool({"list", archive.string()});
  ASSERT_EQ(list.exitCode, 0) << list.output;
  EXPECT_TRUE(contains(list.output, "Presets/Trommelux/Bass/B7.qvp")) << list.output;
  EXPECT_TRUE(contains(list.output, "title: Tool Set"));
  EXPECT_TRUE(contains(list.output, "min_product_version: 1.2.3 (66051)"));

  const auto verify = tool({"verify", archive.string()});
  EXPECT_EQ(verify.exitCode, 0) << verify.output;
  EXPECT_TRUE(contains(verify.output, "0 errors"));

  const fs::path unpacked = mTemp / "unpacked";
  const auto unpack = tool({"unpack", archive.string(), unpacked.string()});
  ASSERT_EQ(unpack.exitCode, 0) << unpack.output;
  const auto diff = trx_test::runCommand({"diff", "-r", mSet.string(), unpacked.string()});
  EXPECT_EQ(diff.exitCode, 0) << diff.output;

  // Into a folder that is not empty: the question is asked and, without an answer, declined.
  trx_test::writeFile(unpacked / "Presets/Trommelux/Bass/B0.qvp", "changed by the user");
  const auto again = tool({"unpack", archive.string(), unpacked.string()});
  EXPECT_EQ(again.exitCode, 1) << again.output;
  EXPECT_TRUE(contains(again.output, "is not empty. Unpack into it anyway?")) << again.output;
  EXPECT_TRUE(contains(again.output, "nothing unpacked"));
  EXPECT_EQ(trx_test::readFile(unpacked / "Presets/Trommelux/Bass/B0.qvp"), "changed by the user");

  // An existing archive is never replaced.
  const auto bytes = trx_test::readFile(archive);
  const auto repack = tool({"pack", mSet.string(), archive.string()});
  EXPECT_EQ(repack.exitCode, 1) << repack.output;
  EXPECT_EQ(trx_test::readFile(archive), bytes);
}

TEST_F(SoundSetToolTest, VerifyReportsABrokenDescription) {
  trx_test::writeFile(mSet / "config.json",
                      R"({"type": "qorv-soundset", "min_product_version": "1..2", "title": 5})");
  const auto verify = tool({"verify", mSet.string()});
  EXPECT_EQ(verify.exitCode, 1) << verify.output;
  for (const char* line : {"error: config: missing key 'manufacturer'.",
                           "error: config: key 'title' is not of type string.",
                           "has not the correct format of 'x', 'x.x' or 'x.x.x'"})
    EXPECT_TRUE(contains(verify.output, line)) << line << "\n" << verify.output;
}

TEST_F(SoundSetToolTest, PlanIsADryRunIntoADataFolder) {
  const fs::path data = mTemp / "plugins" / "Trommelux.data";
  fs::create_directories(data / "Data");
  const auto before = trx_test::listTree(data);
  const auto plan = tool({"plan", mSet.string(), data.string()});
  ASSERT_EQ(plan.exitCode, 0) << plan.output;
  EXPECT_TRUE(contains(plan.output, "new       Presets/Trommelux/Bass/B3.qvp -> " + data.string()))
      << plan.output;
  EXPECT_TRUE(contains(plan.output, "to write: 41, differing: 0, identical: 0")) << plan.output;
  EXPECT_TRUE(contains(plan.output, "modules: Filters"));
  EXPECT_EQ(trx_test::listTree(data), before);  // nothing written

  const auto wrong = tool({"plan", mSet.string(), (mTemp / "plugins").string()});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_TRUE(contains(wrong.output, "is not a Trommelux.data folder"));
}

TEST_F(SoundSetToolTest, UsageAndUnknownArchivesAreRefused) {
  EXPECT_EQ(tool({}).exitCode, 2);
  EXPECT_EQ(tool({"explode", "x"}).exitCode, 2);
  const auto unknown = tool({"list", (mTemp / "x.rar").string()});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_TRUE(contains(unknown.output, "is neither a folder nor"));
  const auto missing = tool({"list", (mTemp / "missing.zip").string()});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_TRUE(contains(missing.output, "could not be opened"));
}

}  // namespace
