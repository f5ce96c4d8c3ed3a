// The engine's state operations: state text and cache, preset names, preset files, MIDI
// programs and the bank cache, the InterCom receiver's preference messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "AM_FolderService.h"
#include "AM_InterComObject.h"
#include "AM_MidiPrograms.h"
#include "AM_ParaMan.h"
#include "AM_PresetFile.h"
#include "HeldByAnotherThread.h"
#include "LogCapture.h"
#include "TestProduct.h"

namespace engine_state_test_cpp {
namespace {

namespace fs = std::filesystem;
using trx_test::LogCapture;
using trx_test::ProductEnvironment;
using trx_test::TestProduct;

namespace {

// Takes exactly length characters, so a terminator counted in the length stays in the string. A
// null state gives an empty string, which makes the find checks fail instead of crashing.
std::string textOf(const AM_StateText& state, std::int32_t length) {
  return state ? std::string(state->data(), std::size_t(length)) : std::string();
}

// The attack of ENV1 (smoothed: the ramp's target).
float attack(TestProduct& engine) {
  return engine.getParameterValue(engine.indexOf(engine.env, 0), false);
}
// Writes through the internal numbering, like attack, so both address the same parameter.
void setAttack(TestProduct& engine, float value) {
  engine.setParameterValue(engine.indexOf(engine.env, 0), value, false);
}

// Binary mode keeps line ends as given. The stream is a temporary and closes at the end of the
// statement, so the file is complete when a test loads it next.
void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string presetText(float value) { return trx_test::stateTextWithAttack(value); }

// Puts 60 filler bytes in front of the text. The loader skips that many in an .fxp and does not
// mind their content, as the successful load of b.fxp shows.
std::string fxpOf(const std::string& text) { return std::string(60, 'H') + text; }

// Replaces the first match in its own copy. If nothing matches, it reports a failure and returns
// the text unchanged, so a case cannot quietly test an unmodified state.
std::string replacedIn(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::size_t linesOf(const std::string& log) {
  return std::size_t(std::count(log.begin(), log.end(), '\n'));
}

// Creates the folder if it is missing and dereferences the result, so the lookup must succeed. The
// tests call it after building their ProductEnvironment.
fs::path folderOf(std::int32_t kind, std::int32_t domain) {
  return *SFindDirectory(kind, domain, "Qorv", "TestSynth", "", AM_STD::kCreateMissing);
}

}  // namespace

TEST(EngineState, ANewInstanceIsThePatchInitializeOfRevision6001) {
  // Whatever the default state and the user's "default.qvp" said, engage ends with the current
  // patch named "initialize" at revision 6001; a state read then brings its own revision.
  for (const bool userDefault : {false, true}) {
    ProductEnvironment env;
    const fs::path preset = folderOf(AM_STD::kFolderPresets, 0) / "default.qvp";
    // Has to be on disk before engage, which is when the user's default is read.
    if (userDefault) writeFile(preset, presetText(71.f));
    TestProduct engine;
    engine.engage();
    AM_ParaMan* pm = engine.getParaMan();
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(pm->stateRevision(), 6001) << userDefault;
    const ParameterInfo* file = engine.findParameter("PCore", "PFile");
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(static_cast<const char*>(engine.getParameterValueComplex(file->ParamID)),
                 "initialize.qvp")
        << userDefault;
    char name[64];
    engine.getCurrentPresetName(name, sizeof name);
    EXPECT_STREQ(name, "initialize");
    // The name stays "initialize" in both rounds, so the attack value is what proves that the
    // user's file was read.
    if (userDefault) {
      EXPECT_FLOAT_EQ(attack(engine), 71.f);
    }

    const std::string text = presetText(20.f);
    ASSERT_TRUE(engine.setStateInfo(text.c_str(), std::int32_t(text.size()), 0));
    EXPECT_EQ(pm->stateRevision(), 12001);
    std::string older = text;
    const std::size_t at = older.find("\nRev=12001\n");
    ASSERT_NE(at, std::string::npos);
    // The 11 characters are the whole line with both line breaks, so no longer number can match by
    // accident. The edit lies outside the packed section, whose checksum therefore still fits and
    // lets the state be accepted.
    older.replace(at, 11, "\nRev=2669\n");
    ASSERT_TRUE(engine.setStateInfo(older.c_str(), std::int32_t(older.size()), 0));
    EXPECT_EQ(pm->stateRevision(), 2669);
  }
}

// A host asks for the size first and for the data later. prepare freezes a text and moves the
// phase from 0 to 1, fetch hands that text out and returns to 0. Calls out of order are logged but
// still answered where a text exists.
TEST(EngineState, CachePhasesAndSizeThenDataGiveOneText) {
  ProductEnvironment env;
  LogCapture log;
  TestProduct engine;
  engine.engage();

  // Fetch before any prepare: logged, nothing.
  std::int32_t length = -1;
  EXPECT_EQ(engine.fetchStateInfoCache(length), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_TRUE(log.contains("stateInfoCachePhase not 1 during fetch"));
  EXPECT_TRUE(log.contains("stateInfoCache was empty during fetchStateInfo"));

  setAttack(engine, 42.f);
  const std::int32_t size = engine.prepareStateInfoCache(nullptr);
  EXPECT_EQ(engine.stateInfoCachePhase(), 1);
  // The state changes between the host's two calls: the data still matches the size.
  setAttack(engine, 77.f);
  // Drops the messages of the early fetch, or the check for a silent, correctly ordered fetch
  // would find them.
  log.clear();
  const AM_StateText first = engine.fetchStateInfoCache(length);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(length, size);
  EXPECT_EQ(engine.stateInfoCachePhase(), 0);
  EXPECT_NE(textOf(first, length).find("Atk=42"), std::string::npos);
  EXPECT_FALSE(log.contains("stateInfoCachePhase"));

  // A second fetch is out of order: logged, same text.
  const AM_StateText second = engine.fetchStateInfoCache(length);
  EXPECT_TRUE(log.contains("stateInfoCachePhase not 1 during fetch"));
  EXPECT_EQ(second, first);

  // Prepare twice: the second logs and takes the new state; the first text stays with its
  // holder.
  engine.prepareStateInfoCache(nullptr);
  log.clear();
  engine.prepareStateInfoCache(nullptr);
  EXPECT_TRUE(log.contains("stateInfoCachePhase not 0 during prepare"));
  const AM_StateText third = engine.fetchStateInfoCache(length);
  EXPECT_NE(textOf(third, length).find("Atk=77"), std::string::npos);
  // The first text still reads 42 although the cache was prepared twice since, so prepare makes a
  // new text and does not overwrite one a caller holds.
  EXPECT_NE(textOf(first, size).find("Atk=42"), std::string::npos);
}

TEST(EngineState, SetStateFadesLogsOverlapsAndRestoresTheState) {
  ProductEnvironment env;
  LogCapture log;
  TestProduct engine;
  engine.engage();
  setAttack(engine, 33.f);
  std::int32_t length = 0;
  const AM_StateText saved = engine.getStateInfo(length, 0, nullptr);
  setAttack(engine, 5.f);

  // Pretends that audio is being rendered. Saving and loading are both reported as interrupting
  // it, yet the load is still carried out, as the attack of 33 shows.
  engine.setRendering(true);
  log.clear();
  engine.getStateInfo(length, 0, nullptr);
  EXPECT_TRUE(log.contains("ALERT getStateInfo INTERRUPTS RENDER"));
  engine.setStateInfo(saved->data(), length, 1);
  EXPECT_TRUE(log.contains("ALERT PRESET INTERRUPTS RENDER"));
  engine.setRendering(false);

  EXPECT_FLOAT_EQ(attack(engine), 33.f);
  EXPECT_TRUE(engine.isOutputFadeRequested());  // the render path fades in again
}

TEST(EngineState, PresetNameAndFolder) {
  ProductEnvironment env;
  LogCapture log;
  TestProduct engine;
  engine.engage();
  char name[64];
  struct Case {
    const char* stored;
    std::int32_t size;
    const char* shown;
  };
  // Known extensions are removed with exact case, so "Bass.QVP" stays whole. The size counts the
  // terminator: 4 leaves room for "My ". The empty name, ".a" and "..x" are replaced by
  // "initialize", while the four characters of ".abc" are kept.
  const Case cases[] = {
      {"My Lead.qvp", 64, "My Lead"}, {"", 64, "initialize"},       {".a", 64, "initialize"},
      {"..x", 64, "initialize"},      {".abc", 64, ".abc"},         {"My Lead", 4, "My "},
      {"Pad.nksfx", 64, "Pad"},       {"Bass.QVP", 64, "Bass.QVP"},
  };
  for (const Case& c : cases) {
    const ParameterInfo* file = engine.findParameter("PCore", "PFile");
    ASSERT_NE(file, nullptr);
    // The buffer is zeroed for each case and stored at its full 64 bytes, so no tail of a longer
    // earlier name can remain.
    char stored[64] = {};
    std::strcpy(stored, c.stored);
    engine.setParameterValueComplex(file->ParamID, stored, 64);
    // Fills the output with a visible letter, so a missing terminator would show up as extra z
    // characters.
    std::memset(name, 'z', sizeof name);
    engine.getCurrentPresetName(name, c.size);
    EXPECT_STREQ(name, c.shown) << c.stored;
  }
  engine.setCurrentPresetName("Brass.fxp");
  engine.getCurrentPresetName(name, sizeof name);
  EXPECT_STREQ(name, "Brass");

  // Eight bytes hold seven characters and the terminator, which is why "/presets/leads" comes back
  // as "/preset".
  char folder[8];
  const ParameterInfo* fold = engine.findParameter("PCore", "PFold");
  std::vector<char> text(256, 0);
  std::strcpy(text.data(), "/presets/leads");
  engine.setParameterValueComplex(fold->ParamID, text.data(), 256);
  EXPECT_EQ(engine.getCurrentPresetFolder(folder, sizeof folder), folder);
  EXPECT_STREQ(folder, "/preset");
}

// Both formats carry the same state text and must give the same result. Refused files are checked
// twice, by the reason in the log and by comparing the complete state before and after.
TEST(EngineState, LoadPresetReadsQvpAndFxpAndRefusesBrokenFiles) {
  ProductEnvironment env;
  const std::string text = presetText(61.f);
  LogCapture log;
  TestProduct engine;
  engine.engage();
  const fs::path dir = env.folder.dataFolder() / "presets";

  writeFile(dir / "a.qvp", text);
  EXPECT_TRUE(engine.loadPreset(dir / "a.qvp"));
  EXPECT_FLOAT_EQ(attack(engine), 61.f);

  // Moves the attack away from 61, so that reading 61 again can come from the .fxp alone.
  setAttack(engine, 12.f);
  writeFile(dir / "b.fxp", fxpOf(text));
  EXPECT_TRUE(engine.loadPreset(dir / "b.fxp"));
  EXPECT_FLOAT_EQ(attack(engine), 61.f);

  // Every refused file leaves the state as it was.
  setAttack(engine, 12.f);
  std::int32_t before = 0;
  const std::string beforeText = textOf(engine.getStateInfo(before, 0, nullptr), before);
  const std::string binary = text.substr(0, text.find("$$$$"));
  std::string foreign = text;
  // Both product names have nine letters, so the rest of the text keeps its position.
  foreign.replace(foreign.find("#AM=") + 4, 9, "Elsewhere");
  struct Case {
    const char* file;
    std::string bytes;
    const char* reason;
  };
  // The reasons cover different stages: the file's size and extension, the text's form, and the
  // product and version it declares. notes.txt holds a valid state and is refused for its
  // extension alone; short.fxp ends exactly where the text should begin.
  const Case cases[] = {
      {"short.fxp", std::string(60, 'H'), "too short"},
      {"junk.qvp", "hello, world\n", "no #AM= line"},
      {"empty.qvp", "", "empty"},
      {"sound.nksf", "RIFF", "Not a NKS file"},
      {"notes.txt", text, "unknown preset type"},
      // Readable texts that the engine does not take: a load that did not happen says so.
      {"other.qvp", replacedIn(text, "#AM=TestSynth", "#AM=OtherSynth"), "another product"},
      {"later.fxp", fxpOf(replacedIn(text, "#Vers=", "#Vers=7F")), "later version"},
      {"foreign.qvp", foreign, "the engine refused its state"},
  };
  for (const Case& c : cases) {
    writeFile(dir / c.file, c.bytes);
    log.clear();
    EXPECT_FALSE(engine.loadPreset(dir / c.file)) << c.file;
    EXPECT_TRUE(log.contains("ERROR: Could not load preset at")) << c.file;
    EXPECT_TRUE(log.contains(c.reason)) << c.file;
  }
  EXPECT_FALSE(engine.loadPreset(dir / "missing.qvp"));
  EXPECT_FLOAT_EQ(attack(engine), 12.f);
  std::int32_t after = 0;
  // Compares complete state texts, because a load that failed halfway could have changed
  // parameters other than the attack.
  EXPECT_EQ(textOf(engine.getStateInfo(after, 0, nullptr), after), beforeText);
}

TEST(EngineState, TextsCutInsideTheirBinarySectionAreRefused) {
  // A state text with a packed section (a chunk parameter holds data).
  trx_test::StateEngine e;
  const char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Stores eight bytes in a chunk parameter so that the state text gets a packed section to cut
  // and damage.
  e.engine.setParameterValueComplex(e.engine.indexOf(e.env, trx_test::kData), data, 8);
  std::int32_t length = 0;
  const AM_StateText state = e.engine.getStateInfo(length, 0, nullptr);
  // Stops at the first terminator within the length, leaving the bare text. Without this the
  // offsets from the end used below would count the terminator too.
  const std::string text(state->data(), ::strnlen(state->data(), std::size_t(length)));
  const std::size_t section = text.find("$$$$");
  ASSERT_NE(section, std::string::npos);
  EXPECT_EQ(AM_PresetFile::checkStateText(text.data(), text.size()), "");
  // Cuts halfway between the marker and the end: the section is announced but its content is
  // incomplete.
  const std::string cut = text.substr(0, section + (text.size() - section) / 2);
  EXPECT_NE(AM_PresetFile::checkStateText(cut.data(), cut.size()), "");
  std::string damaged = text;
  // Picks a letter that differs from the one present, so the text is damaged whatever it held.
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'a' ? 'b' : 'a';
  EXPECT_NE(AM_PresetFile::checkStateText(damaged.data(), damaged.size()), "");
}

TEST(EngineState, RefusedStatesChangeNothingAndSaySo) {
  ProductEnvironment env;
  LogCapture log;
  TestProduct engine;
  engine.engage();
  setAttack(engine, 33.f);
  // Reads the complete state anew at each call, so that a refused text can be shown to have
  // changed no parameter at all.
  const auto stateText = [&] {
    std::int32_t length = 0;
    const AM_StateText state = engine.getStateInfo(length, 0, nullptr);
    return textOf(state, length);
  };
  const std::string before = stateText();
  const std::string valid = trx_test::stateTextWithAttack(12.f);

  // Three megabytes of random bytes: refused after one linear scan, not parsed line by line.
  std::mt19937 random(23);
  std::string noise(3 << 20, '\0');
  for (char& c : noise) c = char(random() & 0xFF);
  std::string damaged = valid;  // its binary section no longer matches its checksum
  const std::size_t section = damaged.find("$$$$");
  ASSERT_NE(section, std::string::npos);
  damaged[damaged.size() - 8] = damaged[damaged.size() - 8] == 'a' ? 'b' : 'a';
  struct Case {
    std::string name;
    std::string text;
  };
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = valid;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  // A valid state behind comment lines, beyond the largest state taken.
  std::string padded;
  while (padded.size() <= std::size_t(AM_AudioMan::kMaxStateTextSize)) padded += "// padding\n";
  // The valid state comes last, so nothing but the total size is a reason to refuse the text.
  padded += valid;
  // Each entry breaks one rule: there must be a product line at the start of a line, for this
  // product and no later major version, an intact packed section, no stray bytes in front and a
  // bounded size.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"random megabytes", noise},
      {"no product line", "Atk=50\nRel=3\n"},
      {"the product line not at a line start", "x#AM=TestSynth\nAtk=50\n"},
      {"damaged binary section", damaged},
      {"bytes in front of a valid state", std::string(8, '\xff') + valid},
      {"another product's state", replaced("#AM=TestSynth", "#AM=OtherSynth")},
      {"a later major version", replaced("#Vers=", "#Vers=7F")},
      {"a valid state beyond the largest taken", padded},
  };
  for (const Case& c : cases) {
    // Cleared for each case, or the first refusal message would satisfy the remaining ones.
    log.clear();
    EXPECT_FALSE(engine.setStateInfo(c.text.data(), std::int32_t(c.text.size()), 1)) << c.name;
    EXPECT_TRUE(log.contains("setStateInfo refused")) << c.name;
    EXPECT_EQ(stateText(), before) << c.name;
  }
  // A null text is refused even though the length claims ten characters.
  EXPECT_FALSE(engine.setStateInfo(nullptr, 10, 0));
  // A state of the product is taken and says so.
  EXPECT_TRUE(engine.setStateInfo(valid.data(), std::int32_t(valid.size()), 0));
  EXPECT_FLOAT_EQ(attack(engine), 12.f);
  // Empty lines in front are still text.
  const std::string spaced = "\r\n\n" + trx_test::stateTextWithAttack(14.f);
  // Leading line breaks do not count as stray bytes, unlike the 0xFF bytes above.
  EXPECT_TRUE(engine.setStateInfo(spaced.data(), std::int32_t(spaced.size()), 0));
  EXPECT_FLOAT_EQ(attack(engine), 14.f);
}

TEST(EngineState, HostileSectionMarkersCostOnePassAndOneLogLine) {
  // Texts full of section markers, as large as the host entry takes: each marker's section ends
  // at the next marker, so the text is walked once, and a refused text is one line in the log
  // (the log's budget of lines is the process's, shared with every other instance).
  ProductEnvironment env;
  LogCapture log;
  TestProduct engine;
  engine.engage();
  setAttack(engine, 33.f);
  const std::string valid = trx_test::stateTextWithAttack(12.f);
  // Leaves 16 bytes below the limit in addition to the valid state's size, so a short tail such as
  // "=0\n" can be appended and the text still reaches the section scan instead of being refused
  // for its size.
  const std::size_t room = std::size_t(AM_AudioMan::kMaxStateTextSize) - valid.size() - 16;
  // Appends whole pieces as long as the result fits into the given number of bytes, so a text ends
  // on a complete piece and does not exceed the limit.
  const auto repeated = [](const std::string& head, const std::string& piece, std::size_t bytes) {
    std::string text = head;
    while (text.size() + piece.size() <= bytes) text += piece;
    return text;
  };
  const std::string head = "#AM=TestSynth\n";
  struct Case {
    const char* name;
    std::string text;
    bool taken;
  };
  const Case cases[] = {
      // Every section reaches for the one "=" at the end.
      {"markers before a far end", repeated(head, "$$$$9\n?", room) + "=0\n", false},
      {"markers without sizes", repeated(head, "$$$$\n", room), false},
      {"sections with damaged sums", repeated(head, "$$$$4\n?!=1\n", room), false},
      // A valid state, then damaged sections: read, its values taken.
      {"a valid state, then damaged sections", repeated(valid, "\n$$$$9\n?ab!=7", room), true},
      // Sections that each declare almost a megabyte of zeros: one of them is unpacked.
      {"a valid state, then large empty sections", repeated(valid, "\n$$$$999999\n?!=96", room),
       true},
  };
  const fs::path file = env.folder.dataFolder() / "presets" / "hostile.qvp";
  for (const Case& c : cases) {
    ASSERT_LE(c.text.size(), std::size_t(AM_AudioMan::kMaxStateTextSize)) << c.name;
    // Sends the same text by both ways in, as a host state and as a preset file, since each has
    // its own checks and log lines.
    for (const bool asFile : {false, true}) {
      // Neither the state's 12 nor a leftover from the previous case may stand here, so the result
      // below tells clearly whether the text was taken.
      setAttack(engine, 33.f);
      log.clear();
      bool taken = false;
      if (asFile) {
        writeFile(file, c.text);
        taken = engine.loadPreset(file);
      } else {
        taken = engine.setStateInfo(c.text.data(), std::int32_t(c.text.size()), 1);
      }
      EXPECT_EQ(taken, c.taken) << c.name << (asFile ? " (file)" : "");
      EXPECT_FLOAT_EQ(attack(engine), c.taken ? 12.f : 33.f) << c.name;
      // The load's own lines and one or two about the sections.
      EXPECT_LT(linesOf(log.text()), 40u) << c.name << (asFile ? " (file)" : "") << "\n"
                                          << log.text().substr(0, 2000);
      // A refusal has to be logged, and an accepted text must not claim one. The two messages
      // belong to the two ways in, so either will do.
      EXPECT_EQ(log.contains("refused the state") || log.contains("Could not load preset"),
                !c.taken)
          << c.name;
    }
  }
}

TEST(EngineState, AHostStateCutBeforeItsDataSectionIsToldApart) {
  // The engine's states carry a data section (a chunk parameter); a hand-written text of the
  // product need not, but a host's copy of a saved state always has it.
  trx_test::StateEngine e;
  std::int32_t length = 0;
  const AM_StateText state = e.engine.getStateInfo(length, 0, "#pgm=Name");
  const std::string text(state->data(), ::strnlen(state->data(), std::size_t(length)));
  const std::size_t section = text.find("$$$$");
  ASSERT_NE(section, std::string::npos);
  EXPECT_EQ(e.engine.checkHostState(text.data(), text.size()), "");
  // Three cuts without a marker: right before the section, halfway to it, and directly after the
  // first "#cm=". The text then no longer shows that something is missing, so the engine has to
  // know that its own states carry a section.
  for (std::size_t end : {section, section / 2, text.find("#cm=") + 4}) {
    const std::string cut = text.substr(0, end);
    EXPECT_NE(e.engine.checkHostState(cut.data(), cut.size()), "") << end;
    // As a preset text it is not refused: a shorter hand-written preset looks the same.
    EXPECT_EQ(AM_PresetFile::checkStateText(cut.data(), cut.size()), "") << end;
  }
  // Another product's text is not judged by this product's sections.
  const std::string foreign = "#AM=Other\n#cm=main\n";
  EXPECT_EQ(e.engine.checkHostState(foreign.data(), foreign.size()), "");
}

// Files directly in the folder form bank 0 and the subfolder "Pads" forms bank 1. B.txt, the
// hidden file and the refused D.qvp take no program number, which leaves A and C in bank 0 and P1
// in bank 1, three in total.
TEST(EngineMidiPrograms, FolderBuildsBanksAndProgramChangesLoadThem) {
  ProductEnvironment env;
  const std::string a = presetText(11.f);
  const std::string c = presetText(22.f);
  const std::string p1 = presetText(33.f);
  const fs::path programs = folderOf(AM_STD::kFolderMidiPrograms, 0);
  writeFile(programs / "A.qvp", a);
  writeFile(programs / "B.txt", "not a preset");
  writeFile(programs / "C.fxp", fxpOf(c));
  writeFile(programs / "Pads" / "P1.qvp", p1);
  writeFile(programs / "Pads" / ".hidden.qvp", p1);
  // A file the engine refuses makes no program (it would repeat the previous one's values).
  std::string foreign = presetText(44.f);
  foreign.replace(foreign.find("#AM=") + 4, 9, "Elsewhere");
  writeFile(programs / "D.qvp", foreign);

  LogCapture log;
  TestProduct engine;
  engine.engage();
  engine.listen();
  // Building the programs restored the state that was current before.
  EXPECT_FLOAT_EQ(attack(engine), 10.f);
  EXPECT_EQ(AM_MidiPrograms::programCount(trx_test::kTestSynthId), 3);

  char name[64];
  EXPECT_TRUE(engine.setMidiProgram(0, name, sizeof name));
  EXPECT_STREQ(name, "0:0 A");
  EXPECT_FLOAT_EQ(attack(engine), 11.f);
  EXPECT_TRUE(engine.isOutputFadeRequested());
  EXPECT_TRUE(engine.setMidiProgram(1, name, sizeof name));
  EXPECT_STREQ(name, "0:1 C");
  EXPECT_FLOAT_EQ(attack(engine), 22.f);
  // Bank 0 ends after C, so program 2 does not exist.
  EXPECT_FALSE(engine.setMidiProgram(2, name, sizeof name));

  // A MIDI program change loads the program and tells the host the preset name changed.
  engine.taken();
  // 0xC0 is a program change on the first channel, followed by the program number. The return
  // value of 2 is the number of bytes used.
  const std::uint8_t change[] = {0xC0, 0};
  EXPECT_EQ(engine.processMidiMessage(change, 2, 0), 2);
  EXPECT_FLOAT_EQ(attack(engine), 11.f);
  const std::uint8_t missing[] = {0xC0, 9};
  engine.processMidiMessage(missing, 2, 0);
  // One entry for two messages: program 9 does not exist and notifies nobody.
  EXPECT_EQ(engine.taken(), (std::vector<trx_test::Notification>{{2, 0}}));

  engine.setMidiBank(1);
  char shortName[4];
  // Four bytes hold "1:0" and the terminator, so the preset's name is cut off and the program is
  // loaded all the same.
  EXPECT_TRUE(engine.setMidiProgram(0, shortName, sizeof shortName));
  EXPECT_STREQ(shortName, "1:0");
  EXPECT_FLOAT_EQ(attack(engine), 33.f);

  engine.saveMidiSettings();
  std::ifstream in(programs / "Midi.Bank.Cache.txt", std::ios::binary);
  const std::string cache((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The cache lists subfolders and counts them from 0, so "Pads" is Bank 0 here although
  // setMidiBank(1) selects it. The presets at the top level are not listed.
  EXPECT_EQ(cache,
            "// Cache file that speeds up loading of MIDI Banks\n\n\n#Banks: up to date\n"
            "Bank 0: Pads (1)\n");
  EXPECT_TRUE(log.contains("WRITING midiBankCache"));
  // A second engine of the id shares the programs without rebuilding them.
  log.clear();
  // The first engine is still alive here, so the programs it built can be used by another engine
  // with the same id.
  TestProduct second;
  second.engage();
  EXPECT_FALSE(log.contains("void AM_AudioMan::createMidiPrograms()"));
  EXPECT_TRUE(second.setMidiProgram(1, nullptr));
}

TEST(EngineMidiPrograms, AProgramChangeDuringAnotherThreadsStateOperationWaitsForTheTimer) {
  ProductEnvironment env;
  const fs::path programs = folderOf(AM_STD::kFolderMidiPrograms, 0);
  writeFile(programs / "A.qvp", presetText(11.f));
  writeFile(programs / "B.qvp", presetText(22.f));
  TestProduct engine;
  engine.engage();
  engine.listen();
  engine.taken();

  // A host thread is in the middle of a state load or save.
  trx_test::HeldByAnotherThread host([&] { return engine.lockState(); });
  const std::uint8_t first[] = {0xC0, 0};
  const std::uint8_t second[] = {0xC0, 1};
  // The message counts as handled although nothing is loaded yet; the MIDI call must not wait for
  // the lock.
  EXPECT_EQ(engine.processMidiMessage(first, 2, 0), 2);
  EXPECT_EQ(engine.processMidiMessage(second, 2, 0), 2);
  EXPECT_FLOAT_EQ(attack(engine), 10.f) << "nothing loaded while the other thread holds the state";
  // The timer runs on this thread, which is also the one that releases the lock later. It may
  // therefore only try the lock; waiting for it would block the test for good.
  env.timers.tick();
  EXPECT_FLOAT_EQ(attack(engine), 10.f) << "still held: the timer tries again later";
  host.release();
  env.timers.tick();
  // A newer request replaces the pending one, so program 0 is skipped and a single notification
  // follows.
  EXPECT_FLOAT_EQ(attack(engine), 22.f) << "the last program change wins";
  std::int32_t programNotices = 0;
  for (const auto& n : engine.taken()) programNotices += n.type == AM_AudioMan::kNotifyProgram;
  EXPECT_EQ(programNotices, 1);
  // A further tick must find no pending request left.
  env.timers.tick();
  EXPECT_TRUE(engine.taken().empty()) << "loaded once";
}

TEST(EngineMidiPrograms, AFolderWithOnlyAFileOrNoFolderBuildsNothing) {
  ProductEnvironment env;
  {
    LogCapture log;
    TestProduct engine;
    engine.engage();
    EXPECT_FALSE(engine.setMidiProgram(0, nullptr));
    engine.saveMidiSettings();
    EXPECT_FALSE(log.contains("WRITING midiBankCache"));
  }
  const fs::path programs = folderOf(AM_STD::kFolderMidiPrograms, 0);
  writeFile(programs / "Only.qvp", presetText(50.f));
  TestProduct engine;
  engine.engage();
  // A single preset at the top level with no subfolder beside it does not lead to any programs.
  EXPECT_EQ(AM_MidiPrograms::programCount(trx_test::kTestSynthId), 0);
  EXPECT_FALSE(engine.setMidiProgram(0, nullptr));
}

TEST(EngineState, UserDefaultPresetOverridesTheDefaultStateAndNameStartsEmpty) {
  ProductEnvironment env;
  const std::string text = presetText(71.f);
  writeFile(folderOf(AM_STD::kFolderPresets, 0) / "default.qvp", text);
  LogCapture log;
  TestProduct engine;
  engine.engage();
  EXPECT_FLOAT_EQ(attack(engine), 71.f);
  EXPECT_EQ(engine.getParaMan()->defaultPresetFlag(), 0);
  char name[64];
  engine.getCurrentPresetName(name, sizeof name);
  EXPECT_STREQ(name, "initialize");
}

// --- the InterCom receiver ---------------------------------------------------------------------

namespace {

// Builds the message frame of receiver, subject and body, each behind its own backslash mark, and
// hands it to the receiver directly. The size includes the terminator.
void deliver(TestProduct& engine, const std::string& subject, const std::string& body) {
  const std::string text = "\\@AudioMan\\#" + subject + "\\+" + body;
  engine.getInterCom()->setParameterComplex(AM_InterComObject::kMessageIn, text.c_str(),
                                            std::int32_t(text.size() + 1));
}

// Each read takes the next outgoing message and null ends the loop. The ring lock is held
// throughout, so each text is copied before another thread that respects the lock can change the
// ring.
std::vector<std::string> drain(TestProduct& engine) {
  std::vector<std::string> texts;
  std::lock_guard<std::recursive_mutex> guard(AM_InterComObject::ringLock());
  while (auto* text = static_cast<const char*>(
             engine.getInterCom()->getParameterData(AM_InterComObject::kMessageOut)))
    texts.emplace_back(text);
  return texts;
}

}  // namespace

TEST(EngineInterCom, AudioPreferencesAreSetAndReported) {
  ProductEnvironment env;
  LogCapture log;
  TestProduct engine;
  engine.engage();
  engine.listen();
  engine.setLatencySamples(100);
  deliver(engine, "COM_SET_AUDIO_PREF", "BaseLatencyBuffer16:NO");
  env.timers.tick();
  // Discards what the NO message and the tick may have produced, so the list below shows the
  // effect of YES alone.
  engine.taken();
  EXPECT_EQ(engine.getLatencySamples(), 100);

  deliver(engine, "COM_SET_AUDIO_PREF", "BaseLatencyBuffer16:YES");
  EXPECT_EQ(engine.getPreferenceValue(1), 1);
  env.timers.tick();
  // The buffer adds 16 samples to the latency of 100, and the host is told 116 once the timer has
  // run.
  EXPECT_EQ(engine.taken(), (std::vector<trx_test::Notification>{{3, 116}}));

  // Removes older outgoing messages, because the reply is compared with the complete content of
  // the ring.
  drain(engine);
  deliver(engine, "COM_REQUEST_AUDIO_PREF", "SmoothMidiCtrls");
  EXPECT_EQ(drain(engine), std::vector<std::string>{
                               "\\@ViewMan\\#COM_AUDIO_PREF_STATE_REPORT\\+SmoothMidiCtrls:LIGHT"});
  deliver(engine, "COM_SET_AUDIO_PREF", "SmoothMidiCtrls:SMOOTH");
  // A preference is not merely stored: SMOOTH has to arrive as the value 2 in the process info.
  EXPECT_EQ(engine.getProcessInfo()->controllerSmoothing, 2);
  deliver(engine, "COM_REQUEST_AUDIO_PREF", "SmoothMidiCtrls");
  EXPECT_EQ(drain(engine),
            std::vector<std::string>{
                "\\@ViewMan\\#COM_AUDIO_PREF_STATE_REPORT\\+SmoothMidiCtrls:SMOOTH"});

  // Malformed, unknown and oversized bodies change nothing.
  log.clear();
  // The four bodies fail at different points: no delimiter, a known key with an unknown value, a
  // key that is too long, and a request for an unknown key. The preference set earlier must
  // survive them, and no reply is sent.
  deliver(engine, "COM_SET_AUDIO_PREF", "BaseLatencyBuffer16");
  EXPECT_TRUE(log.contains("no delimiter ':' found"));
  deliver(engine, "COM_SET_AUDIO_PREF", "BaseLatencyBuffer16:MAYBE");
  EXPECT_TRUE(log.contains("didn't find matching preference value for \"MAYBE\""));
  deliver(engine, "COM_SET_AUDIO_PREF", std::string(100, 'K') + ":YES");
  EXPECT_TRUE(log.contains("key or value too long"));
  deliver(engine, "COM_REQUEST_AUDIO_PREF", "Nothing");
  EXPECT_TRUE(log.contains("didn't find matching preference for message: Nothing"));
  EXPECT_EQ(engine.getPreferenceValue(1), 1);
  EXPECT_TRUE(drain(engine).empty());
}

TEST(EngineInterCom, PresetChangeAndInitStateReachTheModules) {
  ProductEnvironment env;
  LogCapture log;
  // Overrides the product's hook, since SET_PLUGIN_INIT_STATE has to reach the product itself as
  // well as the objects that listen.
  struct Recorder : TestProduct {
    std::string initState;
    void setPluginInitState(const char* body) override { initState = body; }
  } engine;
  engine.engage();
  struct Listener : AM_Object {
    std::vector<std::pair<std::int32_t, std::string>> got;
    void receive(AM_Object*, std::int32_t code, std::int32_t, void* data) override {
      // Keeps the two codes under test and drops others, so the list can be compared exactly. Null
      // data is recorded as an empty string.
      if (code == 90 || code == 197) got.emplace_back(code, data ? static_cast<char*>(data) : "");
    }
  } listener;
  // The mask is set before the listener joins the host, so it is in place when the first message
  // is sent.
  listener.setMessageMask(AM_AudioObject::k_typeAudioObject);
  listener.setHost(engine.objectHost());
  deliver(engine, "PRESET_CHANGED_VIA_GUI", "");
  deliver(engine, "SET_PLUGIN_INIT_STATE", "init-body");
  EXPECT_EQ(engine.initState, "init-body");
  EXPECT_EQ(listener.got,
            (std::vector<std::pair<std::int32_t, std::string>>{{90, ""}, {197, "init-body"}}));
  // Takes the listener off the host while the engine still exists.
  listener.setHost(nullptr);
}

TEST(EngineInterCom, MessageOneAnswersTheUserPointer) {
  ProductEnvironment env;
  TestProduct engine;
  engine.engage();
  int owner = 0;
  engine.setUserPointer(&owner);
  void* answer = nullptr;
  // The answer is written through the last argument, which is the address of a pointer. Without
  // such an address the message still counts as handled.
  EXPECT_TRUE(engine.receiveMessage(nullptr, AM_AudioMan::kMsgUserPointer, 0, &answer));
  EXPECT_EQ(answer, &owner);
  EXPECT_TRUE(engine.receiveMessage(nullptr, AM_AudioMan::kMsgUserPointer, 0, nullptr));
}

}  // namespace
}  // namespace engine_state_test_cpp
