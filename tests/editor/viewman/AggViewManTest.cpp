// The editor's view manager without a window: double clicks made from presses, the drag of own
// items out of the editor, drop effects, the timer step's guard and full redraw, the image
// folders and the control types of the GUI libraries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "AM_AGG_Context.h"
#include "AM_AGG_ViewMan.h"
#include "AM_Clipboard.h"
#include "AM_EditorControlTypes.h"
#include "AM_Graphic.h"
#include "AM_ViewMessages.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Label.h"
#include "InputTestSupport.h"
#include "TempFolder.h"

namespace agg_view_man_test_cpp {
namespace {

using input_test::Recorder;

namespace {

// Counts full redraws; the clock is the test's.
class CountingViewMan : public AM_AGG_ViewMan {
 public:
  using AM_AGG_ViewMan::AM_AGG_ViewMan;
  bool redrawAll() override {
    ++redraws;
    return AM_AGG_ViewMan::redrawAll();
  }
  std::int32_t redraws = 0;
};

constexpr std::int64_t kMs = 1'000'000;

// The bench with the counting view manager on the test's clock (no window) and a recorder "R"
// over the whole editor.
struct Desk : trx_test::EditorBench<CountingViewMan, view_test::TestInterface, trx_test::NoScreen> {
  std::int64_t clock = 1000 * kMs;
  Recorder* control = nullptr;

  explicit Desk(bool standIns = true, const char* product = "TestSynth")
      : EditorBench({.product = product, .standIns = standIns}) {
    viewMan->setClock([this] { return clock; });
    control = new Recorder(viewMan.get(), AM_Rect{0, 0, 400, 300});
    control->setCreator(&input_test::makeRecorder);
    control->setName("R");
    viewMan->getRootView()->addChild(control, AM_ViewControl::kAllLayers, false);
    control->setVisible(true, AM_ViewControl::kAllLayers, false);
    control->setFlags(control->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  void press(float x, float y) {
    viewMan->editorMouseDown(x, y, 0);
    viewMan->editorMouseUp(x, y);
  }
};

// A source of dragged items.
class Source : public AM_Clipboard::Initiator {
 public:
  void collectItems(std::vector<AM_Clipboard::Item*>&) override {}
  std::string dragImageName() override { return ""; }
  void transferFinished(bool) override {}
  bool isValid() const override { return true; }
};

TEST(AggViewMan, PressesAtOnePlaceWithinTheTimeAreDoubleClicks) {
  struct Case {
    const char* name;
    struct Press {
      std::int64_t atMs;
      float x, y;
    } presses[3];
    std::int32_t count;
    const char* calls;
  };
  const Case cases[] = {
      {"two at one place", {{0, 50, 60}, {399, 50, 60}}, 2, "down 50 60,up,dbl"},
      {"the time is inclusive", {{0, 50, 60}, {400, 50, 60}}, 2, "down 50 60,up,dbl"},
      {"too late", {{0, 50, 60}, {401, 50, 60}}, 2, "down 50 60,up,down 50 60,up"},
      {"a pixel apart", {{0, 50, 60}, {10, 51, 60}}, 2, "down 50 60,up,down 51 60,up"},
      // The double click does not become the last press: the time runs from the first.
      {"a third within the time",
       {{0, 50, 60}, {100, 50, 60}, {300, 50, 60}},
       3,
       "down 50 60,up,dbl,dbl"},
      {"a third after the first's time",
       {{0, 50, 60}, {300, 50, 60}, {500, 50, 60}},
       3,
       "down 50 60,up,dbl,down 50 60,up"},
  };
  for (const Case& c : cases) {
    Desk desk;
    const std::int64_t start = desk.clock;
    for (std::int32_t i = 0; i < c.count; ++i) {
      desk.clock = start + c.presses[i].atMs * kMs;
      desk.press(c.presses[i].x, c.presses[i].y);
    }
    EXPECT_EQ(desk.control->joined(), c.calls) << c.name;
  }
}

TEST(AggViewMan, DragOfOwnItemsLeavesTheEditorPastItsThresholds) {
  struct Case {
    const char* name;
    bool session;
    std::int64_t afterMs;
    float x, y;  // the move, from a press at 100, 100
    bool startsDrag;
    bool inside = false;  // the drag runs inside the editor instead
  };
  const Case cases[] = {
      // Inside the root view it takes both, 0.25 s and 10 units, and stays inside.
      {"9 units within the time", true, 100, 105, 96, false},
      {"10 units within the time", true, 100, 105, 95, false},
      {"a long drag of 9 units", true, 900, 91, 100, false},
      {"10 units at the time", true, 250, 105, 95, false, true},
      {"10 units just under the time", true, 249, 105, 95, false},
      {"out of the root view at once", true, 10, 401, 100, true},
      {"on the root view's edge", true, 10, 400, 100, false},
      {"no items pending", false, 500, 300, 300, false},
  };
  for (const Case& c : cases) {
    Desk desk;
    Source source;
    std::int32_t started = 0;
    desk.viewMan->setDragOutStarter([&](AM_Clipboard::Initiator& s) {
      EXPECT_EQ(&s, &source);
      ++started;
      return true;
    });
    desk.viewMan->editorMouseDown(100, 100, 0);
    if (c.session) desk.viewMan->beginDragSession(&source);
    desk.clock += c.afterMs * kMs;
    EXPECT_EQ(desk.viewMan->editorMouseDrag(c.x, c.y), c.startsDrag) << c.name;
    EXPECT_EQ(desk.viewMan->dragSession() != nullptr, c.inside) << c.name;
    if (c.inside) {
      // Leaving the root view later hands the running drag to the drag out.
      desk.clock += 10 * kMs;
      EXPECT_TRUE(desk.viewMan->editorMouseDrag(500, 100)) << c.name;
      EXPECT_EQ(started, 1) << c.name;
      started = 0;
    }
    // The drag runs once; later moves of the same press start nothing.
    if (c.startsDrag) {
      desk.clock += 1000 * kMs;
      EXPECT_FALSE(desk.viewMan->editorMouseDrag(c.x + 50, c.y));
    }
    EXPECT_EQ(started, c.startsDrag ? 1 : 0) << c.name;
    // The control still had its drags.
    EXPECT_NE(desk.control->joined().find("drag"), std::string::npos) << c.name;
    desk.viewMan->editorMouseUp(c.x, c.y);
    EXPECT_EQ(desk.viewMan->dragState(), 0) << c.name;
  }
}

TEST(AggViewMan, DragOutWaitsForTheMouseUpOfTheNextPress) {
  Desk desk;
  Source source;
  std::int32_t started = 0;
  desk.viewMan->setDragOutStarter([&](AM_Clipboard::Initiator&) { return ++started, true; });
  desk.viewMan->editorMouseDown(100, 100, 0);
  desk.viewMan->beginDragSession(&source);
  desk.viewMan->editorMouseUp(100, 100);
  // The release ended the pending drag: a later press moving far starts none.
  desk.viewMan->editorMouseDown(200, 200, 0);
  desk.clock += 1000 * kMs;
  EXPECT_FALSE(desk.viewMan->editorMouseDrag(350, 250));
  EXPECT_EQ(started, 0);
}

TEST(AggViewMan, DropEffectByPreference) {
  struct Case {
    std::int32_t supported, data, preference, effect;
  };
  const Case cases[] = {
      {7, 3, 2, 2},                   // link not allowed by the data: move
      {7, 7, 2, 4},                   // the secondary bit prefers link
      {7, 7, 0, 2},                   // otherwise move
      {7, 7, 1, 2},                   // another bit is no preference
      {5, 7, 0, 4},                   // without move: link
      {1, 7, 2, 1},                   // only copy
      {48, 48, 2, 16},                // the two of our own in the two orders
      {48, 48, 0, 32}, {6, 1, 0, 0},  // nothing in common
  };
  Desk desk;
  for (const Case& c : cases) {
    EXPECT_EQ(desk.viewMan->selectDropEffect(c.supported, c.data, c.preference), c.effect)
        << c.supported << " " << c.data << " " << c.preference;
    EXPECT_EQ(desk.viewMan->currentDropEffect(), c.effect);
  }
}

// A timer client that enters the timer step again from inside it, as a nested event loop does.
class Reentrant : public AM_TimerClient {
 public:
  explicit Reentrant(AM_ViewMan& viewMan) : mViewMan(viewMan) {}
  bool timerTask() override {
    ++ticks;
    mViewMan.onTimer();
    return true;
  }
  std::int32_t ticks = 0;

 private:
  AM_ViewMan& mViewMan;
};

TEST(AggViewMan, TimerStepRedrawsAllOnTheNinthStepAfterAnExposureAndIsNotReentered) {
  Desk desk;
  Reentrant client(*desk.viewMan);
  desk.viewMan->addTimerTask(&client);
  // The start-up's own delayed work (the interface scale) is done first.
  for (std::int32_t step = 0; step < 12; ++step) desk.viewMan->editorTimerStep();
  client.ticks = 0;
  desk.viewMan->editorSetRedrawCountdown(AM_AGG_ViewMan::kRedrawCountdown);
  const std::int32_t before = desk.viewMan->redraws;
  for (std::int32_t step = 1; step <= 12; ++step) {
    desk.viewMan->editorTimerStep();
    EXPECT_EQ(desk.viewMan->redraws - before, step >= 9 ? 1 : 0) << "step " << step;
    EXPECT_EQ(client.ticks, step);
  }
  EXPECT_EQ(desk.viewMan->redrawCountdown(), 0);
  desk.viewMan->removeTimerTask(&client);
}

TEST(AggViewMan, OffscreenContextsAreAggContextsOfTheSize) {
  Desk desk;
  std::unique_ptr<AM_Context> context(desk.viewMan->createOffscreenContext(33, 17));
  auto* agg = dynamic_cast<AM_AGG_Context*>(context.get());
  ASSERT_NE(agg, nullptr);
  ASSERT_NE(agg->pixelMap(), nullptr);
  EXPECT_EQ(agg->pixelMap()->width(), 33u);
  EXPECT_EQ(agg->pixelMap()->height(), 17u);
  std::unique_ptr<AM_Context> empty(desk.viewMan->createOffscreenContext(-5, 10));
  EXPECT_NE(empty, nullptr);
  // Without a window nothing reaches a clipboard or a screen.
  std::string pasted = "stale";
  EXPECT_FALSE(desk.viewMan->copyToClipboard("text"));
  EXPECT_FALSE(desk.viewMan->pasteFromClipboard(pasted));
  EXPECT_EQ(pasted, "");
  AM_Rect area{};
  EXPECT_FALSE(desk.viewMan->getWorkArea(area));
}

// Every graphic of the list with its frames: "name type folder-index[frames]".
std::string listing(AM_Graphic* first) {
  std::string out;
  for (AM_Graphic* g = first; g; g = g->nextGraphic()) {
    out += std::string(g->getName()) + " " + g->getTypeName() + " " +
           std::to_string(g->getPathIndex());
    if (AM_Graphic* frame = g->firstSubGraphic()) {
      out += " [";
      for (; frame; frame = frame->nextGraphic())
        out += std::string(frame->getName()) + (frame->nextGraphic() ? " " : "");
      out += "]";
    }
    out += "\n";
  }
  return out;
}

TEST(AggViewMan, ImageFoldersGiveGraphicsAndFrameGraphics) {
  trx_test::TempFolder dir("imagescan");
  const std::filesystem::path images = dir.root() / "Images";
  const char* files[] = {
      "top.png",                        // the images folder's own: no folder index
      "Controls/knob.png",              // a first-level folder's PNG
      "Controls/Animations/spin1.png",  // frames of one "Animations" graphic
      "Controls/Animations/spin2.png",
      "Controls/Animations/Deeper/lost.png",  // below the frames: a graphic of its own
      "Controls/Other/skipped.png",           // second level, not the plug-in's folder
      "Controls/TestSynth/own.png",           // second level, the plug-in's folder
      "Controls/after.png",                   // loading is on again after a folder
      "Stickers/star.png",                    // "Stickers" at the first level: ordinary
      "Icons/Stickers/s1.png",
      "Icons/a.PNG",  // the extension is exact
      "Icons/.png",   // too short
      "Icons/notes.txt",
  };
  for (const char* f : files) trx_test::writeFile(images / f, "not decoded by the scan");
  Desk desk;
  const std::string before = listing(desk.viewMan->getGraphics());
  desk.viewMan->scanImageFolders(images, 3);
  const std::string got = listing(desk.viewMan->getGraphics());
  ASSERT_EQ(got.compare(0, before.size(), before), 0);
  EXPECT_EQ(got.substr(before.size()),
            "Animations multi 4 [spin1 spin2]\n"
            "lost png 0\n"
            "own png 0\n"
            "after png 2\n"
            "knob png 2\n"
            "Stickers multi 6 [s1]\n"
            "star png 6\n"
            "top png 0\n");
  for (AM_Graphic* g = desk.viewMan->getGraphics(); g; g = g->nextGraphic()) {
    if (before.find(g->getName()) == std::string::npos) {
      EXPECT_EQ(g->themeId(), 3);
    }
  }
  // A folder that cannot be listed adds nothing.
  desk.viewMan->scanImageFolders(dir.root() / "missing", 0);
  EXPECT_EQ(listing(desk.viewMan->getGraphics()), got);
}

// A display of the preset name: it hears the state listeners' messages.
class NameDisplay : public Recorder {
 public:
  NameDisplay(AM_ViewMan* viewMan, const AM_Rect& bounds) : Recorder(viewMan, bounds) {
    mMessageMask |= AM_ViewMessage::kStateListenerMember;
  }
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override {
    if (code == AM_AGG_ViewMan::kMessagePresetName) names.emplace_back(static_cast<char*>(data));
    Recorder::receive(sender, code, argument, data);
  }
  std::vector<std::string> names;
};

TEST(AggViewMan, PresetNameGoesToTheDisplayOrDotsWhileNoneIsLoaded) {
  view_test::TestPresetLists lists;
  Desk desk;
  auto* display = new NameDisplay(desk.viewMan.get(), AM_Rect{0, 0, 10, 10});
  desk.viewMan->getRootView()->addChild(display, AM_ViewControl::kAllLayers, false);
  desk.viewMan->rebuildStateListeners();
  desk.viewMan->showPresetName();  // no list yet
  auto* list = dynamic_cast<view_test::TestPresetList*>(
      desk.viewInterface.createPresetList("Presets", "", 0, 0));
  ASSERT_NE(list, nullptr);
  desk.viewMan->showPresetName();  // a list without a preset
  list->setCurrentPreset("Fat B\xC3\xA4ss", "qvp", 7);
  desk.viewMan->showPresetName();
  EXPECT_EQ(display->names, (std::vector<std::string>{"...", "...", "Fat B\xC3\xA4ss"}));
  EXPECT_EQ(desk.viewMan->getAsyncModifierFlags(), 0);  // no window
}

TEST(AggViewMan, TheFocusMakesTheMainListLookForOtherProcessesChanges) {
  view_test::TestPresetLists lists;
  Desk desk;
  desk.viewMan->editorFocusIn();  // no list yet
  auto* list = dynamic_cast<view_test::TestPresetList*>(
      desk.viewInterface.createPresetList("Presets", "", 0, 0));
  ASSERT_NE(list, nullptr);
  desk.viewMan->editorFocusIn();
  EXPECT_EQ(list->calls, (std::vector<std::string>{"poll"}));
}

TEST(AggViewMan, EditorControlTypesCreateTheLibrariesControls) {
  // The framework's tests stand in for the label; the real one comes from the registration.
  registerEditorControlTypes();
  Desk desk(false);
  const AM_Rect bounds{0, 0, 40, 20};
  std::unique_ptr<AM_ViewControl> label(desk.viewMan->createControl("Label", &bounds));
  ASSERT_NE(label, nullptr);
  EXPECT_NE(dynamic_cast<AM_View_Label*>(label.get()), nullptr);
  registerEditorControlTypes();  // again: harmless
  std::unique_ptr<AM_ViewControl> again(desk.viewMan->createControl("Label", &bounds));
  EXPECT_NE(dynamic_cast<AM_View_Label*>(again.get()), nullptr);
}

// The design menu lists the libraries' types in the order it always has, each with the default
// size and caption it always had, whatever order the libraries register in: each type's traits
// declare them, and this table is what they must add up to.
TEST(AggViewMan, TheDesignMenuListsEveryTypeInItsOrderWithItsDefaults) {
  constexpr std::uint32_t kCentredBelow = 0x1700, kLeftBelow = 0x1100;
  struct Expected {
    const char* typeName;
    float width, height;
    std::uint32_t captionFlags;
  };
  const Expected expected[] = {
      {"Knob", 48, 48, kCentredBelow},
      {"Rotary Switch", 28, 28, kCentredBelow},
      {"Pane", 200, 200, 0},
      {"RoundedPane", 200, 200, 0},
      {"Display", 64, 12, kLeftBelow},
      {"ValueDisplay", 64, 12, kLeftBelow},
      {"Label", 64, 12, 0},
      {"EditMenus", 64, 12, kLeftBelow},
      {"LayerSelector", 200, 16, 0},
      {"Meter", 103, 16, kCentredBelow},
      {"Button On-Off", 26, 12, kCentredBelow},
      {"ModAssigner", 64, 12, 0},
      {"EncoderRGB", 64, 64, kCentredBelow},
      {"Radio/Buttongroup", 30, 100, kCentredBelow},
      {"Wire Out", 24, 24, kCentredBelow},
      {"Wire In", 24, 24, kCentredBelow},
      {"DataGraph", 128, 128, kCentredBelow},
      {"MultiDataGraph", 128, 128, kCentredBelow},
      {"Slider", 24, 103, kCentredBelow},
      {"RangeSlider", 24, 103, kCentredBelow},
      {"GraphicsScene", 100, 103, kCentredBelow},
      {"PresetManager", 400, 400, 0},
      {"PresetSelector", 400, 400, 0},
      {"PresetSaver", 26, 12, kCentredBelow},
      {"PresetTagger", 64, 12, kLeftBelow},
      {"WavetableSelector On-Off", 26, 12, kCentredBelow},
      {"Keyboard", 720, 108, kCentredBelow},
      {"KeyboardV2", 720, 108, kCentredBelow},
      {"MetaXY", 28, 28, kCentredBelow},
      {"MultiXY", 128, 128, kLeftBelow},
      {"UnoSplineWave", 256, 64, kLeftBelow},
      {"SplineWave", 256, 64, kLeftBelow},
      {"Palette", 24, 103, kCentredBelow},
      {"CompositeView", 128, 128, 0},
      {"Surface", 32, 32, 0},
      {"ViewPrimitive", 128, 32, kCentredBelow},
      {"ViewLight", 128, 32, 0},
      {"StandardFilter", 128, 32, 0},
      {"Shadow", 128, 32, 0},
      {"PNoise", 128, 32, 0},
      {"BumpFilter", 128, 32, 0},
      {"RadiusDial", 64, 64, kCentredBelow},
      {"EQView", 221, 117, kCentredBelow},
      {"EQ6_View", 221, 117, kCentredBelow},
      {"GenericEQ_View", 221, 117, kCentredBelow},
      {"SplineEQ_View", 221, 117, kCentredBelow},
      {"SnapshotDial", 129, 129, kCentredBelow},
      {"MultiPoint", 200, 100, kCentredBelow},
      {"MultiOrder", 200, 16, kCentredBelow},
      {"Grid", 200, 100, kCentredBelow},
      {"Rack", 200, 400, 0},
      {"Scale4", 132, 68, kCentredBelow},
      {"CollPane", 200, 200, 0},
      {"MultiStage", 200, 100, kCentredBelow},
      {"XY", 167, 167, kCentredBelow},
      {"MetaRange", 167, 167, kCentredBelow},
      {"Rec_Knob", 28, 28, kCentredBelow},
      {"GenericStep", 132, 68, kCentredBelow},
      {"FaderBox16", 161, 103, kCentredBelow},
      {"InfoDisplay", 200, 24, 0},
      {"GSwitch", 16, 16, kLeftBelow},
      {"ColourView", 100, 100, kCentredBelow},
      {"ShapeEditView", 300, 100, kCentredBelow},
      {"Hotspot", 24, 24, kCentredBelow},
      {"ControlLink", 28, 28, kCentredBelow},
      {"MidiLearnPane", 200, 200, 0},
      {"MidiAssignMenu", 430, 12, kLeftBelow},
      {"PreferencesMenu", 430, 12, kLeftBelow},
      {"ModulationTable", 430, 12, kLeftBelow},
      {"GraphicControl", 128, 128, kCentredBelow},
      {"TreeGraph", 24, 24, kCentredBelow},
      {"NodeView", 240, 240, kCentredBelow},
      {"TagFilter", 200, 100, 0},
      {"PresetBrowser", 200, 100, 0},
      {"PresetInspector", 200, 100, 0},
      {"Layout-Spacer", 10, 10, 0},
      {"Layout-Stack", 100, 100, 0},
      {"Layout-LineFlow", 100, 100, 0},
      {"TextInput", 64, 12, 0},
      {"Header", 64, 12, 0},
      {"StateButton", 26, 12, 0},
      {"SegmentEnvelope", 256, 64, kCentredBelow},
      {"SegmentSelector", 256, 64, kCentredBelow},
      {"PresetBar", 400, 24, 0},
      {"ADSREnvelope", 228, 68, kCentredBelow},
      {"SequencerSteps", 228, 68, kCentredBelow},
  };
  registerEditorControlTypes();
  Desk desk(false);
  std::vector<const ControlTypeInfo*> listed;
  for (const ControlTypeInfo* t = desk.viewMan->getControlTypeList(); t; t = t->next)
    listed.push_back(t);
  ASSERT_EQ(listed.size(), std::size(expected));
  for (std::size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(expected[i].typeName);
    EXPECT_STREQ(listed[i]->typeName, expected[i].typeName) << "place " << i;
    EXPECT_EQ(listed[i]->defaultWidth, expected[i].width);
    EXPECT_EQ(listed[i]->defaultHeight, expected[i].height);
    EXPECT_EQ(listed[i]->flags, expected[i].captionFlags);
  }
  // A control the design menu creates gets that size.
  std::unique_ptr<AM_ViewControl> meter(desk.viewMan->createControl("Meter", nullptr));
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(meter->bounds().width, 103.0f);
  EXPECT_EQ(meter->bounds().height, 16.0f);
}

}  // namespace

}  // namespace
}  // namespace agg_view_man_test_cpp
