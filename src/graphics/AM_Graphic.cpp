/*
 * Implements the tree node that concrete graphics build on. Siblings form a list and children are
 * sub-graphics, so the walks here loop along siblings and recurse into children. Setup messages
 * arrive in receive, which has the graphic append its text; setProperty takes the same values back
 * one at a time. Reload and update visit the list and leave the work on each graphic to the
 * virtual reloadOne and updateOne, whose base versions pass the request down to the children.
 */
#include "AM_Graphic.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_IGraphicsRegistry.h"
#include "AM_ViewProperty.h"

namespace {

// Graphics ever made in the process; it only names them.
std::atomic<std::int32_t> gGraphicCounter{0};

std::int32_t graphicInstanceFrom(AM_IGraphicsRegistry* registry) {
  return registry ? registry->nextInstanceNumber() : 0;
}

}  // namespace

AM_Graphic::AM_Graphic(AM_IGraphicsRegistry* registry, std::int32_t themeId)
    : AM_GuiObject(registry, graphicInstanceFrom(registry), nullptr), mThemeId(themeId) {
  // Or-ed in, so the mask bits set by the base class stay in force.
  mMessageMask |= kMessageMask;
  char name[32];
  // fetch_add returns the count before the increment, so the first graphic is "Shape 0". Numbers
  // are not reused when a graphic is deleted.
  AM_STD::sprintf(name, "Shape %d", gGraphicCounter.fetch_add(1));
  setName(name);
  // Descriptor defaults, not the zeros the adjustments start with.
  mAdjustmentProperties[0] =
      AM_View_Property::makeFloat("Exposure", &mAdjustments[kExposure], 0, 360, 45, 5);
  mAdjustmentProperties[1] =
      AM_View_Property::makeFloat("Offset", &mAdjustments[kOffset], 0, 20, 3, 1);
  mAdjustmentProperties[2] =
      AM_View_Property::makeFloat("Gamma", &mAdjustments[kGamma], 0, 1, 0.5f, 0.01f);
  mAdjustmentProperties[3] =
      AM_View_Property::makeFloat("Hue", &mAdjustments[kHue], 0, 1, 0.8f, 0.01f);
  mAdjustmentProperties[4] =
      AM_View_Property::makeFloat("Saturation", &mAdjustments[kSaturation], 0, 4, 0, 0.01f);
}

AM_View_Property* AM_Graphic::propertyAt(std::int32_t index) { return adjustmentProperty(index); }

AM_View_Property* AM_Graphic::adjustmentProperty(std::int32_t index) {
  return index >= 0 && index < kAdjustmentProperties ? &mAdjustmentProperties[index] : nullptr;
}

void AM_Graphic::receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) {
  if (code == kMessageWriteSetup || code == kMessageWriteLinks) {
    // An excluded graphic still consumes the message; it does not go on to the base class.
    if (!includeInSetup()) return;
    // The cast cannot check its input: a sender of these two codes must pass a std::string or
    // null.
    auto* out = static_cast<std::string*>(data);
    if (code == kMessageWriteSetup)
      writeSetup(out);
    else
      writeSetupLinks(out);
    return;
  }
  AM_GuiObject::receive(sender, code, argument, data);
}

void AM_Graphic::add(AM_Tree* child) {
  auto* graphic = dynamic_cast<AM_Graphic*>(child);
  if (!graphic) {
    AM_STD::debugPrintf(
        "TROUBLE in AM_Graphic::add! you can only add AM_Graphics as children of AM_Graphic.. "
        "right? call will be ignored");
    return;
  }
  // Appending behind the last child found here keeps long child lists linear.
  AM_Tree* last = firstChild();
  while (last && last->nextSibling()) last = last->nextSibling();
  if (last)
    last->appendSibling(graphic);
  else
    appendChild(graphic);
  // Called after linking, so the registry meets the child already in its place in the tree.
  if (registry()) registry()->graphicAdded(this, graphic);
}

void AM_Graphic::retain() {
  // Only the step from 0 to 1 reaches the children: after two calls this graphic counts 2, but a
  // child that started at 0 counts 1.
  if (mUseCount++ != 0) return;
  for (AM_Graphic* child = firstSubGraphic(); child; child = child->nextGraphic()) child->retain();
}

// Only compares addresses and never reads through the argument, so it can be asked about a graphic
// that may already be gone.
bool AM_Graphic::listsGraphic(const AM_Graphic* graphic) const {
  if (!graphic) return false;
  for (const AM_Graphic* g = this; g; g = g->nextGraphic()) {
    if (g == graphic) return true;
    // One call covers all the children, since the callee walks its own siblings.
    if (const AM_Graphic* child = g->firstSubGraphic())
      if (child->listsGraphic(graphic)) return true;
  }
  return false;
}

AM_Graphic* AM_Graphic::find(const char* name, std::int32_t themeId) {
  if (!name) return nullptr;
  // Later graphics of a list are walked in a loop; only sub-graphics recurse.
  for (AM_Tree* node = this; node; node = node->nextSibling()) {
    auto* graphic = dynamic_cast<AM_Graphic*>(node);
    // A sibling that is not a graphic is stepped over; nextGraphic() would give null there and end
    // the walk early.
    if (!graphic) continue;
    // Both must match exactly; there is no fallback to another theme here, so a caller that wants
    // one has to search again.
    if (graphic->mThemeId == themeId && std::strcmp(graphic->getName(), name) == 0) return graphic;
    if (AM_Graphic* child = graphic->firstSubGraphic())
      if (AM_Graphic* hit = child->find(name, themeId)) return hit;
  }
  return nullptr;
}

bool AM_Graphic::reloadOne() {
  AM_Graphic* child = firstSubGraphic();
  // Passing true makes the first child carry the reload along its siblings, so every sub-graphic
  // is reached. updateOne works the same way.
  return child ? child->reload(true) : false;
}

bool AM_Graphic::updateOne() {
  AM_Graphic* child = firstSubGraphic();
  return child ? child->update(true) : false;
}

bool AM_Graphic::reload(bool withSiblings) {
  bool changed = false;
  // The call stands left of the || on purpose: with the operands swapped, the first change would
  // short-circuit the rest and later graphics would not be reloaded. Without the flag the loop
  // runs once.
  for (AM_Graphic* g = this; g; g = withSiblings ? g->nextGraphic() : nullptr)
    changed = g->reloadOne() || changed;
  return changed;
}

bool AM_Graphic::update(bool withSiblings) {
  bool changed = false;
  for (AM_Graphic* g = this; g; g = withSiblings ? g->nextGraphic() : nullptr)
    changed = g->updateOne() || changed;
  return changed;
}

void AM_Graphic::setAnimationValue(float value) {
  // Stays on this list and does not descend; a graphic whose children need the value must pass it
  // on in takeAnimationValue.
  for (AM_Graphic* g = this; g; g = g->nextGraphic()) g->takeAnimationValue(value);
}

void AM_Graphic::paint(AM_Context* context, const AM_Rect& rect, float value) {
  paint(context, rect, value, 0.0f, 1.0f, nullptr, nullptr);
}

void AM_Graphic::writeSetup(std::string* out) {
  if (!out) return;
  // The GRAPHIC line goes first because a reader needs it to find or make the graphic before the
  // property lines can apply. Sizes come from the virtual getters, so a subclass that computes
  // them writes its own figures.
  const char* name = getName();
  *out +=
      AM_STD::format("\n\nGRAPHIC name='%s' path='%d' type='%s'", name, mPathIndex, getTypeName());
  *out += AM_STD::format("\nGR_PROPERTY graphic='%s' name='width' id='0' value='%.2f'", name,
                         double(getWidth()));
  *out += AM_STD::format("\nGR_PROPERTY graphic='%s' name='height' id='0' value='%.2f'", name,
                         double(getHeight()));
  *out += AM_STD::format("\nGR_PROPERTY graphic='%s' name='scalable' id='0' value='%s'", name,
                         isScalable() ? "yes" : "no");
  writeGraphicPropertyLines(*out, *this, name, 0);
}

void AM_Graphic::setProperty(const char* name, std::int32_t /*id*/, const char* value) {
  if (!name) return;
  const char* text = value ? value : "";
  const bool width = std::strcmp(name, "width") == 0;
  if (width || std::strcmp(name, "height") == 0) {
    // Starts at 0 so that text without a number, such as "abc", fails the test below and keeps the
    // old size. "-3" and NaN fail it too, while "64" is taken.
    float size = 0.0f;
    AM_STD::sscanfArgs(text, "%f", &size);
    // An infinite size would place and scale nothing sensibly.
    if (size > 0.0f && std::isfinite(size)) {
      if (width)
        setWidth(size);
      else
        setHeight(size);
    }
  } else if (std::strcmp(name, "scalable") == 0) {
    // Any other text, even "Yes" or an empty value, switches scaling off instead of being ignored.
    setScalable(std::strcmp(text, "yes") == 0);
  }
  // Not an else branch: the look properties are tried for every name, including the three handled
  // above.
  AM_View_Property::Property_string(*this, name, text);
}

void AM_Graphic::graphicChanged() { send(kChangedMask, kMessageChanged, 0, this); }

float AM_Graphic::adjustment(std::int32_t k) const {
  // Indices 0 to 5 are valid, so kValue can be read here although it has no property record.
  // Others read as 0.
  return k >= 0 && k < kAdjustmentCount ? mAdjustments[k] : 0.0f;
}

// Stores the value without announcing it; a caller that wants viewers told calls graphicChanged
// itself.
void AM_Graphic::setAdjustment(std::int32_t k, float value) {
  if (k >= 0 && k < kAdjustmentCount) mAdjustments[k] = value;
}

// Null both at the end of the list and when the next sibling is not a graphic, so loops built on
// this stop at either.
AM_Graphic* AM_Graphic::nextGraphic() const { return dynamic_cast<AM_Graphic*>(nextSibling()); }

AM_Graphic* AM_Graphic::firstSubGraphic() const { return dynamic_cast<AM_Graphic*>(firstChild()); }

AM_Graphic* AM_Graphic::parentGraphic() const { return dynamic_cast<AM_Graphic*>(parent()); }
