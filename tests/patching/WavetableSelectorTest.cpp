// The wavetable selector on the editor bench over a real "Wavetables" folder of the product's
// data folder: the record it writes (byte for byte against a file made with Python's struct),
// the two display lines for every kind and source, the pop-up (order, single-child descent, the
// two halves of a large library, folder browsing), the four steps as undo steps, "Show in
// Explorer" kept inside the library, the rescan message, and hostile records.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AM_FileManager.h"
#include "AM_PatchingControls.h"
#include "AM_View_WavetableSelector.h"
#include "EditorBench.h"
#include "InputTestSupport.h"
#include "TempDataFolder.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "WaveTableTree.h"

namespace wavetable_selector_test_cpp {
namespace {

namespace fs = std::filesystem;
using Selector = AM_View_WavetableSelector;
using Record = WavetableFileRecord;

struct Indices {
  std::int32_t file = -1, status = -1;
};

// A data folder (its "Wavetables" made by the test) before the editor, which then finds it.
struct SelectorDesk : trx_test::TempDataFolder,
                      Indices,
                      trx_test::EditorBench<input_test::RecordingViewMan> {
  explicit SelectorDesk(float blockBytes = 624)
      : EditorBench({.width = 400,
                     .height = 200,
                     .product = "Trommelux",
                     .module = "Osc1",
                     .registerTypes = &registerPatchingControlTypes,
                     .build = [this, blockBytes](view_test::TestProvider& p, std::int32_t osc) {
                       file = p.addParameter(osc, "WFile", "Wavetable File", k_chunk, 0, blockBytes,
                                             0);
                       status = p.addParameter(osc, "WStat", "Wavetable Status", k_meter, 0, 1, 0);
                     }}) {
    WaveTableTree::forgetProcessState();
    editRoot->setEditable(false);
  }
  ~SelectorDesk() { WaveTableTree::forgetProcessState(); }
  fs::path library() const { return dataFolder() / "Wavetables"; }
  void add(const std::string& relative) { trx_test::writeFile(library() / relative, "RIFF"); }
  Selector& selector() {
    if (!mSelector) {
      parse(
          "CONTROL type='WavetableSelector On-Off' name='WS' bounds='10 10 200 40' parent='root'\n"
          "PARAMETER control='WS' port='Wavetable File' module='Osc1' parameter='WFile'\n"
          "PARAMETER control='WS' port='Wavetable Status' module='Osc1' parameter='WStat'\n");
      mSelector = dynamic_cast<Selector*>(find("WS"));
    }
    return *mSelector;
  }
  // A record as the engine or a preset hands it over.
  void receive(const Record& record) {
    selector().setParameterValue(Selector::kFilePort,
                                 const_cast<std::uint8_t*>(record.bytes().data()));
  }
  static Record formula(const std::string& text) {
    std::vector<std::uint8_t> bytes(Record::kSize, 0);
    std::memcpy(bytes.data(), text.data(), text.size());
    bytes[Record::kKindOffset] = Record::kFormula;
    return Record::fromBytes(bytes.data(), bytes.size());
  }
  static Record fileRecord(const std::string& text, std::int32_t source) {
    Record r = Record::forFile(text);
    std::vector<std::uint8_t> bytes(r.bytes().begin(), r.bytes().end());
    bytes[Record::kSourceOffset] = std::uint8_t(source);
    return Record::fromBytes(bytes.data(), bytes.size());
  }
  // Opens the pop-up with a click at the height (0 top, 1 bottom) and answers with the item of
  // that text ("" none); the shown items as lines "<submenu> <text>", ticked ones with " *".
  std::vector<std::string> popup(const std::string& choose = "", float at = 0.25f) {
    const AM_Point point{50.0f, 10.0f + 40.0f * at};
    std::vector<std::string> lines;
    viewMan->shownMenus.clear();
    // Two passes: the first shows the items, the second picks by index.
    selector().mouseDown(point, 0);
    for (const AM_ViewMenuItem& item : viewMan->shownMenus.back()) {
      if (&item == &viewMan->shownMenus.back().front()) continue;  // the menu's own header
      std::string line = std::to_string(item.submenu()) + " " + item.text;
      if (item.isSubMenu()) line += " >" + std::to_string(item.value);
      if ((item.flags & AM_ViewMenuItem::kCheckedItem) == AM_ViewMenuItem::kCheckedItem)
        line += " *";
      lines.push_back(line);
    }
    if (!choose.empty()) {
      const std::int32_t index = viewMan->itemIndex(choose);
      EXPECT_NE(index, 0) << choose;
      viewMan->menuChoices.push_back(index);
      selector().mouseDown(point, 0);
    }
    return lines;
  }
  std::string lastSentText() {
    if (viewInterface.sentChunks.empty()) return "<nothing sent>";
    const std::string& bytes = viewInterface.sentChunks.back().second;
    return bytes.substr(0, bytes.find('\0'));
  }

 private:
  Selector* mSelector = nullptr;
};

const std::vector<std::string> kFixedItems = {"0 -", "0 Refresh Wavetables", "0 Show in Explorer"};

std::vector<std::string> withFixed(std::vector<std::string> lines, bool unload = true) {
  lines.insert(lines.end(), kFixedItems.begin(), kFixedItems.end());
  if (unload) lines.push_back("0 Unload Current");
  return lines;
}

TEST(WavetableSelector, APickedFileIsSentAsTheRecordPythonsStructMakes) {
  SelectorDesk desk;
  for (const char* f : {"beta.wav", "Alpha.wav", "ALPHA2.wav", "odd.Wav", "Empty/readme.txt"})
    desk.add(f);
  fs::create_directories(desk.library() / "Hollow/Empty");
  desk.receive(Record::unloaded());
  EXPECT_EQ(desk.popup("Alpha.wav"),
            withFixed({"0 Alpha.wav", "0 ALPHA2.wav", "0 beta.wav"}, false));
  ASSERT_FALSE(desk.viewInterface.sentChunks.empty());
  const auto& [index, bytes] = desk.viewInterface.sentChunks.back();
  EXPECT_EQ(index, desk.file);
  EXPECT_EQ(bytes, trx_test::readFile(fs::path(trx_test::testPath("TRX_PATCHING_DATA")) /
                                      "wavetable-record-alpha.bin"));
  // The record came back from the provider as the engine would echo it: now it is ticked.
  desk.receive(Record::fromBytes(bytes.data(), bytes.size()));
  EXPECT_EQ(desk.popup(), withFixed({"0 Alpha.wav *", "0 ALPHA2.wav", "0 beta.wav"}));
}

TEST(WavetableSelector, TheLinesSayWhatTheRecordHolds) {
  SelectorDesk desk;
  desk.add("Factory/Saw.wav");
  const std::string formula35 = "sin(x)+0.5*sin(2*x)+0.25*sin(3*x)+1";
  ASSERT_EQ(formula35.size(), 35u);
  const struct {
    const char* name;
    Record record;
    const char* status;
    const char* file;
  } cases[] = {
      {"formula", SelectorDesk::formula(formula35), "<formula>", "sin(x)+0.5*sin(2*x)+..."},
      {"short formula", SelectorDesk::formula("x"), "<formula>", "x..."},
      // Twenty characters, not bytes: a multi-byte character is not split.
      {"formula of wide characters",
       SelectorDesk::formula(std::string(25 * 1, 'a').replace(18, 1, "\xC3\xA9")), "<formula>",
       "aaaaaaaaaaaaaaaaaa\xC3\xA9"
       "a..."},
      {"nothing loaded", Record::unloaded(), "Click here to", "Browse Wavetables"},
      {"picked, found", SelectorDesk::fileRecord("Factory/Saw.wav", Record::kPicked), "Factory",
       "Saw.wav"},
      {"picked, missing", SelectorDesk::fileRecord("Factory/Gone.wav", Record::kPicked), "<empty>",
       "Gone.wav"},
      {"engine: not found", SelectorDesk::fileRecord("Factory/Saw.wav", Record::kNotFound),
       "File Not Found", "Saw.wav"},
      {"embedded", SelectorDesk::fileRecord("Mine.wav", Record::kEmbedded), "Embedded in Preset",
       "Mine.wav"},
      {"preset folder", SelectorDesk::fileRecord("Mine.wav", Record::kPresetFolder),
       "Preset Diretcory", "Mine.wav"},
      {"empty text", SelectorDesk::fileRecord("", Record::kPicked), "<empty>", ""},
      // A path out of the library is never looked at.
      {"leading out", SelectorDesk::fileRecord("../../../../../../etc/hostname", Record::kPicked),
       "<empty>", "hostname"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desk.receive(c.record);
    desk.selector().updateDisplayTexts();
    EXPECT_EQ(desk.selector().statusLine(), c.status);
    EXPECT_EQ(desk.selector().fileLine(), c.file);
  }
}

TEST(WavetableSelector, TheMenuOpensAtTheInnermostSingleFolderAndOffersNoUnloadWhenEmpty) {
  SelectorDesk desk;
  desk.add("Outer/Inner/b.wav");
  desk.add("Outer/Inner/a.qvm");
  desk.add("Outer/Inner/Sub/c.wav");
  desk.receive(Record::unloaded());
  EXPECT_EQ(desk.popup(), withFixed({"0 a.qvm", "0 b.wav", "0 Sub >1", "1 c.wav"}, false));
  // Picking in a submenu loads the path below the library.
  desk.popup("c.wav");
  EXPECT_EQ(desk.lastSentText(), "Outer/Inner/Sub/c.wav");
  EXPECT_EQ(desk.selector().currentPath(), (desk.library() / "Outer/Inner/Sub/c.wav").string());
  // "Unload Current" sends the empty record of kind 4.
  desk.popup("Unload Current");
  EXPECT_EQ(
      desk.viewInterface.sentChunks.back().second.substr(0, Record::kSize),
      std::string(reinterpret_cast<const char*>(Record::unloaded().bytes().data()), Record::kSize));
  desk.selector().updateDisplayTexts();
  EXPECT_EQ(desk.selector().statusLine(), "Click here to");
  EXPECT_EQ(desk.popup(), withFixed({"0 a.qvm", "0 b.wav", "0 Sub >1", "1 c.wav"}, false));
}

TEST(WavetableSelector, WithoutAWavetablesFolderTheMenuHasTheRootAlone) {
  SelectorDesk desk;
  desk.receive(Record::unloaded());
  EXPECT_EQ(desk.popup("Wavetables"), withFixed({"0 Wavetables"}, false));
  EXPECT_TRUE(desk.viewInterface.sentChunks.empty());
  float pressed = 1.0f;
  desk.selector().listenerValueChanged(Selector::kNextTable, &pressed);
  EXPECT_TRUE(desk.viewInterface.sentChunks.empty());
}

TEST(WavetableSelector, TheFourStepButtonsWalkTheLibraryEachAsOneUndoStep) {
  SelectorDesk desk;
  for (const char* f : {"A/a1.wav", "A/a2.wav", "B/b1.wav"}) desk.add(f);
  desk.receive(SelectorDesk::fileRecord("B/b1.wav", Record::kPicked));
  const struct {
    Selector::Listener button;
    const char* lands;
  } steps[] = {
      {Selector::kNextTable, "A/a1.wav"},   // the last file wraps to the first
      {Selector::kPrevTable, "B/b1.wav"},   // and back
      {Selector::kPrevFolder, "A/a2.wav"},  // the last file of the folder before
      {Selector::kNextFolder, "B/b1.wav"}, {Selector::kNextFolder, "A/a1.wav"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.lands);
    float pressed = 1.0f;
    desk.selector().listenerValueChanged(s.button, &pressed);
    EXPECT_EQ(desk.lastSentText(), s.lands);
    // The engine echoes the record.
    desk.receive(SelectorDesk::fileRecord(s.lands, Record::kPicked));
  }
  // A release (0) does nothing.
  const std::size_t sent = desk.viewInterface.sentChunks.size();
  float released = 0.0f;
  desk.selector().listenerValueChanged(Selector::kNextTable, &released);
  EXPECT_EQ(desk.viewInterface.sentChunks.size(), sent);
  // One undo step takes the last step back.
  ASSERT_TRUE(desk.viewMan->undo());
  EXPECT_EQ(desk.lastSentText(), "B/b1.wav");
}

TEST(WavetableSelector, ShowInExplorerRevealsOnlyFoldersInsideTheLibrary) {
  SelectorDesk desk;
  desk.add("Pads/soft.wav");
  trx_test::TempFolder outside("wavetable-outside");
  trx_test::writeFile(outside / "secret/x.wav", "RIFF");
  fs::create_directory_symlink(outside / "secret", desk.library() / "Linked");
  AM_Platform::FakeFileManager opener;
  AM_Platform::installFileManager(&opener);
  const auto relative = fs::relative(outside / "secret/x.wav", desk.library()).string();
  const struct {
    std::string text;
    std::vector<fs::path> shown;
  } cases[] = {
      {"Pads/soft.wav", {desk.library() / "Pads"}},
      {"Pads/gone.wav", {desk.library() / "Pads"}},  // the folder is there
      {"Gone/gone.wav", {}},
      {relative, {}},                                   // "../../..": out of the library
      {"/" + (outside / "secret/x.wav").string(), {}},  // absolute: joined, still outside
      {"Linked/x.wav", {}},                             // a link that leads out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    desk.receive(SelectorDesk::fileRecord(c.text, Record::kPicked));
    const std::size_t before = opener.shownItems().size();
    desk.popup("Show in Explorer");
    const std::vector<fs::path> all = opener.shownItems();
    EXPECT_EQ(std::vector<fs::path>(all.begin() + std::ptrdiff_t(before), all.end()), c.shown);
  }
  AM_Platform::installFileManager(nullptr);
}

TEST(WavetableSelector, ARescanSeesNewAndRenamedFolders) {
  SelectorDesk desk;
  // One file in one folder: the menu descends to the file itself.
  desk.add("Old/a.wav");
  desk.receive(SelectorDesk::fileRecord("Old/a.wav", Record::kPicked));
  EXPECT_EQ(desk.popup(), withFixed({"0 a.wav *"}));
  // The user renames the folder and adds a file while the editor is open: nothing changes
  // until the library says it rescanned (message 198) or "Refresh Wavetables" is chosen.
  fs::rename(desk.library() / "Old", desk.library() / "New");
  desk.add("New/b.wav");
  EXPECT_EQ(desk.popup(), withFixed({"0 a.wav *"}));
  desk.selector().receive(nullptr, Selector::kRescanMessage, 0, nullptr);
  // The record still names the old path: not in the tree, nothing ticked; a step starts over.
  EXPECT_EQ(desk.popup(), withFixed({"0 a.wav", "0 b.wav"}));
  float pressed = 1.0f;
  desk.selector().listenerValueChanged(Selector::kNextTable, &pressed);
  EXPECT_EQ(desk.lastSentText(), "New/a.wav");
  desk.add("Other/c.wav");
  desk.popup("Refresh Wavetables");
  EXPECT_EQ(desk.popup(), withFixed({"0 New >1", "1 a.wav *", "1 b.wav", "0 Other >2", "2 c.wav"}));
}

TEST(WavetableSelector, ALargeLibraryListsFoldersAboveAndOneFoldersFilesBelow) {
  SelectorDesk desk;
  for (int i = 0; i < 121; ++i)
    desk.add("F" + std::to_string(1000 + i) + "/w" + std::to_string(i) + ".wav");
  desk.add("F1000/extra.wav");
  desk.add("F1000/Inner/deep.wav");
  desk.receive(SelectorDesk::fileRecord("F1001/w1.wav", Record::kPicked));
  const std::vector<std::string> folders = desk.popup("", 0.25f);
  EXPECT_TRUE(WaveTableTree::largeLibrary());
  ASSERT_GE(folders.size(), 124u);
  EXPECT_EQ(std::vector<std::string>(folders.begin(), folders.begin() + 4),
            (std::vector<std::string>{"0 Wavetables", "0 F1000", "0 Inner", "0 F1001 *"}));
  EXPECT_EQ(desk.popup("", 0.75f), withFixed({"0 w1.wav *"}));
  // A folder chosen above: the upper line names it, the lower half lists its files.
  desk.popup("F1000", 0.25f);
  EXPECT_TRUE(desk.selector().folderBrowsing());
  EXPECT_EQ(desk.selector().browsingName(), "F1000");
  EXPECT_EQ(desk.popup("extra.wav", 0.75f), withFixed({"0 extra.wav", "0 w0.wav"}));
  EXPECT_EQ(desk.lastSentText(), "F1000/extra.wav");
  EXPECT_FALSE(desk.selector().folderBrowsing());
  // Hiding the control ends folder browsing.
  desk.popup("Inner", 0.25f);
  EXPECT_TRUE(desk.selector().folderBrowsing());
  desk.selector().setVisible(false, AM_ViewControl::kAllLayers, false);
  EXPECT_FALSE(desk.selector().folderBrowsing());
}

// The engine's verdict on a load comes back with the status: once it reaches 1, the selector
// reads the record again (the engine may have changed its source).
TEST(WavetableSelector, TheEndOfALoadReadsTheEnginesRecordAgain) {
  SelectorDesk desk;
  desk.add("a.wav");
  desk.receive(SelectorDesk::fileRecord("a.wav", Record::kPicked));
  const Record notFound = SelectorDesk::fileRecord("a.wav", Record::kNotFound);
  desk.provider.setChunk(desk.file, reinterpret_cast<const char*>(notFound.bytes().data()));
  for (const float progress : {0.5f, 1.0f}) {
    SCOPED_TRACE(progress);
    desk.provider.setParameterValue(desk.status, progress, false);
    desk.selector().timer();
    desk.selector().updateDisplayTexts();
    EXPECT_EQ(desk.selector().statusLine(), progress < 1.0f ? "Wavetables" : "File Not Found");
  }
}

TEST(WavetableSelector, HostileRecordsAreReadWithinTheirBounds) {
  SelectorDesk desk;
  desk.add("a.wav");
  // No NUL anywhere, every size from none to twice the record.
  for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(511), std::size_t(512),
                                 std::size_t(623), std::size_t(624), std::size_t(1248)}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> bytes(size + 1, 0xC3);
    const Record r = Record::fromBytes(bytes.data(), size);
    EXPECT_EQ(r.text().size(), std::min<std::size_t>(size, 511));
    desk.receive(r);
    desk.selector().updateDisplayTexts();
    EXPECT_LE(desk.selector().fileLine().size(), Selector::kMaxLineLength);
    EXPECT_LE(desk.selector().currentPath().size(), Selector::kMaxPathLength);
    desk.popup();
  }
}

// A data-block parameter smaller than a record (a product that cut it, or no size at all):
// the selector reads and sends only the parameter's bytes.
TEST(WavetableSelector, ABlockSmallerThanARecordIsReadAndSentWithinItsSize) {
  for (const float bytes : {0.0f, 1.0f, 100.0f}) {
    SCOPED_TRACE(bytes);
    SelectorDesk desk(bytes);
    desk.add("a.wav");
    desk.selector().setParameterValue(Selector::kFilePort, desk.provider.valuePointer(desk.file));
    desk.popup("a.wav");
    if (bytes < 1.0f) continue;
    ASSERT_FALSE(desk.viewInterface.sentChunks.empty());
    const std::string expected(
        reinterpret_cast<const char*>(Record::forFile("a.wav").bytes().data()), std::size_t(bytes));
    EXPECT_EQ(desk.viewInterface.sentChunks.back().second, expected);
  }
}

TEST(WavetableSelector, TextsAreShortenedByWholeCharactersAndStopAtBrokenOnes) {
  const struct {
    std::string text;
    std::size_t fits;  // bytes that fit
    std::string result;
  } cases[] = {
      {"abcdef", 3, "abc"},
      {"ab\xC3\xA9\xE2\x82\xAC", 3, "ab"},  // é and € removed whole
      {"ab\xC3\xA9\xE2\x82\xAC", 4, "ab\xC3\xA9"},
      {"ab\xF0\x9F\x8E\xB9", 2, "ab"},  // a four-byte character
      {"abc\xFF", 1, "abc\xFF"},        // a broken last byte: left as it is
      {"a\x82\x82\x82\x82", 1, "a\x82\x82\x82\x82"},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    Selector::fitTextToWidth(text, [&](const std::string& t) { return t.size() > c.fits; });
    EXPECT_EQ(text, c.result);
  }
}

}  // namespace
}  // namespace wavetable_selector_test_cpp
