// The layered graphic editor over real stack graphics: its menu (new stack, folder, graphic and
// effect layers), moves and resizes of the selected layers with the 10-pixel floor, the wheel's
// preview setting and strip cells, the bottom strip's cells for the single selected layer (read
// again when that layer changes or is destroyed), the description lines it writes and reads and
// its node view client.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AM_MemoryContext.h"
#include "AM_MenuCommand.h"
#include "AM_ViewGraphicControl.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_NodeView.h"
#include "AM_View_StackEffects.h"
#include "AM_View_StackElement.h"
#include "AM_View_StackGraphic.h"
#include "EditMenusTestSupport.h"
#include "GuiSetupCorpus.h"
#include "LogCapture.h"

namespace graphic_control_test_cpp {
namespace {

constexpr std::uint32_t kContext = 2, kShift = 1, kControl = 4;
const AM_Point kPicture{130.0f, 150.0f};

// An image layer with a flag among its look properties.
class FlagLayer : public AM_View_StackImage {
 public:
  FlagLayer() { mFlag = AM_View_Property::makeBool("Glow", &mGlow, false); }
  std::int32_t propertyCount() const override { return AM_View_StackImage::propertyCount() + 1; }
  AM_View_Property* propertyAt(std::int32_t index) override {
    return index == AM_View_StackImage::propertyCount() ? &mFlag
                                                        : AM_View_StackImage::propertyAt(index);
  }
  bool mGlow = false;
  AM_View_Property mFlag;
};

// The editor on the left of a 400 x 300 editor window, its node view on the right, and a graphic
// "Box" to add as a layer.
struct Editor {
  design_test::Bench b;
  input_test::RecordingViewMan& v = *b.desk.viewMan;
  AM_ViewGraphicControl* editor = nullptr;
  AM_View_NodeView* layers = nullptr;

  Editor() {
    const std::string box = "GRAPHIC name='Box' path='1' type='rounded rect'\n";
    v.parseSetup(box.c_str(), std::int32_t(box.size()), false);
    editor = b.place<AM_ViewGraphicControl>("GraphicControl", "Editor", {0, 0, 260, 300});
    layers = b.place<AM_View_NodeView>("NodeView", "Layers", {260, 0, 140, 300});
  }
  void menu(const std::string& item) {
    b.choose(item, [&] {
      v.handleMouseDown(kPicture, kContext);
      v.handleMouseUp(kPicture, kContext);
    });
  }
  void drag(AM_Point from, float dx, float dy, std::uint32_t modifiers = 0) {
    v.handleMouseDown(from, modifiers);
    v.handleMouseDrag({from.x + dx / 2, from.y + dy / 2}, modifiers);
    v.handleMouseDrag({from.x + dx, from.y + dy}, modifiers);
    v.handleMouseUp({from.x + dx, from.y + dy}, modifiers);
  }
  // A stack of the menu's list (the graphics submenu names it too).
  void chooseStack(const std::string& name) {
    auto show = [&] {
      v.handleMouseDown(kPicture, kContext);
      v.handleMouseUp(kPicture, kContext);
    };
    show();
    const auto& items = v.shownMenus.back();
    for (std::size_t i = 1; i < items.size(); ++i)
      if (items[i].text == name &&
          AM_MenuCommand::isKind(items[i].value, AM_MenuCommand::kChooseData))
        v.menuChoices.push_back(std::int32_t(i));
    show();
  }
  AM_View_StackGraphic* stack() { return editor->editedStack(); }
  // The stack's layers as "Element 7(Box)": folders with their layers in brackets.
  static std::string tree(AM_View_StackElement* first) {
    std::string out;
    for (AM_View_StackElement* e = first; e; e = e->nextElement()) {
      out += std::string(out.empty() ? "" : " ") + (e->isFolder() ? "folder" : e->getName());
      if (e->isSelected()) out += "*";
      if (e->isFolder()) out += "(" + tree(e->firstChildElement()) + ")";
    }
    return out;
  }
  std::string tree() { return stack() ? tree(stack()->root()->firstChildElement()) : "no stack"; }
  // Two images of the graphic, both selected, of the given sizes.
  std::vector<AM_View_StackElement*> twoSelected(AM_Rect a, AM_Rect c) {
    menu("New Stack");
    std::vector<AM_View_StackElement*> out;
    for (const AM_Rect& r : {a, c}) {
      auto* image = new AM_View_StackImage();
      image->setBounds(r);
      EXPECT_TRUE(stack()->insertElement(image));
      out.push_back(image);
    }
    for (AM_View_StackElement* e : out) e->setSelected(true);
    return out;
  }
  AM_Point bottomCell(std::int32_t index) {
    const AM_Rect strip = editor->bottomStripRect();
    const float w = strip.width / float(editor->bottomCellCount());
    return {strip.x + w * (float(index) + 0.5f), strip.y + 10.0f};
  }
  AM_Point topCell(std::int32_t index) {
    const AM_Rect strip = editor->topStripRect();
    return {strip.x + strip.width / 5.0f * (float(index) + 0.5f), strip.y + 10.0f};
  }
};

TEST(GraphicControl, TheMenuMakesStacksFoldersImageAndEffectLayers) {
  Editor e;
  e.editor->setProperty("clientNodeView", 1, "Layers");
  // Without a stack only stacks are offered; a graphic goes into the "EditImage" slot.
  e.menu("New Stack");
  ASSERT_NE(e.stack(), nullptr);
  EXPECT_FALSE(e.b.lastMenuHas("New Folder"));
  EXPECT_EQ(std::string(e.stack()->getName()), "Stack 1");
  EXPECT_EQ(e.layers->listedRoot(), e.stack()->root());

  e.menu("New Folder");
  e.menu("Box");
  e.menu("blur");
  EXPECT_TRUE(e.b.lastMenuHas("Stack 1"));
  // Each new layer goes in front of the one selected and is selected alone.
  auto* blur = dynamic_cast<AM_View_StackImage*>(e.stack()->getSelectedElement());
  ASSERT_NE(blur, nullptr);
  EXPECT_NE(dynamic_cast<AM_View_StackBlur*>(blur->graphic()), nullptr);
  AM_View_StackElement* box = blur->nextElement();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(std::string(box->getName()), "Box");
  EXPECT_TRUE(box->nextElement() && box->nextElement()->isFolder());
  // The box is centred in the editor at the graphic's size.
  const AM_Rect r = box->getBounds();
  EXPECT_FLOAT_EQ(r.x + r.width / 2, 130.0f);
  EXPECT_FLOAT_EQ(r.y + r.height / 2, 150.0f);

  // Offered effects without a layer kind make nothing; the node view lists the three layers.
  const std::string before = e.tree();
  e.menu("noise");
  EXPECT_EQ(e.tree(), before);
  EXPECT_EQ(e.layers->itemAt(40.0f * 2 + 1)->isFolder(), true);

  // A second stack, then the first again from the list.
  AM_View_StackGraphic* first = e.stack();
  e.menu("New Stack");
  EXPECT_NE(e.stack(), first);
  EXPECT_EQ(e.tree(), "");
  e.chooseStack(first->getName());
  EXPECT_EQ(e.stack(), first);
  EXPECT_EQ(e.tree(), before);
}

TEST(GraphicControl, CommandsWithoutAStackChangeNoStack) {
  Editor e;
  trx_test::LogCapture log;
  AM_ViewMenuItem item;
  item.value = std::int32_t(AM_MenuCommand::own(AM_ViewGraphicControl::kNewFolder));
  EXPECT_TRUE(e.editor->performEditMenuCommand(kPicture, 0, 1, &item));
  item.value = std::int32_t(AM_MenuCommand::encode(AM_MenuCommand::kChooseIndex, 0));
  EXPECT_TRUE(e.editor->performEditMenuCommand(kPicture, 0, 1, &item));
  EXPECT_EQ(e.stack(), nullptr);
  EXPECT_TRUE(log.contains("creating new Folder"));
  // A graphic chosen while no stack is edited (it went while the menu was open) becomes the
  // edited image.
  item.value = std::int32_t(AM_MenuCommand::encode(AM_MenuCommand::kSetGraphic, 0));
  item.dataA = AM_ViewMenuItem::dataOf(e.v.findGraphic("Box"));
  EXPECT_TRUE(e.editor->performEditMenuCommand(kPicture, 0, 1, &item));
  EXPECT_EQ(e.stack(), nullptr);
  ASSERT_NE(e.editor->getGraphic(1), nullptr);
  EXPECT_EQ(std::string(e.editor->getGraphic(1)->getName()), "Box");
  // An effect index beyond the list is ignored.
  item.value = std::int32_t(AM_MenuCommand::encode(AM_MenuCommand::kChooseIndex, 4000));
  e.menu("New Stack");
  EXPECT_TRUE(e.editor->performEditMenuCommand(kPicture, 0, 1, &item));
  EXPECT_EQ(e.tree(), "");
}

TEST(GraphicControl, DragsMoveAndResizeTheSelectedLayersNeverBelowTenPixels) {
  struct Case {
    const char* what;
    std::uint32_t modifiers;
    float dx, dy;
    AM_Rect big, small;
  } cases[] = {
      {"move", 0, 7, 3, {57, 53, 50, 40}, {17, 13, 15, 12}},
      {"narrower about the centre, stopped at 10",
       kControl,
       -20,
       0,
       {52.5f, 50, 45, 40},
       {12.5f, 10, 10, 12}},
      {"taller", kControl, 0, -10, {50, 45, 50, 50}, {10, 5, 15, 22}},
      {"uniformly smaller, each side stopped",
       kControl | kShift,
       0,
       20,
       {52.5f, 51, 45, 38},
       {12.5f, 11, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor e;
    auto layers = e.twoSelected({50, 50, 50, 40}, {10, 10, 15, 12});
    e.drag(kPicture, c.dx, c.dy, c.modifiers);
    for (auto [layer, want] : {std::pair{layers[0], c.big}, std::pair{layers[1], c.small}}) {
      const AM_Rect r = layer->getBounds();
      EXPECT_FLOAT_EQ(r.x, want.x);
      EXPECT_FLOAT_EQ(r.y, want.y);
      EXPECT_FLOAT_EQ(r.width, want.width);
      EXPECT_FLOAT_EQ(r.height, want.height);
    }
  }
}

TEST(GraphicControl, TheTopStripMovesAndSizesTheSelectionFromItsCorner) {
  Editor e;
  auto layers = e.twoSelected({50, 50, 50, 40}, {10, 10, 15, 12});
  AM_MemoryContext picture(400, 300);
  e.editor->draw(&picture);
  EXPECT_FLOAT_EQ(e.editor->selectionBounds().x, 10.0f);
  EXPECT_FLOAT_EQ(e.editor->selectionBounds().width, 90.0f);
  e.drag(e.topCell(0), 0, -6);  // x: up moves right
  e.drag(e.topCell(3), 0, 8);   // h: down makes lower, stopped at 10
  EXPECT_FLOAT_EQ(layers[1]->getBounds().x, 16.0f);
  EXPECT_FLOAT_EQ(layers[1]->getBounds().y, 10.0f);
  EXPECT_FLOAT_EQ(layers[1]->getBounds().height, 10.0f);
  EXPECT_FLOAT_EQ(layers[0]->getBounds().height, 38.0f);
  e.editor->draw(&picture);
  EXPECT_FLOAT_EQ(e.editor->selectionBounds().x, 16.0f);
  // "value" takes the wheel and drags and stays within 0 .. 100.
  e.drag(e.topCell(4), 0, -30);
  EXPECT_FLOAT_EQ(e.editor->previewPosition(), 30.0f);
  e.v.handleScrollWheel(e.topCell(4), -40.0f, 0);
  EXPECT_FLOAT_EQ(e.editor->previewPosition(), 0.0f);
}

TEST(GraphicControl, TheWheelOverThePictureStepsThePreviewSettingWithinItsRange) {
  Editor e;
  trx_test::LogCapture log;
  for (int i = 0; i < 45; ++i) e.v.handleScrollWheel(kPicture, 1.0f, 0);
  EXPECT_FLOAT_EQ(e.editor->previewSetting(0), 5.0f);
  EXPECT_TRUE(log.contains("scale: 5.00")) << log.text();
  e.v.handleScrollWheel(kPicture, 1.0f, 0);
  EXPECT_FLOAT_EQ(e.editor->previewSetting(0), 5.0f);
  for (int i = 0; i < 60; ++i) e.v.handleScrollWheel(kPicture, -3.0f, 0);
  EXPECT_FLOAT_EQ(e.editor->previewSetting(0), 0.1f);
  // Another target; an index outside the settings keeps the target.
  e.editor->setWheelTarget(4);
  e.editor->setWheelTarget(10);
  EXPECT_EQ(e.editor->wheelTarget(), 4);
  e.v.handleScrollWheel(kPicture, 1.0f, 0);
  EXPECT_FLOAT_EQ(e.editor->previewSetting(4), 1.05f);
}

TEST(GraphicControl, TheBottomStripEditsTheSingleSelectedLayer) {
  Editor e;
  e.menu("New Stack");
  auto* layer = new FlagLayer();
  ASSERT_TRUE(e.stack()->insertElement(layer));
  layer->setSelected(true);
  ASSERT_EQ(e.editor->bottomCellCount(), 4);  // Opacity, Blendmode, Name, Glow
  EXPECT_EQ(std::string(e.editor->bottomCell(3)->name), "Glow");
  // A flag cell dragged up turns on, down off.
  e.drag(e.bottomCell(3), 0, -5);
  EXPECT_TRUE(layer->mGlow);
  e.drag(e.bottomCell(3), 0, 5);
  EXPECT_FALSE(layer->mGlow);
  e.drag(e.bottomCell(0), 0, 30);
  EXPECT_FLOAT_EQ(layer->opacity(), 70.0f);
  e.drag(e.bottomCell(0), 0, -300);
  EXPECT_FLOAT_EQ(layer->opacity(), 100.0f);
  e.v.handleScrollWheel(e.bottomCell(1), 2.0f, 0);
  EXPECT_EQ(layer->blendMode(), 3);
  // Two selected layers: no cells, and a drag there moves them.
  auto* other = new AM_View_StackImage();
  ASSERT_TRUE(e.stack()->insertElement(other));
  other->setSelected(true);
  EXPECT_EQ(e.editor->bottomCellCount(), 0);
  // Reading the cells' texts draws them.
  AM_MemoryContext picture(400, 300);
  e.editor->draw(&picture);
}

TEST(GraphicControl, ADestroyedSelectedLayerLeavesNoCellsBehind) {
  Editor e;
  e.menu("New Stack");
  auto* gone = new FlagLayer();
  auto* kept = new FlagLayer();
  ASSERT_TRUE(e.stack()->insertElement(kept));
  ASSERT_TRUE(e.stack()->insertElement(gone));
  gone->setSelected(true);
  AM_MemoryContext picture(400, 300);
  e.editor->draw(&picture);
  ASSERT_EQ(e.editor->bottomCellCount(), 4);
  const AM_Point glow = e.bottomCell(3);
  // The layer leaves the stack and is freed, as a layer of a stack a skin switch frees.
  auto* bin = new AM_View_StackFolder();
  gone->moveIntoFolder(bin);
  delete bin;
  e.drag(glow, 0, -5);
  e.v.handleScrollWheel(glow, 1.0f, 0);
  e.editor->draw(&picture);
  EXPECT_EQ(e.editor->bottomCellCount(), 0);
  // The next layer selected brings its own cells.
  kept->setSelected(true);
  e.drag(glow, 0, -5);
  EXPECT_TRUE(kept->mGlow);
}

TEST(GraphicControl, DescriptionLinesNameTheBlendModeAndTheClientNodeView) {
  struct Case {
    const char* value;
    std::int32_t mode;
    const char* written;
  } cases[] = {
      {"screen", 3, "value='screen'"},
      {"7", 7, "value='colourdodge'"},
      {"selected", 0, nullptr},
      {"garbage", -1, nullptr},
      {"99", -1, nullptr},
      {"-2", -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Editor e;
    e.editor->setProperty("blendMode", 0, c.value);
    EXPECT_EQ(e.editor->blendMode(), c.mode);
    std::string lines;
    e.editor->writeSetupLines(&lines);
    const bool written = lines.find("name='blendMode'") != std::string::npos;
    EXPECT_EQ(written, c.written != nullptr) << lines;
    if (c.written) {
      EXPECT_NE(lines.find(c.written), std::string::npos) << lines;
    }
  }
  Editor e;
  trx_test::LogCapture log;
  for (const char* missing : {"Nowhere", "Editor"}) {
    e.editor->setProperty("clientNodeView", 1, missing);
    EXPECT_EQ(e.editor->clientNodeView(), nullptr);
    EXPECT_TRUE(log.contains(std::string("WOOOPS... Editor wants clientNodeView ") + missing +
                             ", but it doesn't exist..."))
        << log.text();
  }
  e.editor->setProperty("clientNodeView", 1, "Layers");
  EXPECT_EQ(e.editor->clientNodeView(), e.layers);
  std::string links;
  e.editor->outputProperties(&links);
  EXPECT_NE(links.find("PROPERTY control='Editor' name='clientNodeView' id='1' value='Layers'"),
            std::string::npos)
      << links;
}

TEST(GraphicControl, TheDesignMenuAttachesANodeViewThatMayGoAgain) {
  Editor e;
  e.menu("New Stack");
  trx_test::LogCapture log;
  e.b.choose("Layers", [&] { e.editor->buildEditMenu(kPicture, true); });
  EXPECT_EQ(e.editor->clientNodeView(), e.layers);
  EXPECT_EQ(e.layers->listedRoot(), e.stack()->root());
  EXPECT_TRUE(log.contains("Yay! clientNodeView"));
  // The node view goes; the editor keeps working without it.
  e.layers->unlinkFromTree();
  delete e.layers;
  EXPECT_EQ(e.editor->clientNodeView(), nullptr);
  e.menu("New Folder");
  e.menu("New Stack");
  AM_MemoryContext picture(400, 300);
  e.editor->draw(&picture);
  EXPECT_TRUE(log.contains("GraphicControl::draw took")) << log.text();
}

TEST(GraphicControl, ALayerHiddenInTheNodeViewRedrawsTheEditor) {
  Editor e;
  e.editor->setProperty("clientNodeView", 1, "Layers");
  e.menu("New Stack");
  e.menu("Box");
  trx_test::LogCapture log;
  const AM_Point eye{270.0f, 24.0f + 20.0f};
  e.v.handleMouseDown(eye, 0);
  e.v.handleMouseUp(eye, 0);
  EXPECT_TRUE(e.stack()->root()->firstChildElement()->isHidden());
  EXPECT_TRUE(log.contains("AM_ViewGraphicControl::StackHasChanged()"));
}

// The corpus's hostile lines (nonsense bounds and blend modes, client names of no node view, a
// stack showing itself, names far over 31 bytes), then a megabyte client name and layer name:
// read, drawn with the stack edited, written and read again.
TEST(GraphicControl, HostileCorpusLinesAreReadDrawnAndWrittenBack) {
  const auto corpus = trx_test::guiSetupCorpusLines("layered_editor_hostile.txt");
  ASSERT_TRUE(corpus);
  const std::string huge(1 << 20, 'n');
  const std::string text =
      *corpus + "PROPERTY control='Editor' name='clientNodeView' id='1' value='" + huge +
      "'\nGR_PROPERTY graphic='Layered' name='Name' id='3' value='" + huge + "'\n";
  std::string written;
  {
    trx_test::EditorBench<> e({.width = 400,
                               .height = 300,
                               .product = "LayerCorpus",
                               .registerTypes = &registerStandardControlTypes});
    e.editRoot->setEditable(false);
    e.parse(text, true);
    auto* lab = dynamic_cast<AM_ViewGraphicControl*>(e.find("Lab"));
    auto* editor = dynamic_cast<AM_ViewGraphicControl*>(e.find("Editor"));
    ASSERT_NE(lab, nullptr);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->clientNodeView(), nullptr);
    EXPECT_EQ(editor->blendMode(), -1);
    ASSERT_NE(lab->clientNodeView(), nullptr);
    EXPECT_EQ(std::string(lab->clientNodeView()->getName()), "List");
    auto* stack = dynamic_cast<AM_View_StackGraphic*>(e.viewMan->findGraphic("Layered"));
    ASSERT_NE(stack, nullptr);
    for (AM_ViewGraphicControl* c : {lab, editor}) c->setEditedStack(stack);
    e.editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    e.viewMan->redrawAll();
    e.viewMan->handleScrollWheel({20, 140}, 1.0f, 0);
    // The list renames its first layer (outside design mode: not the control itself).
    AM_ViewControl* list = lab->clientNodeView();
    list->setFlags(list->getFlags() & ~AM_ViewControl::kFlagEditable);
    e.viewMan->handleMouseDoubleClick({300, 60}, 0);
    EXPECT_TRUE(lab->clientNodeView()->isRenamePending());
    e.viewMan->setTextEntryText(huge.c_str());
    e.viewMan->abortTextInput(true);
    EXPECT_EQ(std::string(stack->root()->firstChildElement()->getName()), huge.substr(0, 31));
    e.viewMan->redrawAll();
    if (AM_ViewControl* first = e.rootView()->firstChildControl()) first->writeSetupTree(&written);
    if (AM_ViewControl* first = e.rootView()->firstChildControl())
      first->writeSetupLinksTree(&written);
  }
  EXPECT_NE(written.find("name='clientNodeView' id='1' value='List'"), std::string::npos)
      << written.substr(0, 2000);
  EXPECT_NE(written.find("name='blendMode' id='0' value='overlay'"), std::string::npos);
  trx_test::EditorBench<> again({.width = 400,
                                 .height = 300,
                                 .product = "LayerCorpus",
                                 .registerTypes = &registerStandardControlTypes});
  again.parse(written, true);
  auto* lab = dynamic_cast<AM_ViewGraphicControl*>(again.find("Lab"));
  ASSERT_NE(lab, nullptr);
  ASSERT_NE(lab->clientNodeView(), nullptr);
  EXPECT_EQ(lab->blendMode(), 4);
}

}  // namespace
}  // namespace graphic_control_test_cpp
