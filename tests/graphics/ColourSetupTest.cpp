#include <gtest/gtest.h>

#include <string>

#include "AM_Colour.h"
#include "AM_ColourSetup.h"
#include "AM_GraphicsRegistry.h"
#include "AM_Object.h"
#include "LogCapture.h"

namespace colour_setup_test_cpp {
namespace {

namespace {

// The GUI description lines of every colour of a registry, written the way the view manager
// writes them: the write message broadcast to the colours.
std::string writeColours(AM_ObjectHost& host) {
  std::string out;
  AM_Object sender;
  host.broadcast(&sender, AM_Colour::kMessageMask, AM_GuiObject::kMessageWriteSetup, 0, &out);
  return out;
}

std::int32_t read(AM_GraphicsRegistry& registry, const std::string& text,
                  bool notWrittenBack = false) {
  return readColourSetupText(registry, text.data(), std::int32_t(text.size()), notWrittenBack);
}

}  // namespace

TEST(ColourSetup, WriteReadWriteGivesTheSameText) {
  AM_ObjectHost host(64);
  AM_GraphicsRegistry first(&host);
  first.addColour(new AM_Colour(&first, "panel", 0x2e343fff));
  first.addColour(new AM_Colour(&first, "nothing", 0x00000000));  // transparent black
  auto* ramp = new AM_Colour(&first, "ramp", 0xffd45aff);
  first.addColour(ramp);
  for (auto [name, rgba, location] :
       {std::tuple{"ramp mid", 0xf0506e80u, 0.5f}, std::tuple{"ramp end", 0x3a2a7affu, 1.0f}}) {
    auto* e = new AM_Colour(&first, name, rgba);
    e->setElement(true);
    e->setLocation(location);
    first.addElement(ramp, e);
  }
  auto* placed = new AM_Colour(&first, "placed", 0x01020304);
  placed->setLocation(0.25f);
  first.addColour(placed);
  const std::string text = writeColours(host);
  EXPECT_EQ(text,
            "\n\nCOLOUR name='panel' rgba='2e343fff'"
            "\n\nCOLOUR name='nothing' rgba='0'"
            "\n\nCOLOUR name='ramp' rgba='ffd45aff'"
            "\n\nCOL_ELEMENT name='ramp mid' parent='ramp' rgba='f0506e80' location='0.500000'"
            "\n\nCOL_ELEMENT name='ramp end' parent='ramp' rgba='3a2a7aff' location='1.000000'"
            "\n\nCOLOUR name='placed' rgba='1020304' location='0.250000'");

  AM_ObjectHost secondHost(64);
  AM_GraphicsRegistry second(&secondHost);
  EXPECT_EQ(read(second, text), 6);
  EXPECT_EQ(writeColours(secondHost), text);
  AM_Colour* nothing = second.findColour("nothing");
  ASSERT_NE(nothing, nullptr);  // a fully transparent colour survives writing and reading
  EXPECT_EQ(nothing->rgba32(), 0u);
  AM_Colour* mid = second.findColour("ramp mid");
  ASSERT_NE(mid, nullptr);
  EXPECT_TRUE(mid->isElement());
  EXPECT_EQ(mid->parent(), second.findColour("ramp"));
  EXPECT_EQ(second.findColour("ramp")->elementCount(), 3);
}

TEST(ColourSetup, LinesThatAreIgnored) {
  trx_test::LogCapture log;
  AM_GraphicsRegistry registry;
  const std::string text =
      "COLOUR rgba='ff0000ff'\n"                                // no name
      "COLOUR name='empty' rgba=''\n"                           // no value
      "COLOUR name='words' rgba='red'\n"                        // not hexadecimal
      "COLOUR name='missing'\n"                                 // no rgba at all
      "COL_ELEMENT name='orphan' parent='nowhere' rgba='ff'\n"  // unknown parent
      "COL_ELEMENT name='no parent' rgba='ff'\n"                // no parent
      "CONTROL type='Knob' name='k'\n"                          // not a colour line
      "COLOUR name='kept' rgba='A0B0C0FF' location='0.75'\n";
  EXPECT_EQ(read(registry, text), 7);
  EXPECT_EQ(registry.colourCount(), 1);
  AM_Colour* kept = registry.findColour("kept");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->rgba32(), 0xa0b0c0ffu);
  EXPECT_FLOAT_EQ(kept->getLocation(), 0.75f);
  EXPECT_TRUE(log.contains("COL_ELEMENT 'orphan': no colour 'nowhere'"));
}

TEST(ColourSetup, ExistingNamesTakeTheNewValue) {
  AM_ObjectHost host(16);
  AM_GraphicsRegistry registry(&host);
  read(registry,
       "COLOUR name='accent' rgba='ff0000ff'\n"
       "COLOUR name='base' rgba='ff'\n"
       "COL_ELEMENT name='base end' parent='base' rgba='ffffffff' location='1'\n");
  AM_Colour* accent = registry.findColour("accent");
  read(registry,
       "COLOUR name='accent' rgba='00ff00ff' location='0.5'\n"
       "COLOUR name='base end' rgba='808080ff'\n");  // an element is found by name too
  EXPECT_EQ(registry.findColour("accent"), accent);
  EXPECT_EQ(accent->rgba32(), 0x00ff00ffu);
  EXPECT_FLOAT_EQ(accent->getLocation(), 0.5f);
  EXPECT_EQ(registry.findColour("base end")->rgba32(), 0x808080ffu);
  EXPECT_EQ(registry.colourCount(), 3);
}

TEST(ColourSetup, ColoursFromATextNotWrittenBack) {
  AM_ObjectHost host(16);
  AM_GraphicsRegistry registry(&host);
  read(registry, "COLOUR name='theme' rgba='123456ff'\n", true);
  read(registry, "COLOUR name='own' rgba='654321ff'\n", false);
  EXPECT_FALSE(registry.findColour("theme")->includeInSetup());
  EXPECT_TRUE(registry.findColour("theme")->flags() & AM_GuiObject::kFlagSelected);
  EXPECT_EQ(writeColours(host), "\n\nCOLOUR name='own' rgba='654321ff'");
}

// A gradient's element read again (a second palette, or a palette over roles declared earlier)
// changes the stop it names instead of adding one, and keeps the marks it was made with; an
// element of that name under another colour is another stop.
TEST(ColourSetup, AnElementReadAgainChangesItsStop) {
  AM_ObjectHost host(16);
  AM_GraphicsRegistry registry(&host);
  read(registry,
       "COLOUR name='Area' rgba='ff00ffff'\n"
       "COL_ELEMENT name='AreaLow' parent='Area' rgba='ff00ffff' location='1'\n",
       true);
  read(registry,
       "COLOUR name='Area' rgba='292c33ff'\n"
       "COL_ELEMENT name='AreaLow' parent='Area' rgba='1e2025ff' location='0.75'\n"
       "COLOUR name='Other' rgba='ff'\n"
       "COL_ELEMENT name='AreaLow' parent='Other' rgba='80ff'\n");
  AM_Colour* area = registry.findColour("Area");
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->elementCount(), 2);
  AM_Colour* low = area->element(1);
  ASSERT_NE(low, nullptr);
  EXPECT_EQ(low->rgba32(), 0x1e2025ffu);
  EXPECT_FLOAT_EQ(low->getLocation(), 0.75f);
  EXPECT_FALSE(low->includeInSetup());
  EXPECT_EQ(registry.findColour("Other")->elementCount(), 2);
  EXPECT_EQ(writeColours(host),
            "\n\nCOLOUR name='Other' rgba='ff'"
            "\n\nCOL_ELEMENT name='AreaLow' parent='Other' rgba='80ff' location='0.000000'");
}

// Lookup by name is depth first: a colour, its elements, then the next colour.
TEST(ColourSetup, FindColourIsDepthFirst) {
  AM_GraphicsRegistry registry;
  auto* a = new AM_Colour(&registry, "a", 0xff);
  registry.addColour(a);
  auto* b = new AM_Colour(&registry, "b", 0xff);
  registry.addColour(b);
  auto* twinOfB = new AM_Colour(&registry, "twin", 0xff);
  registry.addColour(twinOfB);
  auto* underA = new AM_Colour(&registry, "twin", 0xff);
  underA->setElement(true);
  registry.addElement(a, underA);  // added later, but comes first in depth-first order
  auto* underB = new AM_Colour(&registry, "twin", 0xff);
  registry.addElement(b, underB);
  EXPECT_EQ(registry.findColour("twin"), underA);
  EXPECT_EQ(registry.findColour(nullptr), a);
  EXPECT_EQ(registry.findColour("none"), nullptr);
}

// A hostile description: megabytes of colour lines. The registry stops at its bound (each
// refusal logged), nesting stops at its depth, and reading stays linear.
TEST(ColourSetup, MegabytesOfColourLinesAreBounded) {
  trx_test::LogCapture log;
  {
    std::string text;
    for (int i = 0; text.size() < (3u << 20); ++i)
      text += "COLOUR name='c" + std::to_string(i) + "' rgba='" + std::to_string(i % 7 + 1) + "'\n";
    AM_GraphicsRegistry registry;
    const std::int32_t lines = read(registry, text);
    EXPECT_GT(lines, 100000);
    EXPECT_EQ(registry.colourCount(), AM_GraphicsRegistry::kMaxColours);
    EXPECT_NE(registry.findColour("c8191"), nullptr);
    EXPECT_EQ(registry.findColour("c8192"), nullptr);
    EXPECT_TRUE(log.contains("ALERT: colour 'c8192' not added"));
  }
  {
    // Each element under the one before: a chain as deep as the text is long.
    std::string text = "COLOUR name='e0' rgba='ff'\n";
    for (int i = 1; text.size() < (2u << 20); ++i)
      text += "COL_ELEMENT name='e" + std::to_string(i) + "' parent='e" + std::to_string(i - 1) +
              "' rgba='ff'\n";
    AM_GraphicsRegistry registry;
    read(registry, text);
    EXPECT_EQ(registry.colourCount(), AM_GraphicsRegistry::kMaxNesting + 1);
  }
  {
    // One line of a megabyte: the name is cut to 31 characters.
    std::string text = "COLOUR rgba='ff' name='" + std::string(1 << 20, 'n') + "'\n";
    AM_GraphicsRegistry registry;
    EXPECT_EQ(read(registry, text), 1);
    ASSERT_EQ(registry.colourCount(), 1);
    EXPECT_EQ(std::string(registry.firstColour()->getName()), std::string(31, 'n'));
  }
}

}  // namespace
}  // namespace colour_setup_test_cpp
