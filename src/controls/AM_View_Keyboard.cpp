/*
 * Two piano controls on a shared base turn a click position into a note and velocity, send both
 * through the InternalKey and InternalVel ports, and paint the keys reported as pressed. The base
 * mirrors the port values: setParameterValue stores what arrives, and timer polls the two meters
 * and the pressed-key bitmap and repaints on a change. Keyboard derives its key widths from its
 * bounds, KeyboardV2 from its graphics. KeyboardV2 also edits a twelve-bit quantize mask through
 * dots on the lowest octave or a scale menu. Its draw records the dot rectangles that mouseDown
 * tests, so painting has to come first.
 */
#include "AM_View_Keyboard.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_GraphicsTypes.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

// Each pattern lists the steps from the root upwards: H is one half step, W two, and a digit
// multiplies the letter after it, so 3H is three. The steps of a pattern must add up to 12, which
// applyScale checks. The position in the table doubles as the menu command index, so the order
// here is the order of the menu.
const AM_KeyboardScale keyboardScaleTable[kKeyboardScaleCount] = {
    {"Chromatic", "H-H-H-H-H-H-H-H-H-H-H-H"},
    {"Minor", "W-H-W-W-H-W-W"},
    {"Melodic Minor", "W-H-W-W-W-W-H "},
    {"Harmonic Minor", "W-H-W-W-H-3H-H"},
    {"Minor Pentatonic", "3H-W-W-3H-W"},
    {"Blues", "3H-W-H-H-3H-W"},
    {"Major", "W-W-H-W-W-W-H"},
    {"Major Pentatonic", "W-W-3H-W-3H"},
    {"Phrygian Dominant", "H-3H-H-W-H-W-W"},
    {"Diminished", "H-W-H-W-H-W-H-W"},
    {"Dorian", "W-H-W-W-W-H-W"},
    {"Locrian", "H-W-W-H-W-W-W"},
    {"Lydian", "W-W-W-H-W-W-H"},
    {"Lydian Augmented", "W-W-W-W-H-W-H"},
    {"Mixolydian", "W-W-H-W-W-H-W"},
};

const std::int32_t AM_View_KeyboardBase::kWhitePitchClasses[7] = {0, 2, 4, 5, 7, 9, 11};
const std::int32_t AM_View_KeyboardBase::kBlackPitchClasses[5] = {1, 3, 6, 8, 10};
const bool AM_View_KeyboardBase::kIsBlack[12] = {false, true,  false, true,  false, false,
                                                 true,  false, true,  false, true,  false};
// Position of a pitch class among the keys of its own colour: F (5) is white key 3, F sharp (6) is
// black key 2. Multiplied by the white key width, the white entries give a key's left edge.
const std::int32_t AM_View_KeyboardBase::kIndexAmongColour[12] = {0, 0, 1, 1, 2, 3,
                                                                  2, 4, 3, 5, 4, 6};

namespace {

// White and black keys among the pitch classes 0 .. n - 1.
constexpr std::int32_t kWhiteBelow[13] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6, 7};
constexpr std::int32_t kBlackBelow[13] = {0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 5, 5};

const std::uint32_t kKeyboardMeterTypes[] = {k_meter};
const std::uint32_t kKeyboardIntTypes[] = {k_int};
const std::uint32_t kBitmapTypes[] = {k_chunkArray};
// The position in the table is the port number that the code switches on. Keyboard takes only the
// first five entries, so QuantizeBits has to stay last.
const ParameterPortDescription kKeyboardPorts[] = {
    {0, "KeyMeter", 1, kKeyboardMeterTypes},  {1, "VelMeter", 1, kKeyboardMeterTypes},
    {2, "InternalKey", 1, kKeyboardIntTypes}, {3, "InternalVel", 1, kKeyboardIntTypes},
    {4, "KeyPressed", 1, kBitmapTypes},       {5, "QuantizeBits", 1, kKeyboardIntTypes}};
// Keyboard registers only the first three names, so the quantize colour, which KeyboardV2 alone
// uses, has to stay at the end. The drawing code fetches colours by index: 0 fills the background,
// 1 draws the key borders.
const char kKeyboardColourNames[4][32] = {"Background", "Border", "Value", "Quantize"};
// The names from key_cp to key_hp stand in pitch-class order, because the drawing code adds the
// pitch class to the index of the first of them. Inserting or reordering a name there would paint
// the wrong key.
const char kKeyboardGraphicNames[16][32] = {"KeyboardBackground",
                                            "KeyboardValue",
                                            "KeyboardHandle",
                                            "key_wp",
                                            "key_cp",
                                            "key_csp",
                                            "key_dp",
                                            "key_dsp",
                                            "key_ep",
                                            "key_fp",
                                            "key_fsp",
                                            "key_gp",
                                            "key_gsp",
                                            "key_ap",
                                            "key_asp",
                                            "key_hp"};
const char* const kBlackPositionNames[5] = {"cs_pos_norm", "ds_pos_norm", "fs_pos_norm",
                                            "gs_pos_norm", "as_pos_norm"};

std::uint32_t keyboardCommand(std::int32_t index) { return AM_MenuCommand::own(index); }

float wholePart(float v) { return std::trunc(v); }

}  // namespace

// --- the shared part --------------------------------------------------------------------------

AM_View_KeyboardBase::AM_View_KeyboardBase(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  countKeys();
}

// Splits the key count into whole octaves of 7 white and 5 black keys, then adds the rest from the
// tables. 61 keys give 5 octaves, 35 white and 25 black keys, and the one key left over makes 36
// white. A negative count is taken as 0. mOctaveCount leaves a partial octave out.
void AM_View_KeyboardBase::countKeys() {
  mOctaveCount = mWhiteCount = mBlackCount = 0;
  std::int32_t n = std::max(mKeyCount, 0);
  for (std::int32_t i = 0; n >= 12 && i < 12; ++i) {
    n -= 12;
    ++mOctaveCount;
    mWhiteCount += 7;
    mBlackCount += 5;
  }
  // The loop stops after 12 octaves, so more than 12 keys can be left over; the cap keeps the
  // index inside the 13 entries of the tables.
  n = std::min(n, 12);
  mWhiteCount += kWhiteBelow[n];
  mBlackCount += kBlackBelow[n];
}

void* AM_View_KeyboardBase::getCurrentValuePtr(std::int32_t /*port*/) { return &mInternalKey; }

// The second press of a quick pair counts as a press of its own. On a key that is already sounding
// it therefore releases the note, by the rule in playNote.
void AM_View_KeyboardBase::mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) {
  mouseDown(point, modifiers);
}

// One bit for each note, lowest bit first: note 60 is bit 4 of byte 7. The range test comes first
// because the note indexes the array.
bool AM_View_KeyboardBase::isPressed(std::int32_t note) const {
  return note >= 0 && note < 128 && (mPressed[note / 8] >> (note % 8)) & 1u;
}

// Keeps a local copy of the first four ports only. The pressed-key bitmap is not a float and
// reaches mPressed through timer; the quantize mask is handled by KeyboardV2 itself.
void AM_View_KeyboardBase::storeMirror(std::int32_t port, const void* value) {
  if (!value) return;
  const float v = *static_cast<const float*>(value);
  switch (port) {
    case kKeyMeter:
      mKeyMeter = v;
      break;
    case kVelMeter:
      mVelMeter = v;
      break;
    case kInternalKey:
      mInternalKey = v;
      break;
    case kInternalVel:
      mInternalVel = v;
      break;
    default:
      break;
  }
}

// Polls instead of waiting for messages: values are compared with the mirrors, and a repaint is
// asked for only when one differs. A hidden control skips the work and catches up on its first
// tick after it is shown.
void AM_View_KeyboardBase::timer() {
  if (!isVisible(true) || !mViewMan) return;
  AM_View_Interface* provider = viewParts()->values();
  if (!provider) return;
  bool changed = false;
  // Indexed by port number, which works because the key and velocity meters are ports 0 and 1.
  float* mirrors[2] = {&mKeyMeter, &mVelMeter};
  for (std::int32_t port : {kKeyMeter, kVelMeter}) {
    const ParameterInfo* parameter = mPorts[port].parameter;
    const auto* live =
        parameter
            ? static_cast<const float*>(provider->getParameterValuePointer(parameter->ParamID))
            : nullptr;
    if (live && *live != *mirrors[port]) {
      *mirrors[port] = *live;
      changed = true;
    }
  }
  if (const ParameterInfo* parameter = mPorts[kKeyPressed].parameter) {
    const auto* live =
        static_cast<const std::uint8_t*>(provider->getParameterValuePointer(parameter->ParamID));
    // A bitmap parameter shorter than 16 bytes is read as far as it goes.
    const std::size_t size =
        std::min<std::size_t>(kBitmapBytes, std::size_t(std::max(parameter->maxValue, 0.0f)));
    if (live) {
      // The audio thread stores the bitmap word by word as it plays: read it the same way.
      std::uint8_t now[kBitmapBytes] = {};
      std::size_t at = 0;
      // An atomic access needs an aligned address. With an unaligned bitmap this block is skipped
      // and the byte loop below reads all of it; otherwise that loop takes only the tail, such as
      // the last 2 bytes of a size of 10.
      if (reinterpret_cast<std::uintptr_t>(live) % alignof(std::uint32_t) == 0) {
        for (; at + 4 <= size; at += 4) {
          const std::uint32_t word =
              std::atomic_ref<std::uint32_t>(
                  *reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(live + at)))
                  .load(std::memory_order_relaxed);
          // Copying the word as raw bytes keeps the memory order of the bitmap, so the byte and
          // bit addressing in isPressed holds on any byte order.
          std::memcpy(now + at, &word, 4);
        }
      }
      for (; at < size; ++at)
        now[at] = std::atomic_ref<std::uint8_t>(const_cast<std::uint8_t&>(live[at]))
                      .load(std::memory_order_relaxed);
      // Only the bytes that were read are compared and stored, so notes beyond a short bitmap keep
      // the state they had.
      if (std::memcmp(now, mPressed, size) != 0) {
        std::memcpy(mPressed, now, size);
        changed = true;
      }
    }
  }
  if (changed) invalidate();
}

// Command 1 and the separator are common to both keyboards; addKeyboardDesignItems lets a derived
// class append its own. When open is false the items are only added and the menu is not shown
// here.
bool AM_View_KeyboardBase::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  beginDesignMenu(point, open);
  viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  viewParts()->menus().addMenuItem(0, keyboardCommand(1), "vertical", 0, AM_ViewMenuItem::kCheckBox,
                                   0);
  addKeyboardDesignItems();
  return open ? viewParts()->menus().showMenu() : true;
}

bool AM_View_KeyboardBase::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                  std::int32_t chosen,
                                                  const AM_ViewMenuItem* item) {
  if (item && ownerTag == AM_ViewMenuItem::kDesignOwnerTag &&
      std::uint32_t(item->value) == keyboardCommand(1))
    return true;  // "vertical" is offered but changes nothing
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

// Ends the held note by sending its key again with velocity 0. mInternalKey keeps its value, which
// KeyboardV2::mouseUp relies on. The arguments are local copies, so the mirrors are not passed out
// by address.
void AM_View_KeyboardBase::releaseHeld() {
  mInternalVel = 0.0f;
  float key = mInternalKey, off = 0.0f;
  setValue(kInternalKey, &key);
  setValue(kInternalVel, &off);
}

// A press works as a toggle. A key that sounds is sent with velocity 0; any other key first
// releases the note this keyboard holds and then starts. With 60 held, a click on 64 sends 60 at 0
// and then 64 at its velocity. Notes outside 0 to 127 are ignored, and the velocity is clamped to
// the same range.
void AM_View_KeyboardBase::playNote(std::int32_t note, float velocity) {
  if (note < 0 || note > 127) return;
  velocity = std::clamp(velocity, 0.0f, 127.0f);
  // A click on a sounding key releases it: one the engine reports, or the keyboard's own held
  // note (an engine that publishes no held keys would otherwise keep it sounding for good).
  const bool ownHeld = mInternalVel > 0.5f && truncToInt(mInternalKey) == note;
  if (isPressed(note) || ownHeld)
    velocity = 0.0f;
  else if (mInternalVel > 0.5f)
    releaseHeld();
  // The key goes out before the velocity, because a velocity belongs to the key stored last;
  // KeyboardV2::setParameterValue pairs them in this way.
  float key = float(note);
  setValue(kInternalKey, &key);
  setValue(kInternalVel, &velocity);
}

// --- Keyboard ---------------------------------------------------------------------------------

const AM_ControlTraits AM_View_Keyboard::kTraits{
    .typeName = "Keyboard",
    .designMenuOrder = 270,
    .defaultWidth = 720,
    .defaultHeight = 108,
    .caption = AM_CaptionPlacement::kCentredBelow,
    .ports = std::span(kKeyboardPorts).first(5),
    .colourSlots = std::span(kKeyboardColourNames).first(3),
    .graphicSlots = kKeyboardGraphicNames,
    .inTimerChain = true};

AM_View_Keyboard::AM_View_Keyboard(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_KeyboardBase(viewMan, bounds) {
  setup(kTraits);
  updateGeometry();
}

// Computes the key sizes and, in mKeyOffsets, where each pitch class begins in the upper part of
// the keys. These are hit zones, not the left edges of the white keys: with an octave 140 wide a
// white key is 20 and a black one 13, C sharp begins at 13 and D at 26, although the white key D
// begins at 20. The offsets must rise from entry to entry, since keyAt searches them in order.
void AM_View_Keyboard::updateGeometry() {
  countKeys();
  mWhiteWidth = mWhiteCount > 0 ? mBounds.width / float(mWhiteCount) : 0.0f;
  mOctaveWidth = 7.0f * mWhiteWidth;
  mBlackWidth = mOctaveWidth * 7.85714f * 0.01f + 2.0f;
  float* o = mKeyOffsets;
  o[0] = 0.0f;
  o[1] = mOctaveWidth * 0.09285714f;
  o[2] = o[1] + mBlackWidth;
  o[3] = mOctaveWidth * 0.25f;
  o[4] = o[3] + mBlackWidth;
  o[5] = 3.0f * mWhiteWidth;
  o[6] = mOctaveWidth * 0.5142857f;
  o[7] = o[6] + mBlackWidth;
  o[8] = mOctaveWidth * 0.67142856f;
  o[9] = o[8] + mBlackWidth;
  o[10] = mOctaveWidth * 0.8214286f;
  o[11] = o[10] + mBlackWidth;
  // The black keys cover the upper 65 percent, cut to a whole pixel: a height of 108 gives 70.
  // Below this line keyAt sees white keys only.
  mBlackHeight = wholePart(mBounds.height * 0.65f);
}

void AM_View_Keyboard::boundsChanged() { updateGeometry(); }

void AM_View_Keyboard::setParameterValue(std::int32_t port, void* value) {
  storeMirror(port, value);
  AM_ViewControl::setParameterValue(port, value);
}

// Finds the octave first, then the key within it, counting from octave 3, so the left edge is note
// 36. Velocity falls from top to bottom, the reverse of KeyboardV2: at height 108 a white key hit
// at y 80 gives 128 - 94 = 34. The very top gives 128, which playNote clamps to 127. Without a
// usable size the note stays -1, and playNote ignores it.
void AM_View_Keyboard::keyAt(const AM_Point& point, std::int32_t& note, float& velocity) const {
  note = -1;
  velocity = 0.0f;
  if (mOctaveWidth <= 0.0f || mBounds.height <= 0.0f) return;
  float x = point.x - mBounds.x;
  std::int32_t d = 3;
  if (x > mOctaveWidth) {
    // As many whole octaves as leave x in (0, octave width]: a point exactly an octave in stays
    // in that octave (its B).
    const std::int32_t octaves = truncToInt(std::ceil(x / mOctaveWidth)) - 1;
    x -= float(octaves) * mOctaveWidth;
    d += octaves;
  }
  const float y = point.y - mBounds.y;
  std::int32_t pitchClass;
  float height = mBounds.height;
  if (y > mBlackHeight) {
    // At the right edge of an octave the division gives 7, which the range limit turns into 6, the
    // B.
    pitchClass = kWhitePitchClasses[truncToRange(x / mWhiteWidth, 0, 6)];
  } else {
    // The key is the one before the first offset greater than x. With an octave of 140 and x at
    // 30, the first greater offset is 35 at index 3, so the result is 2, D. B has no offset after
    // it and is therefore the starting value.
    pitchClass = 11;
    for (std::int32_t k = 1; k < 12; ++k)
      if (mKeyOffsets[k] > x) {
        pitchClass = k - 1;
        break;
      }
    // A black key spreads the velocity range over its own shorter height, so its lower end is as
    // soft as that of a white key.
    if (kIsBlack[pitchClass]) height = mBlackHeight;
  }
  note = 12 * d + pitchClass;
  velocity = height > 0.0f ? 128.0f - wholePart(y * 127.0f / height) : 0.0f;
}

bool AM_View_Keyboard::mouseDown(const AM_Point& point, std::uint32_t /*modifiers*/) {
  std::int32_t note;
  float velocity;
  keyAt(point, note, velocity);
  playNote(note, velocity);
  return false;
}

void AM_View_Keyboard::mouseUp(const AM_Point& point, std::uint32_t modifiers) {
  mouseDrag(point, modifiers);
}

// The order of painting matters: background, fill colour, borders, pressed keys, and last the
// overlay graphic that lies on top of them all. Each part is left out when its colour or graphic
// is not set.
void AM_View_Keyboard::draw(AM_Context* context) {
  if (!context) return;
  const float x0 = mBounds.x, y0 = mBounds.y, h = mBounds.height;
  if (AM_Graphic* background = getGraphic(kBackgroundGraphic))
    background->paint(context, mBounds, 1.0f);
  if (AM_Colour* fill = getColour(0)) {
    context->setPaintColour(fill);
    context->fillRect(mBounds);
  }
  const std::int32_t metered = truncToInt(mKeyMeter);
  if (AM_Colour* border = getColour(1)) {
    context->setPaintColour(border);
    const float ww = mWhiteCount > 0 ? mBounds.width / float(mWhiteCount) : 0.0f;
    const float bottom = y0 + h - 1.5f;
    // Share of the height at which the line on the left of a white key starts. C and F have no
    // black key on that side, so their line runs from the top; the others begin where the black
    // key ends.
    static const float kLeftEdge[7] = {0.0f, 0.65f, 0.65f, 0.0f, 0.65f, 0.65f, 0.65f};
    for (std::int32_t j = 0; j < mWhiteCount; ++j) {
      const std::int32_t note = 12 * (j / 7 + 3) + kWhitePitchClasses[j % 7];
      const float x = float(j) * ww + x0 + 0.5f;
      context->drawLine({x, y0 + wholePart(h * kLeftEdge[j % 7]) + 0.5f}, {x, bottom}, 1.0f);
      // The key that the meter names is marked by a bottom line of width 4 instead of 1; the black
      // keys below do the same.
      context->drawLine({x + ww - 2.0f, bottom}, {x, bottom}, note == metered ? 4.0f : 1.0f);
    }
    // Left edges of the black keys in percent of an octave, the same proportions that
    // updateGeometry uses for its hit zones. A change in one place needs the same change in the
    // other, or clicks and drawing drift apart.
    static const float kBlackLeft[5] = {9.285714f, 25.0f, 51.42857f, 67.14286f, 82.14286f};
    const float blackBottom = wholePart(h * 0.65f) + y0 - 0.5f;
    for (std::int32_t j = 0; j < mBlackCount; ++j) {
      const std::int32_t note = 12 * (j / 5 + 3) + kBlackPitchClasses[j % 5];
      const float x =
          float(j / 5) * mOctaveWidth + x0 + mOctaveWidth * kBlackLeft[j % 5] * 0.01f - 0.5f;
      context->drawLine({x, y0 + 0.5f}, {x, blackBottom}, 1.0f);
      context->drawLine({x + mOctaveWidth * 0.0785714f - 2.0f, blackBottom}, {x, blackBottom},
                        note == metered ? 4.0f : 1.0f);
    }
  }
  // Stops before note 96, the C above five octaves, which has a graphic of its own and is painted
  // after the loop.
  for (std::int32_t n = kLowestNote; n < 96; ++n) {
    if (!isPressed(n)) continue;
    const std::int32_t s = n % 12;
    AM_Graphic* pressed = getGraphic(kPressedGraphic + s);
    if (!pressed) continue;
    // White keys are placed by their index times the white width, because mKeyOffsets holds the
    // start of their hit zone, which lies right of the visible edge for keys such as D. The
    // graphic is painted at its own size and not scaled to the bounds.
    const float offset =
        kIsBlack[s] ? mKeyOffsets[s] - 1.0f : float(kIndexAmongColour[s]) * mWhiteWidth;
    const float x = float(n / 12 - 3) * mOctaveWidth + x0 + offset;
    pressed->paint(context, AM_Rect{x, y0, pressed->getWidth(), pressed->getHeight()}, 1.0f);
  }
  if (AM_Graphic* top = getGraphic(kTopKeyGraphic); top && isPressed(96))
    top->paint(context, AM_Rect{5.0f * mOctaveWidth + x0, y0, top->getWidth(), top->getHeight()},
               1.0f);
  if (AM_Graphic* overlay = getGraphic(kValueGraphic)) overlay->paint(context, mBounds, 1.0f);
}

// --- KeyboardV2 -------------------------------------------------------------------------------

const AM_ControlTraits AM_View_KeyboardV2::kTraits{.typeName = "KeyboardV2",
                                                   .designMenuOrder = 280,
                                                   .defaultWidth = 720,
                                                   .defaultHeight = 108,
                                                   .caption = AM_CaptionPlacement::kCentredBelow,
                                                   .ports = kKeyboardPorts,
                                                   .colourSlots = kKeyboardColourNames,
                                                   .graphicSlots = kKeyboardGraphicNames,
                                                   .inTimerChain = true};

AM_View_KeyboardV2::AM_View_KeyboardV2(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_KeyboardBase(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  // Every bit set: draw uses this in place of the pressed keys while the control is edited, so all
  // key graphics can be seen and placed.
  std::memset(mAllKeys, 0xFF, sizeof mAllKeys);
  // The properties hold pointers to the position fields, so the black keys can be moved through
  // them. The current field value is passed along as well.
  for (std::int32_t i = 0; i < 5; ++i)
    mProperties[i] = AM_View_Property::makeFloat(kBlackPositionNames[i], &mBlackPositions[i], 0, 1,
                                                 mBlackPositions[i], 0.001f);
  mProperties[5] =
      AM_View_Property::makeFloat("velocityEffectOnAlpha", &mVelocityEffect, 0, 1, 0, 0.01f);
  updateKeyGeometry();
}

// Scales everything from the graphics. With a top key 20 wide and 108 high, a background 720 wide
// and bounds 216 high, the scale is 2, a white key is 40 wide, the background holds 36 white keys,
// and 61 keys are drawn: five octaves and the closing C. If either graphic is absent or the top
// key has no size, the former values stay.
void AM_View_KeyboardV2::updateKeyGeometry() {
  AM_Graphic* topKey = getGraphic(kTopKeyGraphic);
  AM_Graphic* background = getGraphic(kBackgroundGraphic);
  if (topKey && background && topKey->getHeight() > 0.0f && topKey->getWidth() > 0.0f) {
    mGraphicScale = mBounds.height / topKey->getHeight();
    mBackgroundWhiteKeys = std::int32_t(wholePart(background->getWidth() / topKey->getWidth()));
    mDrawnKeyCount = std::min(12 * (mBackgroundWhiteKeys / 7), 12 * 7) + 1;
    mWhiteWidth = topKey->getWidth() * mGraphicScale;
    mOctaveWidth = 7.0f * mWhiteWidth;
  }
  if (AM_Graphic* black = getGraphic(kPressedGraphic + 1))
    mBlackWidth = black->getWidth() * mGraphicScale;
  for (std::int32_t i = 0; i < 7; ++i) mKeyOffsets[kWhitePitchClasses[i]] = float(i) * mWhiteWidth;
  // A position is the centre of the black key as a share of the octave, so half the key width is
  // taken off to get the left edge. This needs the octave and black widths computed above.
  for (std::int32_t i = 0; i < 5; ++i)
    mKeyOffsets[kBlackPitchClasses[i]] = mOctaveWidth * mBlackPositions[i] - mBlackWidth * 0.5f;
  mBlackHeight = wholePart(mBounds.height * relativeBlackHeight());
}

void AM_View_KeyboardV2::boundsChanged() {
  countKeys();
  updateKeyGeometry();
}

// Once a parameter is bound to the quantize port, the dots are drawn and take clicks; before that
// a click on them plays the key.
void AM_View_KeyboardV2::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  if (port == kQuantizePort && parameter) mQuantizeBound = true;
  AM_ViewControl::connectParameterPort(port, parameter);
}

// Stores the velocity as a share of 127 for drawKey, which can turn it into opacity.
void AM_View_KeyboardV2::setKeyVelocity(float note, float velocity) {
  const float index = wholePart(note);
  // Only notes the table has: an engine value outside 0..127 indexes nothing.
  if (index >= 0.0f && index < 128.0f) mKeyVelocity[std::int32_t(index)] = velocity / 127.0f;
}

void AM_View_KeyboardV2::setParameterValue(std::int32_t port, void* value) {
  if (value) {
    const float v = *static_cast<const float*>(value);
    // The mirrors are updated first, and a velocity is then filed under the key stored last. A key
    // has to arrive before its velocity, or the value lands on the previous note.
    storeMirror(port, value);
    if (port == kVelMeter) setKeyVelocity(mKeyMeter, v);
    if (port == kInternalVel) setKeyVelocity(mInternalKey, v);
    if (port == kQuantizePort) {
      mQuantizeMask = roundToInt(v);
      invalidate();
    }
  }
  AM_ViewControl::setParameterValue(port, value);
}

// Unlike Keyboard, a point exactly one octave in belongs to the next octave. With an octave of
// 140, x at 700 gives octave 8 and note 96. Returns -1 while the key widths are unknown.
std::int32_t AM_View_KeyboardV2::keyAtPoint(const AM_Point& point) const {
  if (mOctaveWidth <= 0.0f || mWhiteWidth <= 0.0f) return -1;
  float x = point.x - mBounds.x;
  const float y = point.y - mBounds.y;
  std::int32_t d = 3;
  if (x >= mOctaveWidth) {
    const std::int32_t octaves = truncToInt(std::floor(x / mOctaveWidth));
    x -= float(octaves) * mOctaveWidth;
    d += octaves;
  }
  // The closing C has no black key beside it, so its upper part must not be searched for C sharp.
  const bool topC = d - 3 == mBackgroundWhiteKeys / 7 && x < mWhiteWidth;
  if (y > mBlackHeight || topC)
    return 12 * d + kWhitePitchClasses[truncToRange(x / mWhiteWidth, 0, 6)];
  for (std::int32_t i = 0; i < 11; ++i) {
    const float width = kIsBlack[i] ? mBlackWidth : mWhiteWidth;
    if (x < mKeyOffsets[i] || x > mKeyOffsets[i] + width) continue;
    // A white key gives way where the next key already begins. With C 20 wide and C sharp starting
    // at 13, x at 15 lies in both and goes to C sharp.
    if (!kIsBlack[i] && !(mKeyOffsets[i + 1] > x)) continue;
    return 12 * d + i;
  }
  return 12 * d + 11;
}

// Velocity rises from 0 at the top of the key to 127 at its lower end, measured over the height of
// the key's own colour. Half way down a white key 108 high gives 63.
float AM_View_KeyboardV2::velocityAtPoint(std::int32_t note, float y) const {
  const float h = isBlackNote(note) ? mBlackHeight : mBounds.height;
  if (h <= 0.0f) return 0.0f;
  return std::clamp(wholePart((y - mBounds.y) * 127.0f / h), 0.0f, 127.0f);
}

void AM_View_KeyboardV2::sendMask() {
  float mask = float(mQuantizeMask);
  setValue(kQuantizePort, &mask);
}

// Looks for a dot first, and only if none is hit plays a note. A context click on a dot opens the
// scale menu, a plain click flips that pitch class in the mask. mChosenDot outlives this call
// because applyScale later uses it as the root.
bool AM_View_KeyboardV2::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  mChosenDot = -1;
  if (mQuantizeBound)
    for (std::int32_t i = 0; i < 12; ++i)
      if (mDots[i].width > 0.0f && rectContainsPoint(mDots[i], point)) {
        mChosenDot = i;
        break;
      }
  if (modifierHeld(modifiers, AM_Modifier::kContextClick) && mChosenDot >= 0 && mViewMan) {
    AM_IViewParts& v = *viewParts();
    v.menus().beginMenu(this, point, 0);
    for (std::int32_t i = 0; i < kKeyboardScaleCount; ++i)
      v.menus().addMenuItem(0, keyboardCommand(i), keyboardScaleTable[i].name, 0,
                            AM_ViewMenuItem::kCheckBox, 0);
    v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
    v.menus().addMenuItem(0, keyboardCommand(kClearCommand), "Clear", 0, 0, 0);
    v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
    buildParameterMenu(0);
    return v.menus().showMenu();
  }
  if (mChosenDot < 0) {
    const std::int32_t note = keyAtPoint(point);
    if (note < 0 || !mPorts[kInternalKey].parameter || !mPorts[kInternalVel].parameter) return true;
    playNote(note, velocityAtPoint(note, point.y));
    return true;
  }
  // Bit 0 stands for C and bit 11 for B, so a click on the E dot flips bit 4, worth 16.
  mQuantizeMask ^= 1 << mChosenDot;
  sendMask();
  return false;
}

// Slides from key to key: when the pointer reaches a new note, the held one is released before the
// next starts. Movement within the same key is ignored, which prevents repeated triggering. Only x
// is checked against the bounds; velocityAtPoint clamps the effect of y.
void AM_View_KeyboardV2::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!(point.x > mBounds.x && point.x < mBounds.x + mBounds.width)) return;
  const std::int32_t note = keyAtPoint(point);
  if (note < 0 || note > 127 || float(note) == mInternalKey) return;
  if (!mPorts[kInternalKey].parameter || !mPorts[kInternalVel].parameter) return;
  if (mInternalVel > 0.5f) releaseHeld();
  mInternalVel = velocityAtPoint(note, point.y);
  float key = float(note), velocity = mInternalVel;
  setValue(kInternalKey, &key);
  setValue(kInternalVel, &velocity);
}

void AM_View_KeyboardV2::mouseUp(const AM_Point& point, std::uint32_t modifiers) {
  // In mode 1 the note ends with the mouse button; otherwise it is held until a later press or
  // drag ends it. releaseHeld leaves mInternalKey unchanged, so the drag call below returns early
  // on the same key and does not start it again.
  if (mControlMode == 1 && mInternalVel > 0.5f) releaseHeld();
  mouseDrag(point, modifiers);
}

// Walks the pattern and marks each half step reached above the root, then rotates the result to
// the chosen dot. Blues reaches 3, 5, 6, 7, 10 and 12; with D (2) as the root the mask holds pitch
// classes 2, 5, 7, 8, 9 and 0, which is 933.
void AM_View_KeyboardV2::applyScale(const AM_KeyboardScale& scale) {
  std::int32_t notes[13] = {1};
  std::int32_t current = 0, factor = 1;
  for (const char* c = scale.pattern; *c && c < scale.pattern + sizeof scale.pattern; ++c) {
    std::int32_t step = 0;
    if (*c == 'H')
      step = factor;
    else if (*c == 'W')
      step = 2 * factor;
    else if (*c >= '2' && *c <= '9')
      factor = *c - '0';
    if (step == 0) continue;
    current += step;
    factor = 1;
    // Checked after each step: no pattern writes past the twelfth half step.
    if (current > 12) {
      AM_STD::debugPrintf("current > 12");
      break;
    }
    notes[current] = 1;
  }
  if (notes[12] != 1) AM_STD::debugPrintf("ALERT! NotesSet[ 12 ] != 1");
  // Without a chosen dot the root is C. Entry 12 is the root an octave higher, so the loop below
  // leaves it out.
  const std::int32_t root = std::max(mChosenDot, 0);
  std::int32_t mask = 0;
  for (std::int32_t k = 0; k < 12; ++k)
    if (notes[k]) mask |= 1 << ((root + k) % 12);
  mQuantizeMask = mask;
  sendMask();
}

void AM_View_KeyboardV2::addKeyboardDesignItems() {
  viewParts()->menus().addMenuItem(0, keyboardCommand(2), "NoteOffOnMouseUp", 0,
                                   AM_ViewMenuItem::checkedIf(mControlMode == 1), 0);
}

// The owner tag has to be tested with the index, since both menus number their commands from the
// same range: index 2 switches the mouse-up mode in the design menu but picks Melodic Minor in the
// scale menu. Whatever is not handled here goes to the base, including "vertical".
bool AM_View_KeyboardV2::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (item && AM_MenuCommand::isKind(item->value, AM_MenuCommand::kOwn)) {
    const std::int32_t index = AM_MenuCommand::decode(item->value).argument;
    if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag && index == 2) {
      mControlMode = mControlMode == 1 ? 0 : 1;
      AM_STD::debugPrintf("controlMode = %d", mControlMode);
      return true;
    }
    if (ownerTag == 0 && index == kClearCommand) {
      mQuantizeMask = 0;
      sendMask();
      return true;
    }
    if (ownerTag == 0 && index >= 0 && index < kKeyboardScaleCount) {
      const AM_KeyboardScale& scale = keyboardScaleTable[index];
      AM_STD::debugPrintf("Setting key %d to %s - %s", mChosenDot, scale.name, scale.pattern);
      applyScale(scale);
      return true;
    }
  }
  return AM_View_KeyboardBase::performEditMenuCommand(point, ownerTag, chosen, item);
}

void AM_View_KeyboardV2::drawKey(AM_Context* context, AM_Graphic* graphic, const AM_Rect& rect,
                                 std::int32_t note) {
  // Blends between full opacity and the key's velocity. An effect of 0 always gives 1, an effect
  // of 1 gives the velocity itself, and 0.5 with a velocity of 0.5 gives 0.75.
  const float alpha = mVelocityEffect * keyVelocity(note) + (1.0f - mVelocityEffect);
  graphic->paint(context, rect, 1.0f, 0.0f, alpha, nullptr, nullptr);
}

void AM_View_KeyboardV2::draw(AM_Context* context) {
  if (!context) return;
  const bool editing = (mEditFlags & kFlagEditable) != 0;
  // While the control is edited the geometry is worked out again on each paint, so a replaced
  // graphic takes effect at once.
  if (editing) updateKeyGeometry();
  const std::uint8_t* keys = editing ? mAllKeys : mPressed;
  auto held = [&](std::int32_t n) { return n >= 0 && n < 128 && ((keys[n / 8] >> (n % 8)) & 1u); };
  if (AM_Graphic* background = getGraphic(kBackgroundGraphic))
    background->paint(context, mBounds, 1.0f);
  float dot[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  if (AM_Colour* quantize = getColour(kQuantizeColour))
    dot[0] = quantize->red(), dot[1] = quantize->green(), dot[2] = quantize->blue(),
    dot[3] = quantize->alpha();
  // The last key drawn: 61 keys give note 96. It is left out of the loop and painted afterwards
  // with the top key graphic.
  const std::int32_t top = 35 + mDrawnKeyCount;
  for (std::int32_t n = kLowestNote; n < top; ++n) {
    const std::int32_t s = n % 12;
    AM_Graphic* g = getGraphic(kPressedGraphic + s);
    if (!g) continue;
    const float width = kIsBlack[s] ? mBlackWidth : mWhiteWidth;
    const float height = g->getHeight() * mGraphicScale;
    const float x = float(n / 12 - 3) * mOctaveWidth + mBounds.x + mKeyOffsets[s];
    if (held(n)) drawKey(context, g, AM_Rect{x, mBounds.y, width, height}, n);
    if (n >= kLowestNote + 12) continue;
    // A square as wide as the key at the lower end of its graphic. It is recorded for the lowest
    // octave even when no dot is drawn, and a pitch class without a graphic gets none. A set bit
    // shows as a filled circle, a clear one as a faint ring.
    mDots[s] = AM_Rect{x, mBounds.y + height - width, width, width};
    if (!mQuantizeBound) continue;
    const AM_Point centre{x + width * 0.5f, mBounds.y + height - width * 0.5f};
    if (mQuantizeMask & (1 << s)) {
      context->setPaintRGBA(dot[0], dot[1], dot[2], dot[3]);
      context->fillCircle(centre, 5.0f);
    } else {
      context->setPaintRGBA(dot[0], dot[1], dot[2], dot[3] * 0.5f);
      context->strokeCircle(centre, 4.0f, 2.0f);
    }
  }
  if (AM_Graphic* topKey = getGraphic(kTopKeyGraphic); topKey && held(top)) {
    const float x = float(top / 12 - 3) * mOctaveWidth + mBounds.x +
                    float(kIndexAmongColour[mDrawnKeyCount % 12]) * mWhiteWidth;
    drawKey(context, topKey,
            AM_Rect{x, mBounds.y, topKey->getWidth() * mGraphicScale,
                    topKey->getHeight() * mGraphicScale},
            top);
  }
}

void AM_View_KeyboardV2::drawLockOverlay(AM_Context* context, const AM_Rect& /*rect*/) {
  if (!mQuantizeBound) return;
  const AM_Rect& first = mDots[0];
  const AM_Rect& last = mDots[11];
  const float bottom = mDots[1].y + mDots[1].height;
  AM_ViewControl::drawLockOverlay(
      context, AM_Rect{first.x, last.y, last.x + last.width - first.x, bottom - last.y});
}

void AM_View_KeyboardV2::writeSetupLines(std::string* out) {
  AM_ViewControl::writeSetupLines(out);
  if (!out) return;
  const char* name = getName();
  for (std::int32_t i = 0; i < 5; ++i)
    appendPropertyLine(*out, name, kBlackPositionNames[i], 0, "%f", double(mBlackPositions[i]));
  appendPropertyLine(*out, name, "controlMode", 0, "%d", mControlMode);
  // The value is written only when it lies strictly between 0 and 1.
  if (mRelHeight > 0.0f && mRelHeight < 1.0f)
    appendPropertyLine(*out, name, "RelHeightSeparation", 0, "%f", double(mRelHeight));
}

// Text that does not start with a number leaves the field as it was. The geometry is computed
// again because the black positions and the relative height feed into it, and the base class
// receives each property as well, including those handled here.
void AM_View_KeyboardV2::setProperty(const char* name, std::int32_t id, const char* value) {
  if (name && value) {
    float* target = nullptr;
    for (std::int32_t i = 0; i < 5; ++i)
      if (std::strcmp(name, kBlackPositionNames[i]) == 0) target = &mBlackPositions[i];
    if (std::strcmp(name, "velocityEffectOnAlpha") == 0) target = &mVelocityEffect;
    if (std::strcmp(name, "RelHeightSeparation") == 0) target = &mRelHeight;
    if (target) std::sscanf(value, "%f", target);
    if (std::strcmp(name, "controlMode") == 0) std::sscanf(value, "%d", &mControlMode);
  }
  updateKeyGeometry();
  invalidate();
  AM_ViewControl::setProperty(name, id, value);
}
