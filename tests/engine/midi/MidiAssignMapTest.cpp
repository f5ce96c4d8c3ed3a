/*
 * Checks how MidiAssignMap turns text into MIDI assigns and pages and back. An assign line names
 * its parameter by module and short name, which the engine resolves to an index; a page line gives
 * an id, a name and four neighbours. Writing turns indices back into names, so both directions
 * need the engine. The fixture gives each test its own engaged engine with two named parameters, a
 * temporary folder and an empty map, and the log capture shows why lines were refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AM_MidiControllerNames.h"
#include "LogCapture.h"
#include "MidiAssignMap.h"
#include "TempDataFolder.h"
#include "TestEngine.h"

namespace midi_assign_map_test_cpp {
namespace {

using trx_test::param;
using trx_test::TestEngine;
using trx_test::TestModule;

namespace {

constexpr const char* kHeader = "// Global MidiCC Map\n\n\n";
// Channel 1, controller 74, the parameter, value mode, page, controller mode and page-only flag.
// The text after the slashes has to match what writeFile() produces, because the round trip
// compares bytes.
constexpr const char* kAssignLine = "1:74=ENV1:Atk, normal, 0, Continuous7bit, No //Env1:Attack\n";
constexpr const char* kNoneLine = "0:1=none, fine, 0, Encoder64, Yes //no parameter\n";

// An engine with an envelope module whose parameters the assigns name.
struct MapFixture : testing::Test {
  // "ENV1", the part before the colon, and the short names "Atk" and "Dec" are the keys the lines
  // use. Decay is the second parameter, hence attack() + 1 in the tests.
  MapFixture() {
    env = engine.add(new TestModule(&engine, "ENV1: Env1",
                                    {param("Atk", "Attack", k_float, 0, 100, 0, k_automatable),
                                     param("Dec", "Decay", k_float, 0, 100, 0, k_automatable)}));
    engine.engage();
  }
  std::int32_t attack() const { return engine.indexOf(env, 0); }
  std::filesystem::path path() const {
    return data.supportFolder() / "com.Qorv.Trommelux.midiassign.txt";
  }

  trx_test::LogCapture log;
  trx_test::TempDataFolder data;
  TestEngine engine;
  TestModule* env = nullptr;
  MidiAssignMap map;
};

}  // namespace

TEST_F(MapFixture, TheTwoExampleLinesReadAndWriteBackByteIdentical) {
  data.write(path().filename().string(), std::string(kHeader) + kAssignLine + kNoneLine);
  ASSERT_TRUE(map.readFile(path(), &engine));
  ASSERT_EQ(map.assignCount(), 2);

  const MidiAssign a = *map.assignAt(0);
  EXPECT_EQ(a.channel, 1);
  EXPECT_EQ(a.controller, 74);
  EXPECT_EQ(a.parameter, attack());
  // Mode names are stored as numbers: "normal" is 1 and "fine" 3 among the value modes,
  // "Encoder64" is 1 and "Continuous7bit" 2 among the controller modes.
  EXPECT_EQ(a.valueMode, 1);
  EXPECT_EQ(a.page, 0);
  EXPECT_EQ(a.controllerMode, 2);
  EXPECT_EQ(a.pageOnly, 0);
  EXPECT_EQ(a.stored[0], 1);
  EXPECT_EQ(a.stored[1], 1);
  const MidiAssign none = *map.assignAt(1);
  EXPECT_EQ(none.parameter, -1);
  EXPECT_EQ(none.valueMode, 3);
  EXPECT_EQ(none.controllerMode, 1);
  EXPECT_EQ(none.pageOnly, 1);

  // The counter is static and shared by all maps, so only its difference says something about this
  // write.
  const auto before = MidiAssignMap::writeCount();
  std::filesystem::remove(path());
  ASSERT_TRUE(map.writeFile(path(), &engine));
  EXPECT_EQ(data.read(path().filename().string()), std::string(kHeader) + kAssignLine + kNoneLine);
  EXPECT_EQ(MidiAssignMap::writeCount(), before + 1);
  EXPECT_EQ(map.header(), kHeader);
  EXPECT_TRUE(log.contains("READING midiAssignFile"));
  EXPECT_TRUE(log.contains("WRITING midiAssignFile"));
}

TEST_F(MapFixture, LinesThatAreNoAssignsAreSkipped) {
  const std::string text =
      "// a comment\n"
      "\n"
      "   \t\n"
      "2:10=NOPE:Atk, normal, 0, Continuous7bit, No //unknown module\n"
      "2:11=ENV1:Zzz, normal, 0, Continuous7bit, No //unknown parameter\n"
      "3:200=ENV1:Atk, integer, 4, Encoder127, No\n"
      "4:5=ENV1:Dec, page, 0, Sideways, Maybe\n"
      "just some words\n";
  ASSERT_TRUE(map.parseText(text.c_str(), &engine));
  EXPECT_EQ(log.text().find("a comment"), std::string::npos);
  EXPECT_TRUE(log.contains("Error: was not able to parse line: 'just some words'"));
  EXPECT_EQ(log.text().find("NOPE"), std::string::npos);  // dropped without a message
  ASSERT_EQ(map.assignCount(), 2);
  // A controller above 127 gives an assign without parameter.
  EXPECT_EQ(map.assignAt(0)->controller, 200);
  EXPECT_EQ(map.assignAt(0)->parameter, -1);
  EXPECT_EQ(map.assignAt(0)->valueMode, 2);
  EXPECT_EQ(map.assignAt(0)->page, 4);
  // Names outside the tables read as 0.
  EXPECT_EQ(map.assignAt(1)->parameter, attack() + 1);
  EXPECT_EQ(map.assignAt(1)->valueMode, 0);
  EXPECT_EQ(map.assignAt(1)->controllerMode, 0);
  EXPECT_EQ(map.assignAt(1)->pageOnly, 0);
}

TEST_F(MapFixture, AssignsStopAt1023AndPagesAt127) {
  std::string text;
  // The remainders keep every controller within 0 to 127 and every page within 0 to 199, so the
  // only reason to refuse a line is the full map. The assign at index 1022 thus has page 22.
  for (int i = 0; i < 1024; ++i)
    text += "1:" + std::to_string(i % 128) + "=none, normal, " + std::to_string(i % 200) +
            ", Encoder64, No\n";
  text += "Page7:A page name of thirty chars, 1, 2, 3, 4\n";
  // This line has one number instead of four: id, name and that number make the "3 results" in the
  // log, and no page is stored.
  text += "Page8:short, 1\n";
  ASSERT_TRUE(map.parseText(text.c_str(), &engine));
  EXPECT_EQ(map.assignCount(), MidiAssignMap::kMaxAssigns);
  // The 1024th line is refused; the 1023rd stays.
  EXPECT_EQ(map.assignAt(1022)->page, 1022 % 200);
  EXPECT_TRUE(log.contains("number of assigns is limited to 1024"));
  EXPECT_TRUE(log.contains("3 results"));
  ASSERT_EQ(map.pageCount(), 1);
  const MidiAssignPage page = *map.pageAt(0);
  EXPECT_STREQ(page.name, "A page name of thirty c");
  EXPECT_EQ(page.id, 7);
  EXPECT_EQ(page.neighbours[3], 4);

  std::string pages;
  for (int i = 0; i < 140; ++i) pages += "Page" + std::to_string(i) + ":p, 0, 0, 0, 0\n";
  map.parseText(pages.c_str(), &engine);
  EXPECT_EQ(map.pageCount(), MidiAssignMap::kMaxPages);
  // Parsing replaces the map's contents: the 1023 assigns of the first text are gone, so there is
  // room to append again.
  EXPECT_EQ(map.assignCount(), 0);
  EXPECT_TRUE(map.appendAssign(MidiAssign{}));
}

// A number that does not fit its field would wrap into another channel, controller or page
// ("1:300=" would become controller 44 and fire on a real controller): such lines are refused
// with a log line. Controllers 128 to 255 stay assigns without parameter.
TEST_F(MapFixture, OutOfRangeNumbersRefuseTheLine) {
  // In a byte, 257 would become page 1 and 256 controller 0. 4294967338 is 2^32 + 42 and would
  // become controller 42 in 32 bits. 17 fits a byte but lies above the last channel, 16.
  const char* refused[] = {
      "300:1=ENV1:Atk, normal, 0, Continuous7bit, No",
      "17:1=ENV1:Atk, normal, 0, Continuous7bit, No",
      "-1:1=ENV1:Atk, normal, 0, Continuous7bit, No",
      "1:300=ENV1:Atk, normal, 0, Continuous7bit, No",
      "1:256=none, normal, 0, Continuous7bit, No",
      "1:-84=ENV1:Atk, normal, 0, Continuous7bit, No",
      "1:1=ENV1:Atk, normal, 257, Continuous7bit, No",
      "1:1=none, normal, -1, Continuous7bit, No",
      "1:4294967338=ENV1:Atk, normal, 0, Continuous7bit, No",
  };
  for (const char* line : refused) {
    SCOPED_TRACE(line);
    log.clear();
    // A good line follows the refused one: parseText() still returns true and goes on, and
    // controller 74 proves which line was kept. parseLine() reports the refusal itself with false.
    ASSERT_TRUE(map.parseText((std::string(line) + "\n" + kAssignLine).c_str(), &engine));
    EXPECT_EQ(map.assignCount(), 1);
    EXPECT_EQ(map.assignAt(0)->controller, 74);
    EXPECT_TRUE(
        log.contains(std::string("Error: number out of range in MIDI assign line: '") + line + "'"))
        << log.text();
    MidiAssign assign;
    EXPECT_FALSE(MidiAssignMap::parseLine(line, &assign, &engine));
  }
  for (const char* line : {"Page257:Main, 0, 2, 0, 0", "Page1:Main, 0, 300, 0, 0",
                           "Page-1:Main, 0, 2, 0, 0", "Page1:Main, 0, 2, 0, -3"}) {
    SCOPED_TRACE(line);
    MidiAssignMap pages;
    log.clear();
    ASSERT_TRUE(pages.parseText((std::string(line) + "\n").c_str(), &engine));
    EXPECT_EQ(pages.pageCount(), 0);
    EXPECT_TRUE(
        log.contains(std::string("Error: number out of range in MIDI assign line: '") + line + "'"))
        << log.text();
  }
  // The ends of each range still read.
  ASSERT_TRUE(map.parseText(
      "16:255=none, normal, 255, Encoder64, No\n0:0=ENV1:Atk, normal, 0, Encoder64, No\n"
      "Page255:Last, 255, 0, 255, 1\n",
      &engine));
  ASSERT_EQ(map.assignCount(), 2);
  EXPECT_EQ(map.assignAt(0)->channel, 16);
  EXPECT_EQ(map.assignAt(0)->controller, 255);
  EXPECT_EQ(map.assignAt(0)->parameter, -1);
  EXPECT_EQ(map.assignAt(0)->page, 255);
  // This assign has channel 0, the low end of the range, which acts on messages from any channel.
  EXPECT_EQ(map.assignAt(1)->parameter, attack());
  ASSERT_EQ(map.pageCount(), 1);
  EXPECT_EQ(map.pageAt(0)->id, 255);
  EXPECT_EQ(map.pageAt(0)->neighbours[2], 255);
}

TEST_F(MapFixture, RemovalMovesLaterAssignsDown) {
  const std::string text =
      "1:1=ENV1:Atk, normal, 0, Encoder64, No\n"
      "1:2=ENV1:Atk, normal, 0, Encoder64, No\n"
      "1:3=ENV1:Dec, normal, 0, Encoder64, No\n"
      "1:4=none, normal, 0, Encoder64, No\n";
  map.parseText(text.c_str(), &engine);
  // The two assigns of Attack sit next to each other. A removal that moved on after closing the
  // first gap would skip the second, which has just slid into the freed slot.
  map.removeAssignsOfParameter(attack());
  ASSERT_EQ(map.assignCount(), 2);
  EXPECT_EQ(map.assignAt(0)->controller, 3);
  EXPECT_EQ(map.assignAt(1)->controller, 4);
  {
    // assignsLocked() is read with the mutex held by the caller. The block releases it before the
    // next map call, as one thread can't take a std::mutex twice.
    std::lock_guard<std::mutex> guard(map.mutex());
    EXPECT_EQ(map.assignsLocked()[2].controller, 0);  // the freed slots are cleared
    // A cleared slot holds parameter 0, not the -1 of "no parameter", so only the assign count
    // tells which slots are in use.
    EXPECT_EQ(map.assignsLocked()[3].parameter, 0);
  }
  MidiAssign copy = *map.assignAt(1);
  map.removeAssign(&copy);  // an equal assign
  ASSERT_EQ(map.assignCount(), 1);
  EXPECT_FALSE(map.removeAssignAt(1));
  EXPECT_TRUE(map.removeAssignAt(0));
  EXPECT_EQ(map.assignCount(), 0);
}

TEST_F(MapFixture, AFileOfExactly4096BytesIsReadByLength) {
  std::string text = kHeader;
  while (text.size() + std::string(kAssignLine).size() < 4096) text += kAssignLine;
  text += std::string(4096 - text.size(), 'x');  // a last line without its line feed
  ASSERT_EQ(text.size(), 4096u);
  data.write(path().filename().string(), text);
  ASSERT_TRUE(map.readFile(path(), &engine));
  EXPECT_GT(map.assignCount(), 40);
  EXPECT_TRUE(log.contains("Error: was not able to parse line: 'xx'"));
}

TEST_F(MapFixture, MissingFilesAndFailedWrites) {
  EXPECT_FALSE(map.readFile(path(), &engine));
  EXPECT_TRUE(log.contains("No midiassign-file"));
  data.write(path().filename().string(), "");
  EXPECT_FALSE(map.readFile(path(), &engine));

  MidiAssign assign;
  assign.parameter = -1;
  map.appendAssign(assign);
  EXPECT_FALSE(map.writeFile(path(), nullptr));

  // A write that cannot replace what stands there keeps it and says so.
  std::filesystem::remove(path());
  // A folder with something in it stands where the file should go, so it can be neither opened for
  // writing nor simply replaced. The write counter must not move for such a failure.
  std::filesystem::create_directories(path() / "inside");
  log.clear();
  const auto before = MidiAssignMap::writeCount();
  EXPECT_FALSE(map.writeFile(path(), &engine));
  EXPECT_TRUE(log.contains("Can't open midiAssignFile for writing"));
  EXPECT_EQ(MidiAssignMap::writeCount(), before);
  EXPECT_TRUE(std::filesystem::is_directory(path() / "inside"));
}

TEST_F(MapFixture, AssignLinesOfUnknownParametersAndOutOfRangeModes) {
  char line[256];
  MidiAssign assign;
  assign.channel = 16;
  assign.controller = 127;
  assign.parameter = 99999;
  assign.valueMode = 200;
  assign.controllerMode = 9;
  assign.pageOnly = 1;
  MidiAssignMap::formatAssignLine(line, sizeof line, assign, &engine);
  // Modes beyond their tables are written as the first name, so 200 gives "none" and 9 gives
  // "Encoder127"; the unknown index is written like -1.
  EXPECT_STREQ(line, "16:127=none, none, 0, Encoder127, Yes //no parameter\n");
  EXPECT_TRUE(log.contains("MIDI assign of unknown parameter 99999 written without parameter"));

  const auto path = makeMidiAssignFilePath("Qorv", "Trommelux", "Trommelux");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, this->path());
  EXPECT_FALSE(makeMidiAssignFilePath("Qorv", "Unknown", "Unknown").has_value());
}

TEST(MidiControllerNames, TablesHoldTheirEntries) {
  EXPECT_STREQ(ControllerModeNames[0].text, "Encoder127");
  EXPECT_STREQ(ControllerModeNames[3].text, "Continuous14bit");
  EXPECT_STREQ(MidiChannelNames[0].text, "1");
  EXPECT_STREQ(MidiChannelNames[15].text, "16");
  EXPECT_STREQ(MidiControllerNumberNames[0].text, "1");
  EXPECT_STREQ(MidiControllerNumberNames[126].text, "127");
  // Up to here entry i holds the number i + 1. From 127 on, entry 127 + n holds the 14-bit pair n
  // and n + 32, so entry 136 is 9 with 41.
  EXPECT_STREQ(MidiControllerNumberNames[127].text, "00+32");
  EXPECT_STREQ(MidiControllerNumberNames[136].text, "09+41");
  EXPECT_STREQ(MidiControllerNumberNames[158].text, "31+63");
}

}  // namespace
}  // namespace midi_assign_map_test_cpp
