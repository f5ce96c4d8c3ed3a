/*
 * Keeps a shape's colour slots and parameters, writes them out as text and reads them back, and
 * fills the shape's outline through the drawing context. To paint, fillOutline gets points from
 * getOutline and passes them on with a colour, which AM_ShapeAlpha swaps for a faded copy when the
 * paint is translucent. That helper owns its copies, so it has to outlive the drawing that uses
 * them. The free functions at the end compute points on circles and rounded rectangles.
 */
#include "AM_Shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_Format.h"
#include "AM_IGraphicsRegistry.h"
#include "AM_ViewProperty.h"

namespace {

constexpr double kShapeDegreesToRadians = 3.14159265358979323846 / 180.0;

// A stand-alone copy of a colour with copies of its stops, made without a registry (and without
// the log line of a named copy: shapes make these on every translucent paint).
std::unique_ptr<AM_Colour> temporaryCopy(const AM_Colour& source) {
  auto copy = std::make_unique<AM_Colour>();
  copy->copyRGBA(&source);
  copy->setLocation(source.getLocation());
  // Only direct children that are colours are copied; other nodes and deeper levels are left out.
  for (const AM_Tree* child = source.firstChild(); child; child = child->nextSibling()) {
    const auto* stop = dynamic_cast<const AM_Colour*>(child);
    if (!stop) continue;
    auto* element = new AM_Colour();
    element->copyRGBA(stop);
    element->setLocation(stop->getLocation());
    copy->appendChild(element);
  }
  return copy;
}

}  // namespace

AM_Shape::AM_Shape(AM_IGraphicsRegistry* registry, std::int32_t themeId)
    : AM_Graphic(registry, themeId) {
  mMessageMask |= kShapeMask;
  setKind(kShape);
}

void AM_Shape::setDefaultName(const char* base) {
  char name[32];
  AM_STD::sprintf(name, "%s %d", base, instanceNumber());
  setName(name);
}

// The sender passes the changed colour's address as data. It is only compared with the slots in
// use, and one match is enough, so a colour held in two slots causes a single graphicChanged.
void AM_Shape::receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) {
  if (code == kMessageColourChanged && data) {
    const std::int32_t count = std::min(getNumColours(), kColourSlots);
    for (std::int32_t i = 0; i < count; ++i) {
      if (mColours[i] == data) {
        graphicChanged();
        break;
      }
    }
  }
  AM_Graphic::receive(sender, code, argument, data);
}

// A slot at or beyond getNumColours accepts a colour too, but receive and writeSetup skip it.
void AM_Shape::setColour(std::int32_t index, AM_Colour* colour) {
  if (index < 0 || index >= kColourSlots) return;
  mColours[index] = colour;
  graphicChanged();
}

AM_Colour* AM_Shape::getColour(std::int32_t index) const {
  return index >= 0 && index < kColourSlots ? mColours[index] : nullptr;
}

std::int32_t AM_Shape::getNumParams() { return propertyCount(); }

const char* AM_Shape::getParamName(std::int32_t index) {
  const AM_View_Property* p = propertyAt(index);
  return p ? p->name : "none";
}

void AM_Shape::adjustParam(std::int32_t index, float delta) {
  AM_View_Property* p = propertyAt(index);
  if (!p || p->kind != AM_View_Property::kFloat || !p->value) return;
  float& value = *static_cast<float*>(p->value);
  // The delta counts steps: with value 0.5, step 0.1 and maximum 0.7, a delta of 3 aims at 0.8 and
  // stores 0.7. A NaN sum ends at the minimum, because fmax returns its other argument.
  value = std::fmin(p->maximum, std::fmax(p->minimum, value + delta * p->step));
  graphicChanged();
}

std::int32_t AM_Shape::getOutline(AM_Point* /*points*/, const AM_Rect& /*rect*/, float /*value*/,
                                  std::int32_t /*capacity*/) {
  return 0;
}

void AM_Shape::writeSetup(std::string* out) {
  if (!out) return;
  AM_Graphic::writeSetup(out);
  const std::int32_t count = std::min(getNumColours(), kColourSlots);
  for (std::int32_t i = 0; i < count; ++i) {
    if (!mColours[i]) continue;
    *out += AM_STD::format("\nGR_PROPERTY graphic='%s' name='colour' id='%d' value='%s'", getName(),
                           i, mColours[i]->getName());
  }
  writeParameters(*out);
}

void AM_Shape::setProperty(const char* name, std::int32_t id, const char* value) {
  AM_Graphic::setProperty(name, id, value);
  if (!name) return;
  if (std::strcmp(name, "colour") == 0) {
    if (id < 0 || id >= kColourSlots) return;
    // A null value or an absent registry empties the slot.
    mColours[id] = registry() && value ? registry()->findColour(value) : nullptr;
    return;
  }
  readParameter(name, id, value ? value : "");
}

// Fills the shared hint record and posts it; postHint posts the same record again without touching
// its contents.
void AM_Shape::publishHint(const char* tag, const char* label, float value) {
  if (!registry()) return;
  AM_InfoRecord& record = registry()->infoRecord(kHintRecord);
  record.object = this;
  AM_STD::sprintf(record.tag, "%s", tag);
  AM_STD::sprintf(record.text, "%s: %.2f", label, double(value));
  registry()->postInfo(kHintRecord);
}

void AM_Shape::fillOutline(AM_Context* context, const AM_Rect& rect, float value, float alpha,
                           AM_Colour* fill) {
  if (!context) return;
  AM_ShapeAlpha colours(context, alpha);
  if (!colours.visible()) return;
  // An explicit fill takes precedence over slot 0.
  AM_Colour* const colour = colours.use(fill ? fill : mColours[0]);
  if (!colour) return;
  AM_Point points[kFillOutlinePoints];
  const std::int32_t count = getOutline(points, rect, value, kFillOutlinePoints);
  context->setPaintColour(colour);
  context->fillPolygon(points, count);
}

void AM_Shape::postHint() {
  if (registry()) registry()->postInfo(kHintRecord);
}

AM_ShapeAlpha::AM_ShapeAlpha(AM_Context* context, float alpha)
    : mContext(context), mAlpha(alpha > 0.0f ? alpha : 0.0f) {}

AM_ShapeAlpha::~AM_ShapeAlpha() {
  // Runs before the copies are destroyed, so the context is not left pointing at a deleted colour.
  // Without copies the paint colour stays as set.
  if (!mCopies.empty() && mContext) mContext->setPaintColour(nullptr);
}

// At full alpha the caller's own colour comes back uncopied. Otherwise the result lives as long as
// this object, and later calls leave earlier results valid because each copy has its own
// allocation.
AM_Colour* AM_ShapeAlpha::use(AM_Colour* colour) {
  if (!colour || mAlpha >= 1.0f) return colour;
  mCopies.push_back(temporaryCopy(*colour));
  mCopies.back()->scaleAlpha(mAlpha);
  return mCopies.back().get();
}

// Zero degrees points up and angles grow clockwise on screen: from centre (10, 10) at distance 5,
// 0 gives (10, 5) and 90 gives (15, 10).
AM_Point pointAtAngle(AM_Point centre, float degrees, float distance) {
  const double a = double(degrees) * kShapeDegreesToRadians;
  return {float(centre.x + std::sin(a) * distance), float(centre.y - std::cos(a) * distance)};
}

std::int32_t buildRoundRectOutline(AM_Point* points, const AM_Rect& r, float rho) {
  if (!points) return 0;
  // Written as a negation so that a NaN radius also takes the plain rectangle.
  if (!(rho >= 2.0f)) {
    points[0] = {r.x, r.y};
    points[1] = {r.x, r.y + r.height};
    points[2] = {r.x + r.width, r.y + r.height};
    points[3] = {r.x + r.width, r.y};
    return 4;
  }
  const std::int32_t k = truncToRange(rho, 2, 63);
  // Both ends of an arc are points, hence k - 1 steps: rho 10 gives 10 points per corner, 10
  // degrees apart, 40 in all. At k = 63 the caller's array needs room for 252.
  const double step = 90.0 / double(k - 1) * kShapeDegreesToRadians;
  // Arc centres and the angle each arc starts at (radians, x = cos, y = sin on screen).
  const double cx[4] = {r.x + rho, r.x + r.width - rho, r.x + r.width - rho, r.x + rho};
  const double cy[4] = {r.y + rho, r.y + rho, r.y + r.height - rho, r.y + r.height - rho};
  const double start[4] = {180.0 * kShapeDegreesToRadians, 270.0 * kShapeDegreesToRadians, 0.0,
                           90.0 * kShapeDegreesToRadians};
  std::int32_t n = 0;
  // Corners run clockwise from the top left, and the straight sides arise between the arcs: for a
  // 100 x 50 box at (0, 0) with rho 10, the first arc goes from (0, 10) to (10, 0) and the next
  // starts at (90, 0).
  for (std::int32_t corner = 0; corner < 4; ++corner) {
    for (std::int32_t j = 0; j < k; ++j) {
      const double a = start[corner] + step * j;
      points[n++] = {float(cx[corner] + std::cos(a) * rho), float(cy[corner] + std::sin(a) * rho)};
    }
  }
  return n;
}
