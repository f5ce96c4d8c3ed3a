// Stack graphics: a layer tree rebuilt from its GUI description lines and drawn in layer order,
// the reader's answers to broken lines, folders' opacity, selection, bounds and insertion, the
// effect layers, and the limits that keep a description from growing a stack without bound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AM_Colour.h"
#include "AM_ColourSetup.h"
#include "AM_GraphicSetup.h"
#include "AM_GraphicsRegistry.h"
#include "AM_MemoryPngGraphic.h"
#include "AM_Object.h"
#include "AM_View_StackEffects.h"
#include "AM_View_StackElement.h"
#include "AM_View_StackGraphic.h"
#include "GraphicsTestSupport.h"
#include "LogCapture.h"

namespace stack_graphic_test_cpp {
namespace {

namespace {

using trx_test::Pixel;
using trx_test::pixelAt;

// A registry with two square images: "red" and "blue", 20 x 20, opaque.
struct Scene {
  AM_ObjectHost host{256};
  AM_GraphicsRegistry registry{&host};
  Scene() {
    for (auto [name, pixel] : {std::pair{"red.png", Pixel{0, 0, 255, 255}},
                               std::pair{"blue.png", Pixel{255, 0, 0, 255}}}) {
      std::vector<std::uint8_t> bytes;
      for (int i = 0; i < 400; ++i)
        bytes.insert(bytes.end(), {std::uint8_t(pixel.b), std::uint8_t(pixel.g),
                                   std::uint8_t(pixel.r), std::uint8_t(pixel.a)});
      registry.addGraphic(new AM_MemoryPngGraphic(&registry, 0, name, 20, 20, bytes.data()));
    }
  }
  std::int32_t read(const std::string& text) {
    return readGraphicSetupText(registry, text.data(), std::int32_t(text.size()), false, 0);
  }
  AM_View_StackGraphic* stack(const char* name) {
    return dynamic_cast<AM_View_StackGraphic*>(registry.findGraphic(name));
  }
};

// The R/A/F/B stack: root folder R (id 1) with image A (id 2) and folder F (id 3), which holds
// image B (id 4). A shows "red" at (10, 10); B shows "blue" at (20, 20), overlapping A.
const char kStackLines[] =
    "\n\nGRAPHIC name='Layers' path='8' type='stack'"
    "\nGR_PROPERTY graphic='Layers' name='width' id='0' value='256.00'"
    "\nGR_PROPERTY graphic='Layers' name='height' id='0' value='256.00'"
    "\nGR_PROPERTY graphic='Layers' name='scalable' id='0' value='yes'"
    "\nGR_PROPERTY graphic='Layers' name='Exposure' id='0' value='0.00'"
    "\nGR_PROPERTY graphic='Layers' name='Offset' id='0' value='0.00'"
    "\nGR_PROPERTY graphic='Layers' name='Gamma' id='0' value='0.00'"
    "\nGR_PROPERTY graphic='Layers' name='Hue' id='0' value='0.00'"
    "\nGR_PROPERTY graphic='Layers' name='Folder' id='1' value='R'"
    "\nGR_PROPERTY graphic='Layers' name='Bounds' id='1' value='0.00 0.00 60.00 60.00'"
    "\nGR_PROPERTY graphic='Layers' name='Name' id='1' value='R'"
    "\nGR_PROPERTY graphic='Layers' name='Image' id='2' value='red'"
    "\nGR_PROPERTY graphic='Layers' name='Parent' id='2' value='R'"
    "\nGR_PROPERTY graphic='Layers' name='Bounds' id='2' value='10.00 10.00 20.00 20.00'"
    "\nGR_PROPERTY graphic='Layers' name='Name' id='2' value='A'"
    "\nGR_PROPERTY graphic='Layers' name='Exposure' id='2' value='0.00'"
    "\nGR_PROPERTY graphic='Layers' name='Offset' id='2' value='0.00'"
    "\nGR_PROPERTY graphic='Layers' name='Gamma' id='2' value='0.00'"
    "\nGR_PROPERTY graphic='Layers' name='Hue' id='2' value='0.00'"
    "\nGR_PROPERTY graphic='Layers' name='Folder' id='3' value='F'"
    "\nGR_PROPERTY graphic='Layers' name='Parent' id='3' value='R'"
    "\nGR_PROPERTY graphic='Layers' name='Bounds' id='3' value='0.00 0.00 60.00 60.00'"
    "\nGR_PROPERTY graphic='Layers' name='Blendmode' id='3' value='multiply'"
    "\nGR_PROPERTY graphic='Layers' name='Name' id='3' value='F'"
    "\nGR_PROPERTY graphic='Layers' name='Image' id='4' value='blue'"
    "\nGR_PROPERTY graphic='Layers' name='Parent' id='4' value='F'"
    "\nGR_PROPERTY graphic='Layers' name='Bounds' id='4' value='20.00 20.00 20.00 20.00'"
    "\nGR_PROPERTY graphic='Layers' name='Name' id='4' value='B'"
    "\nGR_PROPERTY graphic='Layers' name='Exposure' id='4' value='0.00'"
    "\nGR_PROPERTY graphic='Layers' name='Offset' id='4' value='0.00'"
    "\nGR_PROPERTY graphic='Layers' name='Gamma' id='4' value='0.00'"
    "\nGR_PROPERTY graphic='Layers' name='Hue' id='4' value='0.00'";

std::vector<std::string> layerNames(AM_View_StackElement* e) {
  std::vector<std::string> names;
  for (; e; e = e->nextElement()) names.push_back(e->getName());
  return names;
}

}  // namespace

TEST(StackGraphic, TheExampleStackIsRebuiltFromTextAndWrittenTheSame) {
  Scene scene;
  scene.read(kStackLines);
  AM_View_StackGraphic* stack = scene.stack("Layers");
  ASSERT_NE(stack, nullptr);
  ASSERT_NE(stack->root(), nullptr);
  EXPECT_STREQ(stack->root()->getName(), "R");
  EXPECT_EQ(layerNames(stack->root()->firstChildElement()), (std::vector<std::string>{"A", "F"}));
  AM_View_StackElement* f = stack->root()->firstChildElement()->nextElement();
  EXPECT_TRUE(f->isFolder());
  EXPECT_EQ(f->blendMode(), 2);
  EXPECT_EQ(layerNames(f->firstChildElement()), (std::vector<std::string>{"B"}));
  auto* b = dynamic_cast<AM_View_StackImage*>(f->firstChildElement());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->graphic(), scene.registry.findGraphic("blue"));

  EXPECT_EQ(writeGraphicSetupText(scene.host), kStackLines);
}

TEST(StackGraphic, EarlierLayersAreDrawnAboveLaterOnes) {
  Scene scene;
  scene.read(kStackLines);
  AM_View_StackGraphic* stack = scene.stack("Layers");
  // F multiplies: blue times the empty root is the root; make F normal to see B plainly.
  stack->root()->firstChildElement()->nextElement()->setBlendMode(1);
  stack->prepare({0, 0, 60, 60});
  AM_MemoryContext target(80, 80);
  target.setOrigin(10, 10);
  stack->paint(&target, {0, 0, 60, 60}, 0.0f);
  // A (red, 10..30) over F's B (blue, 20..40): red where they overlap.
  EXPECT_EQ(pixelAt(target, 10 + 25, 10 + 25), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(target, 10 + 35, 10 + 35), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(target, 10 + 15, 10 + 15), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pixelAt(target, 10 + 5, 10 + 5), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(pixelAt(target, 5, 5), (Pixel{0, 0, 0, 0}));  // placed by the origin

  // A hidden layer (and all in it) is not drawn.
  stack->root()->firstChildElement()->setHidden(true);
  AM_MemoryContext again(80, 80);
  again.setOrigin(10, 10);
  stack->paint(&again, {0, 0, 60, 60}, 0.0f);
  EXPECT_EQ(pixelAt(again, 10 + 25, 10 + 25), (Pixel{255, 0, 0, 255}));
}

TEST(StackGraphic, AStackShownByAControlIsMadeAtItsPixelSizeAndDrawnAtItsRectangle) {
  // A pane paints its background graphic into its bounds and never prepares it: the stack
  // prepares itself for each size and scale it is shown at and lands on the rectangle, like
  // every other graphic, whole also at a scale below 1. Painted in turn, so that each case also
  // changes a prepared stack.
  Scene scene;
  scene.read(kStackLines);
  AM_View_StackGraphic* stack = scene.stack("Layers");
  stack->root()->firstChildElement()->nextElement()->setBlendMode(1);
  struct Case {
    float scale;
    AM_Rect rect;
  } cases[] = {{1.0f, {30, 20, 60, 60}},
               {2.0f, {30, 20, 60, 60}},
               {1.5f, {7, 3, 60, 60}},
               {1.0f, {12, 50, 44, 44}},
               {0.7f, {12, 50, 44, 44}}};
  const Pixel red{0, 0, 255, 255}, blue{255, 0, 0, 255}, empty{0, 0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scale) + " at " + std::to_string(c.rect.x));
    AM_MemoryContext target(200, 200);
    target.setScale(c.scale);
    stack->paint(&target, c.rect, 0.0f);
    EXPECT_EQ(stack->preparedSize().width, c.rect.width);
    EXPECT_EQ(stack->preparedScale(), c.scale);
    // A point of the stack (units from its corner) in the target's pixels.
    auto at = [&](float x, float y) {
      return pixelAt(target, int((c.rect.x + x) * c.scale), int((c.rect.y + y) * c.scale));
    };
    // An image layer drawn at a size that is not its own is resampled, a few bytes lower.
    auto near = [](Pixel a, Pixel b) {
      return std::abs(a.b - b.b) <= 6 && std::abs(a.g - b.g) <= 6 && std::abs(a.r - b.r) <= 6 &&
             std::abs(a.a - b.a) <= 6;
    };
    EXPECT_TRUE(near(at(15, 15), red));   // A: 10 .. 30
    EXPECT_TRUE(near(at(36, 36), blue));  // B: 20 .. 40, below A
    EXPECT_EQ(at(5, 5), empty);
    EXPECT_EQ(at(-3, -3), empty);  // nothing outside the rectangle
    EXPECT_EQ(pixelAt(target, int(c.scale * 15), int(c.scale * 15)), empty);
  }
  // A size the stack refuses is refused once, not at every paint.
  trx_test::LogCapture log;
  AM_MemoryContext target(20, 20);
  for (int i = 0; i < 3; ++i) stack->paint(&target, {0, 0, 30000, 30000}, 0.0f);
  const std::string text = log.text();
  const std::size_t first = text.find("need more than 256 MB");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("need more than 256 MB", first + 1), std::string::npos) << text;
}

TEST(StackGraphic, FolderOpacityFadesItsPictureBeforeCompositing) {
  Scene scene;
  scene.read(kStackLines);
  AM_View_StackGraphic* stack = scene.stack("Layers");
  AM_View_StackElement* f = stack->root()->firstChildElement()->nextElement();
  f->setBlendMode(1);
  struct Case {
    float opacity;
    Pixel blue;
  };
  // Opacity 50: fade 0.5, every byte times 127 >> 8.
  const Case cases[] = {{100, {255, 0, 0, 255}}, {50, {126, 0, 0, 126}}, {0, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    f->setOpacity(c.opacity);
    stack->prepare({0, 0, 60, 60});
    AM_MemoryContext target(60, 60);
    stack->paint(&target, {0, 0, 60, 60}, 0.0f);
    EXPECT_EQ(pixelAt(target, 35, 35), c.blue) << c.opacity;
  }
}

TEST(StackGraphic, BrokenLinesAreLoggedAndIgnored) {
  struct Case {
    const char* what;
    std::string lines;
    const char* logged;
    std::vector<std::string> rootLayers;  // the root's layers afterwards
  };
  const std::string start =
      "GRAPHIC name='S' type='stack'\n"
      "GR_PROPERTY graphic='S' name='Folder' id='1' value='R'\n";
  const Case cases[] = {
      {"a parent nobody has",
       start + "GR_PROPERTY graphic='S' name='Image' id='2' value='red'\n"
               "GR_PROPERTY graphic='S' name='Parent' id='2' value='nobody'\n"
               "GR_PROPERTY graphic='S' name='Image' id='3' value='blue'\n",
       "ALERT! Stack Element red has no Parent",
       {}},
      {"the parent alert",
       start + "GR_PROPERTY graphic='S' name='Image' id='2' value='red'\n"
               "GR_PROPERTY graphic='S' name='Parent' id='2' value='X'\n",
       "ALERT! Stack Element red Parent X without Stack",
       {}},
      {"a line for another layer",
       start + "GR_PROPERTY graphic='S' name='Bounds' id='5' value='1 2 3 4'\n",
       "creating->createID 1 != inID 5",
       {}},
      {"properties before any layer",
       "GRAPHIC name='S' type='stack'\nGR_PROPERTY graphic='S' name='Bounds' id='3' value='1'\n",
       "ALERT, starting properties without object created",
       {}},
      {"an image first",
       "GRAPHIC name='S' type='stack'\n"
       "GR_PROPERTY graphic='S' name='Image' id='1' value='red'\n",
       "must be a folder",
       {}},
      {"a second parent line",
       start + "GR_PROPERTY graphic='S' name='Image' id='2' value='red'\n"
               "GR_PROPERTY graphic='S' name='Parent' id='2' value='R'\n"
               "GR_PROPERTY graphic='S' name='Parent' id='2' value='R'\n",
       "has a Parent already",
       {"red"}},
      {"the root naming a parent",
       start + "GR_PROPERTY graphic='S' name='Parent' id='1' value='R'\n",
       "has a Parent already",
       {}},
      {"a parent that is an image",
       start + "GR_PROPERTY graphic='S' name='Image' id='2' value='red'\n"
               "GR_PROPERTY graphic='S' name='Parent' id='2' value='R'\n"
               "GR_PROPERTY graphic='S' name='Image' id='3' value='blue'\n"
               "GR_PROPERTY graphic='S' name='Parent' id='3' value='red'\n",
       "Parent red without Stack",
       {"red"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trx_test::LogCapture log;
    Scene scene;
    scene.read(c.lines);
    EXPECT_TRUE(log.contains(c.logged)) << log.text();
    AM_View_StackGraphic* stack = scene.stack("S");
    ASSERT_NE(stack, nullptr);
    if (stack->root()) {
      EXPECT_EQ(layerNames(stack->root()->firstChildElement()), c.rootLayers);
    }
    // Painting what was built is safe.
    stack->prepare({0, 0, 30, 30});
    AM_MemoryContext target(30, 30);
    stack->paint(&target, {0, 0, 30, 30}, 0.0f);
  }
}

TEST(StackGraphic, AnImageOfAnUnknownGraphicPaintsNothing) {
  Scene scene;
  scene.read(
      "GRAPHIC name='S' type='stack'\n"
      "GR_PROPERTY graphic='S' name='Folder' id='1' value='R'\n"
      "GR_PROPERTY graphic='S' name='Image' id='2' value='no such graphic'\n"
      "GR_PROPERTY graphic='S' name='Parent' id='2' value='R'\n"
      "GR_PROPERTY graphic='S' name='Blendmode' id='2' value='selected'\n"
      "GR_PROPERTY graphic='S' name='Exposure' id='2' value='5'\n");
  AM_View_StackGraphic* stack = scene.stack("S");
  auto* image = dynamic_cast<AM_View_StackImage*>(stack->root()->firstChildElement());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->graphic(), nullptr);
  EXPECT_STREQ(image->getName(), "no such graphic");
  EXPECT_EQ(image->blendMode(), 1);      // "selected" is outside 1..12: the default
  EXPECT_EQ(image->propertyCount(), 3);  // no graphic, no graphic properties
  EXPECT_EQ(stack->adjustment(AM_Graphic::kExposure), 0.0f);  // never the stack's own
  stack->prepare({0, 0, 30, 30});
  AM_MemoryContext target(30, 30);
  stack->paint(&target, {0, 0, 30, 30}, 0.0f);
  EXPECT_EQ(trx_test::coveredArea(target), 0.0);
}

TEST(StackGraphic, DuplicateLayerNamesKeepTheirTree) {
  // Two folders named "Group", each with an image: written and read back, each image stays in
  // its own folder.
  Scene scene;
  auto* stack = new AM_View_StackGraphic(&scene.registry, 0);
  stack->setName("Twins");
  scene.registry.addGraphic(stack);
  for (const char* image : {"red", "blue"}) {
    auto* folder = new AM_View_StackFolder();
    folder->setName("Group");
    ASSERT_TRUE(stack->insertElement(folder));
    auto* layer = new AM_View_StackImage();
    layer->setGraphic(scene.registry.findGraphic(image), nullptr);
    folder->appendChild(layer);
  }
  const std::string text = writeGraphicSetupText(scene.host);
  Scene other;
  other.read(text);
  AM_View_StackGraphic* copy = other.stack("Twins");
  ASSERT_NE(copy, nullptr);
  AM_View_StackElement* first = copy->root()->firstChildElement();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->nextElement(), nullptr);
  EXPECT_EQ(layerNames(first->firstChildElement()), (std::vector<std::string>{"blue"}));
  EXPECT_EQ(layerNames(first->nextElement()->firstChildElement()),
            (std::vector<std::string>{"red"}));
  EXPECT_EQ(writeGraphicSetupText(other.host), text);
}

TEST(StackGraphic, SelectionBoundsAndInsertion) {
  Scene scene;
  scene.read(kStackLines);
  AM_View_StackGraphic* stack = scene.stack("Layers");
  AM_View_StackElement* r = stack->root();
  AM_View_StackElement* a = r->firstChildElement();
  AM_View_StackElement* f = a->nextElement();
  AM_View_StackElement* b = f->firstChildElement();

  b->setSelected(true);
  a->setSelected(true);
  EXPECT_EQ(stack->getSelectedElement(), nullptr);  // two selected
  r->setSelected(true);                             // selecting a folder deselects everything in it
  EXPECT_FALSE(a->isSelected());
  EXPECT_FALSE(b->isSelected());
  EXPECT_EQ(stack->getSelectedElement(), r);
  f->setSelected(true);  // and its parents, not its siblings
  a->setSelected(true);
  f->setSelected(true);
  EXPECT_FALSE(r->isSelected());
  EXPECT_TRUE(a->isSelected());

  struct Case {
    float dw, dh;
    float width, height;
  };
  const Case cases[] = {{-200, -200, 1, 1}, {5, 0, 25, 20}, {0, -19.5f, 20, 1}};
  for (const Case& c : cases) {
    AM_View_StackImage layer;
    layer.setBounds({0, 0, 20, 20});
    layer.resizeBy(c.dw, c.dh);
    EXPECT_EQ(layer.getBounds().width, c.width);
    EXPECT_EQ(layer.getBounds().height, c.height);
  }
  const AM_Rect before = b->getBounds();
  f->moveBy(3, 4);  // a folder moves its layers
  EXPECT_EQ(b->getBounds().x, before.x + 3);
  EXPECT_EQ(f->getBounds().x, 0);

  // Insertion before the single selected layer, else before the root's first layer.
  a->setSelected(false);
  f->setSelected(false);
  b->setSelected(true);
  auto* fresh = new AM_View_StackImage();
  fresh->setName("fresh");
  ASSERT_TRUE(stack->insertElement(fresh));
  EXPECT_EQ(layerNames(f->firstChildElement()), (std::vector<std::string>{"fresh", "B"}));
  b->setSelected(false);
  auto* top = new AM_View_StackImage();
  top->setName("top");
  ASSERT_TRUE(stack->insertElement(top));
  EXPECT_EQ(layerNames(r->firstChildElement()), (std::vector<std::string>{"top", "A", "F"}));
  // Moving a folder in front of a layer inside itself would cut the tree: refused... and the
  // root stays where it is.
  EXPECT_FALSE(stack->insertElement(r));
  b->setSelected(true);
  ASSERT_TRUE(stack->insertElement(f));  // F is B's folder: goes to the front of the root
  EXPECT_EQ(layerNames(r->firstChildElement()), (std::vector<std::string>{"F", "top", "A"}));
  // Centred in a rectangle with the graphic's size and name.
  AM_View_StackImage centred;
  const AM_Rect area{0, 0, 100, 60};
  centred.setGraphic(scene.registry.findGraphic("red"), &area);
  EXPECT_EQ(centred.getBounds().x, 40);
  EXPECT_EQ(centred.getBounds().y, 20);
  EXPECT_STREQ(centred.getName(), "red");
}

TEST(StackGraphic, EffectLayersFilterWhatLiesBelow) {
  Scene scene;
  scene.read(
      "GRAPHIC name='Warm' path='0' type='hsv'\n"
      "GR_PROPERTY graphic='Warm' name='Hue' id='0' value='120.00'\n"
      "GRAPHIC name='Soft' path='0' type='blur'\n"
      "GR_PROPERTY graphic='Soft' name='Blur' id='0' value='50.00'\n"
      "GRAPHIC name='S' type='stack'\n"
      "GR_PROPERTY graphic='S' name='Folder' id='1' value='R'\n"
      "GR_PROPERTY graphic='S' name='Image' id='2' value='Warm'\n"
      "GR_PROPERTY graphic='S' name='Parent' id='2' value='R'\n"
      "GR_PROPERTY graphic='S' name='Image' id='3' value='red'\n"
      "GR_PROPERTY graphic='S' name='Parent' id='3' value='R'\n"
      "GR_PROPERTY graphic='S' name='Bounds' id='3' value='0 0 20 20'\n");
  auto* warm = dynamic_cast<AM_View_StackHSV*>(scene.registry.findGraphic("Warm"));
  ASSERT_NE(warm, nullptr);
  EXPECT_EQ(warm->hue(), 120.0f);                       // the effect's hue, ...
  EXPECT_EQ(warm->adjustment(AM_Graphic::kHue), 0.0f);  // not the adjustment
  auto* soft = dynamic_cast<AM_View_StackBlur*>(scene.registry.findGraphic("Soft"));
  ASSERT_NE(soft, nullptr);
  EXPECT_EQ(soft->blur(), 50.0f);

  AM_View_StackGraphic* stack = scene.stack("S");
  stack->prepare({0, 0, 20, 20});
  AM_MemoryContext target(20, 20);
  stack->paint(&target, {0, 0, 20, 20}, 0.0f);
  EXPECT_EQ(pixelAt(target, 10, 10), (Pixel{0, 255, 0, 255}));  // red turned green

  // Blur: a smeared edge, all four ways.
  AM_MemoryContext picture(8, 8);
  trx_test::setPixel(picture, 4, 4, {0, 0, 0, 255});
  soft->paint(&picture, {0, 0, 8, 8}, 0.0f);
  EXPECT_NE(pixelAt(picture, 5, 4).a, 0);
  EXPECT_NE(pixelAt(picture, 3, 4).a, 0);
  EXPECT_NE(pixelAt(picture, 4, 3).a, 0);
  EXPECT_NE(pixelAt(picture, 4, 5).a, 0);
}

TEST(StackGraphic, NamesAndTheEmptyStack) {
  trx_test::LogCapture log;
  AM_GraphicsRegistry registry;
  auto* first = new AM_View_StackGraphic(&registry, 0);
  EXPECT_STREQ(first->getName(), "Stack 1");
  registry.addGraphic(first);
  auto* second = new AM_View_StackGraphic(&registry, 0);
  EXPECT_STREQ(second->getName(), "Stack 2");
  registry.addGraphic(second);
  EXPECT_EQ(first->getKind(), AM_Graphic::kStack);
  EXPECT_EQ(first->getPathIndex(), 8);
  AM_MemoryContext target(4, 4);
  first->paint(&target, {0, 0, 4, 4}, 0.0f);
  first->paint(&target, {0, 0, 4, 4}, 0.0f);
  EXPECT_TRUE(log.contains("trying to paint an empty paintWorkbench"));
  first->setNumFrames(3);
  first->bake();
  EXPECT_TRUE(log.contains("AM_View_StackGraphic::bake()"));
}

TEST(StackGraphic, ADescriptionCannotGrowAStackWithoutBound) {
  // Megabytes of layer lines: 200,000 folders, each naming the one before as its parent. The
  // stack keeps at most kMaxLayers layers, kMaxFolders folders kMaxDepth deep, logs the rest and
  // stays paintable; prepared sizes are limited too.
  auto log = std::make_unique<trx_test::LogCapture>();
  Scene scene;
  std::string text = "GRAPHIC name='Deep' type='stack'\n";
  for (int i = 1; i <= 200000; ++i) {
    text += "GR_PROPERTY graphic='Deep' name='Folder' id='" + std::to_string(i) + "' value='L" +
            std::to_string(i) + "'\n";
    if (i > 1)
      text += "GR_PROPERTY graphic='Deep' name='Parent' id='" + std::to_string(i) + "' value='L" +
              std::to_string(i - 1) + "'\n";
  }
  ASSERT_GT(text.size(), 10u * 1000 * 1000);
  scene.read(text);
  AM_View_StackGraphic* stack = scene.stack("Deep");
  ASSERT_NE(stack, nullptr);
  int folders = 0, depth = 0;
  for (AM_View_StackElement* e = stack->root(); e; e = e->firstChildElement(), ++depth) ++folders;
  EXPECT_LE(folders, AM_View_StackGraphic::kMaxFolders);
  EXPECT_LE(depth, AM_View_StackGraphic::kMaxDepth + 1);
  EXPECT_TRUE(log->contains("no room for layer"));
  // 16 folders of 4096 x 4096 (the largest side) would take 3 GB: refused. (A fresh capture:
  // the lines above used up the log's message budget.)
  log.reset();
  log = std::make_unique<trx_test::LogCapture>();
  stack->prepare({0, 0, 1e9f, 1e9f});
  EXPECT_TRUE(log->contains("need more than 256 MB"));
  EXPECT_EQ(stack->preparedSize().width, 0.0f);
  stack->prepare({0, 0, 16, 16});
  EXPECT_EQ(stack->preparedSize().width, 16.0f);
  AM_MemoryContext target(16, 16);
  stack->paint(&target, {0, 0, 16, 16}, 0.0f);

  // Images: at most kMaxLayers layers however many lines name them.
  Scene wide;
  std::string images =
      "GRAPHIC name='Wide' type='stack'\n"
      "GR_PROPERTY graphic='Wide' name='Folder' id='1' value='R'\n";
  for (int i = 2; i <= 100000; ++i)
    images += "GR_PROPERTY graphic='Wide' name='Image' id='" + std::to_string(i) +
              "' value='red'\nGR_PROPERTY graphic='Wide' name='Parent' id='" + std::to_string(i) +
              "' value='R'\n";
  wide.read(images);
  int layers = 0;
  for (AM_View_StackElement* e = wide.stack("Wide")->root()->firstChildElement(); e;
       e = e->nextElement())
    ++layers;
  EXPECT_EQ(layers, AM_View_StackGraphic::kMaxLayers - 1);  // and the root
}

TEST(StackGraphic, AStackNeverShowsItself) {
  // Description lines that would put a stack inside itself, directly or through another stack:
  // the image layer is refused its graphic (logged) and the stack stays paintable.
  const std::string twoStacks =
      "GRAPHIC name='A' type='stack'\n"
      "GRAPHIC name='B' type='stack'\n"
      "GR_PROPERTY graphic='A' name='Folder' id='1' value='RA'\n"
      "GR_PROPERTY graphic='A' name='Image' id='2' value='B'\n"
      "GR_PROPERTY graphic='A' name='Parent' id='2' value='RA'\n"
      "GR_PROPERTY graphic='A' name='Image' id='3' value='red'\n"
      "GR_PROPERTY graphic='A' name='Parent' id='3' value='RA'\n"
      "GR_PROPERTY graphic='B' name='Folder' id='1' value='RB'\n"
      "GR_PROPERTY graphic='B' name='Image' id='2' value='A'\n"
      "GR_PROPERTY graphic='B' name='Parent' id='2' value='RB'\n";
  struct Case {
    const char* what;
    std::string lines;
    const char* refused;  // the stack whose layer is refused
  };
  const Case cases[] = {
      {"itself",
       "GRAPHIC name='S' type='stack'\n"
       "GR_PROPERTY graphic='S' name='Folder' id='1' value='R'\n"
       "GR_PROPERTY graphic='S' name='Image' id='2' value='S'\n"
       "GR_PROPERTY graphic='S' name='Parent' id='2' value='R'\n",
       "S"},
      {"two stacks showing each other", twoStacks, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trx_test::LogCapture log;
    Scene scene;
    scene.read(c.lines);
    AM_View_StackGraphic* stack = scene.stack(c.refused);
    ASSERT_NE(stack, nullptr);
    auto* image = dynamic_cast<AM_View_StackImage*>(stack->root()->firstChildElement());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->graphic(), nullptr);
    EXPECT_TRUE(log.contains("would show the stack inside itself")) << log.text();
    for (const char* name : {"A", "B", "S"}) {
      AM_View_StackGraphic* any = scene.stack(name);
      if (!any) continue;
      any->prepare({0, 0, 30, 30});
      AM_MemoryContext target(30, 30);
      any->paint(&target, {0, 0, 30, 30}, 0.0f);
    }
  }
  // A keeps B, which draws nothing of its own, above its red image.
  Scene scene;
  scene.read(twoStacks);
  AM_View_StackGraphic* a = scene.stack("A");
  EXPECT_EQ(dynamic_cast<AM_View_StackImage*>(a->root()->firstChildElement())->graphic(),
            scene.stack("B"));
  a->prepare({0, 0, 30, 30});
  AM_MemoryContext target(30, 30);
  a->paint(&target, {0, 0, 30, 30}, 0.0f);
  const Pixel red = pixelAt(target, 15, 15);
  EXPECT_EQ(red.b, 0);
  EXPECT_GT(red.r, 250);
}

TEST(StackGraphic, ALayerShowingItsOwnStackIsNotInsertedNorPaintedInALoop) {
  trx_test::LogCapture log;
  Scene scene;
  scene.read(kStackLines);
  AM_View_StackGraphic* stack = scene.stack("Layers");
  auto* loop = new AM_View_StackImage();
  loop->setGraphic(stack, nullptr);
  EXPECT_FALSE(stack->insertElement(loop));
  EXPECT_TRUE(log.contains("would show the stack inside itself"));
  // A folder holding such a layer is refused as well.
  auto* folder = new AM_View_StackFolder();
  folder->appendChild(loop);
  EXPECT_FALSE(stack->insertElement(folder));
  delete folder;

  // Set on a layer that is in the tree already, the loop is found when painting: the stack
  // paints itself once, logs it and draws the rest.
  auto* a = dynamic_cast<AM_View_StackImage*>(stack->root()->firstChildElement());
  ASSERT_NE(a, nullptr);
  auto* b = dynamic_cast<AM_View_StackImage*>(a->nextElement()->firstChildElement());
  ASSERT_NE(b, nullptr);
  b->setGraphic(stack, nullptr);
  stack->prepare({0, 0, 60, 60});
  AM_MemoryContext target(60, 60);
  stack->paint(&target, {0, 0, 60, 60}, 0.0f);
  stack->paint(&target, {0, 0, 60, 60}, 0.0f);
  EXPECT_TRUE(log.contains("ALERT! Stack Layers shows itself"));
  EXPECT_EQ(pixelAt(target, 15, 15), (Pixel{0, 0, 255, 255}));  // A is still drawn
}

}  // namespace
}  // namespace stack_graphic_test_cpp
