// The tool palette: cells from the first client's shown entries (square, stacked or side by
// side, at most 16), clicks forwarded only for toggle and group cells, and the ties between
// palettes and clients (one palette per client, eight clients per palette, "client" lines,
// either side going first).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "AM_PluginDefinition.h"
#include "AM_StandardControls.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_Palette.h"
#include "EditorBench.h"
#include "InputTestSupport.h"
#include "LogCapture.h"

namespace palette_test_cpp {
namespace {

std::int32_t code(const char (&text)[5]) { return std::int32_t(fourCharCode(text)); }

class FakeClient : public AM_ViewControl, public iPaletteClient {
 public:
  FakeClient(AM_ViewMan* viewMan, const char* name) : AM_ViewControl(viewMan, {300, 0, 50, 50}) {
    setup(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    setName(name);
  }
  const char* getTypeName() const override { return "FakeClient"; }
  const PaletteEntry* getPaletteEntries() override {
    ++asked;
    return entries.data();
  }
  void paletteEntryClicked(std::int32_t identifier, bool newState) override {
    clicks.emplace_back(identifier, newState);
  }
  // Appends an entry (the array keeps its terminating entry).
  void add(std::int32_t id, const char* label, bool shown, bool on, std::int32_t kind) {
    PaletteEntry e;
    e.identifier = id;
    std::strncpy(e.label, label, sizeof e.label - 1);
    e.shown = shown, e.on = on, e.kind = kind;
    entries.insert(entries.end() - 1, e);
  }
  std::vector<PaletteEntry> entries{PaletteEntry{}};
  std::vector<std::pair<std::int32_t, bool>> clicks;
  int asked = 0;
};

// A vertical palette "P" of 24 x 103 at (0, 0) tied to client "C" by a "client" line.
struct Desk {
  trx_test::EditorBench<> e{{.width = 400,
                             .height = 200,
                             .registerTypes = &registerStandardControlTypes,
                             .attach = false}};
  AM_View_Palette* p = nullptr;
  FakeClient* client = nullptr;
  explicit Desk(const char* extra = "") {
    e.viewInterface.attachViewMan(e.viewMan.get());
    client = new FakeClient(e.viewMan.get(), "C");
    e.viewMan->getRootView()->addChild(client, AM_ViewControl::kAllLayers, false);
    e.parse(std::string("CONTROL type='Palette' name='P' bounds='0 0 24 103' parent='root'\n"
                        "PROPERTY control='P' name='client' id='0' value='C'\n") +
            extra);
    p = dynamic_cast<AM_View_Palette*>(e.find("P"));
  }
};

TEST(Palette, CellsComeFromTheFirstClientsShownEntries) {
  Desk d;
  ASSERT_NE(d.p, nullptr);
  ASSERT_TRUE(d.p->isClientConnected(d.client));
  d.client->add(code("Cut "), "Cut", true, false, 2);
  d.client->add('X', "hidden", false, false, 2);
  d.client->add('L', "L", true, true, 2);
  d.client->add(code("HS  "), "HS", true, false, 1);
  d.client->add(code("info"), "info", true, false, 0);
  d.p->rebuildEntries();
  ASSERT_EQ(d.p->entryCount(), 4);
  // Square cells of the control's width, stacked from its top, not clipped to it.
  const float tops[] = {0, 24, 48, 72};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d.p->cell(i).y, tops[i]);
    EXPECT_EQ(d.p->cell(i).width, 24.0f);
    EXPECT_EQ(d.p->cell(i).height, 24.0f);
  }
  EXPECT_STREQ(d.p->entry(1).label, "L");

  // Clicks: the cell's identifier with the inverse of its state; edges count; kind 0 is inert.
  struct {
    float y;
    std::vector<std::pair<std::int32_t, bool>> clicks;
  } presses[] = {{10, {{code("Cut "), true}}},
                 {30, {{'L', false}}},
                 {60, {{code("HS  "), true}}},
                 {80, {}},
                 {200, {}}};
  for (const auto& press : presses) {
    SCOPED_TRACE(press.y);
    d.client->clicks.clear();
    EXPECT_TRUE(d.p->mouseDown({12, press.y}, 0));
    EXPECT_EQ(d.client->clicks, press.clicks);
  }
  d.client->clicks.clear();
  d.p->mouseDown({12, 24}, 0);  // the edge shared by the first two cells
  EXPECT_EQ(d.client->clicks.size(), 2u);

  // Side by side: cells as wide as the control is high.
  d.p->setProperty("Vertical", 0, "0");
  d.p->setBoundsDirect({0, 0, 103, 24});
  d.p->rebuildEntries();
  EXPECT_EQ(d.p->cell(2).x, 48.0f);
  EXPECT_EQ(d.p->cell(2).y, 0.0f);

  // Seventeen shown entries: the 17th and later take no cell.
  for (int i = 0; i < 14; ++i) d.client->add(100 + i, "n", true, false, 2);
  d.p->rebuildEntries();
  EXPECT_EQ(d.p->entryCount(), 16);
  EXPECT_EQ(d.p->entry(15).identifier, 111);

  // Without a first client the last cells stay (and are drawn) but clicks are not taken.
  d.p->connectClient(d.client, false);
  d.p->rebuildEntries();
  EXPECT_EQ(d.p->entryCount(), 16);
  EXPECT_FALSE(d.p->mouseDown({5, 5}, 0));
  d.e.viewMan->redrawAll();
}

TEST(Palette, PalettesAndClientsTieOnceAndForgetEachOther) {
  Desk d(
      "PROPERTY control='P' name='client' id='1' value='C'\n"
      "PROPERTY control='P' name='client' id='2' value='root'\n");
  ASSERT_NE(d.p, nullptr);
  // Two lines for one control tie it once.
  std::string lines;
  d.p->outputProperties(&lines);
  EXPECT_NE(lines.find("PROPERTY control='P' name='client' id='0' value='C'"), std::string::npos);
  EXPECT_EQ(lines.find("name='client' id='1'"), std::string::npos);
  EXPECT_EQ(d.p->client(1), nullptr);

  {
    trx_test::LogCapture log;
    d.p->setProperty("client", 3, "root");
    EXPECT_TRUE(log.contains("NULL -> iPaletteClient* client"));
  }

  // Tying to a second palette unties from the first.
  auto* other = dynamic_cast<AM_View_Palette*>(d.e.viewMan->createControl("Palette", nullptr));
  ASSERT_NE(other, nullptr);
  other->connectClient(d.client, true);
  EXPECT_FALSE(d.p->isClientConnected(d.client));
  EXPECT_EQ(d.client->palette(), other);

  // Eight slots: a ninth client stays untied.
  std::vector<std::unique_ptr<FakeClient>> many;
  for (int i = 0; i < 9; ++i) {
    many.push_back(std::make_unique<FakeClient>(d.e.viewMan.get(), "M"));
    d.p->connectClient(many.back().get(), true);
  }
  EXPECT_TRUE(d.p->isClientConnected(many[7].get()));
  EXPECT_FALSE(d.p->isClientConnected(many[8].get()));
  EXPECT_EQ(many[8]->palette(), nullptr);

  // A client that goes leaves its palette; a palette that goes is forgotten by its clients.
  FakeClient* first = many[0].get();
  many[0].reset();
  EXPECT_FALSE(d.p->isClientConnected(first));
  d.p->rebuildEntries();  // would ask a dangling client
  delete other;
  EXPECT_EQ(d.client->palette(), nullptr);
  d.p->unlinkFromTree();
  delete d.p;
  EXPECT_EQ(many[1]->palette(), nullptr);
}

TEST(Palette, TheDesignMenuListsClientsAndTiesTheChosenOne) {
  trx_test::EditorBench<input_test::RecordingViewMan> e(
      {.width = 400, .height = 200, .registerTypes = &registerStandardControlTypes});
  auto* a = new FakeClient(e.viewMan.get(), "A");
  auto* b = new FakeClient(e.viewMan.get(), "B");
  e.viewMan->getRootView()->addChild(a, AM_ViewControl::kAllLayers, false);
  e.viewMan->getRootView()->addChild(b, AM_ViewControl::kAllLayers, false);
  e.parse(
      "CONTROL type='Palette' name='P' bounds='0 0 24 103' parent='root'\n"
      "PROPERTY control='P' name='client' id='0' value='A'\n");
  auto* p = dynamic_cast<AM_View_Palette*>(e.find("P"));
  ASSERT_NE(p, nullptr);
  trx_test::LogCapture log;
  p->buildEditMenu({5, 5}, true);
  EXPECT_TRUE(log.contains("found 2 Palettes"));
  const std::int32_t itemA = e.viewMan->itemIndex("A"), itemB = e.viewMan->itemIndex("B");
  ASSERT_NE(itemA, 0);
  ASSERT_NE(itemB, 0);
  EXPECT_TRUE(e.viewMan->shownMenus.back()[itemA].flags & AM_ViewMenuItem::kChecked);
  EXPECT_FALSE(e.viewMan->shownMenus.back()[itemB].flags & AM_ViewMenuItem::kChecked);
  // Choosing B ties it; choosing A unties it.
  for (std::int32_t item : {itemB, itemA}) {
    e.viewMan->menuChoices.push_back(item);
    p->buildEditMenu({5, 5}, true);
  }
  EXPECT_TRUE(p->isClientConnected(b));
  EXPECT_FALSE(p->isClientConnected(a));
  EXPECT_EQ(a->palette(), nullptr);
}

}  // namespace
}  // namespace palette_test_cpp
