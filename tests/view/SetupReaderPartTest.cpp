// The GUI description reader on its own, through a fake of its host over a tree of plain
// controls without a view manager (and so without a name index): what each line asks of the
// host, files that include themselves or each other, files that cannot be shown, the cost of a
// large description in name comparisons; and, in a real editor, cursors that leave with their
// controls.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AM_ControlTraits.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_ViewSetupReader.h"
#include "EditorBench.h"
#include "SetupLine.h"
#include "TempFolder.h"

namespace setup_reader_part_test_cpp {
namespace {

namespace fs = std::filesystem;

// Name reads of the fake's controls: every search by name and every cursor test reads one.
std::int64_t gNameReads = 0;

// These two live at namespace scope because a Box keeps a reference to its traits rather than a
// copy, so the traits must outlive every control built from them. Only the Pane's traits set the
// container flag.
const AM_ControlTraits kBoxTraits{.typeName = "Box"};
const AM_ControlTraits kPaneTraits{.typeName = "Pane", .container = true};

// One class plays both control types, and the traits passed in decide which. The null passed to
// the base stands in for the view manager, so these controls belong to no editor. The override of
// getName is what makes the cost of name searches measurable.
class Box : public AM_ViewControl {
 public:
  Box(const AM_ControlTraits& traits, const AM_Rect& bounds)
      : AM_ViewControl(nullptr, bounds), mTraits(traits) {
    setup(traits);
  }
  const char* getTypeName() const override { return mTraits.typeName; }
  // Counts a read, then answers as the base class does. Calls through the virtual function are
  // counted; a qualified call to AM_ViewControl::getName goes past the counter.
  const char* getName() const override {
    ++gNameReads;
    return AM_ViewControl::getName();
  }

 private:
  const AM_ControlTraits& mTraits;
};

// Makes a missing attribute visible in the recorded calls. Building a std::string from a null
// pointer is undefined, so null must be caught before the conversion.
std::string text(const char* value) { return value ? value : "(null)"; }
// The qualified call skips Box's override, so the names the fake reads for its own records and for
// tree() don't add to gNameReads.
std::string nameOf(const AM_ViewControl& control) { return control.AM_ViewControl::getName(); }

// Records what the reader asks; INCLUDE and THEME read files of a folder through the reader.
class FakeHost final : public AM_ViewSetupReader::Host {
 public:
  // The host keeps a reference to the reader, so the reader has to be declared first and outlive
  // it. The folder may stay empty when no file is read. mRoot already exists here, since member
  // initialisers run before the constructor body, and the name set on it is the one the
  // descriptions give as parent='root'.
  explicit FakeHost(AM_ViewSetupReader& reader, fs::path folder = {})
      : mReader(reader), mFolder(std::move(folder)) {
    mRoot->setName("root");
  }

  AM_ViewControl* setupRoot() override { return mRoot.get(); }
  // The call is noted before the type is looked at, so an unknown type leaves its "create" record
  // and still yields null. Null bounds mean the line gave none: the control gets 10 by 10 at the
  // origin and the record ends in " default".
  AM_ViewControl* createSetupControl(const char* type, const AM_Rect* bounds) override {
    const AM_Rect at = bounds ? *bounds : AM_Rect{0, 0, 10, 10};
    note("create " + std::string(type) + (bounds ? "" : " default"));
    if (std::string(type) == "Box") return new Box(kBoxTraits, at);
    if (std::string(type) == "Pane") return new Box(kPaneTraits, at);
    return nullptr;
  }
  // With foreign left null the comparison holds for every control, so a case has to opt in to see
  // the reader's answer to a control of another editor.
  bool isOwnControl(const AM_ViewControl& control) override { return &control != foreign; }
  // lastValue receives the whole value even while recording is off, which lets the large
  // description check its last PROPERTY line. In the record a value of more than 40 characters
  // becomes "(long)", so a huge one doesn't flood the failure output.
  void setControlProperty(AM_ViewControl& control, const char* name, std::int32_t id,
                          const char* value) override {
    lastValue = text(value);
    note("property " + nameOf(control) + " " + text(name) + " " + std::to_string(id) + " " +
         (lastValue.size() > 40 ? "(long)" : lastValue));
  }
  // An attribute the line leaves out arrives as null and is recorded as "(null)": a PARAMETER
  // without valuestring gives "parameter P Value Filt Res (null)".
  void connectControlParameter(AM_ViewControl& control, const char* port, const char* module,
                               const char* parameter, const char* valueString) override {
    note("parameter " + nameOf(control) + " " + text(port) + " " + text(module) + " " +
         text(parameter) + " " + text(valueString));
  }
  void connectListener(AM_ViewControl& listener, const char* port, AM_ViewControl& source,
                       const char* sourcePort) override {
    note("listener " + nameOf(listener) + " " + text(port) + " " + nameOf(source) + " " +
         text(sourcePort));
  }
  // Token 0 is the keyword that began the line, so GRAPHIC and GR_PROPERTY stay apart in the
  // record though both arrive here. The suffix shows the flag the reader derived from whether the
  // text is editable.
  void readGraphicLine(SetupLine& line, bool notWrittenBack) override {
    note("graphic " + text(line.token(0)) + (notWrittenBack ? " fixed" : " written"));
  }
  void readColourLine(SetupLine& line, bool notWrittenBack) override {
    note("colour " + text(line.token(0)) + (notWrittenBack ? " fixed" : " written"));
  }
  void setDefault(const char* type, const char* property, const char* value,
                  std::int32_t id) override {
    note("default " + text(type) + " " + text(property) + " " + text(value) + " " +
         std::to_string(id));
  }
  void readViewProperty(const char* name, std::int32_t id, const char* value) override {
    note("view " + text(name) + " " + std::to_string(id) + " " + text(value));
  }
  void broadcastDotLine(SetupLine& line, std::int32_t tokenCount) override {
    note("dot " + text(line.token(0)) + " " + std::to_string(tokenCount));
  }
  // Goes back into the reader while the including file is still being read, which is how nested
  // and circular includes come about. The result is ignored: a refused include shows up in the
  // reports and in fileTexts instead.
  void includeScript(const char* name) override {
    note("include " + text(name));
    mReader.readFile(*this, mFolder / name, false, nullptr);
  }
  void addAlternative(const char* fileName, const char* name) override {
    note("alternative " + text(fileName) + " " + text(name));
  }
  // False means the theme name is unknown, and the reader then reports that the script doesn't
  // exist. A known theme returns true even if its file can't be read, because readFile has by then
  // dealt with that failure itself through the fallback page.
  bool loadTheme(const char* name) override {
    note("theme " + text(name));
    const auto theme = themes.find(name);
    if (theme == themes.end()) return false;
    mReader.readFile(*this, mFolder / theme->second, false, nullptr);
    return true;
  }
  bool isAlternativeFile(const fs::path&) override { return false; }
  // The reader hands a file's text back to its host, and this passes it on to parse. The count
  // therefore covers texts that came from files, not those given straight to parse, and a file
  // that is refused or missing leaves it unchanged.
  void parseFileText(const char* fileText, std::int32_t length, bool editable) override {
    ++fileTexts;
    mReader.parse(*this, fileText, length, editable);
  }
  void showFallbackPage(const char* message) override { fallbacks.emplace_back(message); }
  void report(const std::string& message) override { reports.push_back(message); }

  // The tree below the root: "name(child child)".
  std::string tree() const { return treeOf(mRoot->firstChildControl()); }
  bool reported(const std::string& piece) const {
    for (const std::string& line : reports)
      if (line.find(piece) != std::string::npos) return true;
    return false;
  }

  // Turned off for the large description, so that its 100,000 lines don't each store a string.
  bool record = true;
  std::vector<std::string> calls;
  std::vector<std::string> reports;
  std::vector<std::string> fallbacks;
  std::map<std::string, std::string> themes;  // theme name -> file of the folder
  std::string lastValue;
  std::int32_t fileTexts = 0;
  const AM_ViewControl* foreign = nullptr;  // a control the host calls another editor's

 private:
  void note(std::string call) {
    if (record) calls.push_back(std::move(call));
  }
  // Siblings are separated by a space and children follow their parent in brackets, depth first: a
  // pane P holding InPart and After gives "P(InPart After)". The order is that of the sibling
  // links, so the string checks insertion order as well as parentage.
  static std::string treeOf(const AM_ViewControl* first) {
    std::string out;
    for (const AM_ViewControl* c = first; c; c = c->nextControl()) {
      if (!out.empty()) out += ' ';
      out += nameOf(*c);
      if (c->firstChildControl()) out += "(" + treeOf(c->firstChildControl()) + ")";
    }
    return out;
  }

  AM_ViewSetupReader& mReader;
  fs::path mFolder;
  // The root is a Pane, so it can take children. It is created with the host, which gives each
  // host a tree of its own.
  std::unique_ptr<Box> mRoot = std::make_unique<Box>(kPaneTraits, AM_Rect{0, 0, 400, 300});
};

// Feeds a text to the reader directly, without a file, so no file is entered and fileTexts stays
// as it was. The length is passed explicitly from the string's size.
void parse(AM_ViewSetupReader& reader, FakeHost& host, const std::string& description,
           bool editable = false) {
  reader.parse(host, description.c_str(), std::int32_t(description.size()), editable);
}

// Each row gives a description and the exact host calls, tree and report it must lead to.
// foreignRoot comes last with a default, so the rows that don't need it can leave it out.
TEST(SetupReaderPart, EachLineAsksItsHostCall) {
  const std::string knob = "CONTROL type='Box' name='K' bounds='1 2 3 4' parent='root'\n";
  const std::string pane = "CONTROL type='Pane' name='P' parent='root'\n";
  struct Case {
    const char* what;
    std::string text;
    bool editable;
    std::vector<std::string> calls;
    std::string tree;
    const char* report;  // a piece of a reported line, or null for none
    bool foreignRoot = false;
  } cases[] = {
      {"a control with bounds under its parent",
       pane + "CONTROL type='Box' name='K' bounds='1 2 3 4' parent='P'",
       false,
       {"create Pane default", "create Box"},
       "P(K)",
       nullptr},
      {"PROPERTY, PARAMETER and LISTENER of found controls",
       knob + pane +
           "PROPERTY control='K' name='Caption' id='7' value='v w'\n"
           "PARAMETER control='K' port='Value' module='Filt' parameter='Cut' valuestring='x'\n"
           "PARAMETER control='P' port='Value' module='Filt' parameter='Res'\n"
           "LISTENER control='P' port='In' listento='K' extport='Value'\n",
       false,
       {"create Box", "create Pane default", "property K Caption 7 v w",
        "parameter K Value Filt Cut x", "parameter P Value Filt Res (null)",
        "listener P In K Value"},
       "K P",
       nullptr},
      {"lines naming a control of an unknown type reach nobody",
       "CONTROL type='Knobb' name='G' parent='root'\nPROPERTY control='G' name='a' id='0' "
       "value='b'\nPARAMETER control='G' port='Value' module='M' parameter='p'\nLISTENER "
       "control='G' port='In' listento='G' extport='Value'\n",
       false,
       {"create Knobb default"},
       "",
       nullptr},
      {"a parent nobody has: the root",
       "CONTROL type='Box' name='L' parent='nowhere'",
       false,
       {"create Box default"},
       "L",
       "CONSISTENCY ERROR: Control L wants parent nowhere"},
      {"a right edge off the pixel grid is reported, the control kept",
       "CONTROL type='Box' name='H' bounds='0.5 0 48 48' parent='root'",
       false,
       {"create Box"},
       "H",
       "Crazy Bounds - H"},
      {"colours and graphics of a read-only text are not written back",
       "COLOUR name='c' rgba='ff'\nCOL_ELEMENT name='e'\nGRAPHIC name='g'\nGR_PROPERTY "
       "graphic='g'",
       false,
       {"colour COLOUR fixed", "colour COL_ELEMENT fixed", "graphic GRAPHIC fixed",
        "graphic GR_PROPERTY fixed"},
       "",
       nullptr},
      {"those of an editable one are",
       "COLOUR name='c' rgba='ff'\nGRAPHIC name='g'",
       true,
       {"colour COLOUR written", "graphic GRAPHIC written"},
       "",
       nullptr},
      {"DEFAULT, V_PROPERTY, ALTERNATIVE, THEME and dot lines",
       "DEFAULT type='Knob' property='Fine' id='3' value='YES'\n"
       "V_PROPERTY name='ObjectInstance' id='0' value='700'\n"
       "ALTERNATIVE filename='Dark.txt' name='Dark'\nALTERNATIVE filename='Half.txt'\n"
       "THEME name='Light'\n.tool a b",
       false,
       {"default Knob Fine YES 3", "view ObjectInstance 0 700", "alternative Dark.txt Dark",
        "theme Light", "dot .tool 3"},
       "",
       "Script doesn't exist, can't load Theme"},
      {"a DEFAULT without its value",
       "DEFAULT type='Knob' property='Fine' id='0'",
       false,
       {},
       "",
       "value NULL"},
      {"a parent of another editor is reported, the control still placed",
       knob,
       false,
       {"create Box"},
       "K",
       "NOT SAME VIEWMAN",
       true},
  };
  // The reader keeps its last control and container between parses, so every case gets a fresh
  // reader and host and can't find controls through a cursor left by the row before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AM_ViewSetupReader reader;
    FakeHost host(reader);
    // Disowns the root itself, so a control placed directly under it has a parent that the host
    // says belongs to another editor.
    if (c.foreignRoot) host.foreign = host.setupRoot();
    parse(reader, host, c.text, c.editable);
    // The whole list is compared, so an extra call, a missing one or a changed order fails the
    // case, not just a wrong argument.
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(host.tree(), c.tree);
    if (c.report) {
      EXPECT_TRUE(host.reported(c.report)) << testing::PrintToString(host.reports);
    } else {
      // A null report demands complete silence, whereas a given piece only has to occur somewhere
      // among the reported lines.
      EXPECT_TRUE(host.reports.empty()) << testing::PrintToString(host.reports);
    }
  }
}

// Main.txt includes itself and Part.txt twice, and Part.txt includes Main.txt back. Of these four
// INCLUDE lines only the first one for Part.txt may lead to a parse.
TEST(SetupReaderPart, FilesThatIncludeThemselvesOrEachOtherAreReadOnce) {
  trx_test::TempFolder folder("reader");
  trx_test::writeFile(folder / "Main.txt",
                      "CONTROL type='Pane' name='P' parent='root'\n"
                      "INCLUDE filename='Main.txt'\n"
                      "INCLUDE filename='Part.txt'\n"
                      "INCLUDE filename='Part.txt'\n"
                      "CONTROL type='Box' name='After' parent='P'\n"
                      "PROPERTY control='After' name='Caption' id='0' value='a'\n");
  trx_test::writeFile(folder / "Part.txt",
                      "CONTROL type='Box' name='InPart' parent='P'\n"
                      "INCLUDE filename='Main.txt'\n");
  AM_ViewSetupReader reader;
  FakeHost host(reader, folder.root());
  ASSERT_TRUE(reader.readFile(host, folder / "Main.txt", false, nullptr));
  // Each file's text was parsed once; what they define came in once, in order.
  EXPECT_EQ(host.fileTexts, 2);
  // InPart comes before After because the include is read in place, at its line, before the rest
  // of Main.txt goes on.
  EXPECT_EQ(host.tree(), "P(InPart After)");
  EXPECT_EQ(host.calls.back(), "property After Caption 0 a");
  std::int32_t refusals = 0;
  for (const std::string& line : host.reports)
    if (line.find("Main.txt is being read already and is not loaded again") != std::string::npos)
      ++refusals;
  // One refusal comes from Main.txt naming itself, the other from Part.txt naming it while it is
  // still open. The second include of Part.txt isn't counted here: that file has been left by
  // then, and it is stopped by the once-per-load rule instead.
  EXPECT_EQ(refusals, 2) << testing::PrintToString(host.reports);
  // The load is over; the file that defines the tree is where a save writes it.
  EXPECT_TRUE(reader.load().outermost());
  // Both files define controls, InPart in Part.txt and the others in Main.txt, and the shallower
  // of the two wins.
  EXPECT_EQ(reader.load().saveTarget(), folder / "Main.txt");
  EXPECT_EQ(reader.load().currentSetup(), folder / "Main.txt");
  EXPECT_EQ(nameOf(*reader.lastControl()), "After");
  EXPECT_EQ(nameOf(*reader.lastContainer()), "P");

  // A second load reads them again.
  AM_ViewSetupReader again;
  FakeHost second(again, folder.root());
  ASSERT_TRUE(again.readFile(second, folder / "Main.txt", false, nullptr));
  ASSERT_TRUE(again.readFile(second, folder / "Main.txt", false, nullptr));
  // Two loads of two files each make four texts, so the marks of files already read end with the
  // outermost load and not with the reader.
  EXPECT_EQ(second.fileTexts, 4);
}

// Covers files read for the whole editor and files read for a named parent. With a parent,
// '*placeholder*' in the text stands for the parent's name: '*placeholder*Box' under P becomes
// PBox, placed in P.
TEST(SetupReaderPart, FilesThatCannotBeShown) {
  struct Case {
    const char* what;
    const char* fileText;  // null: no file
    const char* parent;
    bool read;
    const char* fallback;  // "": none
    const char* report;
    std::string tree;  // below the root, after "P"
  } cases[] = {
      {"a missing file", nullptr, nullptr, false, "Installation Issue: No GUI resources",
       "ALERT Installation Issue: No GUI resources", ""},
      {"an empty file", "", nullptr, false, "Installation Issue: No GUI resources",
       "ALERT Installation Issue: No GUI resources", ""},
      {"a file for a parent without a placeholder", "CONTROL type='Box' name='X' parent='P'", "P",
       false, "", "'*placeholder*' not found but parent set in loadSetup!", ""},
      {"a file for a parent", "CONTROL type='Box' name='*placeholder*Box' parent='*placeholder*'",
       "P", true, "", "LOADING", "(PBox)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trx_test::TempFolder folder("reader");
    if (c.fileText) trx_test::writeFile(folder / "Sub.txt", c.fileText);
    AM_ViewSetupReader reader;
    FakeHost host(reader, folder.root());
    // Gives the file a parent P to be read under. This text doesn't pass through parseFileText, so
    // fileTexts is still 0 when readFile starts.
    parse(reader, host, "CONTROL type='Pane' name='P' parent='root'");
    host.calls.clear();
    EXPECT_EQ(reader.readFile(host, folder / "Sub.txt", false, c.parent), c.read);
    EXPECT_EQ(host.fileTexts, c.read ? 1 : 0);
    // The fallback page belongs to a setup that has nothing to show. A file for a parent that
    // lacks the placeholder is only reported, and the tree already there stays as it is.
    EXPECT_EQ(host.fallbacks,
              *c.fallback ? std::vector<std::string>{c.fallback} : std::vector<std::string>{});
    EXPECT_TRUE(host.reported(c.report)) << testing::PrintToString(host.reports);
    EXPECT_EQ(host.tree(), "P" + c.tree);
    // A file read for a parent is not the setup shown, nor where a save writes.
    EXPECT_TRUE(reader.load().currentSetup().empty());
  }

  // A theme whose file is missing shows the fallback page; the text goes on after it.
  trx_test::TempFolder folder("reader");
  AM_ViewSetupReader reader;
  FakeHost host(reader, folder.root());
  // The name is known but no such file is written, so loadTheme returns true and the failure has
  // to surface in readFile, not as an unknown theme.
  host.themes["Gone"] = "Gone.txt";
  parse(reader, host, "THEME name='Gone'\nCONTROL type='Box' name='After' parent='root'");
  EXPECT_EQ(host.fallbacks, std::vector<std::string>{"Installation Issue: No GUI resources"});
  EXPECT_FALSE(host.reported("Script doesn't exist"));
  EXPECT_EQ(host.tree(), "After");
}

// Guards two costs: how much of an overlong line is kept, and how many names are read per line
// when a description lists its controls in order.
TEST(SetupReaderPart, InOrderDescriptionsCostAFewNameReadsPerLine) {
  // A megabyte-long line is cut to the line record and the next line is read.
  {
    AM_ViewSetupReader reader;
    FakeHost host(reader);
    parse(reader, host,
          "CONTROL type='Pane' name='P' parent='root'\n"
          "PROPERTY control='P' name='Caption' id='0' value='" +
              std::string(1 << 20, 'x') + "'\nCONTROL type='Box' name='K' parent='P'");
    // "(long)" shows that more than 40 characters of the value survived the cut, and the create
    // call after it shows that reading resumed at the next real line and not inside the remaining
    // x characters.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"create Pane default", "property P Caption 0 (long)",
                                        "create Box default"}));
    EXPECT_LT(host.lastValue.size(), std::size_t(SetupLine::kTokenTextSize));
    EXPECT_EQ(host.tree(), "P(K)");
  }
  // 100 panes of 333 controls, each control with its PROPERTY and PARAMETER line: 100,000 lines
  // over a tree without a name index. The cursors find every control and parent in a step or
  // two; a search from the root per line would read names some 10^8 times.
  AM_ViewSetupReader reader;
  FakeHost host(reader);
  host.record = false;
  std::string text;
  std::int64_t lines = 0;
  for (int p = 0; p < 100; ++p) {
    const std::string pane = "P" + std::to_string(p);
    text += "CONTROL type='Pane' name='" + pane + "' bounds='0 0 10 10' parent='root'\n";
    ++lines;
    for (int k = 0; k < 333; ++k) {
      const std::string name = pane + "K" + std::to_string(k);
      text += "CONTROL type='Box' name='" + name + "' bounds='1 1 4 4' parent='" + pane + "'\n";
      text += "PROPERTY control='" + name + "' name='Caption' id='0' value='" + name + "'\n";
      text += "PARAMETER control='" + name + "' port='Value' module='M' parameter='p'\n";
      lines += 3;
    }
  }
  // Each pane gives 1 + 333 * 3 = 1000 lines, and 100 panes make 100,000. The limit on name reads
  // below is worked out from this count.
  ASSERT_EQ(lines, 100000);
  // The block above has already read names through the same global counter, so it is cleared right
  // before the parse that is measured.
  gNameReads = 0;
  parse(reader, host, text);
  // Allows two reads per line on average, 200,000 in all. A change that makes lines fall back to
  // searching the tree from the root breaks this limit long before it becomes noticeable as time.
  EXPECT_LE(gNameReads, 2 * lines) << gNameReads;
  EXPECT_EQ(host.lastValue, "P99K332");
  EXPECT_EQ(reader.lastControl()->AM_ViewControl::getName(), std::string("P99K332"));
  EXPECT_EQ(reader.lastContainer()->AM_ViewControl::getName(), std::string("P99"));
  std::int32_t panes = 0, boxes = 0;
  // Counts the tree itself, since a low number of name reads would also result from controls that
  // were dropped. 100 panes times 333 boxes gives 33,300.
  for (AM_ViewControl* p = host.setupRoot()->firstChildControl(); p; p = p->nextControl()) {
    ++panes;
    for (AM_ViewControl* k = p->firstChildControl(); k; k = k->nextControl()) ++boxes;
  }
  EXPECT_EQ(panes, 100);
  EXPECT_EQ(boxes, 33300);
}

// Without this rule the reader's cursors would point at freed controls, and the next parse would
// begin its search from them.
TEST(SetupReaderPart, CursorsLeaveWithTheirControls) {
  // The editor's reader keeps the last control and container between parses; a control that
  // goes on its own or with its subtree takes them back to the root.
  view_test::Editor e;
  e.parse(
      "CONTROL type='Pane' name='P' bounds='0 0 100 100' parent='root'\n"
      "CONTROL type='Knob' name='K' bounds='1 1 10 10' parent='P'\n");
  AM_ViewControl* pane = e.find("P");
  AM_ViewControl* knob = e.find("K");
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(e.viewMan->lastControl(), knob);
  EXPECT_EQ(e.viewMan->lastContainer(), pane);
  // The control is taken out of the tree before it is deleted, so its parent keeps no link to it.
  // Both cursors then return to the root, the container cursor too, although the pane it pointed
  // at still exists.
  knob->unlinkFromTree();
  delete knob;
  EXPECT_EQ(e.viewMan->lastControl(), e.viewMan->getRoot());
  EXPECT_EQ(e.viewMan->lastContainer(), e.viewMan->getRoot());

  // Finding P by name moves the control cursor onto it again without creating anything, which sets
  // up the second way for a control to leave.
  e.parse("PROPERTY control='P' name='Caption' id='0' value='c'\n");
  EXPECT_EQ(e.viewMan->lastControl(), pane);
  // The pane is gone after this call and its pointer must not be followed, so the checks below
  // compare the cursors with the root only.
  e.viewMan->deleteSubtree(pane);
  EXPECT_EQ(e.viewMan->lastControl(), e.viewMan->getRoot());
  EXPECT_EQ(e.viewMan->lastContainer(), e.viewMan->getRoot());
}

}  // namespace
}  // namespace setup_reader_part_test_cpp
