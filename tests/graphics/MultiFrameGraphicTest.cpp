// Frame graphics: which frames a value paints (plain, LED and rotation modes), the order frames
// are kept in, the modes a name switches on, and the size the graphic takes from its frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AM_GraphicsRegistry.h"
#include "AM_MemoryContext.h"
#include "AM_MultiFrameGraphic.h"
#include "AM_PngGraphic.h"

namespace multi_frame_graphic_test_cpp {
namespace {

namespace {

struct Painted {
  std::string frame;
  float value, angle, alpha;
};

// A frame that records its paints into a shared list.
class RecordingFrame : public AM_PngGraphic {
 public:
  RecordingFrame(const char* fileName, std::vector<Painted>& log, bool loaded = false,
                 float size = 10.0f)
      : AM_PngGraphic(nullptr, 0, fileName), mLog(log), mLoaded(loaded) {
    mWidth = size;
    mHeight = size * 2;
  }
  bool isLoaded() const override { return mLoaded; }
  bool ensureLoaded() override { return false; }
  bool load() override { return true; }
  using AM_Graphic::paint;
  void paint(AM_Context*, const AM_Rect&, float value, float angle, float alpha, AM_Colour*,
             AM_Colour*) override {
    mLog.push_back({getName(), value, angle, alpha});
  }

 private:
  std::vector<Painted>& mLog;
  bool mLoaded;
};

// A frame graphic of the given name with frames f0.png .. f<n-1>.png.
std::unique_ptr<AM_MultiFrameGraphic> frames(const char* name, int n, std::vector<Painted>& log) {
  auto graphic = std::make_unique<AM_MultiFrameGraphic>(nullptr, 0);
  graphic->setName(name);
  for (int i = 0; i < n; ++i) {
    const std::string file = "f" + std::to_string(i) + ".png";
    graphic->add(new RecordingFrame(file.c_str(), log));
  }
  return graphic;
}

}  // namespace

TEST(MultiFrameGraphic, TheValueChoosesTheFrame) {
  struct Case {
    const char* name;
    int frames;
    float led;  // the animation value (LED mode)
    float value;
    std::vector<Painted> painted;
  };
  const Case cases[] = {
      // Plain: frame int((n - 1) v + 0.5).
      {"strip", 5, 0, 0.5f, {{"f2", 0.5f, 0, 1}}},
      {"strip", 5, 0, 0.49f, {{"f2", 0.49f, 0, 1}}},  // int(1.96 + 0.5)
      {"strip", 5, 0, 0.3f, {{"f1", 0.3f, 0, 1}}},
      {"strip", 5, 0, 1.0f, {{"f4", 1.0f, 0, 1}}},
      {"strip", 5, 0, 7.0f, {}},  // beyond the list: nothing
      {"strip", 5, 0, -1.0f, {}},
      {"single", 1, 0, 0.8f, {{"f0", 0.8f, 0, 1}}},
      {"empty", 0, 0, 0.5f, {}},
      // LED: the animation value picks a position between two frames, the value dims both.
      {"meter_LED", 5, 0.5f, 0.8f, {{"f2", 1, 0, 0.8f}, {"f3", 1, 0, 0}}},
      {"meter_LED", 5, 0.6f, 1.0f, {{"f2", 1, 0, 1}, {"f3", 1, 0, 0.4f}}},
      {"meter_LED", 5, 1.0f, 0.5f, {{"f4", 1, 0, 0.5f}}},  // the next frame is beyond the list
      // Rotation: 40 degrees over 4 steps of -10; value 0.3 is 1.2 steps in.
      {"dial_rot40", 5, 0, 0.3f, {{"f1", 0.3f, -2, 1}, {"f2", 0.3f, 8, 0.2f}}},
      {"dial_rot40", 5, 0, 0.0f, {{"f0", 0.0f, 0, 1}}},  // 0 and 1 paint one frame plainly
      {"dial_rot40", 5, 0, 1.0f, {{"f4", 1.0f, 0, 1}}},
      {"dial_rot40", 1, 0, 0.3f, {{"f0", 0.3f, 0, 1}}},  // one frame: no rotation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.frames << " v=" << c.value);
    std::vector<Painted> log;
    auto graphic = frames(c.name, c.frames, log);
    graphic->setAnimationValue(c.led);
    AM_MemoryContext context(4, 4);
    graphic->paint(&context, {0, 0, 4, 4}, c.value);
    ASSERT_EQ(log.size(), c.painted.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(log[i].frame, c.painted[i].frame);
      EXPECT_NEAR(log[i].value, c.painted[i].value, 1e-5f);
      EXPECT_NEAR(log[i].angle, c.painted[i].angle, 1e-4f);
      EXPECT_NEAR(log[i].alpha, c.painted[i].alpha, 1e-5f);
    }
  }
}

TEST(MultiFrameGraphic, TheNameSwitchesTheModes) {
  struct Case {
    const char* name;
    float rotation;
    bool led;
  };
  const Case cases[] = {{"knob_rot30", 30, false},    {"knob_rot0", 0, false},
                        {"knob_rot-90x", -90, false}, {"lamp_LED", 0, true},
                        {"both_LED_rot12", 12, true}, {"plain", 0, false},
                        {"knob_rotation", 0, false}};
  for (const Case& c : cases) {
    AM_MultiFrameGraphic g(nullptr, 0);
    g.setName(c.name);
    EXPECT_EQ(g.rotationSpan(), c.rotation) << c.name;
    EXPECT_EQ(g.ledMode(), c.led) << c.name;
  }
  AM_MultiFrameGraphic longName(nullptr, 0);
  longName.setName("a name far longer than the thirty-one characters kept_LED");
  EXPECT_STREQ(longName.getName(), "a name far longer than the thir");
  EXPECT_FALSE(longName.ledMode());  // "_LED" was cut off
}

TEST(MultiFrameGraphic, FramesAreKeptInNameOrder) {
  std::vector<Painted> log;
  AM_ObjectHost host(64);
  AM_GraphicsRegistry registry(&host);
  auto* graphic = new AM_MultiFrameGraphic(&registry, 0);
  graphic->setName("Animations");
  registry.addGraphic(graphic);
  for (const char* file : {"b.png", "a.png", "c.png", "b.png", "B.png"})
    graphic->add(new RecordingFrame(file, log));
  AM_Tree stranger;
  graphic->add(&stranger);  // refused and not counted
  EXPECT_EQ(graphic->getFrameCount(), 5);
  std::vector<std::string> names;
  for (AM_Graphic* f = graphic->firstSubGraphic(); f; f = f->nextGraphic()) {
    names.push_back(f->getName());
    EXPECT_EQ(f->parentGraphic(), graphic);
    EXPECT_EQ(f->host(), &host);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b", "b", "c"}));  // bytewise

  EXPECT_EQ(graphic->frameIndex("b"), 2);
  EXPECT_EQ(graphic->frameIndex("z"), -1);
  EXPECT_STREQ(graphic->findFrame("c")->getName(), "c");
  EXPECT_EQ(graphic->findFrame("z"), nullptr);
  char name[8];
  graphic->frameName(1, name, sizeof name);
  EXPECT_STREQ(name, "a");
  graphic->frameName(99, name, sizeof name);
  EXPECT_STREQ(name, "c");  // beyond the end: the last frame
  AM_MultiFrameGraphic none(nullptr, 0);
  none.frameName(0, name, sizeof name);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(registry.findGraphic("a"), graphic->findFrame("a"));  // frames are found by name
}

TEST(MultiFrameGraphic, SizeComesFromTheFrames) {
  std::vector<Painted> log;
  AM_MultiFrameGraphic g(nullptr, 0);
  g.setWidth(7);
  g.setHeight(8);
  g.add(new RecordingFrame("a.png", log, false, 10));
  EXPECT_EQ(g.getWidth(), 7);  // no frame loaded: its own size
  g.add(new RecordingFrame("b.png", log, true, 30));
  EXPECT_EQ(g.getWidth(), 30);  // the first loaded frame
  EXPECT_EQ(g.getHeight(), 60);
  g.retain();  // takes the first frame's size for its own
  EXPECT_EQ(g.firstSubGraphic()->useCount(), 1);
  AM_MultiFrameGraphic empty(nullptr, 0);
  empty.retain();
  EXPECT_EQ(empty.getWidth(), 256);
}

TEST(MultiFrameGraphic, UnusedFrameGraphicsWriteNothing) {
  std::vector<Painted> log;
  auto graphic = frames("Stickers", 2, log);
  std::string out;
  graphic->receive(nullptr, AM_GuiObject::kMessageWriteSetup, 0, &out);
  EXPECT_EQ(out, "");
  graphic->retain();
  graphic->receive(nullptr, AM_GuiObject::kMessageWriteSetup, 0, &out);
  EXPECT_NE(out.find("GRAPHIC name='Stickers' path='0' type='multi'"), std::string::npos);
}

}  // namespace
}  // namespace multi_frame_graphic_test_cpp
