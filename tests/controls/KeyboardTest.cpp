// The on-screen keyboards: key counts and the note under a point, the press rules (a sounding
// key is released by a click, a held note is released before the next), velocities in range,
// KeyboardV2's glide and mouse-up release, the quantise dots with the scale menu (every scale
// at every root against masks written out here), the geometry properties, engine values
// outside the note range and the edit-mode drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "AM_Graphic.h"
#include "AM_StandardControls.h"
#include "AM_View_Keyboard.h"
#include "InputTestSupport.h"

namespace keyboard_test_cpp {
namespace {

namespace {

// A graphic of a given size that records where it is painted.
class SizedGraphic : public AM_Graphic {
 public:
  SizedGraphic(AM_ViewMan* viewMan, const char* name, float w, float h) : AM_Graphic(viewMan, 0) {
    setName(name);
    setWidth(w);
    setHeight(h);
  }
  void paint(AM_Context*, const AM_Rect& rect, float, float, float alpha, AM_Colour*,
             AM_Colour*) override {
    painted.push_back(rect);
    alphas.push_back(alpha);
  }
  std::vector<AM_Rect> painted;
  std::vector<float> alphas;
};

struct KeysParameters {
  std::int32_t note, velocity, pressed, keyMeter, velMeter, quantize;
};

// The bench with the voice circuit's keyboard parameters and a keyboard "K" of the type at
// (0, 0), 720 x 100, its ports bound (QuantizeBits only when asked).
struct Keys : KeysParameters, trx_test::EditorBench<input_test::RecordingViewMan> {
  AM_View_KeyboardBase* k = nullptr;

  explicit Keys(const char* type, bool quantized = false)
      : EditorBench({.width = 800,
                     .height = 200,
                     .product = "Keys",
                     .module = "VCC",
                     .registerTypes = &registerStandardControlTypes,
                     .build = [this](view_test::TestProvider& p, std::int32_t vcc) {
                       note = p.addParameter(vcc, "RNote", "InternalNote", k_int, 0, 127, 60);
                       velocity = p.addParameter(vcc, "RVel", "InternalVel", k_int, 0, 127, 0);
                       pressed = p.addParameter(vcc, "KeyP", "KeyPressed", k_chunkArray, 0, 16, 0);
                       keyMeter = p.addParameter(vcc, "KMtr", "Key meter", k_meter, 0, 127, 60);
                       velMeter =
                           p.addParameter(vcc, "VMtr", "Velocity meter", k_meter, 0, 127, 64);
                       quantize = p.addParameter(vcc, "QBits", "Quantize", k_int, 0, 4095, 0);
                     }}) {
    std::string text = std::string("CONTROL type='") + type +
                       "' name='K' bounds='0 0 720 100' parent='root'\n"
                       "PARAMETER control='K' port='InternalKey' module='VCC' parameter='RNote'\n"
                       "PARAMETER control='K' port='InternalVel' module='VCC' parameter='RVel'\n"
                       "PARAMETER control='K' port='KeyPressed' module='VCC' parameter='KeyP'\n"
                       "PARAMETER control='K' port='KeyMeter' module='VCC' parameter='KMtr'\n"
                       "PARAMETER control='K' port='VelMeter' module='VCC' parameter='VMtr'\n";
    if (quantized)
      text += "PARAMETER control='K' port='QuantizeBits' module='VCC' parameter='QBits'\n";
    viewMan->parseSetup(text.c_str(), std::int32_t(text.size()), false);
    k = dynamic_cast<AM_View_KeyboardBase*>(
        AM_ViewControl::findControlByName(viewMan->getRoot(), "K"));
    if (k) k->setFlags(k->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  AM_View_KeyboardV2* v2() { return dynamic_cast<AM_View_KeyboardV2*>(k); }
  // Key graphics at scale 1: white keys 20 x 100 (36 in the background), black 12 x 60.
  void addKeyGraphics() {
    auto add = [&](const char* name, float w, float h, std::int32_t slot) {
      auto* g = new SizedGraphic(viewMan.get(), name, w, h);
      viewMan->addGraphic(g);
      k->setGraphic(g, slot);
      return g;
    };
    add("bg", 720, 100, AM_View_KeyboardBase::kBackgroundGraphic);
    add("wp", 20, 100, AM_View_KeyboardBase::kTopKeyGraphic);
    for (std::int32_t s = 0; s < 12; ++s)
      keyGraphics[s] =
          add(("p" + std::to_string(s)).c_str(), AM_View_KeyboardBase::kIsBlack[s] ? 12.0f : 20.0f,
              AM_View_KeyboardBase::kIsBlack[s] ? 60.0f : 100.0f,
              AM_View_KeyboardBase::kPressedGraphic + s);
    if (v2()) v2()->updateKeyGeometry();
  }
  // "note velocity" pairs the keyboard sent, in order, as the trace records them.
  std::vector<std::string> trace() const {
    std::vector<std::string> out;
    for (const auto& [index, value] : viewInterface.sent)
      if (index == note || index == velocity)
        out.push_back((index == note ? "n" : "v") + std::to_string(int(value)));
    return out;
  }
  void setPressed(std::initializer_list<int> notes) {
    auto* bytes = static_cast<std::uint8_t*>(provider.valuePointer(pressed));
    std::memset(bytes, 0, 16);
    for (int n : notes) bytes[n / 8] |= std::uint8_t(1u << (n % 8));
    k->timer();
  }
  SizedGraphic* keyGraphics[12] = {};
};

}  // namespace

TEST(Keyboard, SixtyOneKeysFromNote36To96) {
  Keys d("Keyboard");
  ASSERT_NE(d.k, nullptr);
  EXPECT_EQ(d.k->keyCount(), 61);
  EXPECT_EQ(d.k->whiteKeyCount(), 36);
  EXPECT_EQ(d.k->blackKeyCount(), 25);
  EXPECT_EQ(d.k->octaveCount(), 5);
  EXPECT_FLOAT_EQ(d.k->whiteKeyWidth(), 20.0f);
  EXPECT_FLOAT_EQ(d.k->blackKeyHeight(), 65.0f);
  auto* keyboard = dynamic_cast<AM_View_Keyboard*>(d.k);
  struct {
    float x, y;
    int note;
  } const cases[] = {
      {1, 90, 36},   {19, 90, 36},  {21, 90, 38},  {139, 90, 47}, {140, 90, 47},  // B, not C
      {141, 90, 48}, {719, 90, 96}, {15, 30, 37},  {14, 30, 37},  {10, 30, 36},
      {40, 30, 39},  {73, 30, 42},  {300, 30, 61}, {700, 30, 95}, {705, 95, 96},
  };
  for (const auto& c : cases) {
    std::int32_t note;
    float velocity;
    keyboard->keyAt({c.x, c.y}, note, velocity);
    EXPECT_EQ(note, c.note) << c.x << "," << c.y;
  }
}

TEST(Keyboard, ClicksPlayReleaseAndStayInTheVelocityRange) {
  Keys d("Keyboard");
  const AM_Point a{21, 90}, b{41, 90};  // notes 38 and 40
  d.k->mouseDown(a, 0);
  d.k->mouseDown(b, 0);
  // A on, A off, B on.
  EXPECT_EQ(d.trace(), (std::vector<std::string>{"n38", "v14", "n38", "v0", "n40", "v14"}));
  // The engine sounds 40: a click on it sends the note with velocity 0 and no separate release.
  d.setPressed({40});
  EXPECT_TRUE(d.k->isPressed(40));
  d.viewInterface.sent.clear();
  d.k->mouseDown(b, 0);
  EXPECT_EQ(d.trace(), (std::vector<std::string>{"n40", "v0"}));
  // Every velocity sent lies in 0..127, up to the top edge of the keys.
  d.setPressed({});
  d.viewInterface.sent.clear();
  for (float y : {0.0f, 0.4f, 1.0f, 33.0f, 64.9f, 65.0f, 65.1f, 99.0f, 100.0f})
    for (float x : {0.0f, 14.0f, 300.0f, 719.9f}) d.k->mouseDown({x, y}, 0);
  std::set<int> velocities;
  for (const auto& [index, value] : d.viewInterface.sent)
    if (index == d.velocity) {
      EXPECT_GE(value, 0.0f);
      EXPECT_LE(value, 127.0f);
      velocities.insert(int(value));
    }
  EXPECT_TRUE(velocities.count(127));  // the top edge
  EXPECT_TRUE(velocities.count(1));    // the bottom of a white key
}

TEST(Keyboard, AClickOnItsOwnHeldKeyReleasesItWithoutTheEnginesReport) {
  // An engine that reports no held keys: the second click on the held key lets it go, a third
  // plays it again.
  Keys d("Keyboard");
  const AM_Point a{21, 90};  // note 38
  for (int i = 0; i < 3; ++i) d.k->mouseDown(a, 0);
  EXPECT_EQ(d.trace(), (std::vector<std::string>{"n38", "v14", "n38", "v0", "n38", "v14"}));
}

TEST(KeyboardV2, DragGlidesAndMouseUpReleasesByControlMode) {
  Keys d("KeyboardV2");
  ASSERT_NE(d.v2(), nullptr);
  d.addKeyGraphics();
  EXPECT_EQ(d.v2()->drawnKeyCount(), 61);
  EXPECT_FLOAT_EQ(d.k->octaveWidth(), 140.0f);
  EXPECT_EQ(d.v2()->keyAtPoint({719, 90}), 96);
  EXPECT_EQ(d.v2()->keyAtPoint({140 * 5 + 5, 10}), 96);  // the single top C has no black key
  EXPECT_EQ(d.v2()->keyAtPoint({0.13f * 140, 10}), 37);
  // Control mode 1: press, glide to the next white key, release on mouse-up.
  d.k->mouseDown({21, 80}, 0);   // D, velocity 101
  d.k->mouseDrag({25, 80}, 0);   // the same key: nothing
  d.k->mouseDrag({45, 99}, 0);   // E, velocity 124
  d.k->mouseDrag({800, 50}, 0);  // outside the bounds: nothing
  d.k->mouseUp({45, 99}, 0);
  EXPECT_EQ(d.trace(),
            (std::vector<std::string>{"n38", "v101", "n38", "v0", "n40", "v125", "n40", "v0"}));
  // Control mode 0 ("NoteOffOnMouseUp" off in the design menu): the note keeps sounding.
  d.viewMan->menuChoices.push_back(0);
  d.v2()->buildEditMenu({0, 0}, true);
  d.viewMan->menuChoices.push_back(d.viewMan->itemIndex("NoteOffOnMouseUp"));
  d.v2()->buildEditMenu({0, 0}, true);
  EXPECT_EQ(d.v2()->controlMode(), 0);
  d.viewInterface.sent.clear();
  d.k->mouseDown({21, 80}, 0);
  d.k->mouseUp({21, 80}, 0);
  EXPECT_EQ(d.trace(), (std::vector<std::string>{"n38", "v101"}));
  EXPECT_GT(d.k->internalVelocity(), 0.5f);
  // Unbound note ports: nothing is sent.
  d.k->connectParameterPort(AM_View_KeyboardBase::kInternalVel, nullptr);
  d.viewInterface.sent.clear();
  EXPECT_TRUE(d.k->mouseDown({61, 50}, 0));
  EXPECT_TRUE(d.trace().empty());
}

TEST(KeyboardV2, DotsToggleAndTheScaleMenuSetsTheMask) {
  Keys d("KeyboardV2", true);
  d.addKeyGraphics();
  d.viewMan->redrawAll();  // places the dots
  const AM_Rect dot2 = d.v2()->dotRect(2);
  ASSERT_GT(dot2.width, 0.0f);
  const AM_Point onDot2{dot2.x + dot2.width * 0.5f, dot2.y + dot2.height * 0.5f};
  EXPECT_EQ(d.v2()->quantizeMask(), 0);  // the bound parameter's value
  EXPECT_FALSE(d.k->mouseDown(onDot2, 0));
  EXPECT_EQ(d.v2()->quantizeMask(), 4);
  EXPECT_FLOAT_EQ(d.provider.value(d.quantize), 4.0f);
  EXPECT_TRUE(d.trace().empty());  // a dot plays no note
  // The scale menu at dot 2: "Major" rooted at D.
  d.viewMan->menuChoices.push_back(0);
  d.k->mouseDown(onDot2, 2);
  ASSERT_EQ(d.viewMan->shownMenus.size(), 1u);
  d.viewMan->menuChoices.push_back(d.viewMan->itemIndex("Major"));
  d.k->mouseDown(onDot2, 2);
  const std::int32_t major = (1 << 2) | (1 << 4) | (1 << 6) | (1 << 7) | (1 << 9) | (1 << 11) | 2;
  EXPECT_EQ(d.v2()->quantizeMask(), major);
  EXPECT_FLOAT_EQ(d.provider.value(d.quantize), float(major));
  d.viewMan->menuChoices.push_back(d.viewMan->itemIndex("Clear"));
  d.k->mouseDown(onDot2, 2);
  EXPECT_EQ(d.v2()->quantizeMask(), 0);
  EXPECT_FLOAT_EQ(d.provider.value(d.quantize), 0.0f);
}

TEST(KeyboardV2, EveryScaleSumsToTwelveAndGivesItsMaskAtEveryRoot) {
  // The pitch classes of each scale from its root, written out by hand.
  const std::vector<std::vector<int>> degrees = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},  // Chromatic
      {0, 2, 3, 5, 7, 8, 10},                  // Minor
      {0, 2, 3, 5, 7, 9, 11},                  // Melodic Minor
      {0, 2, 3, 5, 7, 8, 11},                  // Harmonic Minor
      {0, 3, 5, 7, 10},                        // Minor Pentatonic
      {0, 3, 5, 6, 7, 10},                     // Blues
      {0, 2, 4, 5, 7, 9, 11},                  // Major
      {0, 2, 4, 7, 9},                         // Major Pentatonic
      {0, 1, 4, 5, 7, 8, 10},                  // Phrygian Dominant
      {0, 1, 3, 4, 6, 7, 9, 10},               // Diminished
      {0, 2, 3, 5, 7, 9, 10},                  // Dorian
      {0, 1, 3, 5, 6, 8, 10},                  // Locrian
      {0, 2, 4, 6, 7, 9, 11},                  // Lydian
      {0, 2, 4, 6, 8, 9, 11},                  // Lydian Augmented
      {0, 2, 4, 5, 7, 9, 10},                  // Mixolydian
  };
  ASSERT_EQ(degrees.size(), std::size_t(kKeyboardScaleCount));
  for (const AM_KeyboardScale& scale : keyboardScaleTable) {
    int sum = 0, factor = 1;
    for (const char* c = scale.pattern; *c; ++c) {
      if (*c >= '2' && *c <= '9') factor = *c - '0';
      if (*c == 'H' || *c == 'W') sum += (*c == 'H' ? 1 : 2) * factor, factor = 1;
    }
    EXPECT_EQ(sum, 12) << scale.name;
  }
  Keys d("KeyboardV2", true);
  d.addKeyGraphics();
  d.viewMan->redrawAll();
  for (int root = 0; root < 12; ++root) {
    const AM_Rect dot = d.v2()->dotRect(root);
    const AM_Point at{dot.x + dot.width * 0.5f, dot.y + dot.height * 0.5f};
    for (int s = 0; s < kKeyboardScaleCount; ++s) {
      d.viewMan->menuChoices.push_back(0);
      d.k->mouseDown(at, 2);
      d.viewMan->menuChoices.push_back(d.viewMan->itemIndex(keyboardScaleTable[s].name));
      d.k->mouseDown(at, 2);
      int expected = 0;
      for (int degree : degrees[std::size_t(s)]) expected |= 1 << ((root + degree) % 12);
      EXPECT_EQ(d.v2()->quantizeMask(), expected) << keyboardScaleTable[s].name << " at " << root;
    }
  }
}

TEST(KeyboardV2, BlackKeyHeightAndDescriptionLines) {
  struct {
    const char* value;
    float height;
  } const cases[] = {{"1.0", 65}, {"0", 65}, {"0.5", 50}, {"-3", 65}, {"0.999", 99}};
  for (const auto& c : cases) {
    Keys d("KeyboardV2");
    d.k->setProperty("RelHeightSeparation", 0, c.value);
    EXPECT_FLOAT_EQ(d.k->blackKeyHeight(), c.height) << c.value;
    std::string lines;
    d.k->writeSetupLines(&lines);
    const bool written = lines.find("name='RelHeightSeparation'") != std::string::npos;
    EXPECT_EQ(written, c.height != 65.0f) << c.value;
    EXPECT_EQ(lines.find("velocityEffectOnAlpha"), std::string::npos);
    EXPECT_NE(lines.find("PROPERTY control='K' name='cs_pos_norm' id='0' value='0.13'"),
              std::string::npos);
    EXPECT_NE(lines.find("PROPERTY control='K' name='controlMode' id='0' value='1'"),
              std::string::npos);
  }
}

TEST(KeyboardV2, EngineNotesOutsideTheRangeIndexNothing) {
  Keys d("KeyboardV2");
  AM_View_Property* effect = d.v2()->propertyAt(5);
  ASSERT_NE(effect, nullptr);
  for (float key : {128.0f, 130.0f, 1e9f, -1.0f, -200.0f}) {
    d.k->setParameterValue(AM_View_KeyboardBase::kKeyMeter, &key);
    float velocity = 127.0f;
    d.k->setParameterValue(AM_View_KeyboardBase::kVelMeter, &velocity);
    d.k->setParameterValue(AM_View_KeyboardBase::kInternalKey, &key);
    d.k->setParameterValue(AM_View_KeyboardBase::kInternalVel, &velocity);
  }
  EXPECT_EQ(*static_cast<float*>(effect->value), 0.0f);  // the field after the table
  EXPECT_EQ(d.v2()->quantizeMask(), 0xFF5);
  float key = 60.0f, velocity = 127.0f;
  d.k->setParameterValue(AM_View_KeyboardBase::kKeyMeter, &key);
  d.k->setParameterValue(AM_View_KeyboardBase::kVelMeter, &velocity);
  EXPECT_FLOAT_EQ(d.v2()->keyVelocity(60), 1.0f);
}

TEST(KeyboardV2, EditModeShowsEveryKeyPressedAndVelocityFades) {
  Keys d("KeyboardV2");
  d.addKeyGraphics();
  d.k->setFlags(d.k->getFlags() | AM_ViewControl::kFlagEditable);
  d.viewMan->redrawAll();
  std::size_t painted = 0;
  for (SizedGraphic* g : d.keyGraphics) painted += g->painted.size();
  EXPECT_EQ(painted, 60u);  // 36 .. 95; the top C is "key_wp"
  // Out of edit mode only the sounding keys, faded by their velocity.
  d.k->setFlags(d.k->getFlags() & ~AM_ViewControl::kFlagEditable);
  d.k->setProperty("velocityEffectOnAlpha", 0, "1");
  float key = 62.0f, velocity = 63.5f;
  d.k->setParameterValue(AM_View_KeyboardBase::kKeyMeter, &key);
  d.k->setParameterValue(AM_View_KeyboardBase::kVelMeter, &velocity);
  d.setPressed({62});
  for (SizedGraphic* g : d.keyGraphics) g->painted.clear(), g->alphas.clear();
  d.viewMan->redrawAll();
  ASSERT_EQ(d.keyGraphics[2]->alphas.size(), 1u);
  EXPECT_FLOAT_EQ(d.keyGraphics[2]->alphas[0], 0.5f);
  EXPECT_FLOAT_EQ(d.keyGraphics[2]->painted[0].x, 2 * 140 + 20);
}

}  // namespace
}  // namespace keyboard_test_cpp
