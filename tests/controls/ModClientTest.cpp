// The matrix spot that knobs and sliders share: showing and forgetting a depth on message 29, the
// assigner's table limit, the spot's hit area, dragging, wheeling and resetting the depth with
// their undo records, the spot's colours, and the "remove modulation" menu.
#include <gtest/gtest.h>

#include <cmath>

#include "AM_ViewMessages.h"
#include "AM_View_ModClient.h"
#include "KnobTestSupport.h"

namespace mod_client_test_cpp {
namespace {

using knob_test::Desk;

namespace {

const std::uint32_t kValueTypes[] = {k_float, k_meta};
const ParameterPortDescription kPorts[] = {{0, "Knob Value", 2, kValueTypes}};

// A control that hands its pointer calls to the spot routines first, as the knob does, and
// records what reached its own handling.
class SpotControl : public AM_View_ModClient {
 public:
  SpotControl(AM_ViewMan* v, const AM_Rect& r) : AM_View_ModClient(v, r) {
    setup(0, 1, kPorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
  }
  const char* getTypeName() const override { return "SpotProbe"; }
  bool mouseDown(const AM_Point& p, std::uint32_t m) override {
    if (beginMatrixDrag(p, m)) return true;
    own.push_back("down");
    return true;
  }
  void mouseDrag(const AM_Point& p, std::uint32_t) override {
    if (isMatrixDragging()) return matrixDragTo(p);
    own.push_back("drag");
  }
  void mouseUp(const AM_Point&, std::uint32_t) override { endMatrixDrag(); }
  void mouseDoubleClick(const AM_Point& p, std::uint32_t) override {
    if (!resetMatrixDepth(p)) own.push_back("double");
  }
  bool mouseWheel(float delta, std::uint32_t m) override {
    if (!wheelMatrixDepth(delta, m)) own.push_back("wheel");
    return true;
  }
  void draw(AM_Context* c) override { drawMatrixSpot(c); }
  void drawModulationRing(AM_Context*, float depth, bool halve, AM_Colour* outer,
                          AM_Colour* inner) override {
    rings.push_back(depth);
    halved = halved || halve;
    lastOuter = outer;
    lastInner = inner;
  }
  std::vector<std::string> own;
  std::vector<float> rings;
  bool halved = false;
  AM_Colour* lastOuter = nullptr;
  AM_Colour* lastInner = nullptr;
};

const char kAssignerColours[2][32] = {"ModColour", "BeamHighlight"};

// An assigner: a control with the two colour slots and a client table, outside the tree (it
// outlives the editor here).
class Assigner : public AM_ViewControl, public AM_View_ModClientRegistry {
 public:
  Assigner() : AM_ViewControl(nullptr, AM_Rect{0, 0, 10, 10}) {
    setup(0, 0, nullptr, 0, nullptr, 2, kAssignerColours, 0, nullptr, false);
  }
  const char* getTypeName() const override { return "AssignerProbe"; }
  std::int32_t modClientCount() const override { return std::int32_t(clients.size()); }
  void addModClient(AM_View_ModClient* c) override { clients.push_back(c); }
  void removeModClient(AM_View_ModClient* c) override { std::erase(clients, c); }
  bool showsMatrix() const override { return true; }
  // Announces the depth to the control: its first parameter's id and the record.
  void show(AM_ViewControl* c, const ParameterInfo* depth) {
    c->receive(this, AM_View_ModClient::kShowModulationDepth, c->getParamInfo(0)->ParamID,
               const_cast<ParameterInfo*>(depth));
  }
  void stop(AM_ViewControl* c) {
    c->receive(this, AM_View_ModClient::kShowModulationDepth, -1, nullptr);
  }
  std::vector<AM_View_ModClient*> clients;
};

struct SpotDesk {
  SpotDesk()
      : desk([this](view_test::TestProvider& p, std::int32_t m) {
          // Index 0 is what an empty matrix slot points at.
          p.addParameter(m, "Vol", "Volume", k_float, 0, 100, 50);
          target = p.addParameter(m, "Cut", "Cutoff", k_float, 0, 100, 50);
          other = p.addParameter(m, "Res", "Resonance", k_float, 0, 100, 50);
          depth = knob_test::addMatrix(p, target, 20.0f);
        }) {
    spot = new SpotControl(desk.viewMan.get(), AM_Rect{100, 50, 48, 48});
    spot->setName("Spot");
    desk.viewMan->getRootView()->addChild(spot, AM_ViewControl::kAllLayers, false);
    spot->setVisible(true, AM_ViewControl::kAllLayers, false);
    spot->setFlags(spot->getFlags() & ~AM_ViewControl::kFlagEditable);
    spot->connectParameterPort(0, desk.info(target));
    assigner = std::make_unique<Assigner>();
  }
  ~SpotDesk() {
    // The client tells the assigner's table it goes; the assigner outlives the tree here.
    desk.viewMan->beforeDelete();
    desk.viewMan.reset();
  }
  void show() { assigner->show(spot, desk.info(depth)); }
  float depthValue() { return desk.value(depth); }

  std::int32_t target = 0, other = 0, depth = 0;
  Desk desk;
  SpotControl* spot = nullptr;
  std::unique_ptr<Assigner> assigner;
};

}  // namespace

TEST(MatrixSpot, AMatchingAnnouncementShowsTheDepthAndMinusOneStopsIt) {
  SpotDesk s;
  // Another parameter's id: nothing shown.
  s.spot->receive(s.assigner.get(), AM_View_ModClient::kShowModulationDepth, s.other,
                  const_cast<ParameterInfo*>(s.desk.info(s.depth)));
  EXPECT_EQ(s.spot->shownDepth(), nullptr);
  s.show();
  ASSERT_EQ(s.spot->shownDepth(), s.desk.info(s.depth));
  EXPECT_EQ(s.spot->assigner(), s.assigner.get());
  EXPECT_EQ(s.assigner->clients, std::vector<AM_View_ModClient*>{s.spot});
  // A stop from any assigner forgets the depth and leaves the table.
  s.assigner->stop(s.spot);
  EXPECT_EQ(s.spot->shownDepth(), nullptr);
  EXPECT_TRUE(s.assigner->clients.empty());
  // The spot routines answer false without a depth; the adjustment only logs.
  EXPECT_FALSE(s.spot->beginMatrixDrag(s.spot->matrixSpotCentre(), 0));
  s.spot->MC_adjustMatrixParameter(5.0f);
  EXPECT_FLOAT_EQ(s.depthValue(), 20.0f);
}

TEST(MatrixSpot, TheAssignerTableHoldsAHundredClientsAndLaterOnesStillShow) {
  SpotDesk s;
  std::vector<SpotControl*> extra;
  for (int i = 0; i < 101; ++i) {
    auto* c = new SpotControl(s.desk.viewMan.get(), AM_Rect{0, 0, 20, 20});
    s.desk.viewMan->getRootView()->addChild(c, AM_ViewControl::kAllLayers, false);
    c->connectParameterPort(0, s.desk.info(s.target));
    s.assigner->show(c, s.desk.info(s.depth));
    extra.push_back(c);
  }
  EXPECT_EQ(s.assigner->modClientCount(), 100);
  EXPECT_EQ(extra.back()->shownDepth(), s.desk.info(s.depth));
}

TEST(MatrixSpot, TheSpotSitsAtItsPercentagesAndTakesWholePixelDistancesInsideActive) {
  SpotDesk s;
  const AM_Point c = s.spot->matrixSpotCentre();
  EXPECT_NEAR(c.x, 143.2f, 1e-4f);
  EXPECT_NEAR(c.y, 54.8f, 1e-4f);
  struct Case {
    float dx, dy;
    bool inside;
  } cases[] = {{7, 7, true},     {8, 7, false},   {9.9f, 0, true},   {10, 0, false},
               {-9.9f, 0, true}, {0, -10, false}, {-7, -7.9f, true}, {0, 0, true}};
  for (const Case& k : cases)
    EXPECT_EQ(s.spot->isInMatrixSpot({c.x + k.dx, c.y + k.dy}), k.inside) << k.dx << "," << k.dy;

  // The hit test claims the spot only while a depth is shown, and never in design mode.
  AM_ViewControl* root = s.desk.viewMan->getRoot();
  const AM_Point outside{c.x + 3, c.y - 7};  // above the bounds, within reach of the spot
  EXPECT_NE(root->getControlInPoint(outside, false, nullptr), s.spot);
  s.show();
  EXPECT_EQ(root->getControlInPoint(outside, false, nullptr), s.spot);
  s.spot->setFlags(s.spot->getFlags() | AM_ViewControl::kFlagEditable);
  EXPECT_NE(root->getControlInPoint(outside, false, nullptr), s.spot);
}

TEST(MatrixSpot, DraggingTheSpotChangesTheDepthByPixelsOrHundredthsWithShift) {
  struct Case {
    std::uint32_t modifiers;
    float expected;
  } cases[] = {{0, 30.0f}, {1, 20.1f}};
  for (const Case& k : cases) {
    SpotDesk s;
    s.show();
    const AM_Point c = s.spot->matrixSpotCentre();
    s.desk.drag(c, {{c.x, c.y - 4}, {c.x, c.y - 10}}, k.modifiers);
    EXPECT_NEAR(s.depthValue(), k.expected, 1e-4f) << k.modifiers;
    EXPECT_TRUE(s.spot->own.empty());
    EXPECT_GE(s.desk.records("Change Mod Depth"), 1);
    // A drag elsewhere is the control's own again.
    s.desk.drag({110, 90}, {{110, 80}});
    EXPECT_EQ(s.spot->own, (std::vector<std::string>{"down", "drag"}));
    EXPECT_NEAR(s.depthValue(), k.expected, 1e-4f);
  }
}

TEST(MatrixSpot, TheWheelOverTheSpotChangesTheDepthWithOneRecord) {
  SpotDesk s;
  s.show();
  const AM_Point c = s.spot->matrixSpotCentre();
  s.desk.viewMan->handleScrollWheel(c, 1.0f, 1);
  s.desk.viewMan->commitUndo();
  EXPECT_NEAR(s.depthValue(), 20.01f, 1e-4f);
  EXPECT_EQ(s.desk.records("Change Mod Depth"), 1);
  // Off the spot the control's own wheel runs.
  s.desk.viewMan->handleScrollWheel({105, 90}, 1.0f, 0);
  EXPECT_EQ(s.spot->own, std::vector<std::string>{"wheel"});
  EXPECT_NEAR(s.depthValue(), 20.01f, 1e-4f);
}

TEST(MatrixSpot, ADoubleClickOnTheSpotResetsTheDepthWithOneRecord) {
  SpotDesk s;
  s.show();
  s.spot->mouseDoubleClick({110, 90}, 0);
  EXPECT_EQ(s.spot->own, std::vector<std::string>{"double"});
  EXPECT_FLOAT_EQ(s.depthValue(), 20.0f);
  s.spot->mouseDoubleClick(s.spot->matrixSpotCentre(), 0);
  s.desk.viewMan->commitUndo();
  EXPECT_FLOAT_EQ(s.depthValue(), 0.0f);
  EXPECT_EQ(s.desk.records("Reset Parameter"), 1);
  EXPECT_TRUE(s.desk.viewMan->undo());
  EXPECT_FLOAT_EQ(s.depthValue(), 20.0f);
}

TEST(MatrixSpot, TheSpotAndRingTakeTheAssignersColoursElseOrange) {
  SpotDesk s;
  s.show();
  // The assigner has slots but no colours in them: orange, and white inside.
  s.spot->drawTopOverlay(&s.desk.screen);
  ASSERT_EQ(s.spot->rings, std::vector<float>{20.0f});
  EXPECT_FALSE(s.spot->halved);
  float rgba[4];
  s.spot->lastOuter->getRGBAf(rgba);
  EXPECT_NEAR(rgba[0], 1.0f, 0.01f);
  EXPECT_NEAR(rgba[1], 0.647f, 0.01f);
  EXPECT_NEAR(rgba[2], 0.0f, 0.01f);
  s.spot->lastInner->getRGBAf(rgba);
  EXPECT_NEAR(rgba[2], 1.0f, 0.01f);

  AM_Colour mod(nullptr, "ModColour", 0x00FF00FFu);
  s.assigner->setColour(&mod, 0);
  s.spot->drawTopOverlay(&s.desk.screen);
  EXPECT_EQ(s.spot->lastOuter, &mod);
  EXPECT_EQ(s.spot->lastInner, &mod);
  // The spot itself, a filled circle of 3.84 px at its centre in the outer colour.
  s.desk.viewMan->redrawAll();
  const AM_Point c = s.spot->matrixSpotCentre();
  const std::uint32_t at = knob_test::pixel(s.desk.screen, int(c.x), int(c.y));
  EXPECT_EQ(knob_test::green(at), 255);
  EXPECT_EQ(knob_test::red(at), 0);
  EXPECT_EQ(knob_test::pixel(s.desk.screen, int(c.x) + 6, int(c.y)),
            knob_test::pixel(s.desk.screen, 104, 94));
  s.assigner->setColour(nullptr, 0);
}

TEST(MatrixSpot, TheMenuOffersToRemoveEachSlotAimedAtTheParameter) {
  SpotDesk s;
  AM_Menu::Menu none;
  EXPECT_FALSE(s.spot->buildModulationMenu(none, s.desk.info(s.other)));
  EXPECT_EQ(none.size(), 0u);
  EXPECT_FALSE(s.spot->buildModulationMenu(none, nullptr));

  AM_Menu::Menu menu;
  ASSERT_TRUE(s.spot->buildModulationMenu(menu, s.desk.info(s.target)));
  auto* sub = dynamic_cast<AM_Menu::Menu*>(menu.itemAt(0));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->text(), "remove modulation");
  ASSERT_EQ(sub->size(), 1u);
  auto* action = dynamic_cast<AM_Menu::Action*>(sub->itemAt(0));
  ASSERT_NE(action, nullptr);
  const std::string text = action->text();
  EXPECT_NE(text.find(" (MM1:1)"), std::string::npos) << text;
  // Shown as the view manager shows models (the model moves into it): the header is item 1,
  // the action item 2.
  s.desk.viewMan->menuChoices.push_back(2);
  s.desk.viewMan->showMenuModel(menu, {110, 90});
  ASSERT_EQ(s.desk.viewMan->itemIndex(text), 2);
  s.desk.viewMan->commitUndo();
  // The slot routes nothing now, each field with its own record.
  AM_Menu::Menu after;
  EXPECT_FALSE(s.spot->buildModulationMenu(after, s.desk.info(s.target)));
  EXPECT_FLOAT_EQ(s.depthValue(), 0.0f);
  EXPECT_EQ(s.desk.records("Change Parameter"), 7);
}

}  // namespace
}  // namespace mod_client_test_cpp
