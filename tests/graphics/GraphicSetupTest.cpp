// The GRAPHIC and GR_PROPERTY lines as a whole: graphics of every kind written, read into a fresh
// registry and written again give the same bytes; lines of any size and number are read in
// bounded time and memory.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "AM_Colour.h"
#include "AM_ColourSetup.h"
#include "AM_GraphicSetup.h"
#include "AM_GraphicsRegistry.h"
#include "AM_MemoryPngGraphic.h"
#include "AM_MultiFrameGraphic.h"
#include "AM_Object.h"
#include "AM_ShapeClasses.h"
#include "AM_View_StackEffects.h"
#include "AM_View_StackElement.h"
#include "AM_View_StackGraphic.h"
#include "GraphicsTestSupport.h"
#include "LogCapture.h"
#include "ThreadCpuClock.h"

namespace graphic_setup_test_cpp {
namespace {

namespace {

const char kColours[] =
    "COLOUR name='panel' rgba='2e343fff'\n"
    "COLOUR name='accent' rgba='ff9a2eff'\n"
    "COLOUR name='ramp' rgba='ffd45aff'\n"
    "COL_ELEMENT name='ramp end' parent='ramp' rgba='3a2a7aff' location='1.000000'\n";

// What the image folders give an editor before any description is read: an image and a frame
// graphic of three frames, all in use; and, when asked, the colours of a description read
// before.
struct Editor {
  AM_ObjectHost host{1024};
  AM_GraphicsRegistry registry{&host};
  explicit Editor(bool withColours = true) {
    if (withColours)
      readColourSetupText(registry, kColours, std::int32_t(sizeof kColours - 1), false);
    const std::vector<std::uint8_t> pixels(4 * 4 * 4, 200);
    auto* png = new AM_MemoryPngGraphic(&registry, 0, "knob.png", 4, 4, pixels.data());
    registry.addGraphic(png);
    png->retain();
    auto* frames = new AM_MultiFrameGraphic(&registry, 0);
    frames->setName("meter_LED");
    registry.addGraphic(frames);
    for (const char* f : {"m0.png", "m1.png", "m2.png"})
      frames->add(new AM_MemoryPngGraphic(&registry, 0, f, 4, 4, pixels.data()));
    frames->retain();
  }
  // What the view manager writes: colours, then graphics and their links.
  std::string write() {
    std::string out;
    AM_Object writer;
    host.broadcast(&writer, AM_Colour::kMessageMask, AM_GuiObject::kMessageWriteSetup, 0, &out);
    return out + writeGraphicSetupText(host);
  }
  std::int32_t read(const std::string& text) {
    readColourSetupText(registry, text.data(), std::int32_t(text.size()), false);
    return readGraphicSetupText(registry, text.data(), std::int32_t(text.size()), false, 0);
  }
  template <class Shape>
  Shape* add(const char* name) {
    auto* shape = new Shape(&registry, 0);
    shape->setName(name);
    registry.addGraphic(shape);
    return shape;
  }
};

}  // namespace

TEST(GraphicSetup, EveryKindOfGraphicWrittenReadAndWrittenAgainIsTheSameText) {
  trx_test::LogCapture log;
  Editor first;
  auto* ring = first.add<AM_ShapeTickRing>("Ring");
  ring->setColour(0, first.registry.findColour("ramp"));
  ring->setProperty("numTicks", 0, "11");
  ring->setProperty("tickWidth", 0, "0.35");
  auto* circ = first.add<AM_ShapeCirc>("Arc");
  circ->setColour(0, first.registry.findColour("panel"));
  circ->setColour(3, first.registry.findColour("accent"));
  circ->setProperty("angles", 2, "-120.5");
  circ->setProperty("radius", 3, "0.48");
  auto* tri = first.add<AM_ShapeRotateTri>("Pointer");
  tri->setColour(0, first.registry.findColour("accent"));
  tri->setProperty("arrowAngle", 0, "45");
  auto* star = first.add<AM_ShapeStar>("Badge");
  star->setColour(1, first.registry.findColour("panel"));
  star->setProperty("numEdges", 0, "7");
  star->setProperty("edgeBow", 0, "12.25");
  auto* rounded = first.add<AM_RoundRect>("Panel");
  rounded->setColour(0, first.registry.findColour("panel"));
  rounded->setColour(1, first.registry.findColour("ramp end"));
  rounded->setWidth(300);
  rounded->setScalable(false);
  auto* lolli = first.add<AM_LolliRect>("Card");
  lolli->setProperty("shadowSize", 0, "0.4");
  lolli->setAdjustment(AM_Graphic::kSaturation, 2.5f);
  auto* caption = first.add<AM_CaptionRect>("Group Box");
  caption->setColour(2, first.registry.findColour("accent"));
  caption->setProperty("caption", 0, "18");
  auto* hexa = first.add<AM_ShapeHexaRect>("Tab");
  hexa->setProperty("hexOut", 0, "12");
  auto* blur = first.add<AM_View_StackBlur>("Soft");
  blur->setProperty("Blur", 0, "30");
  auto* hsv = first.add<AM_View_StackHSV>("Tint");
  hsv->setProperty("Hue", 0, "-40");
  hsv->setProperty("Value", 0, "15");
  auto* stack = first.add<AM_View_StackGraphic>("Layers");
  auto* group = new AM_View_StackFolder();
  group->setName("Group");
  group->setOpacity(60);
  group->setBlendMode(3);
  ASSERT_TRUE(stack->insertElement(group));
  for (const char* shown : {"Tint", "Pointer", "knob", "Soft"}) {
    auto* layer = new AM_View_StackImage();
    layer->setGraphic(first.registry.findGraphic(shown), nullptr);
    layer->setBounds({1.5f, 2.25f, 40, 30});
    group->appendChild(layer);
  }
  group->firstChildElement()->nextElement()->setName("renamed pointer");
  auto* image = new AM_View_StackImage();
  image->setGraphic(first.registry.findGraphic("meter_LED"), nullptr);
  ASSERT_TRUE(stack->insertElement(image));

  const std::string text = first.write();
  // A sample of what the text holds.
  for (const char* line : {
           "\n\nGRAPHIC name='Ring' path='0' type='tick ring'",
           "\nGR_PROPERTY graphic='Ring' name='maxAngle' id='0' value='150.00'",
           "\nGR_PROPERTY graphic='Ring' name='tickWidth' id='0' value='0.35'",
           "\nGR_PROPERTY graphic='Ring' name='colour' id='0' value='ramp'",
           "\nGR_PROPERTY graphic='Arc' name='angles' id='2' value='-120.50'",
           "\nGR_PROPERTY graphic='Arc' name='radius' id='3' value='0.48'",
           "\nGR_PROPERTY graphic='Badge' name='outlineWidth' id='0' value='0.00'",
           "\nGR_PROPERTY graphic='Panel' name='colour' id='1' value='ramp end'",
           "\nGR_PROPERTY graphic='Card' name='Saturation' id='0' value='2.50'",
           "\nGRAPHIC name='meter_LED' path='0' type='multi'",
           // Root 1, the frame graphic's layer 2 (inserted last, so on top), the group 3 with
           // its layers 4 to 7.
           "\nGR_PROPERTY graphic='Layers' name='Image' id='2' value='meter_LED'",
           "\nGR_PROPERTY graphic='Layers' name='Blendmode' id='3' value='screen'",
           "\nGR_PROPERTY graphic='Layers' name='Opacity' id='3' value='60.00'",
           "\nGR_PROPERTY graphic='Layers' name='Hue' id='4' value='-40.00'",
           "\nGR_PROPERTY graphic='Layers' name='Image' id='5' value='Pointer'",
           "\nGR_PROPERTY graphic='Layers' name='Name' id='5' value='renamed pointer'",
           "\nGR_PROPERTY graphic='Layers' name='Blur' id='7' value='30.00'",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(text.find("Star Shape"), std::string::npos);  // the star has no look properties
  EXPECT_EQ(text.find("knob.png"), std::string::npos);    // PNG graphics write nothing

  Editor second(false);
  second.read(text);
  EXPECT_EQ(second.write(), text);
  // Read twice, the graphics are reused rather than made again.
  readGraphicSetupText(second.registry, text.data(), std::int32_t(text.size()), false, 0);
  EXPECT_EQ(second.write(), text);
}

TEST(GraphicSetup, LinesTheReaderIgnores) {
  trx_test::LogCapture log;
  Editor editor;
  const std::string before = editor.write();
  editor.read(
      "GRAPHIC path='3' type='circ'\n"        // no name
      "GRAPHIC type='circ' name=''\n"         // an empty one
      "GRAPHIC name='photo' type='png'\n"     // PNG graphics come from the folders
      "GRAPHIC name='odd' type='hologram'\n"  // an unknown type
      "GR_PROPERTY graphic='nobody' name='width' id='0' value='5'\n"
      "GR_PROPERTY name='width' value='5'\n"
      "COLOUR name='x' rgba='ff'\n"                     // (the colour reader's line)
      "GR_PROPERTY graphic='knob' name='Exposure'\n");  // no value: ""
  EXPECT_EQ(editor.registry.findGraphic("photo"), nullptr);
  EXPECT_EQ(editor.registry.findGraphic("odd"), nullptr);
  EXPECT_TRUE(log.contains("no graphic of type 'hologram'"));
  // Nothing of the ignored lines shows when written, apart from the colour.
  std::string after = editor.write();
  const std::string colour = "\n\nCOLOUR name='x' rgba='ff'";
  ASSERT_NE(after.find(colour), std::string::npos);
  after.erase(after.find(colour), colour.size());
  EXPECT_EQ(after, before);
}

TEST(GraphicSetup, NotWrittenBackGraphicsStayOutOfTheText) {
  Editor editor;
  const std::string theme = "GRAPHIC name='Theme Ring' path='0' type='tick ring'\n";
  readGraphicSetupText(editor.registry, theme.data(), std::int32_t(theme.size()), true, 0);
  ASSERT_NE(editor.registry.findGraphic("Theme Ring"), nullptr);
  EXPECT_EQ(editor.write().find("Theme Ring"), std::string::npos);
}

TEST(GraphicSetup, MegabytesOfLinesAreReadInBoundedTimeAndSpace) {
  // Expected: every one of 30,000 graphics is made once and found by name (the lookups are
  // indexed, so reading stays linear); megabyte-long values are cut to the line buffer and then
  // to their fields; lines for unknown graphics change nothing. Each part finishes in well under
  // the time a quadratic scan of this input would take (minutes under the sanitizers).
  trx_test::LogCapture log;
  Editor editor;
  const char* types[] = {"circ",      "rotate tri", "rounded rect", "captioned rect", "star shape",
                         "tick ring", "lolli rect", "hexarect",     "blur",           "hsv"};
  std::string text;
  constexpr int kGraphics = 30000;
  for (int i = 0; i < kGraphics; ++i) {
    const std::string name = "g" + std::to_string(i);
    text += "GRAPHIC name='" + name + "' path='1' type='" + types[i % 10] + "'\n";
    text += "GR_PROPERTY graphic='" + name + "' name='width' id='0' value='" +
            std::to_string(i % 500 + 1) + "'\n";
  }
  ASSERT_GT(text.size(), 2500u * 1000);
  const auto start = trx_test::ThreadCpuClock::now();
  editor.read(text);
  const double seconds =
      std::chrono::duration<double>(trx_test::ThreadCpuClock::now() - start).count();
  EXPECT_LT(seconds, 60.0);
  for (int i = 0; i < kGraphics; i += 997) {
    AM_Graphic* g = editor.registry.findGraphic(("g" + std::to_string(i)).c_str());
    ASSERT_NE(g, nullptr) << i;
    EXPECT_STREQ(g->getTypeName(), types[i % 10]);
    EXPECT_EQ(g->getWidth(), float(i % 500 + 1));
  }

  // One line of 2 MB: a name, a colour and a layer name of that size.
  const std::string huge(2 * 1000 * 1000, 'n');
  editor.read("GRAPHIC name='" + huge + "' type='circ'\n");
  editor.read(
      "GRAPHIC name='Big' type='stack'\n"
      "GR_PROPERTY graphic='Big' name='Folder' id='1' value='" +
      huge +
      "'\n"
      "GR_PROPERTY graphic='Big' name='Name' id='1' value='" +
      huge +
      "'\n"
      "GR_PROPERTY graphic='g0' name='colour' id='0' value='" +
      huge + "'\n");
  auto* big = dynamic_cast<AM_View_StackGraphic*>(editor.registry.findGraphic("Big"));
  ASSERT_NE(big, nullptr);
  ASSERT_NE(big->root(), nullptr);
  EXPECT_EQ(std::string(big->root()->getName()), std::string(31, 'n'));
  EXPECT_EQ(dynamic_cast<AM_Shape*>(editor.registry.findGraphic("g0"))->getColour(0), nullptr);

  // 3 MB of lines for graphics nobody has.
  std::string strays;
  for (int i = 0; i < 50000; ++i)
    strays += "GR_PROPERTY graphic='stray" + std::to_string(i) + "' name='width' value='3'\n";
  const std::string before = editor.write();
  editor.read(strays);
  EXPECT_EQ(editor.write(), before);
}

TEST(GraphicSetup, HostileParametersPaintInBoundedTime) {
  // Parameters no editor would set, read from text: each shape paints (or declines to paint)
  // quickly and within its buffers.
  trx_test::LogCapture log;
  Editor editor;
  editor.read(
      "GRAPHIC name='ticks' type='tick ring'\n"
      "GR_PROPERTY graphic='ticks' name='colour' id='0' value='accent'\n"
      "GR_PROPERTY graphic='ticks' name='numTicks' id='0' value='2000000000'\n"
      "GR_PROPERTY graphic='ticks' name='numDivs' id='0' value='-7'\n"
      "GRAPHIC name='dots' type='tick ring'\n"
      "GR_PROPERTY graphic='dots' name='colour' id='0' value='accent'\n"
      "GR_PROPERTY graphic='dots' name='shape' id='0' value='1'\n"
      "GR_PROPERTY graphic='dots' name='outerRadius' id='0' value='99999999999'\n"
      "GRAPHIC name='star' type='star shape'\n"
      "GR_PROPERTY graphic='star' name='colour' id='0' value='accent'\n"
      "GR_PROPERTY graphic='star' name='numEdges' id='0' value='1000000000'\n"
      "GRAPHIC name='bigcorners' type='star shape'\n"
      "GR_PROPERTY graphic='bigcorners' name='colour' id='0' value='accent'\n"
      "GR_PROPERTY graphic='bigcorners' name='cornerRadius' id='0' value='99999999999'\n"
      "GR_PROPERTY graphic='bigcorners' name='edgeBow' id='0' value='99999999999'\n"
      "GRAPHIC name='shadow' type='lolli rect'\n"
      "GR_PROPERTY graphic='shadow' name='colour' id='2' value='accent'\n"
      "GR_PROPERTY graphic='shadow' name='shadowSize' id='0' value='99999999999'\n"
      "GRAPHIC name='box' type='rounded rect'\n"
      "GR_PROPERTY graphic='box' name='colour' id='0' value='accent'\n"
      "GR_PROPERTY graphic='box' name='radius' id='0' value='99999999999'\n"
      "GR_PROPERTY graphic='box' name='border' id='0' value='-99999999999'\n"
      "GRAPHIC name='arc' type='circ'\n"
      "GR_PROPERTY graphic='arc' name='angles' id='1' value='99999999999'\n"
      "GR_PROPERTY graphic='arc' name='radius' id='1' value='99999999999'\n");
  const auto start = trx_test::ThreadCpuClock::now();
  for (const char* name : {"ticks", "dots", "star", "bigcorners", "shadow", "box", "arc"}) {
    AM_MemoryContext context(64, 64);
    editor.registry.findGraphic(name)->paint(&context, {2, 2, 60, 60}, 0.5f);
  }
  EXPECT_LT(std::chrono::duration<double>(trx_test::ThreadCpuClock::now() - start).count(), 30.0);
  EXPECT_TRUE(log.contains("tick ring 'ticks' asks for"));
}

}  // namespace
}  // namespace graphic_setup_test_cpp
