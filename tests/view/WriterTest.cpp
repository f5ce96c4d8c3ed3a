// The GUI description writer: a design-mode setup saved, loaded and saved again gives the same
// file; what was loaded without the editable flag is not written back; DEFAULT lines come back
// as read; a subtree saved with the parent "*placeholder*" loads under another parent; a save
// that cannot be written leaves the old file and the undo history as they were.
#include <gtest/gtest.h>

#include <fstream>

#include "AM_ViewTreeDump.h"
#include "FileText.h"
#include "InputTestSupport.h"
#include "LogCapture.h"
#include "TempFolder.h"

namespace writer_test_cpp {
namespace {

using input_test::Desk;

namespace {

namespace fs = std::filesystem;

const char kSetup[] =
    "DEFAULT type='Knob' property='colours' id='0' value='red'\n"
    "COLOUR name='panel' rgba='2a3340ff'\n"
    "COLOUR name='fade' rgba='000000ff' location='0.000000'\n"
    "COL_ELEMENT name='fadeEnd' parent='fade' rgba='ffffffff' location='1.000000'\n"
    "GRAPHIC name='Dot' path='1' type='circ'\n"
    "CONTROL type='Pane' name='Main' bounds='10 10 300 200' parent='root' layerMask='ffffffff'\n"
    "PROPERTY control='Main' name='colours' id='0' value='panel'\n"
    "PROPERTY control='Main' name='layer' id='0' value='One'\n"
    "PROPERTY control='Main' name='layer' id='1' value='Two'\n"
    "CONTROL type='Knob' name='Proto' bounds='10 10 40 40' parent='Main' layerMask='1'\n"
    "PARAMETER control='Proto' port='One' module='Mod' parameter='P2'\n"
    "CONTROL type='Knob' name='K' bounds='60 10 40 40' parent='Main' layerMask='2'\n"
    "PARAMETER control='K' port='One' module='Mod' parameter='P3'\n"
    "PROPERTY control='K' name='prototype' id='0' value='Proto'\n"
    "CONTROL type='Display' name='D' bounds='110 10 40 40' parent='Main' layerMask='ffffffff'\n"
    "PROPERTY control='D' name='Fine' id='0' value='0.25'\n"
    "LISTENER control='D' port='Follow' listento='K' extport='One'\n";

// A desk whose view manager can be told to fail its writes.
class FailingWrites : public input_test::RecordingViewMan {
 public:
  using RecordingViewMan::RecordingViewMan;
  bool fail = false;

 protected:
  bool writeSetupFile(const fs::path& path, const std::string& text, std::string& error) override {
    if (fail) {
      error = "no room on the device";
      return false;
    }
    return AM_ViewMan::writeSetupFile(path, text, error);
  }
};

void write(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Loads a file into a fresh design editor and saves it; answers the saved text.
std::string loadAndSave(const fs::path& file, bool editable) {
  Desk d(true);
  d.viewMan->loadSetup(file, editable ? 1 : 0, nullptr);
  EXPECT_TRUE(d.viewMan->saveSetup());
  return trx_test::readFileText(file);
}

}  // namespace

TEST(Writer, ASavedSetupReadsBackAndSavesTheSame) {
  trx_test::TempFolder folder("writer");
  const fs::path file = folder / "Main.txt";
  write(file, kSetup);
  const std::string first = loadAndSave(file, true);
  const std::string second = loadAndSave(file, true);
  EXPECT_EQ(first, second);
  // Every section, in order, and the lines of every kind; the first colour and graphic of the
  // lists are written like the others.
  std::size_t at = 0;
  for (const char* piece :
       {"Default/Pref Properties", "\n\nDEFAULT type='Knob' property='colours' id='0' value='red'",
        "Colours", "COLOUR name='panel'", "COL_ELEMENT name='fadeEnd' parent='fade'", "Graphics",
        "GRAPHIC name='Dot' path='1' type='circ'", "Controls",
        "CONTROL type='Pane' name='Main' bounds='10.00 10.00 300.00 200.00' parent='root'",
        "PARAMETER control='K' port='One' module='Mod' parameter='P3'", "Properties",
        "PROPERTY control='K' name='prototype' id='0' value='Proto'",
        "LISTENER control='D' port='Follow' listento='K' extport='One'",
        "PROPERTY control='D' name='Fine' id='0' value='0.25000'",
        "\n\nV_PROPERTY name='ObjectInstance' id='0' value='"}) {
    const std::size_t found = first.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << "\n" << first;
    at = found;
  }
  // Built-in colours are not written; the file ends without a line break.
  EXPECT_EQ(first.find("COLOUR name='red'"), std::string::npos);
  EXPECT_NE(first.back(), '\n');
}

TEST(Writer, WhatWasLoadedImmutableIsNotWritten) {
  trx_test::TempFolder folder("writer-immutable");
  const fs::path file = folder / "Main.txt";
  write(file, kSetup);
  const std::string saved = loadAndSave(file, false);
  // (The editor's own saved colours, "WireC1" ..., are written whatever was loaded.)
  for (const char* absent : {"COLOUR name='panel'", "COL_ELEMENT", "GRAPHIC name=", "CONTROL type=",
                             "PROPERTY control=", "LISTENER control=", "PARAMETER control="})
    EXPECT_EQ(saved.find(absent), std::string::npos) << absent << "\n" << saved;
  EXPECT_NE(saved.find("DEFAULT type='Knob' property='colours' id='0' value='red'"),
            std::string::npos);
  EXPECT_NE(saved.find("V_PROPERTY name='ObjectInstance'"), std::string::npos);
}

TEST(Writer, ASubtreeIsWrittenWithAPlaceholderParentAndLoadsUnderAnother) {
  trx_test::TempFolder folder("writer-subtree");
  const fs::path file = folder / "Main.txt";
  write(file,
        "CONTROL type='Pane' name='Osc' bounds='0 0 200 100' parent='root'\n"
        "CONTROL type='Knob' name='Pitch' bounds='10 10 40 40' parent='Osc'\n"
        "CONTROL type='Knob' name='Fine' bounds='60 10 40 40' parent='Osc'\n"
        "PROPERTY control='Fine' name='prototype' id='0' value='Pitch'\n"
        "CONTROL type='Pane' name='Osc2' bounds='0 150 200 100' parent='root'\n"
        "CONTROL type='Pane' name='Empty' bounds='300 0 50 50' parent='root'\n");
  Desk d(true);
  d.viewMan->loadSetup(file, 1, nullptr);
  ASSERT_TRUE(d.viewMan->saveSubtree(d.find("Osc")));
  const std::string text = trx_test::readFileText(folder / "MainOsc.txt");
  EXPECT_NE(text.find("CONTROL type='Knob' name='Pitch' bounds='10.00 10.00 40.00 40.00' "
                      "parent='*placeholder*'"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("PROPERTY control='Fine' name='prototype' id='0' value='Pitch'"),
            std::string::npos);
  EXPECT_STREQ(d.find("Osc")->getName(), "Osc");
  // A control without children gives an empty file; a name that is no file name, none.
  ASSERT_TRUE(d.viewMan->saveSubtree(d.find("Empty")));
  EXPECT_EQ(trx_test::readFileText(folder / "MainEmpty.txt"), "");
  d.find("Empty")->setName("../Escape");
  EXPECT_FALSE(d.viewMan->saveSubtree(d.find("../Escape")));
  EXPECT_FALSE(fs::exists(folder.root().parent_path() / "Escape.txt"));
  // Loaded under "Osc2" (the names are taken: the copies keep them, found under Osc2 first).
  Desk other(true);
  other.viewMan->loadSetup(file, 1, nullptr);
  other.viewMan->deleteSubtree(other.find("Osc"));
  other.viewMan->loadSetup(folder / "MainOsc.txt", 1, "Osc2");
  ASSERT_NE(other.find("Pitch"), nullptr);
  EXPECT_EQ(other.find("Pitch")->parentControl(), other.find("Osc2"));
  EXPECT_FLOAT_EQ(other.find("Fine")->bounds().y, 160.0f);
  EXPECT_EQ(other.find("Fine")->getPrototype(), other.find("Pitch"));
}

// The editor loads Main.txt, which includes Part.txt: the save goes to Main.txt, the file the
// editor loaded (the whole tree in it, the included file left alone), so that the next load shows
// every control once.
TEST(Writer, ASaveAfterAnIncludeGoesToTheLoadedFile) {
  trx_test::TempFolder folder("writer-include");
  const fs::path main = folder / "Main.txt", part = folder / "Part.txt",
                 deeper = folder / "Deeper.txt";
  write(main,
        "CONTROL type='Pane' name='Main' bounds='10 10 300 200' parent='root'\n"
        "INCLUDE filename='Part.txt'\n"
        "CONTROL type='Knob' name='After' bounds='100 10 40 40' parent='Main'\n");
  const std::string partText =
      "CONTROL type='Knob' name='InPart' bounds='10 10 40 40' parent='Main'\n"
      "INCLUDE filename='Deeper.txt'\n";
  write(part, partText);
  const std::string deeperText =
      "CONTROL type='Knob' name='Deep' bounds='50 10 40 40' parent='Main'\n";
  write(deeper, deeperText);
  {
    // Design mode as the editor runs it: included setups load editable too.
    Desk d(true);
    d.viewMan->setDesignOptionA(true);
    d.viewMan->setPath(AM_ViewMan::kPathScripts, folder.root());
    d.viewMan->loadSetup(main, 1, nullptr);
    ASSERT_TRUE(d.viewMan->saveSetup());
  }
  EXPECT_EQ(trx_test::readFileText(part), partText);
  EXPECT_EQ(trx_test::readFileText(deeper), deeperText);
  Desk d(true);
  d.viewMan->setDesignOptionA(true);
  d.viewMan->setPath(AM_ViewMan::kPathScripts, folder.root());
  d.viewMan->loadSetup(main, 1, nullptr);
  const std::string dump = dumpControlTree(d.viewMan->getRoot());
  for (const char* name : {"'Main' ", "'InPart' ", "'Deep' ", "'After' "}) {
    std::size_t count = 0;
    for (std::size_t at = dump.find(name); at != std::string::npos; at = dump.find(name, at + 1))
      ++count;
    EXPECT_EQ(count, 1u) << name << "\n" << dump;
  }
}

// A file that only includes (a theme's palette over the panel) holds no tree: the save goes to
// the shallowest file that defines controls, and the including file keeps its lines.
TEST(Writer, ASaveGoesToTheShallowestFileThatDefinesControls) {
  trx_test::TempFolder folder("writer-panel");
  const fs::path main = folder / "Main.txt", panel = folder / "Panel.txt";
  const std::string mainText = "INCLUDE filename='Panel.txt'\n";
  write(main, mainText);
  write(panel,
        "CONTROL type='Pane' name='Main' bounds='10 10 300 200' parent='root'\n"
        "CONTROL type='Knob' name='K' bounds='100 10 40 40' parent='Main'\n");
  {
    Desk d(true);
    d.viewMan->setDesignOptionA(true);
    d.viewMan->setPath(AM_ViewMan::kPathScripts, folder.root());
    d.viewMan->loadSetup(main, 1, nullptr);
    EXPECT_EQ(d.viewMan->getLastSetupPath(), panel);
    ASSERT_TRUE(d.viewMan->saveSetup());
  }
  EXPECT_EQ(trx_test::readFileText(main), mainText);
  Desk d(true);
  d.viewMan->setDesignOptionA(true);
  d.viewMan->setPath(AM_ViewMan::kPathScripts, folder.root());
  d.viewMan->loadSetup(main, 1, nullptr);
  const std::string dump = dumpControlTree(d.viewMan->getRoot());
  for (const char* name : {"'Main' ", "'K' "}) {
    std::size_t count = 0;
    for (std::size_t at = dump.find(name); at != std::string::npos; at = dump.find(name, at + 1))
      ++count;
    EXPECT_EQ(count, 1u) << name << "\n" << dump;
  }
}

// A design edit that deletes a control: the save after it ends the undo history and frees the
// control, whose place among the editor's objects the last one takes. A second save still writes
// the same lines in the same order (the links follow the tree, as the controls do).
TEST(Writer, ASecondSaveAfterADeleteKeepsTheLinesInTheirOrder) {
  trx_test::TempFolder folder("writer-order");
  const fs::path file = folder / "Main.txt";
  write(file,
        "CONTROL type='Pane' name='Main' bounds='10 10 300 200' parent='root'\n"
        "CONTROL type='Knob' name='Spare' bounds='200 10 40 40' parent='Main'\n"
        "CONTROL type='Knob' name='Proto' bounds='10 10 40 40' parent='Main'\n"
        "CONTROL type='Knob' name='K' bounds='60 10 40 40' parent='Main'\n"
        "PROPERTY control='K' name='prototype' id='0' value='Proto'\n"
        "CONTROL type='Display' name='D' bounds='110 10 40 40' parent='Main'\n"
        "PROPERTY control='D' name='Fine' id='0' value='0.25'\n"
        "LISTENER control='D' port='Follow' listento='K' extport='One'\n");
  Desk d(true);
  d.viewMan->setEditMode(true);
  d.viewMan->loadSetup(file, 1, nullptr);
  d.viewMan->selectControl(d.find("Spare"), true);
  d.viewMan->handleKeyEvent(8, 0);  // delete
  ASSERT_EQ(d.find("Spare"), nullptr);
  ASSERT_TRUE(d.viewMan->saveSetup());
  const std::string first = trx_test::readFileText(file);
  ASSERT_TRUE(d.viewMan->saveSetup());
  EXPECT_EQ(trx_test::readFileText(file), first);
  EXPECT_LT(first.find("name='prototype'"), first.find("LISTENER control='D'")) << first;
}

// A float property the writer cannot give back ("nan", "inf") is refused with a log line and the
// value read before it stays, so the next save writes what the control showed.
TEST(Writer, NonFiniteFloatPropertiesAreRefused) {
  trx_test::TempFolder folder("writer-nan");
  const fs::path file = folder / "Main.txt";
  for (const std::string& bad : {std::string("nan"), std::string("NaN"), std::string("-nan"),
                                 std::string("inf"), std::string("-inf"), std::string(400, '9')}) {
    SCOPED_TRACE(bad);
    write(file,
          std::string(kSetup) + "PROPERTY control='D' name='Fine' id='0' value='" + bad + "'\n");
    trx_test::LogCapture log;
    const std::string saved = loadAndSave(file, true);
    EXPECT_TRUE(log.contains("property Fine: '" + bad + "' is no finite number")) << log.text();
    EXPECT_NE(saved.find("PROPERTY control='D' name='Fine' id='0' value='0.25000'"),
              std::string::npos)
        << saved;
  }
}

TEST(Writer, AFailedSaveKeepsTheOldFileAndTheUndoHistory) {
  trx_test::TempFolder folder("writer-fail");
  const fs::path file = folder / "Main.txt";
  write(file, kSetup);
  trx_test::EditorBench<FailingWrites> bench(
      {.build =
           [](view_test::TestProvider& provider, std::int32_t mod) {
             for (std::int32_t i = 0; i < 4; ++i)
               provider.addParameter(mod, ("P" + std::to_string(i)).c_str(), "P", k_float, 0, 1, 0);
           },
       .design = true});
  FailingWrites& viewMan = *bench.viewMan;
  viewMan.loadSetup(file, 1, nullptr);
  AM_ViewControl* main = AM_ViewControl::findControlByName(viewMan.getRoot(), "Main");
  viewMan.selectControl(main, true);
  viewMan.handleKeyEvent(29, 0);
  viewMan.commitUndo();
  ASSERT_EQ(viewMan.undoHistoryLength(), 1);
  viewMan.fail = true;
  trx_test::LogCapture log;
  EXPECT_FALSE(viewMan.saveSetup());
  EXPECT_TRUE(log.contains("no room on the device"));
  EXPECT_TRUE(log.contains("Contact us - I'll have our support team assigned to you"));
  EXPECT_EQ(trx_test::readFileText(file), kSetup);
  EXPECT_EQ(viewMan.undoHistoryLength(), 1);
  // A real failure: the folder is gone; nothing appears, the answer is false.
  viewMan.fail = false;
  fs::remove_all(folder.root());
  EXPECT_FALSE(viewMan.saveSetup());
  EXPECT_FALSE(fs::exists(file));
  // Written once the folder is back; saving ends undo.
  fs::create_directories(folder.root());
  EXPECT_TRUE(viewMan.saveSetup());
  EXPECT_EQ(viewMan.undoHistoryLength(), 0);
  EXPECT_NE(trx_test::readFileText(file).find("name='Main' bounds='11.00 10.00"),
            std::string::npos);
  viewMan.beforeDelete();
}

}  // namespace
}  // namespace writer_test_cpp
