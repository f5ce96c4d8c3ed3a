// Loading presets through the list controller on a real editor: each file format hands exactly
// its state bytes to the view interface, a failed load (missing, truncated or lying files, an
// unknown extension) changes nothing the user sees or can undo, the ".tfx" header's mismatch
// lines, the "outDtd" notice, module presets, tuning files and the revert to the snapshot.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "AM_PluginDefinition.h"
#include "BoundFolder.h"
#include "BoxRecordingViewMan.h"
#include "EditorBench.h"
#include "LogCapture.h"
#include "ModulePresetList.h"
#include "NKS_File.h"
#include "ParameterInfo.h"
#include "PresetFileFixtures.h"
#include "TempFolder.h"

namespace module_preset_list_load_test_cpp {
namespace {

namespace fs = std::filesystem;

using trx_test::BoxRecordingViewMan;
using trx_test::readFile;
using trx_test::writeFile;

// This id goes into the installed table row and into the NKS files that writeNks makes. The header
// test spells it out as the number 1265718392, so changing the four characters means changing the
// expected product and pluginID lines as well.
constexpr std::uint32_t kPluginId = fourCharCode("KqTx");
const std::string kState = "#AM=Trommelux\nOsc1:Wave=3\n$$$$\x01\x02\x00\xFF binary tail\n";

// The engine's side of the view interface: the states handed to it (and kept as its state) and
// the InterCom messages.
class LoadingInterface : public view_test::TestInterface {
 public:
  using TestInterface::TestInterface;
  // A null module is recorded as an empty name. Only a hand-over to "Presets" replaces the state,
  // so loading a module preset is recorded in handed but leaves the whole-plug-in state as it was.
  void setStateInfo(const void* data, std::int32_t size, const char* module) override {
    const std::string bytes(static_cast<const char*>(data), std::size_t(size));
    handed.emplace_back(module ? module : "", bytes);
    if (std::string(module ? module : "") == "Presets") state = bytes;
  }
  // The third argument is dropped. A recorded entry is the addressees, a space and the subject,
  // which is the form the expected strings use.
  void messageToInterCom(const char* addressees, const char* subject, const char*) override {
    messages.push_back(std::string(addressees) + " " + subject);
  }
  // Pairs of module name and bytes in order of arrival. They pile up until a test clears them, so
  // a count taken without clearing includes the earlier loads.
  std::vector<std::pair<std::string, std::string>> handed;
  std::vector<std::string> messages;
};

// A folder bound to a directory whose presets are all the files in it.
class DirectoryFolder final : public trx_test::BoundFolder<DirectoryFolder> {
 public:
  using BoundFolder::BoundFolder;
  const char* className() const override { return "DirectoryFolder"; }
  std::vector<PresetListItem> presets(const PresetFolderQuery&) override {
    std::vector<PresetListItem> items;
    // Ids follow the order of the directory iterator, which is unspecified. An expected id can be
    // relied on only while the folder holds a single file, which then gets 100.
    std::int64_t id = 100;
    // The iterator throws when the directory does not exist, which is why the fixture creates
    // "Local" before any list shows it.
    for (const auto& entry : fs::directory_iterator(fileSystemPath()))
      items.emplace_back(id++, entry.path(), fs::path(), this);
    return items;
  }
};

// Parameter indices, filled in by the build callback of the bench; -1 marks one that has not been
// registered.
struct Indices {
  std::int32_t file = -1, folder = -1, outdated = -1, tuning = -1;
};

class LoadTest : public ::testing::Test {
 protected:
  // The build callback writes into at through this, possibly while bench is still being
  // constructed. So at has to be declared before bench: declared after it, its initializers would
  // set the indices back to -1.
  LoadTest()
      : bench({.product = "Trommelux", .module = "PCore", .build = [this](auto& p, auto m) {
                 at.file = p.addParameter(m, "PFile", "preset file", k_chunkText, 0, 256, 0);
                 at.folder = p.addParameter(m, "PFold", "preset folder", k_chunkText, 0, 256, 0);
                 p.addParameter(m, "DFold", "shown folder", k_chunkText, 0, 256, 0);
                 at.outdated = p.addParameter(m, "outDtd", "outDated", k_meter, 0, 1, 0);
                 const std::int32_t osc = p.addModule("Osc1");
                 at.tuning = p.addParameter(osc, "Tune", "tuning", k_chunk, 0, 512, 0);
               }}) {
    // Static storage keeps the rows alive for as long as they are installed. Rows that are not
    // written out are zero-initialised.
    static const PluginDefinition table[AM_PluginDefinitions::kRows] = {
        {0, kPluginId, 2, "Trommelux", fourCharCode("KqMf"), "Qorv", 0, 2, 1, 1200, 600}};
    AM_PluginDefinitions::install(table);
    fs::create_directories(temp / "Local");
  }
  // The table is global to the process, so it is taken out again to keep the next test from
  // finding this one's plug-in.
  ~LoadTest() override { AM_PluginDefinitions::install(nullptr); }

  LoadingInterface& vi() { return bench.viewInterface; }
  std::string text(std::int32_t index) {
    return static_cast<const char*>(vi().getParameterValuePointer(index));
  }
  // The main list with one folder "Local" on show; a current preset "Init" whose state is the
  // engine's (the revert snapshot).
  ModulePresetList& mainList() {
    // Calling this again destroys the previous list together with its folder tree.
    list = std::make_unique<ModulePresetList>(*bench.viewMan, "Trommelux", "Presets", "main", 0);
    // The tree owns the folder; local is a bare pointer into it and is valid only as long as this
    // list exists.
    local = list->createRootFolder().addChild(
        std::make_unique<DirectoryFolder>("Local", temp / "Local"));
    list->showFolder(local, 0);
    // The state has to be in place before setCurrentPreset, because that call takes the revert
    // snapshot from it. Set later, a revert would bring back other bytes.
    vi().state = "#AM=Trommelux\ninit\n";
    list->setCurrentPreset("Init", "qvp", -1);
    // Drops whatever the setup handed over, so that a test counts only its own loads.
    vi().handed.clear();
    return *list;
  }
  // What a user sees of the list and can undo, to compare before and after a failed load.
  std::vector<std::string> visible() {
    // The undo length is part of the comparison, so a failed load that left an undo step behind
    // would show up even if every text stayed the same.
    std::vector<std::string> seen = {list->currentPresetName(),
                                     list->currentExtension(),
                                     text(at.file),
                                     text(at.folder),
                                     vi().state,
                                     std::to_string(bench.viewMan->undoHistoryLength())};
    for (const fs::path& path : list->selection()) seen.push_back(path.string());
    return seen;
  }

  trx_test::TempFolder temp;
  Indices at;
  trx_test::EditorBench<BoxRecordingViewMan, LoadingInterface> bench;
  // Declared after bench, so it is destroyed first: the list refers to the bench's view manager
  // and must not outlive it.
  std::unique_ptr<ModulePresetList> list;
  PresetFolder* local = nullptr;
};

// An NKS file as the landed writer makes it (it needs a name, a bank and a controller page).
void writeNks(const fs::path& path, const std::string& state) {
  // The layout stores the address of this object, and being static it outlives every page built
  // from it.
  static ParameterInfo cutoff;
  NKS_Data data;
  data.setSoundInfoString(&SoundInfoChunkProperty::name, "Pad");
  data.setSoundInfoString(&SoundInfoChunkProperty::vendor, "Qorv");
  data.setSoundInfoString(&SoundInfoChunkProperty::deviceType, "INST");
  data.addBankChain("Trommelux");
  std::vector<AM_ControllerLayoutPage> layout(1);
  layout[0].name = "Main";
  layout[0].sections = {{"Filter", {{"Cutoff", &cutoff}}}};
  data.controllerAssignments() = ControllerAssignmentChunk::buildPages(layout);
  data.pluginInfo().setIntValue(&PluginInfoChunkProperty::VST_magic, std::int32_t(kPluginId));
  data.setPluginState(state.data(), std::uint32_t(state.size()));
  // The missing chunks are added to the empty RIFF tree before NKS_File is built on it. The tree
  // is passed by reference and has to live until write returns.
  const auto riff = NKS_File::create();
  NKS_File::addMissingChunks(riff.get());
  NKS_File(*riff, data).write(path);
}

TEST_F(LoadTest, EachFormatHandsExactlyItsStateToTheEngine) {
  ModulePresetList& l = mainList();
  // Empty bytes mark the NKS cases, whose file is written by writeNks instead of from a string.
  const struct {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"Pad.qvp", kState},
      {"Pad.fxp", trx_test::fxpFile(kState)},
      {"Pad.vstpreset",
       trx_test::vstPresetFile({{"Cont", "ctrl"},
                                {"Comp", trx_test::vstComponentState(kState, false)},
                                {"Comp", "second component, never read"}})},
      {"Wrapped.vstpreset",
       trx_test::vstPresetFile({{"Comp", trx_test::vstComponentState(kState, true)}})},
      {"Pad.tfx", trx_test::tfxFile(kState)},
      {"Pad.nksf", ""},
      {"Pad.nksfx", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path path = temp / "Outside" / c.file;
    if (c.bytes.empty()) {
      // This branch does not go through writeFile, so it makes the directory itself and does not
      // depend on an earlier case having done so.
      fs::create_directories(path.parent_path());
      writeNks(path, kState);
    } else {
      writeFile(path, c.bytes);
    }
    vi().handed.clear();
    vi().messages.clear();
    // Taken anew for each file, because the steps add up over the loop: every load must add
    // exactly one.
    const std::int32_t undoSteps = bench.viewMan->undoHistoryLength();
    ASSERT_TRUE(l.loadPresetFromPath(path));
    ASSERT_EQ(vi().handed.size(), 1u);
    EXPECT_EQ(vi().handed[0].first, "Presets");
    EXPECT_EQ(vi().handed[0].second, kState);
    EXPECT_EQ(text(at.file), c.file);
    EXPECT_EQ(l.currentPresetName(), path.stem().string());
    EXPECT_EQ(l.currentExtension(), path.extension().string());
    EXPECT_EQ(vi().messages, (std::vector<std::string>{"AudioMan PRESET_CHANGED_VIA_GUI"}));
    EXPECT_EQ(bench.viewMan->undoHistoryLength(), undoSteps + 1);
  }
  // The undo step holds the state from before the last load.
  EXPECT_TRUE(bench.viewMan->undo());
  // The load before the last one handed over the same kState, so these are the bytes that undo has
  // to bring back.
  EXPECT_EQ(vi().handed.back().second, kState);
}

TEST_F(LoadTest, AnItemOfTheListBecomesCurrentAndSelected) {
  writeFile(temp / "Local/Soft.qvp", kState);
  ModulePresetList& l = mainList();
  // Lists the folder again, and items() then holds the one file written above.
  l.showFolder(local, 0);
  ASSERT_EQ(l.items().size(), 1u);
  ASSERT_TRUE(l.loadPresetItem(l.items()[0]));
  EXPECT_EQ(vi().handed.at(0).second, kState);
  EXPECT_EQ(l.currentPresetName(), "Soft");
  EXPECT_EQ(text(at.file), "Soft.qvp");
  // The folder text is the path within the list's tree, while the selection below holds the path
  // on disk.
  EXPECT_EQ(text(at.folder), local->treePath().string());
  EXPECT_EQ(l.selection(), (std::vector<fs::path>{temp / "Local/Soft.qvp"}));
  // The only file in the directory gets the first id that DirectoryFolder gives out.
  EXPECT_EQ(l.currentPresetId(), std::optional<std::int64_t>(100));
}

TEST_F(LoadTest, AFailedLoadChangesNothingAndHandsNothingOn) {
  ModulePresetList& l = mainList();
  std::string shortNks;
  {
    // An NKS file whose state chunk is shorter than its version word.
    const fs::path good = temp / "good.nksf";
    writeNks(good, kState);
    shortNks = readFile(good);
    // Searches from the end for the state chunk and cuts right behind its four-character id. The
    // size and body appended next take the place of the real ones, and anything that followed the
    // chunk is gone.
    const std::size_t chunk = shortNks.rfind("PCHK");
    shortNks.resize(chunk + 4);
    trx_test::appendLittleEndian(shortNks, 2, 4);
    shortNks += "\x01\x00";
    // A RIFF size counts everything after the first 8 bytes and is stored little-endian in bytes 4
    // to 7. A string of 300 bytes gives 292, or 0x0124, stored as 24 01 00 00. Rewriting it keeps
    // the outer size in step with the shortened string.
    const std::size_t riffSize = shortNks.size() - 8;
    for (int i = 0; i < 4; ++i) shortNks[std::size_t(4 + i)] = char((riffSize >> (8 * i)) & 0xFF);
  }
  std::string listPastEnd =
      trx_test::vstPresetFile({{"Comp", trx_test::vstComponentState(kState, false)}});
  // A VST3 preset header is a 4-byte id, a 4-byte version, a 32-character class id and then the
  // 8-byte list offset. Byte 40 is the lowest byte of that offset, so it becomes at least 240.
  listPastEnd[40] = char(0xF0);  // the chunk list's offset points past the file
  std::string hugeList = trx_test::vstPresetFile({{"Comp", "abcd"}});
  // A list with one entry ends the file with 28 bytes: "List", a 4-byte count and an entry of 4 +
  // 8 + 8. The count therefore starts 24 bytes before the end, and its low byte becomes 255. With
  // a second entry in the file this index would hit something else.
  hugeList[hugeList.size() - 24] = char(0xFF);  // the entry count runs past the file
  std::string compPastEnd =
      trx_test::vstPresetFile({{"Comp", trx_test::vstComponentState(kState, false)}});
  // The last 8 bytes are the size field of the only entry; its low byte becomes 127.
  compPastEnd[compPastEnd.size() - 8] = char(0x7F);  // the chunk's size runs past the file

  // The first two cases carry a good state, so only their extension can make them fail: ".QVP"
  // shows that the match is case-sensitive. An fxp header is 60 bytes long, so 59 is one short,
  // and a complete header with no state behind it is refused too.
  const struct {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"Pad.QVP", kState},
      {"Pad.aupreset", kState},
      {"Empty.qvp", ""},
      {"Short.fxp", trx_test::fxpFile(kState).substr(0, 59)},
      {"HeaderOnly.fxp", trx_test::fxpFile("")},
      {"Short.tfx", trx_test::tfxFile("").substr(0, 55)},
      {"Tiny.tfx", "\x00\x00"},
      {"CutShort.tfx", trx_test::tfxFile(kState).substr(0, 70)},
      {"NoList.vstpreset", "VST3"},
      {"ListPastEnd.vstpreset", listPastEnd},
      {"HugeList.vstpreset", hugeList},
      {"CompPastEnd.vstpreset", compPastEnd},
      {"NoComponent.vstpreset", trx_test::vstPresetFile({{"Cont", kState}})},
      {"ShortComp.vstpreset", trx_test::vstPresetFile({{"Comp", "abc"}})},
      {"ShortWrapped.vstpreset",
       trx_test::vstPresetFile(
           {{"Comp", trx_test::vstComponentState(kState, true).substr(0, 175)}})},
      {"NotRiff.nksf", kState},
      {"ShortBody.nksf", shortNks},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path path = temp / "Outside" / c.file;
    writeFile(path, c.bytes);
    // Taken again for each file, so that a failure is pinned to the case that caused it.
    const std::vector<std::string> before = visible();
    vi().messages.clear();
    EXPECT_FALSE(l.loadPresetFromPath(path));
    // handed is not cleared in this loop: it is empty after mainList and has to stay empty through
    // every case.
    EXPECT_TRUE(vi().handed.empty());
    EXPECT_TRUE(vi().messages.empty());
    EXPECT_EQ(visible(), before);
  }
  // A vanished file says so and the list is refreshed later.
  EXPECT_FALSE(l.loadPresetFromPath(temp / "Outside/Gone.qvp"));
  // Exactly one box also means that none of the bad files in the loop opened one.
  ASSERT_EQ(bench.viewMan->boxes.size(), 1u);
  EXPECT_EQ(bench.viewMan->boxes[0], "Files/Folder Changed Error: File at " +
                                         (temp / "Outside/Gone.qvp").string() +
                                         " could not be found. Will refresh now.");
  EXPECT_TRUE(l.folderListStale());
}

TEST_F(LoadTest, TfxHeaderMismatchesAreLoggedOneLineEach) {
  ModulePresetList& l = mainList();
  std::string good = trx_test::tfxFile(kState);
  // Each call starts from a fresh copy of the good file, so a case has one wrong field. memcpy
  // takes exactly four bytes, so leading zeros count. The parameter at hides the fixture's member
  // of the same name.
  auto patched = [&](std::size_t at, const char* four) {
    std::string bytes = good;
    std::memcpy(bytes.data() + at, four, 4);
    return bytes;
  };
  // The fields differ in byte order. Size, version and pluginID are read with the high byte first,
  // so 00 00 00 07 is 7. The fields patched with "ABCD" are read with the first character lowest,
  // which makes 0x44434241, or 1145258561. The expected manufacturer is the "KqMf" of the table
  // row.
  const struct {
    std::string bytes;
    std::string line;
  } cases[] = {
      {patched(0, "\x00\x00\x00\x07"),
       "filesize mismatch. file: " + std::to_string(good.size()) + " header: 7."},
      {patched(4, "\x00\x00\x00\x02"), "version mismatch. expected: 1 header: 2."},
      {patched(8, "ABCD"), "manufacturer mismatch. expected: 1265716582 header: 1145258561."},
      {patched(12, "ABCD"), "product mismatch. expected: 1265718392 header: 1145258561."},
      {patched(16, "\x00\x00\x00\x09"), "pluginID mismatch. expected: 1265718392 header: 9."},
      {patched(20, "ABCD"), "chunk ID mismatch. expected: 1366258294 header: 1145258561."},
  };
  const fs::path path = temp / "Outside/Pad.tfx";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    writeFile(path, c.bytes);
    // Created per case, so a line logged for an earlier file cannot satisfy this check.
    trx_test::LogCapture log;
    EXPECT_FALSE(l.loadPresetFromPath(path));
    EXPECT_TRUE(log.contains("Error reading " + path.string() + ": " + c.line)) << log.text();
    EXPECT_TRUE(vi().handed.empty());
  }
}

TEST_F(LoadTest, APresetOfANewerVersionLoadsAndSaysSo) {
  ModulePresetList& l = mainList();
  writeFile(temp / "Outside/New.qvp", kState);
  // The recording interface does not judge versions itself, so the test raises the "outDtd" meter
  // before loading. The load still succeeds; the meter only adds the notice.
  bench.provider.value(at.outdated) = 1.0f;
  ASSERT_TRUE(l.loadPresetFromPath(temp / "Outside/New.qvp"));
  ASSERT_EQ(bench.viewMan->boxes.size(), 1u);
  EXPECT_TRUE(bench.viewMan->boxes[0].starts_with(
      "Plug-In too old for Preset!: This preset was created with a much newer software version. "
      "It may not sound as intended.\n\n"));
}

TEST_F(LoadTest, ModulePresetsGoToTheirModuleAndTuningsAreClamped) {
  ModulePresetList modules(*bench.viewMan, "Trommelux", "Osc1", "osc",
                           AM_ViewPresetList::kKindModule);
  // The file's extension is the one the list was built with.
  writeFile(temp / "Saw.osc", "Wave=2\n");
  ASSERT_TRUE(modules.loadFile(temp / "Saw.osc"));
  // The bytes go out under the module name given to the list, not under "Presets".
  EXPECT_EQ(vi().handed.at(0), (std::pair<std::string, std::string>{"Osc1", "Wave=2\n"}));

  ModulePresetList tuning(*bench.viewMan, "Trommelux", "Tuning", "tun",
                          AM_ViewPresetList::kKindTuning);
  // Values in the file are in cents and are stored in semitones, with 150 as the upper limit:
  // 20000 would be 200 and becomes 150, 10000 becomes 100. Note 62 is not listed and keeps its own
  // number, 62.
  writeFile(temp / "Wide.tun", "[Tuning]\nnote 60 = 20000\nnote 61 = 10000\n");
  {
    trx_test::LogCapture log;
    EXPECT_FALSE(tuning.loadFile(temp / "Wide.tun"));
    EXPECT_TRUE(log.contains("Error can't load tuning: Tune Parameter ID not set."));
  }
  // The binding is the parameter index plus one, whereas reading the value below uses the plain
  // index.
  tuning.setBoundParameter(at.tuning + 1);
  ASSERT_TRUE(tuning.loadFile(temp / "Wide.tun"));
  float values[128];
  // 128 floats are 512 bytes, the size the "Tune" chunk was registered with.
  std::memcpy(values, vi().getParameterValuePointer(at.tuning), sizeof values);
  EXPECT_EQ(values[60], 150.0f);
  EXPECT_EQ(values[61], 100.0f);
  EXPECT_EQ(values[62], 62.0f);
  // Still only the "Osc1" hand-over: a tuning is written to its parameter and does not pass
  // through setStateInfo.
  EXPECT_EQ(vi().handed.size(), 1u);
}

TEST_F(LoadTest, RevertGoesBackToTheSnapshotOnlyWhenThereIsOne) {
  // No current preset has been set on this list, so it has no snapshot. Reverting then hands
  // nothing over, leaves the placeholder name and adds no undo step.
  ModulePresetList fresh(*bench.viewMan, "Trommelux", "Presets", "main", 0);
  fresh.revertToSnapshot();
  EXPECT_TRUE(vi().handed.empty());
  EXPECT_EQ(fresh.currentPresetName(), "...");
  EXPECT_EQ(bench.viewMan->undoHistoryLength(), 0);

  ModulePresetList& l = mainList();
  writeFile(temp / "Outside/Pad.qvp", kState);
  ASSERT_TRUE(l.loadPresetFromPath(temp / "Outside/Pad.qvp"));
  // Without this, the bytes of the load above could be taken for those of the revert.
  vi().handed.clear();
  l.revertToSnapshot();
  ASSERT_FALSE(vi().handed.empty());
  EXPECT_EQ(vi().handed.back().second, "#AM=Trommelux\ninit\n");
  EXPECT_EQ(l.currentPresetName(), "Init");
  // The file text is rebuilt from the name and the extension given to setCurrentPreset; no such
  // file exists on disk.
  EXPECT_EQ(text(at.file), "Init.qvp");
  // The revert is a step of its own: undoing it brings the loaded preset back.
  ASSERT_TRUE(bench.viewMan->undo());
  EXPECT_EQ(vi().state, kState);
}

}  // namespace
}  // namespace module_preset_list_load_test_cpp
