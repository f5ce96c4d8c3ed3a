// The sticker (made in code): short and long text buffers, positions from parameters, drags
// confined to the parent pane, the wheel over pictures that failed to load, picture names in the
// menu, and the custom folder kept inside the images folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "AM_MultiFrameGraphic.h"
#include "AM_PngGraphic.h"
#include "AM_View_Pane.h"
#include "AM_View_Sticker.h"
#include "LogCapture.h"
#include "PreferencesMenuTestSupport.h"
#include "RecordingOpener.h"

namespace sticker_test_cpp {
namespace {

using prefs_test::Desk;

namespace {

// A picture that loads or fails as told.
class Frame : public AM_PngGraphic {
 public:
  Frame(const char* file, bool fails) : AM_PngGraphic(nullptr, 0, file), mFails(fails) {}
  bool isLoaded() const override { return !mFails; }
  // Answers in the opposite sense to isLoaded() and load(): true stands for a picture that fails.
  bool ensureLoaded() override { return mFails; }
  bool load() override { return !mFails; }
  using AM_Graphic::paint;
  void paint(AM_Context*, const AM_Rect&, float, float, float, AM_Colour*, AM_Colour*) override {}

 private:
  bool mFails;
};

// Builds a 400 x 300 desk holding a pane with one sticker in it, whose ports are tied to four
// parameters of the module "Note". textSize becomes the maximum of the text parameter, from which
// the sticker chooses its text buffer.
struct Board {
  explicit Board(float textSize = 32)
      : desk(400, 300, 64, [&](view_test::TestProvider& p) {
          const std::int32_t m = p.addModule("Note");
          text = p.addParameter(m, "Text", "Text", k_chunkText, 0, textSize, 0);
          image = p.addParameter(m, "Img", "Image", k_chunkText, 0, 64, 0);
          // Both positions range from -1 to 2000 and start at -1, the value that stands for no
          // stored position.
          x = p.addParameter(m, "X", "X", k_float, -1, 2000, -1);
          y = p.addParameter(m, "Y", "Y", k_float, -1, 2000, -1);
        }) {
    AM_Rect r{100, 20, 200, 100};
    pane = desk.viewMan->createControl("Pane", &r);
    desk.viewMan->getRootView()->addChild(pane, AM_ViewControl::kAllLayers, false);
    pane->setVisible(true, AM_ViewControl::kAllLayers, false);
    pane->setFlags(pane->getFlags() & ~AM_ViewControl::kFlagEditable);
    // Bounds are given in the root's coordinates although the parent is the pane, so (110, 30) is
    // (10, 10) within the pane at (100, 20).
    sticker = new AM_View_Sticker(desk.viewMan.get(), {110, 30, 64, 12});
    pane->addChild(sticker, AM_ViewControl::kAllLayers, false);
    sticker->setFlags(sticker->getFlags() & ~AM_ViewControl::kFlagEditable);
    sticker->setVisible(true, AM_ViewControl::kAllLayers, false);
    // The place in this array is the port number, so the order must match the sticker's port
    // constants.
    const std::int32_t ports[4] = {text, image, x, y};
    for (std::int32_t i = 0; i < 4; ++i)
      sticker->connectParameterPort(i, desk.viewInterface.getParameterInfo(ports[i], false));
  }
  // Pictures named as given; those in failing fail to load.
  AM_MultiFrameGraphic* pictures(const char* name,
                                 std::vector<std::pair<std::string, bool>> files) {
    auto* all = new AM_MultiFrameGraphic(desk.viewMan.get(), 0);
    all->setName(name);
    // The order given here is the order of the picture indices, which the wheel test counts on.
    for (const auto& [file, fails] : files) all->add(new Frame(file.c_str(), fails));
    desk.viewMan->addGraphic(all);
    sticker->setGraphic(all, 0);
    return all;
  }
  // Reads the picture name that the sticker stored in its image parameter. A null value counts as
  // an empty name.
  std::string sentImage() {
    const auto* bytes = static_cast<const char*>(desk.provider.valuePointer(image));
    return bytes ? bytes : "";
  }

  // These must stay declared before desk. Members are initialised in declaration order, and the
  // lambda passed to desk fills in the ids; declared after it, the -1 initialisers would overwrite
  // them.
  std::int32_t text = -1, image = -1, x = -1, y = -1;
  Desk desk;
  AM_ViewControl* pane = nullptr;
  AM_View_Sticker* sticker = nullptr;
};

}  // namespace

TEST(Sticker, TextLimitChoosesTheBuffer) {
  struct Case {
    float limit;
    bool longText;
    std::string in, kept;
  };
  const std::string forty(40, 'a');
  // A limit of up to 32 uses the short buffer and 33 is the first to use the long one. Either
  // keeps one character less than the limit, leaving room for the terminator: 31 of forty at 32, 7
  // ("Sticky ") at 8, and 32 at 33.
  const Case cases[] = {{32, false, "Hello", "Hello"},
                        {32, false, forty, std::string(31, 'a')},  // always terminated
                        {8, false, "Sticky note", "Sticky "},
                        {33, true, "Hello", "Hello"},
                        {33, true, forty, std::string(32, 'a')},
                        {300, true, forty, forty}};
  for (const Case& c : cases) {
    Board b(c.limit);
    EXPECT_EQ(b.sticker->usesLongText(), c.longText) << c.limit;
    // The block is longer than the limit and filled with zeros, so the input itself is terminated
    // beyond the limit and the cut has to come from the sticker.
    std::vector<char> block(std::size_t(c.limit) + 64, 0);
    std::memcpy(block.data(), c.in.data(), c.in.size());
    b.sticker->setParameterValue(AM_View_Sticker::kPortText, block.data());
    EXPECT_EQ(c.longText ? std::string(b.sticker->longText()) : std::string(b.sticker->getText()),
              c.kept)
        << c.limit << " " << c.in;
  }
}

TEST(Sticker, PositionsArePaneRelativeAndMinusOneIsIgnored) {
  Board b;
  float v = 10;
  b.sticker->setParameterValue(AM_View_Sticker::kPortX, &v);
  v = 30;
  b.sticker->setParameterValue(AM_View_Sticker::kPortY, &v);
  // The parameters count from the pane's corner: 100 + 10 = 110 and 20 + 30 = 50.
  EXPECT_EQ(b.sticker->bounds().x, 110);
  EXPECT_EQ(b.sticker->bounds().y, 50);
  v = -1;
  b.sticker->setParameterValue(AM_View_Sticker::kPortX, &v);
  b.sticker->setParameterValue(AM_View_Sticker::kPortY, &v);
  EXPECT_EQ(b.sticker->bounds().x, 110);
  EXPECT_EQ(b.sticker->bounds().y, 50);
}

TEST(Sticker, DragsStayInsideTheParentPane) {
  struct Case {
    AM_Point to;
    float x, y;  // where the sticker ends, in the pane
  };
  // The pane is (100, 20, 200, 100); the sticker (64 x 12) starts at (110, 30), grabbed at
  // (120, 35).
  const Case cases[] = {{{150, 60}, 40, 35},
                        {{1000, 1000}, 136, 88},
                        {{-500, -500}, 0, 0},
                        {{120.4f, 35.6f}, 10, 11}};
  // The sticker moves by the distance from the grab point: (150, 60) is (30, 25) further, which
  // takes (10, 10) in the pane to (40, 35). The far corner is limited to 200 - 64 = 136 and 100 -
  // 12 = 88. Fractions round to the nearest whole unit, so 10.4 becomes 10 and 10.6 becomes 11.
  for (const Case& c : cases) {
    Board b;
    b.sticker->setMovable(true);
    b.desk.viewMan->handleMouseDown({120, 35}, 0);
    // A stop about halfway between the grab point and the target. The end position must come from
    // the last point alone, without adding up the steps or their roundings.
    b.desk.viewMan->handleMouseDrag({c.to.x / 2 + 60, c.to.y / 2 + 17});
    b.desk.viewMan->handleMouseDrag(c.to);
    b.desk.viewMan->handleMouseUp(c.to);
    EXPECT_EQ(b.sticker->bounds().x, 100 + c.x) << c.to.x;
    EXPECT_EQ(b.sticker->bounds().y, 20 + c.y) << c.to.y;
    // The parameters receive the position relative to the pane, already limited and rounded, so
    // they agree with what is shown.
    EXPECT_EQ(b.desk.provider.value(b.x), c.x) << c.to.x;
    EXPECT_EQ(b.desk.provider.value(b.y), c.y) << c.to.y;
  }
  // A sticker that is not movable stays.
  Board still;
  still.desk.viewMan->handleMouseDown({120, 35}, 0);
  still.desk.viewMan->handleMouseDrag({200, 80});
  still.desk.viewMan->handleMouseUp({200, 80});
  EXPECT_EQ(still.sticker->bounds().x, 110);
}

TEST(Sticker, WheelSkipsPicturesThatFailedAndStopsAtTheEnds) {
  Board b;
  b.pictures(
      "Stickers",
      {{"000_a.png", false}, {"001_b.png", true}, {"002_c.png", false}, {"003_d.png", true}});
  struct Step {
    float delta;
    std::int32_t index;
  };
  // From a: +1 skips b; at c, +1 finds only d (failed) and turns back to c: it stays.
  const Step steps[] = {{1, 2}, {1, 2}, {-1, 0}, {-1, 0}, {1, 2}};
  // The steps run on one sticker, so each starts where the last one ended. Going back from c skips
  // b to reach a, and a further step back stays at a.
  for (const Step& s : steps) {
    b.sticker->mouseWheel(s.delta, 0);
    EXPECT_EQ(b.sticker->pictureIndex(), s.index) << s.delta;
  }
  // The stored name loses its extension but keeps its number, unlike the menu text below.
  EXPECT_EQ(b.sentImage(), "002_c");

  // The menu lists names without their number and extension; failed ones are marked.
  b.desk.viewMan->handleMouseDown({120, 35}, 2);
  b.desk.viewMan->handleMouseUp({120, 35});
  ASSERT_FALSE(b.desk.viewMan->shownMenus.empty());
  std::vector<std::string> items;
  // Entry 0 of the menu is not a picture, so the comparison starts at 1.
  for (std::size_t i = 1; i < b.desk.viewMan->shownMenus.back().size(); ++i)
    items.push_back(b.desk.viewMan->shownMenus.back()[i].text);
  EXPECT_EQ(items, (std::vector<std::string>{"a", "b (Format Error)", "c", "d (Format Error)"}));
}

TEST(Sticker, MenuNamesDropTheNumberAndTheExtension) {
  // A prefix goes only if it is digits, then an underscore, then something more: "12_" would leave
  // nothing and "007" has no underscore, so both stay. Only the first number goes ("1_2_3" gives
  // "2_3"), and the extension starts at the last dot ("Note.v2").
  const std::pair<const char*, const char*> cases[] = {
      {"012_name.png", "name"}, {"012_name", "name"},
      {"1_2_3.png", "2_3"},     {"_x.png", "_x"},
      {"12_", "12_"},           {"abc_def.png", "abc_def"},
      {"007", "007"},           {"9_Note.v2.png", "Note.v2"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(AM_View_Sticker::menuName(in), out) << in;
}

TEST(Sticker, CustomFolderStaysInsideTheImagesFolder) {
  trx_test::RecordingOpener recorder;
  struct Case {
    const char* graphic;
    bool opens;
  };
  // The graphic's name is used as a folder below Images/Stickers. "../../x" climbs out of Images,
  // and ".." leads to Images itself, which is refused too. "/etc" is absolute, and appending an
  // absolute path in std::filesystem replaces what stands before it.
  const Case cases[] = {{"Stickers", true}, {"../../x", false}, {"..", false}, {"/etc", false}};
  for (const Case& c : cases) {
    Board b;
    const std::filesystem::path images = b.desk.data.dataFolder() / "Images";
    b.desk.viewMan->setPath(AM_ViewMan::kPathImages, images);
    AM_MultiFrameGraphic* all = b.pictures(c.graphic, {{"000_a.png", false}});
    // The path index supplies the first "Stickers" of the expected folder and the graphic's name
    // the second.
    all->setPathIndex(b.desk.viewMan->getPathNameIndex("Stickers"));
    std::filesystem::create_directories(images / "Stickers" / "Stickers");
    b.sticker->setImageCustomizable(true);
    // One recorder serves all the cases, so it is emptied here; the log capture is made anew in
    // each turn for the same reason.
    recorder.opened.clear();
    trx_test::LogCapture log;
    // The item is looked up by its text, so the two dots and the trailing space have to match the
    // menu.
    ASSERT_TRUE(b.desk.choose({120, 35}, "Open custom folder.. ", 2)) << c.graphic;
    if (c.opens) {
      ASSERT_EQ(recorder.opened.size(), 1u);
      EXPECT_EQ(recorder.opened[0], "folder " + (images / "Stickers" / "Stickers").string());
    } else {
      EXPECT_TRUE(recorder.opened.empty()) << c.graphic;
      EXPECT_NE(log.text().find("leads outside the images folder"), std::string::npos);
    }
  }
}

TEST(Sticker, AMovableStickerShowsOnlyOnceTheTimerPlacedIt) {
  struct Case {
    float x, y;              // the stored position
    float placedX, placedY;  // where it shows, in the pane (200 x 100)
  };
  // The second position is limited as a drag would be, to 136 and 88. In the third, a -1 in x
  // alone makes the sticker ignore the 40 in y as well and stay at its initial (10, 10).
  const Case cases[] = {{30, 40, 30, 40}, {190, 95, 136, 88}, {-1, 40, 10, 10}};
  for (const Case& c : cases) {
    Board b;
    // Writes straight into the provider without calling setParameterValue, so the sticker has to
    // fetch its stored position itself.
    b.desk.provider.value(b.x) = c.x;
    b.desk.provider.value(b.y) = c.y;
    b.sticker->setMovable(true);
    // Hidden first, so that the next call really is a change from hidden to shown.
    b.sticker->setVisible(false, AM_ViewControl::kAllLayers, false);
    b.sticker->setVisible(true, AM_ViewControl::kAllLayers, true);  // shown with its siblings
    EXPECT_FALSE(b.sticker->isVisible(false)) << c.x;
    // Called by hand in place of a real tick. Until then the sticker stays hidden, so it is not
    // seen at its old place before it jumps to the stored one.
    b.sticker->timer();
    EXPECT_TRUE(b.sticker->isVisible(false)) << c.x;
    EXPECT_EQ(b.sticker->bounds().x, 100 + c.placedX) << c.x;
    EXPECT_EQ(b.sticker->bounds().y, 20 + c.placedY) << c.y;
    // One tick is enough: once placed, the sticker has left the timer chain.
    EXPECT_FALSE(b.sticker->isInTimerChain());
  }
}

}  // namespace
}  // namespace sticker_test_cpp
