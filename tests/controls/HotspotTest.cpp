// The hotspot's HTML image-map export: positions relative to the parent pane, a hotspot without
// parent, the page from a real click checked by xmllint, and names that would break the page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "AM_View_Hotspot.h"
#include "AM_View_Pane.h"
#include "KnobTestSupport.h"
#include "LogCapture.h"
#include "TempHome.h"

namespace hotspot_test_cpp {
namespace {

using knob_test::Desk;

namespace {

// The page the log holds: from its first line to its closing line.
std::string pageFrom(const std::string& log) {
  const std::size_t start = log.find("<HTML>");
  const std::size_t end = log.find("</HTML>");
  // A missing tag gives an empty string, which the caller asserts against before checking the
  // page.
  if (start == std::string::npos || end == std::string::npos) return {};
  // 7 is the length of the closing tag, so the page includes it.
  return log.substr(start, end + 7 - start);
}

// A pane at (100, 20) holding hotspots.
struct PanelDesk {
  PanelDesk() {
    AM_Rect r{100, 20, 300, 200};
    pane = static_cast<AM_View_Pane*>(desk.viewMan->createControl("Pane", &r));
    pane->setName("Panel");
    desk.viewMan->getRootView()->addChild(pane, AM_ViewControl::kAllLayers, false);
    pane->setVisible(true, AM_ViewControl::kAllLayers, false);
    pane->setFlags(pane->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  // The bounds use the same coordinates as the pane's own, not ones relative to it: x 110 in the
  // pane at x 100 is exported as left 10. Returns null when the view manager does not deliver a
  // hotspot.
  AM_View_Hotspot* add(const char* name, const AM_Rect& bounds) {
    AM_ViewControl* c = desk.viewMan->createControl("Hotspot", &bounds);
    auto* h = dynamic_cast<AM_View_Hotspot*>(c);
    if (!h) return nullptr;
    h->setName(name);
    pane->addChild(h, AM_ViewControl::kAllLayers, false);
    h->setVisible(true, AM_ViewControl::kAllLayers, false);
    h->setFlags(h->getFlags() & ~AM_ViewControl::kFlagEditable);
    return h;
  }
  Desk desk;
  AM_View_Pane* pane = nullptr;
};

}  // namespace

TEST(Hotspot, PagePartsArePlacedRelativeToTheParent) {
  PanelDesk d;
  AM_View_Hotspot* a = d.add("Cutoff", {110, 40, 24, 24});
  ASSERT_NE(a, nullptr);
  // Fractions are cut off, not rounded: 200.7 - 100 = 100.7 becomes left 100, and 100.2 - 20 =
  // 80.2 becomes top 80.
  d.add("Reso", {200.7f, 100.2f, 30, 16});
  trx_test::LogCapture log;
  // The point lies in "Cutoff" alone, yet the page must also describe "Reso": one click exports
  // the hotspots of the whole pane. The log capture has to exist before the click, because the
  // page is read from the log.
  ASSERT_TRUE(d.desk.viewMan->handleMouseDown({120, 50}, 0));
  d.desk.viewMan->handleMouseUp({120, 50});
  const std::string text = log.text();
  // The image map takes the pane's size, 300 by 200, and the shared a.HotSpot rule that of the
  // clicked hotspot, 24 by 24. "Reso" gets its own 30 by 16 from its own rule.
  for (const char* e :
       {"<HTML><HEAD></HEAD><BODY>",
        "DIV.image_map {display:block; width:300px; height:200px; "
        "background:url(images/Cutoff.jpg);",  // the pane has no picture: the clicked name
        "a.HotSpot { display:block;width: 24px; height: 24px; background:url(images/HotSpot.png);",
        "#hotspot_Cutoff { display:block; left: 10px; top: 20px; width: 24px; height: 24px;",
        "#hotspot_Reso { display:block; left: 100px; top: 80px; width: 30px; height: 16px;",
        "\t<DIV id=\"hotspot_Cutoff\"><a class=\"HotSpot\" "
        "rel=\"{content:'tipContainer_Cutoff',position:-1}\"></a></DIV>",
        "\t<DIV id=\"tipContainer_Reso\" class=\"tipContainer\">", "\t\t<H3>Reso</H3>",
        "\t\tsome text about Cutoff", "</BODY></HTML>"})
    EXPECT_NE(text.find(e), std::string::npos) << e;
  // The rules come inside the style block, the anchors inside the image map, the tooltips after.
  EXPECT_LT(text.find("#hotspot_Reso"), text.find("</style>"));
  // The opening tag in the search text picks the anchor, since the bare identifier occurs earlier
  // in the style rule. In the same way, the quote and "class" in the next check pick the tooltip
  // and not its mention in the anchor's rel attribute.
  EXPECT_GT(text.find("<DIV id=\"hotspot_Reso\""), text.find("<DIV class=\"image_map\">"));
  EXPECT_GT(text.find("tipContainer_Cutoff\" class"), text.find("</DIV>\n"));
}

TEST(Hotspot, WithoutParentOnlyTheHeadAndRulesAreWritten) {
  Desk desk;
  AM_Rect r{30, 40, 24, 24};
  AM_ViewControl* c = desk.viewMan->createControl("Hotspot", &r);
  auto* h = dynamic_cast<AM_View_Hotspot*>(c);
  ASSERT_NE(h, nullptr);
  h->setName("Lonely");
  trx_test::LogCapture log;
  // Called directly because the hotspot is in no view tree that could route a click to it. Without
  // a parent, its own size and name stand in for those of the pane and its picture.
  EXPECT_TRUE(h->mouseDown({35, 45}, 0));
  const std::string text = log.text();
  EXPECT_NE(text.find("width:24px; height:24px; background:url(images/Lonely.jpg)"),
            std::string::npos);
  EXPECT_NE(text.find("a.HotSpot {"), std::string::npos);
  EXPECT_EQ(text.find("#hotspot_"), std::string::npos);
  EXPECT_EQ(text.find("tipContainer_"), std::string::npos);
  EXPECT_NE(text.find("</BODY></HTML>"), std::string::npos);
  // The hotspot was never added to a parent, so the test deletes it itself.
  delete c;
}

TEST(Hotspot, HostileNamesAreEscapedAndThePageIsWellFormed) {
  PanelDesk d;
  knob_test::FillGraphic background(0x101010FFu);
  background.setName("bg</style><script>x");
  d.pane->setGraphic(&background, 0);
  d.add("Cut<off 'lo'", {110, 40, 24, 24});
  d.add("A&B \"q\"", {150, 60, 24, 24});
  d.add("Cut_3coff", {190, 60, 24, 24});  // must not meet the first one's identifier
  trx_test::LogCapture log;
  ASSERT_TRUE(d.desk.viewMan->handleMouseDown({120, 50}, 0));
  d.desk.viewMan->handleMouseUp({120, 50});
  const std::string page = pageFrom(log.text());
  ASSERT_FALSE(page.empty());
  EXPECT_NE(page.find("<H3>Cut&lt;off &#39;lo&#39;</H3>"), std::string::npos);
  EXPECT_NE(page.find("<H3>A&amp;B &quot;q&quot;</H3>"), std::string::npos);
  // In identifiers, each special character becomes an underscore and its two hex digits: < is 3c,
  // the space 20, the quote 27.
  EXPECT_NE(page.find("#hotspot_Cut_3coff_20_27lo_27 {"), std::string::npos);
  // The underscore is escaped as well, as 5f. Left alone, "Cut_3coff" would look exactly like an
  // encoded "Cut<off".
  EXPECT_NE(page.find("#hotspot_Cut_5f3coff {"), std::string::npos);
  // With a graphic on the pane, its name replaces the clicked hotspot's in the address. Unescaped,
  // its closing style tag would end the style block early.
  EXPECT_NE(page.find("url(images/bg%3c%2fstyle%3e%3cscript%3ex.jpg)"), std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  // A raw quote would end the single-quoted content value in the rel attribute.
  EXPECT_EQ(page.find("'lo'"), std::string::npos);

  trx_test::TempHome folder;
  const std::string file = (folder.root() / "page.html").string();
  // The temporary stream closes at the end of this statement, so the file is complete before
  // xmllint opens it.
  std::ofstream(file) << page;
  // popen reads standard output only, so the error stream, where xmllint reports its complaints,
  // is merged into it.
  const std::string command = "xmllint --html --noout '" + file + "' 2>&1";
  FILE* lint = popen(command.c_str(), "r");
  ASSERT_NE(lint, nullptr);
  std::string complaints;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, lint)) complaints += buffer;
  // Both are checked, as a warning can be printed although the exit status is 0.
  EXPECT_EQ(pclose(lint), 0) << complaints;
  EXPECT_EQ(complaints, "");
  // The background is declared after the desk and so destroyed before it. Detaching it keeps the
  // pane from holding a dead pointer during teardown.
  d.pane->setGraphic(nullptr, 0);
}

TEST(Hotspot, ItDrawsOnlyAnAssignedGraphic) {
  PanelDesk d;
  AM_View_Hotspot* h = d.add("Spot", {110, 40, 24, 24});
  knob_test::FillGraphic g(0xFF0000FFu);
  d.desk.viewMan->redrawAll();
  // The centre of the hotspot, 110 + 12 and 40 + 12, taken before it has a graphic as the colour
  // to compare with.
  const std::uint32_t before = knob_test::pixel(d.desk.screen, 122, 52);
  h->setGraphic(&g, 0);
  d.desk.viewMan->redrawAll();
  EXPECT_NE(knob_test::pixel(d.desk.screen, 122, 52), before);
  ASSERT_FALSE(g.rects.empty());
  EXPECT_FLOAT_EQ(g.values.back(), 1.0f);
  // Detached for the same reason as above: the graphic goes out of scope before the desk.
  h->setGraphic(nullptr, 0);
}

}  // namespace
}  // namespace hotspot_test_cpp
