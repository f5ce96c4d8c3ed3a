/*
 * Keeps the layers of a stack as a tree and draws them from the bottom up. Calling render on a
 * first child draws its whole sibling list; a folder repeats this for its children inside its own
 * context and then blends the result into the target. A folder draws nothing, its children
 * included, until prepare has made its contexts, and prepare serves one folder only, so nested
 * folders need their own call. Edits made through the node methods are reported to the controller,
 * if one is set.
 */
#include "AM_View_StackElement.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "AM_BlendModes.h"
#include "AM_FieldText.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IGraphicsRegistry.h"
#include "AM_MemoryContext.h"
#include "AM_ViewProperty.h"

namespace {

// Layers ever made in the process; it only names them.
std::atomic<std::int32_t> gLayerCounter{0};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Element

AM_View_StackElement::AM_View_StackElement() {
  char name[32];
  // fetch_add returns the count before the increment, hence the + 1; being atomic, it gives no two
  // layers the same number.
  AM_STD::sprintf(name, "Element %d", gLayerCounter.fetch_add(1) + 1);
  AM_View_StackElement::setName(name);
  // The records point into this object, so text read into a property changes the layer directly,
  // without telling the controller.
  mProperties[0] = AM_View_Property::makeFloat("Opacity", &mOpacity, 0, 100, 100, 1);
  mProperties[1] = AM_View_Property::makeInt("Blendmode", &mBlendMode, 1, 12, 1, blendModeNames,
                                             kBlendModeCount);
  mProperties[2] = AM_View_Property::makeString("Name", mName, std::int32_t(sizeof mName));
}

AM_View_Property* AM_View_StackElement::propertyAt(std::int32_t index) {
  return index >= 0 && index < kLayerProperties ? &mProperties[index] : nullptr;
}

AM_View_StackElement* AM_View_StackElement::parentElement() const {
  // The cast gives null for a missing link and for a tree node that is no layer, so loops over
  // these links end there.
  return dynamic_cast<AM_View_StackElement*>(parent());
}

AM_View_StackElement* AM_View_StackElement::firstChildElement() const {
  return dynamic_cast<AM_View_StackElement*>(firstChild());
}

AM_View_StackElement* AM_View_StackElement::nextElement() const {
  return dynamic_cast<AM_View_StackElement*>(nextSibling());
}

void AM_View_StackElement::setName(const char* name) {
  AM_STD::copyTextToField(mName, sizeof mName, name);
}

void AM_View_StackElement::notifyChanged() {
  if (mController) mController->stackElementChanged(this);
}

void AM_View_StackElement::setSelected(bool selected) {
  if (selected) {
    // A folder's moveBy already moves its layers, so an edit applied to every selected node would
    // move a layer twice if its folder were selected too.
    for (AM_View_StackElement* up = parentElement(); up; up = up->parentElement())
      if (up->mSelected) up->setSelected(false);
    // Starting at the first child is enough, as deselectTree also covers the later siblings and
    // everything below them.
    if (AM_View_StackElement* child = firstChildElement()) child->deselectTree();
  }
  mSelected = selected;
  notifyChanged();
}

void AM_View_StackElement::deselectTree() {
  // Siblings in a loop, children by recursion (folders nest only a few levels).
  for (AM_View_StackElement* e = this; e; e = e->nextElement()) {
    // Only layers that really lose their selection are reported.
    if (e->mSelected) {
      e->mSelected = false;
      e->notifyChanged();
    }
    if (AM_View_StackElement* child = e->firstChildElement()) child->deselectTree();
  }
}

void AM_View_StackElement::setHidden(bool hidden) {
  mHidden = hidden;
  notifyChanged();
}

void AM_View_StackElement::moveBy(float dx, float dy) {
  mBounds.x += dx;
  mBounds.y += dy;
  if (mController) mController->stackElementBoundsChanged(this, mBounds);
}

void AM_View_StackElement::resizeBy(float dw, float dh) {
  // The size is clamped, not the change: a width of 10 with dw -25 becomes 1. The position stays.
  mBounds.width = std::fmax(1.0f, mBounds.width + dw);
  mBounds.height = std::fmax(1.0f, mBounds.height + dh);
  if (mController) mController->stackElementBoundsChanged(this, mBounds);
}

void AM_View_StackElement::render(AM_Context* target, float value) {
  // The links are followed forwards only, so the siblings are collected first and then drawn in
  // reverse: A, B, C are painted C, B, A. Siblings before this layer are not drawn.
  std::vector<AM_View_StackElement*> layers;
  for (AM_View_StackElement* e = this; e; e = e->nextElement()) layers.push_back(e);
  for (auto it = layers.rbegin(); it != layers.rend(); ++it)
    if (!(*it)->mHidden) (*it)->renderSelf(target, value);
}

void AM_View_StackElement::writeLines(std::string& out, const char* stackName, std::int32_t id) {
  out += AM_STD::format("\n%s %s='%s' name='%s' id='%d' value='%s'", "GR_PROPERTY", "graphic",
                        stackName, kindName(), id, kindValue());
  // This asks the tree link, not parentElement, so a parent that is no layer is named as well; a
  // layer without a parent gets no such line.
  if (const AM_Tree* up = parent())
    out += AM_STD::format("\nGR_PROPERTY graphic='%s' name='Parent' id='%d' value='%s'", stackName,
                          id, up->getName());
  out += AM_STD::format(
      "\nGR_PROPERTY graphic='%s' name='Bounds' id='%d' value='%.2f %.2f %.2f %.2f'", stackName, id,
      double(mBounds.x), double(mBounds.y), double(mBounds.width), double(mBounds.height));
  writeGraphicPropertyLines(out, *this, stackName, id);
}

// ---------------------------------------------------------------------------------------------
// Folder

AM_View_StackFolder::AM_View_StackFolder() = default;
// Defined here because destroying the unique_ptr members needs the complete AM_Context, which the
// header only declares.
AM_View_StackFolder::~AM_View_StackFolder() = default;

AM_Context* AM_View_StackFolder::context(std::int32_t index) const {
  return index >= 0 && index < kContexts ? mContexts[index].get() : nullptr;
}

// The folder's own bounds stay as they are; nested folders pass the offset on in the same way.
void AM_View_StackFolder::moveBy(float dx, float dy) {
  for (AM_View_StackElement* e = firstChildElement(); e; e = e->nextElement()) e->moveBy(dx, dy);
}

// Each layer gets the full change rather than a share: dw 10 widens every image inside by 10.
void AM_View_StackFolder::resizeBy(float dw, float dh) {
  for (AM_View_StackElement* e = firstChildElement(); e; e = e->nextElement()) e->resizeBy(dw, dh);
}

void AM_View_StackFolder::prepare(std::int32_t width, std::int32_t height, float scale,
                                  AM_IGraphicsRegistry* registry) {
  for (auto& context : mContexts) {
    if (!context) {
      // If the registry returns null, this slot is skipped and tried again at the next prepare.
      context.reset(registry ? registry->createOffscreenContext(width, height)
                             : new AM_MemoryContext(width, height));
      if (!context) continue;
    }
    // Made or not, the contexts get the scaled size, so that the first prepare at a scale
    // other than 1 holds the whole picture too.
    context->resize(truncToInt(double(scale) * width), truncToInt(double(scale) * height));
    context->setScale(scale);
    // The clip is in units: the resized context's pixel clip would cut a picture made at a
    // scale below 1.
    context->setClip({0.0f, 0.0f, float(width), float(height)});
    context->clear();
  }
  // Bounds are in units, contexts in pixels: 200 x 100 at scale 0.5 gives contexts of 100 x 50 but
  // bounds of 200 x 100.
  mBounds = {0.0f, 0.0f, float(width), float(height)};
}

void AM_View_StackFolder::renderSelf(AM_Context* target, float value) {
  AM_Context* const own = mContexts[kRenderContext].get();
  if (!own) return;
  // Without this the previous picture would show through wherever the layers leave gaps.
  own->clear();
  // The children draw into the folder's context, so an effect layer filters only what this folder
  // holds.
  if (AM_View_StackElement* first = firstChildElement()) first->render(own, value);
  if (!target) return;
  // The finished picture is faded as a whole, so overlapping layers do not show through each other
  // as they would if each were faded.
  if (opacity() != 100.0f) own->fade(opacity() / 100.0f);
  // Pixel for pixel: every folder's picture is made at the stack's pixel size.
  const float s = target->getScale();
  // Only the position is scaled, since the context's size is already in pixels: x 10 at scale 2
  // lands at 20.
  own->compositeInto(target,
                     {mBounds.x * s, mBounds.y * s, float(own->width()), float(own->height())},
                     blendMode());
}

// ---------------------------------------------------------------------------------------------
// Image

std::int32_t AM_View_StackImage::propertyCount() const {
  return kLayerProperties + (mGraphic ? mGraphic->propertyCount() : 0);
}

AM_View_Property* AM_View_StackImage::propertyAt(std::int32_t index) {
  // A negative index also goes to the base, which returns null; index 3 is the graphic's property
  // 0. Those records belong to the graphic, so layers showing the same graphic share its settings.
  if (index < kLayerProperties) return AM_View_StackElement::propertyAt(index);
  return mGraphic ? mGraphic->propertyAt(index - kLayerProperties) : nullptr;
}

void AM_View_StackImage::setGraphic(AM_Graphic* graphic, const AM_Rect* centreIn) {
  mGraphic = graphic;
  // Null leaves the name and bounds of the layer as they were.
  if (!graphic) return;
  if (centreIn) {
    mBounds.width = graphic->getWidth();
    mBounds.height = graphic->getHeight();
    // A graphic 40 wide in a rectangle 100 wide gets x 30, measured from the rectangle's own left
    // edge.
    mBounds.x = (centreIn->width - mBounds.width) * 0.5f;
    mBounds.y = (centreIn->height - mBounds.height) * 0.5f;
  }
  setName(graphic->getName());
}

const char* AM_View_StackImage::kindValue() const {
  return mGraphic ? mGraphic->getName() : getName();
}

void AM_View_StackImage::renderSelf(AM_Context* target, float value) {
  if (!target || !mGraphic) return;
  // The mode is not restored afterwards, so each image layer has to set its own before it paints.
  target->setCompositeMode(blendMode());
  mGraphic->paint(target, mBounds, value, 0.0f, opacity() / 100.0f, nullptr, nullptr);
}
