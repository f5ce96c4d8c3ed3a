/*
 * Implements the pane, a container whose children are spread over layers of which one is current,
 * and the surface, which paints a graphic over its parent's area. Port 0 carries the pane's layer:
 * user actions go through selectLayer, which informs the parameter, while incoming and polled
 * values end in selectLayerFromValue, which changes collapse state and child visibility. A child's
 * layer mask has one bit per layer and is tested against the current one throughout. Drawing goes
 * through drawInRectOwn, which settles overlay membership, blending and offscreen use before the
 * pane's own draw. State is saved and restored as description lines.
 */
#include "AM_View_Pane.h"

#include <cmath>
#include <cstring>

#include "AM_BlendModes.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_MenuCommand.h"
#include "AM_PropertyLine.h"
#include "AM_Shape.h"
#include "AM_ShapeClasses.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

// Port 0 takes either kind. A k_int parameter is written back when the user changes layer, whereas
// a k_meter one is read by polling in timer and not written.
const std::uint32_t kLayerTypes[] = {k_int, k_meter};
// The 2 is the number of entries in kLayerTypes and has to change with it.
const ParameterPortDescription kPanePorts[] = {{0, "LayerMem", 2, kLayerTypes}};
// An entry's position is its id in a "colours" description line: id 0 is the fill and id 1 the
// frame, as the message box layouts use them.
const char kPaneColourNames[4][32] = {"Background", "Border", "BackHighlight", "Tint"};
const char kPaneGraphicNames[1][32] = {"PaneBackground"};
const char kSurfaceGraphicNames[1][32] = {"SurfaceBackground"};
// The last entry is empty and not offered: the surface's property passes a count of 3 and a range
// of 0 to 2.
const char kCompositingNames[4][32] = {"switch blendmode", "offscreen buffer", "live drawing", ""};

// One outline buffer for the highlight of every pane (the editor draws on one thread).
AM_Point gHighlightOutline[kRoundRectOutlinePoints];

}  // namespace

// LayerMem is the pane's one port, and the single graphic slot serves layer 0. Graphics of higher
// layers are kept apart in mLayerGraphics.
const AM_ControlTraits AM_View_Pane::kTraits{.typeName = "Pane",
                                             .designMenuOrder = 30,
                                             .defaultWidth = 200,
                                             .defaultHeight = 200,
                                             .ports = kPanePorts,
                                             .colourSlots = kPaneColourNames,
                                             .graphicSlots = kPaneGraphicNames,
                                             .container = true};
const AM_ControlTraits AM_View_Surface::kTraits{.typeName = "Surface",
                                                .designMenuOrder = 350,
                                                .defaultWidth = 32,
                                                .defaultHeight = 32,
                                                .graphicSlots = kSurfaceGraphicNames,
                                                .messageFlags = AM_ViewMessage::kKindSurface};

// --- creators ---------------------------------------------------------------------------------

AM_ViewControl* AM_View_Pane::createPane(AM_ViewMan* viewMan, const AM_Rect& bounds) {
  return new AM_View_Pane(viewMan, bounds);
}

// Makes a pane that folds away while its current layer is named "-"; see applyCollapse.
AM_ViewControl* AM_View_Pane::createCollPane(AM_ViewMan* viewMan, const AM_Rect& bounds) {
  auto* pane = new AM_View_Pane(viewMan, bounds);
  pane->setCollapsible();
  pane->nameAfterInstance("CollPane");
  return pane;
}

// Panes made here share one graphic, registered as "defaultRoundRect". The first call creates it
// and later ones find it by name, so editing that graphic changes all panes that use it. Without a
// view manager the result is a plain pane.
AM_ViewControl* AM_View_Pane::createRoundedPane(AM_ViewMan* viewMan, const AM_Rect& bounds) {
  auto* pane = new AM_View_Pane(viewMan, bounds);
  if (!viewMan) return pane;
  AM_Graphic* shape = viewMan->findGraphic("defaultRoundRect");
  if (!shape) {
    auto* rect = new AM_RoundRect(viewMan, viewMan->getSkinVariant());
    char name[32];
    AM_STD::sprintf(name, "%s %d", "Rounded Rect", rect->instanceNumber());
    rect->setName(name);
    rect->setName("defaultRoundRect");
    rect->setProperty("border", 0, "0.1");
    rect->setProperty("radius", 0, "0.1");
    // A skin without this colour leaves the shape's own setting in place.
    if (AM_Colour* background = viewMan->findColour("defaultBackground"))
      rect->setColour(0, background);
    if (AM_Colour* border = viewMan->findColour("defaultBorder")) rect->setColour(1, border);
    // Registering the shape is what lets the next call find it and not make a second one.
    viewMan->addGraphic(rect);
    shape = rect;
  }
  pane->setGraphic(shape, 0);
  return pane;
}

// --- pane -------------------------------------------------------------------------------------

AM_View_Pane::AM_View_Pane(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_Pane(viewMan, bounds, kTraits) {}

AM_View_Pane::AM_View_Pane(AM_ViewMan* viewMan, const AM_Rect& bounds,
                           const AM_ControlTraits& traits)
    : AM_ViewControl(viewMan, bounds) {
  // There is at least one layer from the start, so mCurrentLayer can index the layer arrays
  // without a test.
  mLayerCount = 1;
  mCurrentLayer = 0;
  // A container: no default graphics are looked up for it.
  setup(traits);
  usePropertyTable(mProperties);
  // Names are filled in for the full array and not just for the one layer in use, so that addLayer
  // only has to raise the count. They count from one: index 0 is "Layer 1".
  for (std::int32_t i = 0; i < kMaxLayers; ++i) AM_STD::sprintf(mLayerNames[i], "Layer %d", i + 1);
  fillProperties();
}

// The offscreen context belongs to the pane; deleting null is harmless when none was made.
AM_View_Pane::~AM_View_Pane() { delete mOffscreen; }

// The entries take the addresses of this object's members, so a table cannot be shared or copied
// between panes. An edit through the table changes the member directly, which is why drawInRectOwn
// compares mPriority with the value it last acted on.
void AM_View_Pane::fillProperties() {
  mProperties[0] = AM_View_Property::makeInt("BlendMode", &mBlendMode, 0, 12, 0, blendModeNames,
                                             kBlendModeCount);
  mProperties[1] = AM_View_Property::makeFloat("Inset", &mInset, 0, 10, 0, 1);
  mProperties[2] = AM_View_Property::makeFloat("Radius", &mRadius, 0, 30, 0, 0.1f);
  mProperties[3] = AM_View_Property::makeBool("useOffscreen", &mUseOffscreen, false);
  mProperties[4] = AM_View_Property::makeBool("keepOffscreenCached", &mKeepOffscreenCached, true);
  mProperties[5] = AM_View_Property::makeBool("filtersOnBackground", &mFiltersOnBackground, true);
  mProperties[6] = AM_View_Property::makeBool("isAboveOverlays", &mIsAboveOverlays, true);
  mProperties[7] = AM_View_Property::makeInt("Z Layer", &mPriority, 0, 127, 0);
  // 0 draws the pane in its normal place in the tree; 1 to 127 make it a raised pane drawn by the
  // overlay pass.
  mProperties[8] = AM_View_Property::makeBool("clickThrough", &mClickThrough, false);
  mProperties[9] = AM_View_Property::makeBool("disableStandardMenu", &mDisableStandardMenu, false);
}

// Any index may be passed; one outside the array gives null, which draw treats as no graphic.
AM_Graphic* AM_View_Pane::layerGraphic(std::int32_t layer) const {
  return layer >= 0 && layer < kMaxLayers ? mLayerGraphics[layer] : nullptr;
}

const char* AM_View_Pane::getLayerName(std::int32_t layer) const {
  return layer >= 0 && layer < kMaxLayers ? mLayerNames[layer] : nullptr;
}

void AM_View_Pane::setCollapsible() {
  mCollapsible = true;
  setInTimerChain(true);
}

// Notes the kind of parameter on port 0, which decides how layer changes arrive. A null parameter
// leaves the earlier kind in force.
void AM_View_Pane::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  AM_ViewControl::connectParameterPort(port, parameter);
  if (port != 0 || !parameter) return;
  mPortIsMeter = parameter->valueType == k_meter;
  // A meter's layer is polled in timer, so such a pane has to be in the timer chain.
  if (mCollapsible || mPortIsMeter)
    setInTimerChain(true);
  else
    setMessageMask(0);
}

// Folds the pane by taking its height off the parent, or gives it back. Take a pane at y 100 with
// height 50 in a parent ending at 150: 150 > 145, so the parent shrinks to end at 100. A repeat
// finds 100 > 145 false and changes nothing. Unfolding finds 145 > 100 and grows it to 150 again.
// The pane's own bounds stay untouched, as both directions rely on them.
void AM_View_Pane::applyCollapse(std::int32_t layer) {
  if (!mCollapsible) return;
  AM_ViewControl* parent = parentControl();
  const float bottom = mBounds.y + mBounds.height;
  if (std::strcmp(mLayerNames[layer], "-") == 0) {
    // The 5-unit tolerance keeps a repeated collapse from shrinking the parent twice.
    if (parent && parent->bounds().y + parent->bounds().height > bottom - 5.0f) {
      // Invalidated while the parent still has its old size, so the strip it gives up is repainted
      // too.
      parent->invalidate();
      AM_Rect b = parent->bounds();
      b.height -= mBounds.height;
      parent->setBoundsDirect(b);
      parent->boundsChanged();
    }
    mCollapsed = true;
  } else {
    if (parent && bottom - 5.0f > parent->bounds().y + parent->bounds().height) {
      AM_Rect b = parent->bounds();
      b.height += mBounds.height;
      parent->setBoundsDirect(b);
      parent->boundsChanged();
      // Invalidated after growing, so the regained strip is included.
      parent->invalidate();
    }
    mCollapsed = false;
  }
}

// Makes a layer current without telling the parameter, so that values coming from it are not sent
// back. An index outside the used layers falls back to 0: with three layers, 5 shows layer 0.
void AM_View_Pane::selectLayerFromValue(std::int32_t layer) {
  if (layer < 0 || layer >= mLayerCount) layer = 0;
  applyCollapse(layer);
  AM_ViewControl* first = firstChildControl();
  // Has to run before mCurrentLayer changes, as it hides by the old layer's bit. Hiding must also
  // come before showing: a child on both layers is hidden here and shown again below, and would
  // end up hidden the other way round.
  if (first && layer != mCurrentLayer) first->setVisible(false, 1u << mCurrentLayer, true);
  mCurrentLayer = std::uint8_t(layer);
  // If the pane itself is hidden, the new layer's children stay hidden too.
  if (first) first->setVisible(mVisible != 0, 1u << layer, true);
  send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kLayerSelected, layer, nullptr);
  invalidate();
}

// The route for changes that start in the editor: the parameter hears of the new layer first, then
// the port value is set, which selects the layer through setParameterValue. A meter is not written
// to. Without a parameter or interface the pane still switches.
void AM_View_Pane::selectLayer(std::int32_t layer) {
  float value = float(layer);
  const ParameterInfo* parameter = mPortCount > 0 ? mPorts[0].parameter : nullptr;
  AM_View_Interface* provider = viewInterface();
  if (parameter && parameter->valueType != k_meter && provider)
    provider->view_setParameter(parameter->ParamID, &value);
  setParameterValue(0, &value);
}

void AM_View_Pane::setParameterValue(std::int32_t port, void* value) {
  AM_ViewControl::setParameterValue(port, value);
  // The value arrives as a float and is cut, not rounded, so 2.9 selects layer 2.
  if (port == 0 && value) selectLayerFromValue(truncToInt(*static_cast<const float*>(value)));
}

// Makes the new layer current at once, and through selectLayer that also reaches the parameter.
// With the arrays full the call does nothing.
void AM_View_Pane::addLayer() {
  if (mLayerCount >= kMaxLayers) return;
  ++mLayerCount;
  selectLayer(mLayerCount - 1);
}

void AM_View_Pane::setLayerName(std::int32_t layer, const char* name) {
  if (layer < 0 || layer >= kMaxLayers) return;
  AM_STD::sprintf(mLayerNames[layer], "%s", name ? name : "");
  // Selecting the current layer again makes a rename take effect at once: naming it "-" folds a
  // collapsible pane, and another name unfolds it.
  if (layer == mCurrentLayer) selectLayer(layer);
}

// The slot argument is ignored; the graphic goes to whichever layer is current. Null removes it,
// and a graphic that is set is retained for the pane.
void AM_View_Pane::setGraphic(AM_Graphic* graphic, std::int32_t /*slot*/) {
  mLayerGraphics[mCurrentLayer] = graphic;
  // Layer 0's graphic is the generic graphic slot, so that its line is written and read back.
  if (mCurrentLayer == 0 && mGraphicSlotCount > 0) mGraphicSlots[0] = graphic;
  if (graphic) graphic->retain();
  invalidate();
}

void AM_View_Pane::timer() {
  if (!mPortIsMeter) return;
  // Rounds to the nearest layer, unlike setParameterValue: 1.6 gives 2 and 1.4 gives 1.
  const std::int32_t layer = truncToInt(std::floor(double(getValue(0)) + 0.5));
  // Skips the work while the meter stands still, which is the common case on a timer. The valid
  // flag makes the first poll select a layer even if it equals the initial mLastPolledLayer.
  if (mLastPolledValid && mLastPolledLayer == layer) return;
  mLastPolledLayer = layer;
  mLastPolledValid = true;
  selectLayerFromValue(layer);
}

void AM_View_Pane::addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative) {
  if (!child) return;
  const std::uint32_t current = 1u << mCurrentLayer;
  // Here kAllLayers means "no layer given" and puts the child on the current layer alone. With
  // layer 2 current the mask becomes 4.
  if (layerMask == kAllLayers) layerMask = current;
  AM_ViewControl::addChild(child, layerMask, relative);
  // Added to a layer that is not showing, or to a hidden pane, the child must start hidden, or it
  // would appear on top of the current layer.
  if (!(mVisible && (layerMask & current))) child->setVisible(false, kAllLayers, false);
}

void AM_View_Pane::visibilityOwn(bool visible, std::uint32_t layerMask, bool withSiblings) {
  // The inner call passes false for withSiblings, so it does not come back into this branch.
  if (mHideOnInit && withSiblings) {
    // Shown only by a direct call (a button's client pane), never by its parent's walk.
    visibilityOwn(false, kAllLayers, false);
    return;
  }
  // A call for layers this pane is not on leaves its own state alone, but the children are still
  // brought in line with it below.
  if (layerMask & mLayerMask) {
    // Reported only on a real change, so that repeated shows or hides do not switch the suspension
    // again.
    if (mIsAboveOverlays && (visible != (mVisible != 0)) && mViewMan)
      mViewMan->setOverlaysSuspended(visible);
    if (mVisible && !visible) invalidate();
    mEditFlags &= ~kFlagSelected;
    mVisible = visible ? 1 : 0;
  }
  // One call per child with the layer's arguments: the child ends as the two calls of "hide off
  // the layer, then show on it" would leave it, and every subtree is walked once.
  const std::uint32_t current = 1u << mCurrentLayer;
  for (AM_ViewControl* child = firstChildControl(); child; child = child->nextControl()) {
    // The hide uses the complement of the current bit so that it meets the child's own mask. With
    // layer 0 current, a child on layer 1 has mask 2, and 2 & ~1 is not zero, so the hide applies.
    if (child->getLayerMask() & current)
      child->setVisibleOne(mVisible != 0, current, true);
    else
      child->setVisibleOne(false, ~current, true);
  }
  invalidate();
}

AM_ViewControl* AM_View_Pane::controlInPointOwn(const AM_Point& point, bool relative,
                                                AM_ViewControl* candidate) {
  AM_ViewControl* hit = AM_ViewControl::controlInPointOwn(point, relative, candidate);
  // A click-through pane gives up hits on itself but keeps those on its children. While it is
  // editable it can be hit as usual, otherwise it could not be picked for editing.
  if (hit == this && mClickThrough && !(mEditFlags & kFlagEditable)) return nullptr;
  return hit;
}

// Works upwards: this pane switches to the child's layer, then its parent is asked to reveal this
// pane, and so on to the top of the tree.
void AM_View_Pane::revealChild(AM_ViewControl* child) {
  if (child) handleReveal(child);
  if (AM_ViewControl* parent = parentControl()) parent->revealChild(this);
}

void AM_View_Pane::handleReveal(AM_ViewControl* sender) {
  const std::uint32_t mask = sender->getLayerMask();
  // The child is on the current layer already, perhaps among others, so there is no need to
  // switch.
  if (mask & (1u << mCurrentLayer)) return;
  std::int32_t target = 0;
  // The lowest matching layer wins: mask 12, bits 2 and 3, gives layer 2. If no used layer
  // matches, target stays 0.
  for (std::int32_t i = 0; i < mLayerCount; ++i)
    if (mask & (1u << i)) {
      target = i;
      break;
    }
  // A focused control inside this pane must stay visible.
  AM_ViewControl* focus = mViewMan ? mViewMan->getFocusControl() : nullptr;
  AM_ViewControl* path = nullptr;
  // Climbs from the focused control to the direct child of this pane that holds it. Only that
  // child's mask refers to this pane's layers; masks further down refer to containers in between.
  for (AM_ViewControl* up = focus; up; up = up->parentControl())
    if (up->parentControl() == this) {
      path = up;
      break;
    }
  // A focused child that is also on the target layer does not block the switch.
  if (path && !(path->getLayerMask() & (1u << target))) {
    AM_STD::debugPrintf("Can not switch layer because current control would become invisible");
    return;
  }
  selectLayer(target);
}

// Compares the page with the layer names. With a highlight colour the pane lights up for the page
// and goes dark when it is switched off; without one it merely changes layer, and needs more than
// one. A null page matches nothing.
void AM_View_Pane::handlePageSelection(bool on, const char* page) {
  bool matched = false;
  if (getColour(kBackHighlight)) {
    for (std::int32_t i = 0; page && i < mLayerCount; ++i) {
      if (std::strcmp(mLayerNames[i], page) != 0) continue;
      matched = true;
      if (!on) {
        // draw takes a value below kNoHighlight as "highlighted", so this one turns the highlight
        // off.
        mHighlightPage = kNoHighlight;
      } else if (i == 0) {
        // Layer 0's page highlights the pane but leaves the current layer as it is; pages of
        // higher layers also switch to theirs.
        mHighlightPage = 1;
      } else {
        mHighlightPage = std::uint32_t(i);
        if (i != mCurrentLayer) selectLayer(i);
      }
    }
    if (mVisible) invalidate();
  } else if (page && mLayerCount > 1 && on) {
    for (std::int32_t i = 0; i < mLayerCount; ++i)
      if (std::strcmp(mLayerNames[i], page) == 0) {
        matched = true;
        if (i != mCurrentLayer) selectLayer(i);
      }
  }
  // A matched pane that cannot be seen may sit on a hidden layer of its parent, so the parent is
  // asked to switch to it.
  if (matched && !isVisible(true))
    if (AM_ViewControl* parent = parentControl())
      parent->receive(this, AM_ViewMessage::kRevealControl, 0, nullptr);
}

void AM_View_Pane::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                           void* data) {
  // Cases that break go on to the base class as well; a finished edit of the current layer's name
  // returns at once.
  switch (code) {
    case AM_ViewMessage::kPaneEmbedToLayerReply: {
      auto* control = dynamic_cast<AM_ViewControl*>(sender);
      if (!control || control == this || (mEditFlags & kFlagHighlighted)) break;
      // A pane inside the sender cannot take it: the subtree would hang from itself.
      bool inside = false;
      for (const AM_ViewControl* up = parentControl(); up && !inside; up = up->parentControl())
        inside = up == control;
      if (inside) break;
      const float before = control->bounds().x;
      // The old place is invalidated before the control leaves its tree, and it must be unlinked
      // before addChild links it here. The argument is the layer mask for its new place.
      control->invalidate();
      control->unlinkFromTree();
      addChild(control, std::uint32_t(argument), false);
      AM_STD::debugPrintf("%s - %f %f", control->getName(), double(before),
                          double(control->bounds().x));
      break;
    }
    case AM_ViewMessage::kTextInputFinished:
      // Compares addresses, not text: data is the edited buffer, and this asks whether it is the
      // current layer's name.
      if (data == mLayerNames[mCurrentLayer]) {
        invalidate();
        return;
      }
      break;
    case AM_ViewMessage::kViewInitialized:
      // Children have been set up by now, so the pane that waits for a direct call is put out of
      // sight.
      if (mHideOnInit) setVisible(false, kAllLayers, false);
      break;
    case AM_ViewMessage::kPageSelection:
      handlePageSelection(argument != 0, static_cast<const char*>(data));
      break;
    case AM_ViewMessage::kRevealControl:
      if (auto* control = dynamic_cast<AM_ViewControl*>(sender)) handleReveal(control);
      break;
    case AM_ViewMessage::kListContainers:
      // A button's "Attach Pane" menu: every pane but a disposed one offers itself (the pane as
      // the item's data), checked when it is the button's pane already.
      if (mViewMan && argument > 0 && mViewMan->isMenuOpen() && this != mViewMan->getRoot() &&
          !(mEditFlags & kFlagDisposed))
        mViewMan->addMenuItem(argument, AM_MenuCommand::kChooseData, getName(), 0,
                              AM_ViewMenuItem::checkedIf(data == this),
                              AM_ViewMenuItem::dataOf(this));
      break;
    default:
      break;
  }
  AM_ViewControl::receive(sender, code, argument, data);
}

// --- drawing ----------------------------------------------------------------------------------

void AM_View_Pane::draw(AM_Context* context) {
  if (!context || mCollapsed) return;
  AM_Rect rect = mBounds;
  if (mInset > 0.0f)
    rect = AM_Rect{rect.x + mInset, rect.y + mInset, rect.width - 2.0f * mInset,
                   rect.height - 2.0f * mInset};
  AM_Colour* background = getColour(kBackground);
  AM_Colour* border = getColour(kBorder);
  AM_Colour* highlight = getColour(kBackHighlight);
  AM_Graphic* layer = layerGraphic(mCurrentLayer);
  AM_Graphic* generic = getGraphic(0);
  const bool highlighted = highlight && mHighlightPage < kNoHighlight;
  // With square corners the highlight replaces the background fill. With rounded ones a filled
  // rectangle would stick out at the corners, so an outline is drawn last, over the graphic.
  if (highlighted && mRadius == 0.0f) {
    context->setPaintColour(highlight);
    context->fillRect(rect);
  } else if (!layer && !generic && background) {
    context->setPaintColour(background);
    context->fillRect(rect);
  }
  // The current layer's own graphic comes first, then the one in the generic slot, which layers
  // without a graphic share. A plain border is stroked only when there is neither.
  if (layer) {
    layer->paint(context, rect, 1.0f, 0.0f, 1.0f, background, border);
  } else if (generic) {
    generic->paint(context, rect, 1.0f, 0.0f, 1.0f, background, border);
  } else if (border) {
    context->setPaintColour(border);
    // Half a unit in on each side keeps the 0.8 wide line within the rectangle: 0 0 100 50 is
    // stroked as 0.5 0.5 99 49.
    context->strokeRect(
        AM_Rect{rect.x + 0.5f, rect.y + 0.5f, rect.width - 1.0f, rect.height - 1.0f}, 0.8f);
  }
  if (highlighted && mRadius > 0.0f) {
    // One unit in, so the outer edge of the 2 wide line meets the pane's edge. The shared buffer
    // is filled and used up at once, so panes do not disturb each other.
    const std::int32_t n = buildRoundRectOutline(
        gHighlightOutline,
        AM_Rect{rect.x + 1.0f, rect.y + 1.0f, rect.width - 2.0f, rect.height - 2.0f}, mRadius);
    context->setPaintColour(highlight);
    context->strokePolyline(gHighlightOutline, n, 2.0f, true);
  }
}

void AM_View_Pane::drawOverlay(AM_Context* context) {
  AM_ViewControl::drawOverlay(context);
  drawLayerLabel(context, *this, mCurrentLayer);
}

void AM_View_Pane::drawLayerLabel(AM_Context* context, const AM_ViewControl& container,
                                  std::int32_t layer) {
  // The label is a design aid and appears only on containers in the editable state.
  if (!context || !(container.getFlags() & kFlagEditable)) return;
  char label[48];
  AM_STD::sprintf(label, "%s - Layer %d", container.getName(), layer + 1);
  context->setFontSize(12.0f);
  context->setPaintRGBA(0.0f, 0.0f, 0.4f, 0.2f);
  context->drawText(label, container.bounds(), AM_Context::kAlignLeft, false);
}

void AM_View_Pane::drawInRectOwn(AM_Context* context, const AM_Rect& dirty, bool content,
                                 bool overlays) {
  if (!context) return;
  // A raised pane (Z layer) joins the overlay list; a lowered one leaves it.
  if (mPriority != mRegisteredZLayer && mViewMan) {
    if (mPriority > 0) {
      mViewMan->setOverlay(this);
    } else {
      mViewMan->removeOverlay(this);
      // The area has to be drawn again, now that the pane returns to its normal place.
      mViewMan->invalidateRect(mBounds);
    }
    mRegisteredZLayer = mPriority;
  }
  // A raised pane is drawn by the overlay pass, over everything else.
  if (mPriority != 0 && !mDrawingAsOverlay) return;
  // The mode is put back at the end so that the pane's blending does not reach whatever is drawn
  // next. Blend mode 0 keeps the mode that is already set.
  const std::int32_t saved = context->getCompositeMode();
  if (mBlendMode >= 1 && mBlendMode <= 12) context->setCompositeMode(mBlendMode);
  if (mUseOffscreen && !mOffscreen) {
    addOffScreenContext();
    mCacheValid = false;
  }
  // While editable the pane is drawn directly. The cache is marked stale then, so that edits show
  // once offscreen drawing resumes.
  if (mOffscreen && !(mEditFlags & kFlagEditable)) {
    drawOffscreen(context, dirty, content, overlays);
  } else {
    mCacheValid = false;
    AM_ViewControl::drawInRectOwn(context, dirty, content, overlays);
  }
  context->setCompositeMode(saved);
}

void AM_View_Pane::drawAsOverlay(AM_Context* context, const AM_Rect& rect) {
  // Lets drawInRectOwn past its test for raised panes, which would otherwise return without
  // drawing. It has to be cleared afterwards, or the normal pass would draw the pane as well.
  mDrawingAsOverlay = true;
  if (mEditFlags & kFlagEditable) {
    drawInRect(context, mBounds, true, true, true);
    if (AM_ViewControl* child = firstChildControl())
      child->drawInRect(context, rect, true, true, true);
  } else {
    drawInRect(context, rect, true, true, false);
  }
  mDrawingAsOverlay = false;
}

// True only for a visible raised pane that encloses the rectangle and whose graphic or background
// lets nothing through. The graphic is judged in the order draw uses; with neither graphic nor
// background the answer is false.
bool AM_View_Pane::coversRect(const AM_Rect& rect) {
  if (mPriority == 0 || !mVisible || !rectContainsRect(mBounds, rect)) return false;
  AM_Graphic* graphic = layerGraphic(mCurrentLayer);
  if (!graphic) graphic = getGraphic(0);
  if (graphic) return !graphic->hasAlpha();
  AM_Colour* background = getColour(kBackground);
  return background && !background->hasTransparency(false);
}

void AM_View_Pane::addOffScreenContext() {
  AM_STD::debugPrintf("%s adding OffscreenContext", getName());
  if (mOffscreen) {
    AM_STD::debugPrintf("ALERT! - There's a context already");
    delete mOffscreen;
    mOffscreen = nullptr;
  }
  if (!mViewMan) return;
  mOffscreen =
      mViewMan->createOffscreenContext(truncToInt(mBounds.width), truncToInt(mBounds.height));
  // Shifts the origin so that drawing can go on in editor coordinates: for a pane at 40 30, the
  // point 40 30 lands on 0 0 of the buffer.
  if (mOffscreen) mOffscreen->setOrigin(-mBounds.x, -mBounds.y);
  boundsChanged();
}

void AM_View_Pane::boundsChanged() {
  if (!mUseOffscreen) return;
  if (!mOffscreen) {
    addOffScreenContext();
    return;
  }
  const std::int32_t w = truncToInt(mBounds.width), h = truncToInt(mBounds.height);
  // Resized only when the whole-number size changes; a plain move just needs the new origin below.
  if (mOffscreen->width() != w || mOffscreen->height() != h) mOffscreen->resize(w, h);
  mOffscreen->setOrigin(-mBounds.x, -mBounds.y);
}

// --- description lines ------------------------------------------------------------------------

void AM_View_Pane::writeSetupLines(std::string* out) {
  AM_ViewControl::writeSetupLines(out);
  if (!out || !getTypeName()) return;
  const char* name = getName();
  for (std::int32_t i = 0; i < mLayerCount; ++i) {
    appendPropertyLine(*out, name, "layer", i, "%s", mLayerNames[i]);
    // Layer 0 is left out because its graphic also sits in the generic slot and is written from
    // there.
    if (i > 0 && mLayerGraphics[i])
      appendPropertyLine(*out, name, "graphics", i, "%s", mLayerGraphics[i]->getName());
  }
  // Flags are written only when set, which matches setProperty: there "YES" turns one on and other
  // values leave it alone.
  const std::pair<bool, const char*> flags[] = {{mMovable, "movable"},
                                                {mHideOnInit, "hideOnInit"},
                                                {mRackMember, "RackMember"},
                                                {mClickThrough, "clickThrough"},
                                                {mDisableStandardMenu, "disableStandardMenu"}};
  for (const auto& [set, flag] : flags)
    if (set) appendPropertyLine(*out, name, flag, 0, "YES");
}

void AM_View_Pane::setProperty(const char* name, std::int32_t id, const char* value) {
  const char* text = value ? value : "";
  // Handled entirely here and not passed to the base, because the id is a layer of this pane and
  // not a generic graphic slot.
  if (name && std::strcmp(name, "graphics") == 0) {
    if (id < 0 || id >= kMaxLayers) {
      AM_STD::debugPrintf("%s has no layer %d for a graphic", getName(), id);
      return;
    }
    AM_Graphic* graphic = graphicNamed(text);
    mLayerGraphics[id] = graphic;
    if (id == 0 && mGraphicSlotCount > 0) mGraphicSlots[0] = graphic;
    if (graphic) graphic->retain();
    return;
  }
  AM_ViewControl::setProperty(name, id, value);
  if (!name) return;
  if (std::strcmp(name, "layer") == 0) {
    if (id < 0 || id >= kMaxLayers) {
      AM_STD::debugPrintf("%s has no layer %d (layers are 0 to 31)", getName(), id);
      return;
    }
    // A layer line can raise the count but not lower it. Id 4 on a new pane makes five layers, and
    // those in between keep their default names.
    if (id + 1 > mLayerCount) mLayerCount = std::uint8_t(id + 1);
    AM_STD::sprintf(mLayerNames[id], "%s", text);
    if (id == mCurrentLayer) applyCollapse(id);
    const ParameterInfo* parameter = mPortCount > 0 ? mPorts[0].parameter : nullptr;
    if (parameter && parameter->valueType != k_meter)
      if (const auto* current = static_cast<const float*>(getCurrentValuePtr(0)))
        if (truncToInt(*current) == id) selectLayerFromValue(id);
    return;
  }
  const bool yes = std::strcmp(text, "YES") == 0;
  if (std::strcmp(name, "movable") == 0) {
    if (yes) mMovable = true;
  } else if (std::strcmp(name, "hideOnInit") == 0) {
    if (yes) mHideOnInit = true;
  } else if (std::strcmp(name, "RackMember") == 0) {
    if (yes) mRackMember = true;
  } else if (std::strcmp(name, "clickThrough") == 0) {
    if (yes) mClickThrough = true;
  } else if (std::strcmp(name, "disableStandardMenu") == 0) {
    if (yes) mDisableStandardMenu = true;
  } else if (std::strcmp(name, "OScache") == 0) {
    // This flag and FxOnback work the other way round from those above: they are on by default, so
    // only "NO" has an effect.
    if (std::strcmp(text, "NO") == 0) mKeepOffscreenCached = false;
  } else if (std::strcmp(name, "FxOnback") == 0) {
    if (std::strcmp(text, "NO") == 0) mFiltersOnBackground = false;
  }
}

// The base makes the copy; this adds the layers with their names and the pane's own flags. It
// returns null if the copy is not a pane.
AM_ViewControl* AM_View_Pane::clone(bool withSiblings, AM_ViewControl* parent, float dx, float dy) {
  auto* copy = dynamic_cast<AM_View_Pane*>(AM_ViewControl::clone(withSiblings, parent, dx, dy));
  if (!copy) return nullptr;
  copy->setLayerName(0, mLayerNames[0]);
  for (std::int32_t i = 1; i < mLayerCount; ++i) {
    copy->addLayer();
    copy->setLayerName(i, mLayerNames[i]);
  }
  copy->mRackMember = mRackMember;
  // Done last: until the copy is collapsible, applyCollapse returns at once, so naming a layer "-"
  // above does not change the parent's height.
  if (mCollapsible) copy->setCollapsible();
  return copy;
}

// --- surface ----------------------------------------------------------------------------------

AM_View_Surface::AM_View_Surface(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  mProperties[0] = AM_View_Property::makeInt("BlendMode", &mBlendMode, 0, 12, 0, blendModeNames,
                                             kBlendModeCount);
  // The count of 3 leaves out the empty fourth name and fits the range 0 to 2.
  mProperties[1] =
      AM_View_Property::makeInt("compositing", &mCompositing, 0, 2, 0, kCompositingNames, 3);
  mProperties[2] = AM_View_Property::makeBool("keepOffscreenCached", &mKeepOffscreenCached, true);
}

AM_View_Surface::~AM_View_Surface() { delete mOffscreen; }

// A surface covers its parent whatever its own bounds are; those count only while it has no
// parent.
const AM_Rect& AM_View_Surface::getDrawBounds() const {
  const AM_ViewControl* parent = parentControl();
  return parent ? parent->bounds() : mBounds;
}

void AM_View_Surface::draw(AM_Context* context) {
  if (AM_Graphic* graphic = getGraphic(0)) graphic->paint(context, getDrawBounds(), 1.0f);
}

void AM_View_Surface::addOffScreenContext() {
  const AM_ViewControl* parent = parentControl();
  if (!parent) {
    AM_STD::debugPrintf("AM_View_Surface::addOffScreenContext() with parent NULL");
    return;
  }
  // A context from an earlier call is replaced, not resized, and the new one starts without cached
  // content.
  delete mOffscreen;
  mOffscreen = nullptr;
  if (!mViewMan) return;
  const AM_Rect& b = parent->bounds();
  mOffscreen = mViewMan->createOffscreenContext(truncToInt(b.width), truncToInt(b.height));
  if (mOffscreen) mOffscreen->setOrigin(-b.x, -b.y);
  mCached = false;
}

void AM_View_Surface::boundsChanged() {
  const AM_ViewControl* parent = parentControl();
  // Only follows the parent's size and position for a context that exists; unlike the pane, it
  // does not create one here.
  if (!mOffscreen || !parent) return;
  const AM_Rect& b = parent->bounds();
  const std::int32_t w = truncToInt(b.width), h = truncToInt(b.height);
  if (mOffscreen->width() != w || mOffscreen->height() != h) mOffscreen->resize(w, h);
  mOffscreen->setOrigin(-b.x, -b.y);
}
