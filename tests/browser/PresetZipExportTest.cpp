// Presets leaving the selector as a zip file: the export with its entries, a file that could not
// be added reported as a failure, the promised "Presets.zip" under the first free name written
// through a private folder, and the format helper of the log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "LogCapture.h"
#include "PresetZipExport.h"
#include "RunCommand.h"
#include "ScopedEnv.h"
#include "TempFolder.h"

namespace preset_zip_export_test_cpp {
namespace {

namespace fs = std::filesystem;

TEST(PresetZipExport, TheExportListsEveryFileAndAMissingOneFailsIt) {
  trx_test::TempFolder folder("selzip");
  trx_test::writeFile(folder / "Bass/Fat One.qvp", "#AM=Trommelux\nfat");
  trx_test::writeFile(folder / "Keys/Keys.qvp", "#AM=Trommelux\nkeys");
  ASSERT_TRUE(exportPresetsToZip(folder / "Bank.zip",
                                 {folder / "Bass/Fat One.qvp", folder / "Keys/Keys.qvp"}));
  const trx_test::CommandResult listed =
      trx_test::runCommand({"unzip", "-l", (folder / "Bank.zip").string()});
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_NE(listed.output.find("Fat One.qvp"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("Keys.qvp"), std::string::npos) << listed.output;

  // A file gone: the rest is packed, and the export says it is not whole.
  EXPECT_FALSE(exportPresetsToZip(folder / "Part.zip",
                                  {folder / "Bass/Gone.qvp", folder / "Keys/Keys.qvp"}));
  const trx_test::CommandResult part =
      trx_test::runCommand({"unzip", "-l", (folder / "Part.zip").string()});
  EXPECT_NE(part.output.find("Keys.qvp"), std::string::npos) << part.output;
  // No archive can be made in a missing folder.
  EXPECT_FALSE(exportPresetsToZip(folder / "none/x.zip", {folder / "Keys/Keys.qvp"}));
}

TEST(PresetZipExport, APromisedZipTakesTheFirstFreeNameThroughAPrivateFolder) {
  trx_test::TempFolder folder("selprom");
  trx_test::TempFolder runtime("selrun");
  ::chmod(runtime.root().c_str(), 0700);
  trx_test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.root().c_str());
  trx_test::writeFile(folder / "src/A.qvp", "a");
  trx_test::writeFile(folder / "src/B.qvp", "b");
  trx_test::writeFile(folder / "drop/Presets.zip", "taken");
  trx_test::writeFile(folder / "drop/Presets 1.zip", "taken too");
  const std::vector<fs::path> written =
      writePromisedPresetsZip(folder / "drop", {folder / "src/A.qvp", folder / "src/B.qvp"});
  ASSERT_EQ(written, std::vector<fs::path>{folder / "drop/Presets 2.zip"});
  const trx_test::CommandResult listed = trx_test::runCommand({"unzip", "-l", written[0].string()});
  EXPECT_NE(listed.output.find("A.qvp"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("B.qvp"), std::string::npos) << listed.output;
  EXPECT_EQ(trx_test::runCommand({"cat", (folder / "drop/Presets.zip").string()}).output, "taken");
  // The private folder went with the drop; nothing else is left in the runtime folder.
  EXPECT_TRUE(fs::is_empty(runtime.root() / "tmp"));

  // A selection with a file gone delivers nothing.
  EXPECT_TRUE(writePromisedPresetsZip(folder / "drop", {folder / "src/Gone.qvp"}).empty());
  EXPECT_FALSE(fs::exists(folder / "drop/Presets 3.zip"));

  const std::optional<fs::path> own = makePromiseFolder();
  ASSERT_TRUE(own);
  struct stat info {};
  ASSERT_EQ(::stat(own->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(own->parent_path(), runtime.root() / "tmp");
  fs::remove_all(*own);
}

TEST(PresetZipExport, TheLogHelperTakesTheTextsAsText) {
  trx_test::LogCapture log;
  logFormatTwoStrings("packing '{}' into '{}'", "%s%n", "B");
  logFormatTwoStrings("broken {", "a", "b");
  EXPECT_NE(log.text().find("packing '%s%n' into 'B'"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("broken { a b"), std::string::npos) << log.text();
}

}  // namespace
}  // namespace preset_zip_export_test_cpp
