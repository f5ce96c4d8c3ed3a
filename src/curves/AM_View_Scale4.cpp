/*
 * Converts between a block of packed 7-bit points and pixels, and lets the mouse edit the curve
 * that is shown. Incoming values fill mBlock and are also kept whole in mSendBuffer; a drag
 * rewrites the words behind xWord() and yWord(), and sendBlock() merges them into that buffer and
 * passes it to the base class. mVelocityMode chooses the pair of words used for hit tests, drags
 * and drawing, so all three agree on what is on screen. mouseDown() must pick a point before
 * mouseDrag() does anything, and mInfoX and mInfoY must be set before a send because the info text
 * is made from them.
 */
#include "AM_View_Scale4.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_CurveParts.h"
#include "AM_FieldText.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_NearestPoint.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

const std::uint32_t kScaleTypes[] = {0x304};
// The ids 0 and 1 match Port's kScale and kMeter, which this class uses to index mPorts and to
// tell the ports apart.
const ParameterPortDescription kScalePorts[] = {{0, "Scale", 1, kScaleTypes},
                                                {1, "Meter", 1, AM_CurveParts::kMeterTypes}};
const char* const kNoteNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                    "F#", "G",  "G#", "A",  "A#", "B"};
constexpr float kCaptureSquared = 49.0f;  // 7 pixels

}  // namespace

const AM_ControlTraits AM_View_Scale4::kTraits{.typeName = "Scale4",
                                               .designMenuOrder = 520,
                                               .defaultWidth = 132,
                                               .defaultHeight = 68,
                                               .caption = AM_CaptionPlacement::kCentredBelow,
                                               .ports = kScalePorts,
                                               .colourSlots = AM_CurveParts::kColourNames,
                                               .graphicSlots = AM_CurveParts::kGraphicNames};

AM_View_Scale4::AM_View_Scale4(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  // Each entry gets the address of the member that draw() reads, so the member is the one place
  // where the setting is held.
  mProperties[0] = AM_View_Property::makeFloat("line width", &mLineWidth, 1, 10, 1, 0.1f);
  mProperties[1] = AM_View_Property::makeFloat("dot size", &mDotSize, 3, 10, 5, 0.1f);
  mProperties[2] =
      AM_View_Property::makeInt("dot shape", &mDotShape, 0, 1, 0, AM_CurveParts::kDotShapeNames, 2);
}

void AM_View_Scale4::setVelocityMode(bool on) {
  mVelocityMode = on;
  // Hover and drag are point numbers in the curve that was shown, so they are dropped. A drag in
  // progress ends here, since mouseDrag() ignores a negative mDragged.
  mHovered = mDragged = -1;
  invalidate();
}

// --- the block --------------------------------------------------------------------------------

void AM_View_Scale4::setParameterValue(std::int32_t port, void* value) {
  if (port == kScale) {
    const ParameterInfo* parameter = mPorts[kScale].parameter;
    // The value may be this control's own send buffer coming back from setValue(). Assigning a
    // vector from its own storage is undefined, and mBlock already holds that data, so the copy is
    // skipped.
    if (parameter && value && value != static_cast<void*>(mSendBuffer.data())) {
      const std::size_t size = AM_CurveParts::blockSize(parameter);
      // A short parameter replaces the front of the block and leaves the rest as it was: with 8
      // bytes the key words change and the velocity words stay.
      std::memcpy(&mBlock, value, std::min(size, sizeof mBlock));
      const auto* bytes = static_cast<const unsigned char*>(value);
      mSendBuffer.assign(bytes, bytes + size);
    }
  } else if (port != kMeter) {
    return;
  }
  AM_ViewControl::setParameterValue(port, value);
}

void AM_View_Scale4::sendBlock() {
  // Every byte the control writes has bit 7 clear.
  for (std::uint32_t* word : {&mBlock.keyX, &mBlock.keyY, &mBlock.velocityX, &mBlock.velocityY})
    *word &= 0x7F7F7F7Fu;
  const std::size_t size = AM_CurveParts::blockSize(mPorts[kScale].parameter);
  // The receiver reads the parameter's whole size from what it is handed.
  mSendBuffer.resize(std::max(size, sizeof mBlock));
  std::memcpy(mSendBuffer.data(), &mBlock, sizeof mBlock);
  setValue(kScale, mSendBuffer.data());
}

// Passes the value on to the provider and then refreshes the info display. Without a bound
// parameter or a provider neither happens.
void AM_View_Scale4::sendParameterValue(std::int32_t port, void* value) {
  const ParameterInfo* parameter =
      port >= 0 && port < mPortCount ? mPorts[port].parameter : nullptr;
  AM_View_Interface* provider = viewInterface();
  if (!parameter || !provider) return;
  provider->view_setParameter(parameter->ParamID, value);
  showPointInfo(port, mInfoX, mInfoY);
}

void AM_View_Scale4::showPointInfo(std::int32_t port, std::int32_t x, std::int32_t y) {
  const ParameterInfo* parameter =
      port >= 0 && port < mPortCount ? mPorts[port].parameter : nullptr;
  char text[40];
  // The clamp keeps x % 12 a valid index into kNoteNames. Key 60 gives index 0 and octave 60 / 12
  // - 3 = 2, so it reads "C2".
  x = std::clamp(x, 0, 127);
  if (mVelocityMode)
    AM_STD::sprintf(text, "Vel%d -> %d", x, y);
  else
    AM_STD::sprintf(text, "%s%d -> %d", kNoteNames[x % 12], x / 12 - 3, y);
  AM_CurveParts::publishInfo(viewParts(), parameter, mVelocityMode ? "Velocity Scale" : "Key Scale",
                             text);
}

// --- geometry ---------------------------------------------------------------------------------

AM_Rect AM_View_Scale4::graphArea() const {
  // Bounds narrower or lower than 10 give a negative size here, which is why mouseDrag() tests the
  // size before dividing by it.
  return AM_Rect{mBounds.x + 5.0f, mBounds.y + 5.0f, mBounds.width - 10.0f, mBounds.height - 10.0f};
}

AM_Point AM_View_Scale4::velocityPointToScreen(std::uint32_t xWord, std::uint32_t yWord,
                                               std::int32_t point) const {
  const AM_Rect a = graphArea();
  const float vx = float(AM_ScaleBlock::at(xWord, point));
  const float vy = float(AM_ScaleBlock::at(yWord, point));
  // Screen y grows downwards, so value 127 is the top edge and 0 the bottom edge.
  return AM_Point{vx / 127.0f * a.width + a.x, (1.0f - vy / 127.0f) * a.height + a.y};
}

AM_Point AM_View_Scale4::keyPointToScreen(std::uint32_t xWord, std::uint32_t yWord,
                                          std::int32_t point) const {
  const AM_Rect a = graphArea();
  const std::int32_t vx = AM_ScaleBlock::at(xWord, point);
  // The axis shows keys 20 to 110. Keys outside are drawn at the nearest edge while the block
  // keeps their real value; key 65 lies in the middle at 45 / 90.
  const float k = vx < 20 ? 0.0f : vx > 110 ? 90.0f : float(vx - 20);
  const float vy = float(AM_ScaleBlock::at(yWord, point));
  return AM_Point{k / 90.0f * a.width + a.x, (1.0f - vy / 127.0f) * a.height + a.y};
}

AM_Point AM_View_Scale4::pointOnScreen(std::int32_t point) const {
  return mVelocityMode ? velocityPointToScreen(mBlock.velocityX, mBlock.velocityY, point)
                       : keyPointToScreen(mBlock.keyX, mBlock.keyY, point);
}

std::int32_t AM_View_Scale4::pointNear(const AM_Point& at) const {
  return nearestPoint(
      4, [&](std::int32_t n) { return squaredDistance(pointOnScreen(n), at); }, kCaptureSquared,
      AM_PointPick::kNotFartherThanRadius);
}

// --- mouse ------------------------------------------------------------------------------------

bool AM_View_Scale4::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) return false;
  mMouse = point;
  mDragged = pointNear(point);
  if (mDragged < 0) return false;
  // Starts from the point's own position and not the pointer's, so a press a few pixels beside the
  // point does not make it jump.
  mDragPosition = pointOnScreen(mDragged);
  mInfoX = AM_ScaleBlock::at(xWord(), mDragged);
  mInfoY = AM_ScaleBlock::at(yWord(), mDragged);
  // Sends the block although no point has moved yet.
  sendBlock();
  return true;
}

void AM_View_Scale4::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (mDragged < 0 || mDragged > 3) return;
  // Adds up pointer movement without holding it to the graph. After an overshoot the pointer has
  // to come back the same distance before the point leaves the edge.
  mDragPosition.x += point.x - mMouse.x;
  mDragPosition.y += point.y - mMouse.y;
  mMouse = point;
  const AM_Rect a = graphArea();
  const float fx = a.width > 0.0f ? (mDragPosition.x - a.x) / a.width : 0.0f;
  const float fy = a.height > 0.0f ? (mDragPosition.y - a.y) / a.height : 0.0f;
  // The pointer may be far outside: clamp before the whole-number conversion.
  const auto whole = [](float v) { return std::int32_t(std::trunc(std::clamp(v, -1e6f, 1e6f))); };
  // Halfway across, a velocity is trunc(63.5) = 63 and a key is 21 + 44 = 65. A dragged key stays
  // within 21 to 109.
  const std::int32_t x = mVelocityMode ? std::clamp(whole(fx * 127.0f), 0, 127)
                                       : std::clamp(21 + whole(fx * 88.0f), 21, 109);
  const std::int32_t y = std::clamp(127 - whole(fy * 127.0f), 0, 127);
  // Works on copies; the block's words are replaced once the points are back in order.
  std::uint32_t xs = AM_ScaleBlock::with(xWord(), mDragged, x);
  std::uint32_t ys = AM_ScaleBlock::with(yWord(), mDragged, y);
  const auto swap = [&](std::int32_t a, std::int32_t b) {
    const std::int32_t ax = AM_ScaleBlock::at(xs, a), ay = AM_ScaleBlock::at(ys, a);
    xs = AM_ScaleBlock::with(AM_ScaleBlock::with(xs, a, AM_ScaleBlock::at(xs, b)), b, ax);
    ys = AM_ScaleBlock::with(AM_ScaleBlock::with(ys, a, AM_ScaleBlock::at(ys, b)), b, ay);
  };
  // Moves the dragged point past neighbours until x is in order again. With 48, 64, 80, 96 and
  // point 0 dragged to 70, it trades places with 64 and mDragged becomes 1, so the next event goes
  // on with the same point. Equal positions do not swap.
  while (mDragged < 3 && AM_ScaleBlock::at(xs, mDragged + 1) < x) {
    swap(mDragged, mDragged + 1);
    ++mDragged;
  }
  while (mDragged > 0 && AM_ScaleBlock::at(xs, mDragged - 1) > x) {
    swap(mDragged, mDragged - 1);
    --mDragged;
  }
  xWord() = xs;
  yWord() = ys;
  mInfoX = x;
  mInfoY = y;
  sendBlock();
}

bool AM_View_Scale4::mouseEntered(const AM_Point& point) {
  mouseHover(point);
  return true;
}

void AM_View_Scale4::mouseHover(const AM_Point& point) {
  const std::int32_t near = pointNear(point);
  // Hover moves arrive often; the info text and the redraw happen when the nearest point changes.
  // Leaving a point clears the highlight but publishes no new text.
  if (near == mHovered) return;
  if (near >= 0)
    showPointInfo(kScale, AM_ScaleBlock::at(xWord(), near), AM_ScaleBlock::at(yWord(), near));
  mHovered = near;
  invalidate();
}

void AM_View_Scale4::mouseExited() {
  if (mHovered < 0) return;
  mHovered = -1;
  invalidate();
}

// --- design menu and description lines --------------------------------------------------------

bool AM_View_Scale4::buildEditMenu(const AM_Point& point, bool open) {
  // With open false the menu is filled but not shown, and the answer is true.
  if (!mViewMan) return false;
  beginDesignMenu(point, open);
  viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  viewParts()->menus().addMenuItem(0, AM_MenuCommand::own(kSecondaryCommand), "secondary", 0,
                                   AM_ViewMenuItem::checkedIf(mVelocityMode), 0);
  return open ? viewParts()->menus().showMenu() : true;
}

bool AM_View_Scale4::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                            std::int32_t chosen, const AM_ViewMenuItem* item) {
  // The owner tag is tested along with the value because own-command numbers can also occur in
  // menus with another tag. Other choices go to the base class.
  if (item && ownerTag == AM_ViewMenuItem::kDesignOwnerTag &&
      std::uint32_t(item->value) == AM_MenuCommand::own(kSecondaryCommand)) {
    setVelocityMode(!mVelocityMode);
    return true;
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

void AM_View_Scale4::outputProperties(std::string* out) {
  AM_ViewControl::outputProperties(out);
  // Written only in velocity mode. Without the line the control stays at its default, the key
  // curve.
  if (out && mVelocityMode) appendPropertyLine(*out, getName(), "scaleVal", 0, "YES");
}

void AM_View_Scale4::setProperty(const char* name, std::int32_t id, const char* value) {
  if (name && std::strcmp(name, "scaleVal") == 0) {
    // The match is exact: a null value or any text but "YES" selects the key curve.
    setVelocityMode(value && std::strcmp(value, "YES") == 0);
    return;
  }
  AM_ViewControl::setProperty(name, id, value);
}

// --- drawing ----------------------------------------------------------------------------------

void AM_View_Scale4::draw(AM_Context* context) {
  // Paints from back to front: backdrop, graphic, filled area, line, dots. A missing colour leaves
  // out its layer and the others are still drawn.
  if (!context) return;
  const AM_Rect& b = mBounds;
  const AM_Rect a = graphArea();
  AM_ClipScope clip(context, b);
  paintBackdrop(context, b, getColour(AM_CurveParts::kBackground),
                getColour(AM_CurveParts::kBorder), 0.8f);
  if (AM_Graphic* graphic = getGraphic(0)) graphic->paint(context, b, 1.0f);
  AM_Point points[4];
  for (std::int32_t n = 0; n < 4; ++n) points[n] = pointOnScreen(n);
  if (AM_Colour* fill = getColour(AM_CurveParts::kFill)) {
    // The curve is flat outside its end points: the outline enters at point 0's height on the left
    // edge, leaves at point 3's height on the right edge and closes along the bottom.
    const AM_Point outline[8] = {{a.x, points[0].y},
                                 points[0],
                                 points[1],
                                 points[2],
                                 points[3],
                                 {a.x + a.width, points[3].y},
                                 {a.x + a.width, a.y + a.height},
                                 {a.x, a.y + a.height}};
    context->setPaintColour(fill);
    context->fillPolygon(outline, 8);
  }
  if (AM_Colour* line = getColour(AM_CurveParts::kLine)) {
    context->setPaintColour(line);
    AM_Point from{a.x, points[0].y};
    for (const AM_Point& p : points) {
      context->drawLine(from, p, mLineWidth);
      from = p;
    }
    context->drawLine(from, {a.x + a.width, points[3].y}, mLineWidth);
  }
  if (AM_Colour* dot = getColour(AM_CurveParts::kDot)) {
    context->setPaintColour(dot);
    for (std::int32_t n = 0; n < 4; ++n) {
      const AM_Point p = points[n];
      const float half = mDotSize / 2.0f;
      if (p.x + half < b.x || p.x - half > b.x + b.width || p.y + half < b.y ||
          p.y - half > b.y + b.height)
        continue;
      const bool hovered = n == mHovered;
      if (mDotShape == 1) {
        // Hovering adds a fixed 1.25 to a circle's radius but scales a square by half. At dot size
        // 5 both grow by the same factor, from 2.5 to 3.75 and from 5 to 7.5.
        context->fillCircle(p, half + (hovered ? 1.25f : 0.0f));
      } else {
        const float side = hovered ? mDotSize * 1.5f : mDotSize;
        context->fillRect(AM_Rect{p.x - side / 2.0f, p.y - side / 2.0f, side, side});
      }
    }
  }
}
