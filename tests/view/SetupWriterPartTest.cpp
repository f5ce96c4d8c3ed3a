// The GUI description writer on its own: where a subtree's file goes (and which control names
// get none), which sections a setup without a tree, registry or preferences writes, what reaches
// the file writer, and a failed write reported to the caller with the old file untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "AM_AtomicFile.h"
#include "AM_RootView.h"
#include "AM_ViewSetupWriter.h"
#include "FileText.h"
#include "InputTestSupport.h"
#include "TempFolder.h"

namespace setup_writer_part_test_cpp {
namespace {

namespace fs = std::filesystem;
using input_test::Desk;

// Records every write; fails them with a message when told to.
struct RecordedWrite {
  fs::path path;
  std::string text;
};
struct WriteLog {
  std::vector<RecordedWrite> writes;
  std::string failWith;
  AM_ViewSetupWriter::FileWriter writer() {
    return [this](const fs::path& path, const std::string& text, std::string& error) {
      writes.push_back({path, text});
      if (failWith.empty()) return true;
      error = failWith;
      return false;
    };
  }
};

TEST(SetupWriterPart, ASubtreeFileIsNamedAfterTheSetupAndItsControl) {
  const std::string longDir = "/" + std::string(500, 'd') + "/";
  struct Case {
    std::string setup;
    const char* name;
    std::string expected;  // empty: no file
  } cases[] = {
      {"/data/Main.txt", "Osc", "/data/MainOsc.txt"},
      {"/data/Main.txt", "Osc 2", "/data/MainOsc 2.txt"},
      {"Main.txt", "Osc", "MainOsc.txt"},
      {"/data/Main.txt", "", ""},
      {"/data/Main.txt", nullptr, ""},
      {"/data/Main.txt", ".", ""},
      {"/data/Main.txt", "..", ""},
      {"/data/Main.txt", "../Escape", ""},
      {"/data/Main.txt", "a\\b", ""},
      {"", "Osc", ""},
      {"a.t", "Osc", ""},  // shorter than an ending
      // 511 characters is the longest name; one more is refused.
      {longDir + std::string(511 - longDir.size() - 4 - 1, 'm') + ".txt", "X",
       longDir + std::string(511 - longDir.size() - 4 - 1, 'm') + "X.txt"},
      {longDir + std::string(511 - longDir.size() - 4, 'm') + ".txt", "X", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup.substr(0, 40) + " / " + (c.name ? c.name : "(null)"));
    const fs::path target = AM_ViewSetupWriter::subtreeTarget(c.setup, c.name);
    EXPECT_EQ(target.string(), c.expected);
    if (!c.expected.empty()) {
      EXPECT_LE(target.string().size(), 511u);
    }
  }
}

TEST(SetupWriterPart, WritesOnlyTheSectionsItHasSourcesFor) {
  // Nothing but the counter: no banner at all.
  AM_ViewSetupSources none;
  none.instanceCounter = 7;
  EXPECT_EQ(AM_ViewSetupWriter::setupText(none),
            "\n\nV_PROPERTY name='ObjectInstance' id='0' value='7'");

  // A tree without a colour registry: controls and links, no colour or graphic banner although
  // the object host holds the editor's own colours.
  Desk d(true);
  WriteLog rec;
  AM_ViewSetupWriter writer(rec.writer());
  d.add("Knob", {10, 10, 40, 40}, -1, nullptr, true);
  AM_ViewSetupSources sources;
  sources.root = d.viewMan->getRootView();
  sources.objects = d.viewMan->objectHost();
  sources.instanceCounter = 3;
  const std::string text = AM_ViewSetupWriter::setupText(sources);
  for (const char* absent : {"Colours", "Graphics", "Default/Pref", "COLOUR name="})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
  const std::size_t controls = text.find("Controls"), properties = text.find("Properties"),
                    counter = text.find("V_PROPERTY name='ObjectInstance' id='0' value='3'");
  ASSERT_NE(controls, std::string::npos) << text;
  EXPECT_NE(text.find("name='Knob'", controls), std::string::npos) << text;
  EXPECT_LT(controls, properties);
  EXPECT_LT(properties, counter);
  EXPECT_EQ(counter + std::strlen("V_PROPERTY name='ObjectInstance' id='0' value='3'"),
            text.size());

  // The save hands exactly that text to the file writer, at the target.
  ASSERT_TRUE(writer.saveSetup("/setups/Main.txt", sources));
  ASSERT_EQ(rec.writes.size(), 1u);
  EXPECT_EQ(rec.writes[0].path, fs::path("/setups/Main.txt"));
  EXPECT_EQ(rec.writes[0].text, text);
  EXPECT_EQ(writer.lastWritten(), fs::path("/setups/Main.txt"));
  EXPECT_TRUE(writer.lastError().empty());
}

TEST(SetupWriterPart, AFailedOrImpossibleSaveIsReportedAndWritesNothing) {
  Desk d(true);
  auto* pane = d.add("Osc", {0, 0, 200, 100}, -1, nullptr, true);
  d.add("Pitch", {10, 10, 40, 40}, -1, pane, true);
  WriteLog rec;
  AM_ViewSetupWriter writer(rec.writer());
  ASSERT_TRUE(writer.saveSubtree("/setups/Main.txt", pane));
  ASSERT_EQ(rec.writes.size(), 1u);
  EXPECT_EQ(rec.writes[0].path, fs::path("/setups/MainOsc.txt"));
  EXPECT_NE(rec.writes[0].text.find("name='Pitch'"), std::string::npos);
  EXPECT_NE(rec.writes[0].text.find("parent='*placeholder*'"), std::string::npos);
  EXPECT_STREQ(pane->getName(), "Osc");

  // No target: nothing reaches the file writer, the last good file stays the last written.
  EXPECT_FALSE(writer.saveSetup("", AM_ViewSetupSources{}));
  EXPECT_FALSE(writer.saveSubtree("", pane));
  EXPECT_FALSE(writer.saveSubtree("/setups/Main.txt", nullptr));
  EXPECT_EQ(rec.writes.size(), 1u);
  EXPECT_FALSE(writer.lastError().empty());
  EXPECT_EQ(writer.lastWritten(), fs::path("/setups/MainOsc.txt"));

  // A write that fails gives its message to the caller; the next good one clears it.
  rec.failWith = "no room on the device";
  EXPECT_FALSE(writer.saveSetup("/setups/Main.txt", AM_ViewSetupSources{}));
  EXPECT_EQ(writer.lastError(), "no room on the device");
  EXPECT_EQ(writer.lastWritten(), fs::path("/setups/MainOsc.txt"));
  rec.failWith.clear();
  EXPECT_TRUE(writer.saveSetup("/setups/Main.txt", AM_ViewSetupSources{}));
  EXPECT_TRUE(writer.lastError().empty());

  // Through the real file writer: a target that cannot be written leaves the old file whole.
  trx_test::TempFolder folder("setup-writer-part");
  const fs::path file = folder / "Main.txt";
  { std::ofstream(file, std::ios::binary) << "old"; }
  AM_ViewSetupWriter real([](const fs::path& path, const std::string& text, std::string& error) {
    return AM_STD::replaceFileContents(path, text, error);
  });
  ASSERT_TRUE(real.saveSetup(file, AM_ViewSetupSources{}));
  EXPECT_EQ(trx_test::readFileText(file), "\n\nV_PROPERTY name='ObjectInstance' id='0' value='0'");
  EXPECT_FALSE(real.saveSetup(folder / "missing" / "Main.txt", AM_ViewSetupSources{}));
  EXPECT_FALSE(real.lastError().empty());
  EXPECT_EQ(trx_test::readFileText(file), "\n\nV_PROPERTY name='ObjectInstance' id='0' value='0'");
}

}  // namespace
}  // namespace setup_writer_part_test_cpp
