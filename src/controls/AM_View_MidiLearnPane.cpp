/*
 * Lays a pane over the editor that turns mouse input into MIDI learn and unlearn calls for
 * whatever control lies beneath it. The mouse handlers find that control through controlBelow(),
 * which takes the pane out of the search for a moment, and then either learn its parameters or
 * hand the event on to a selector or rack. Forwarded presses, drags and wheel moves, like assign
 * messages, just start mRebuildCountdown; timer() then refreshes mCandidates and asks for a new
 * overlay. draw() uses the candidates twice: for the fainter spots of the cached overlay and for
 * the marks drawn on top of it.
 */
#include "AM_View_MidiLearnPane.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_IViewParts.h"
#include "AM_MidiAssignNews.h"
#include "AM_View_Button.h"
#include "AM_View_ControlLink.h"
#include "AM_View_LayerSelector.h"
#include "AM_View_ModalMessageBox.h"
#include "MidiAssignMap.h"

namespace midi_learn_pane_cpp {
namespace {

constexpr std::int32_t kMidiAssignChanged = 191;

// A pane's ports and slots under a type name of its own, ticking with the editor.
AM_ControlTraits midiLearnPaneTraits() {
  AM_ControlTraits traits = AM_View_Pane::kTraits;
  traits.typeName = "MidiLearnPane";
  traits.designMenuOrder = 660;
  traits.inTimerChain = true;
  return traits;
}

// A null control or a null type name counts as no match, so callers can pass the result of a
// search unchecked.
bool isType(const AM_ViewControl* control, const char* type) {
  const char* own = control ? control->getTypeName() : nullptr;
  return own && std::strcmp(own, type) == 0;
}

// A page selector that lets learn clicks through to it (and is not learnt itself).
bool isThroughSelector(const AM_ViewControl* control) {
  if (!control || control->isMidiLearnable() || !isType(control, "LayerSelector")) return false;
  const auto* selector = dynamic_cast<const AM_View_LayerSelector*>(control);
  return selector && selector->isThroughMidiLearn();
}

// Link controls and buttons learn and unlearn all their parameters together.
bool learnsAsOne(AM_ViewControl* control) {
  // Tested by class, not by type name, so classes derived from these two are included.
  return dynamic_cast<AM_View_ControlLink*>(control) != nullptr ||
         dynamic_cast<AM_View_Button*>(control) != nullptr;
}

// Learning and unlearning both take their parameters from this list, so a double click covers the
// same set that a press would learn.
std::vector<const ParameterInfo*> learnableParameters(AM_ViewControl* control) {
  std::vector<const ParameterInfo*> out;
  control->getMidiAssignedParameters(out);
  return out;
}

// Several panes in one process read the shared write count on different ticks.
std::int32_t randomTickStart() {
  // The generator is shared by all panes of the process and seeded once. A start of 30 reaches the
  // first poll after 20 ticks (at 50), a start of 24 on the very next tick.
  static std::minstd_rand generator{std::random_device{}()};
  return std::uniform_int_distribution<std::int32_t>(0, 49)(generator);
}

// Converts a length to whole pixels, rounding down: 100.5 units at scale 1.5 give 150. Zero,
// negative, NaN and results of 65536 or more become 0, which prepareOverlay() takes as "no image";
// the range test also keeps the cast to an integer defined.
std::int32_t pixels(float units, float scale) {
  const float v = units * scale;
  return v > 0.0f && v < 65536.0f ? std::int32_t(v) : 0;
}

}  // namespace
}  // namespace midi_learn_pane_cpp

using namespace midi_learn_pane_cpp;

const AM_ControlTraits AM_View_MidiLearnPane::kTraits = midiLearnPaneTraits();

AM_View_MidiLearnPane::AM_View_MidiLearnPane(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_Pane(viewMan, bounds, kTraits), mTicks(randomTickStart()) {
  setInTimerChain(true);
  // The property is given the address of the member, so a value written through it does not pass
  // the clamp in setClickThroughAlpha(). prepareOverlay() therefore clamps again, and it notices
  // the change by comparing with mOverlayAlpha.
  mAlphaProperty =
      AM_View_Property::makeFloat("clickThroughAlpha", &mClickThroughAlpha, 0.0f, 1.0f, 0.2f, 0.1f);
}

AM_View_MidiLearnPane::~AM_View_MidiLearnPane() {
  delete mOverlay;
  delete mMask;
}

AM_View_Property* AM_View_MidiLearnPane::propertyAt(std::int32_t index) {
  // The extra property sits directly behind the inherited ones: if the base had 12, indices 0 to
  // 11 go to it and 12 is the alpha. This must stay in step with propertyCount().
  return index == AM_View_Pane::propertyCount() ? &mAlphaProperty : AM_View_Pane::propertyAt(index);
}

void AM_View_MidiLearnPane::setClickThroughAlpha(float alpha) {
  mClickThroughAlpha = std::clamp(alpha, 0.0f, 1.0f);
  // No remake flag is needed, because the next draw sees that the alpha differs from
  // mOverlayAlpha.
  invalidate();
}

bool AM_View_MidiLearnPane::isVisible(bool testHidden) const {
  // The flag makes the pane report itself hidden during its own searches; without it the pane,
  // lying on top, would be found instead of the control below.
  return !mLookingBelow && AM_View_Pane::isVisible(testHidden);
}

// --- what lies below --------------------------------------------------------------------------

AM_ViewControl* AM_View_MidiLearnPane::controlBelow(const AM_Point& point) {
  AM_ViewControl* root = mViewMan ? viewParts()->tree().getRoot() : nullptr;
  if (!root) return nullptr;
  // The flag must be set just around the search and cleared before any return, since the pane
  // counts as invisible for as long as it is on.
  mLookingBelow = true;
  AM_ViewControl* below = root->getControlInPoint(point, false, nullptr);
  mLookingBelow = false;
  return below == this ? nullptr : below;
}

AM_ViewControl* AM_View_MidiLearnPane::passThroughTarget(const AM_Point& point) {
  // Applies the same test as mouseDown() but sends no press. A learnable control is never a
  // target, even if it is a rack, because a press on it learns.
  AM_ViewControl* below = controlBelow(point);
  if (!below || below->isMidiLearnable()) return nullptr;
  return isThroughSelector(below) || isType(below, "Rack") ? below : nullptr;
}

void AM_View_MidiLearnPane::rebuildLearnCandidates() {
  mCandidates.clear();
  AM_ViewControl* root = mViewMan ? viewParts()->tree().getRoot() : nullptr;
  if (!root) return;
  mLookingBelow = true;
  // The limit is one below the pane's own priority, which leaves out controls on its level or
  // above. The pane itself is erased afterwards as well, so it cannot end up drawing marks for
  // itself.
  root->collectUncoveredControls(mCandidates, getPriority() - 1);
  mLookingBelow = false;
  std::erase(mCandidates, static_cast<AM_ViewControl*>(this));
}

void AM_View_MidiLearnPane::clientGone(const AM_ViewControl* control) {
  // mTarget and mCandidates hold plain pointers that the pane does not own. A control has to leave
  // both, or the next drag or draw would use a dangling pointer.
  if (control == mTarget) mTarget = nullptr;
  std::erase(mCandidates, control);
}

// --- showing, messages, timer -----------------------------------------------------------------

void AM_View_MidiLearnPane::visibilityOwn(bool visible, std::uint32_t layerMask,
                                          bool withSiblings) {
  // The state is compared before and after the base call, as only the base decides whether the
  // pane really changes. A repeated show or hide thus ends at the early return and does not
  // disturb a learn in progress.
  const bool before = mVisible != 0;
  AM_View_Pane::visibilityOwn(visible, layerMask, withSiblings);
  const bool after = mVisible != 0;
  if (before == after || !mViewMan) return;
  // mHiddenPanes carries what was recorded when showing over to the matching hide, so the two
  // calls must use the same array.
  hideOverlayPanes(mHiddenPanes, after, mViewMan);
  if (after) {
    rebuildLearnCandidates();
    mRemakeOverlay = true;
  } else {
    mCandidates.clear();
    mTarget = nullptr;
  }
  // Nothing to stop while nothing is learnt (a pane hidden at start-up writes no command).
  if (viewParts()->midiLearn().midiLearnCount() > 0) stopLearning();
}

void AM_View_MidiLearnPane::stopLearning() {
  if (mViewMan) viewParts()->midiLearn().cancelMidiLearn();
}

void AM_View_MidiLearnPane::reloadAssigns(std::int32_t changeCount) {
  if (mViewMan) viewParts()->midiLearn().loadMidiAssignFile();
  // Remembering the count keeps one change from being loaded twice: after a message with count 7,
  // the poll in timer() also reads 7 and does nothing.
  mLastChangeCount = changeCount;
  invalidate();
}

void AM_View_MidiLearnPane::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                    void* data) {
  if (code == kMidiAssignChanged) {
    if (isVisible(true))
      AM_STD::debugPrintf(
          "AM_View_MidiLearnPane::receiveMessage AM_Message_MidiAssignChanged will redraw");
    // Only the countdown is set here; timer() does the work, so a burst of messages merely
    // restarts it.
    mRebuildCountdown = kAssignChangedTicks;
  }
  AM_View_Pane::receive(sender, code, argument, data);
}

void AM_View_MidiLearnPane::receiveCom(const char* subject, const char* body) {
  AM_STD::debugPrintf("AM_View_MidiLearnPane::receiveCom: %s %s", subject ? subject : "",
                      body ? body : "");
  const std::optional<std::int32_t> count = midiAssignMapChangeCount(subject, body);
  // An empty result means the message is not about the assign map; an equal count means this
  // change is already loaded.
  if (!count || *count == mLastChangeCount) return;
  reloadAssigns(*count);
  stopLearning();
}

void AM_View_MidiLearnPane::timer() {
  AM_View_Pane::timer();
  // The refresh runs on every tick until the countdown reaches zero, not once at its end. With
  // kRebuildTicks at 30 the candidates keep following a rack or page that is still moving for 30
  // ticks after the last input.
  if (mRebuildCountdown > 0) {
    --mRebuildCountdown;
    mRemakeOverlay = true;
    rebuildLearnCandidates();
    invalidate();
  }
  if (++mTicks % kPollTicks == 0 && isVisible(true)) {
    const std::int32_t count = MidiAssignMap::writeCount();
    if (count != mLastChangeCount) reloadAssigns(count);
  }
}

// --- input ------------------------------------------------------------------------------------

bool AM_View_MidiLearnPane::learnFrom(AM_ViewControl* control, const AM_Point& point) {
  // The result tells mouseDown() whether to go on with the pane's own press handling; it is false
  // only when a menu was opened. A control without parameters changes nothing and still returns
  // true.
  const std::vector<const ParameterInfo*> parameters = learnableParameters(control);
  if (parameters.size() == 1) {
    viewParts()->midiLearn().midiLearnParameter(parameters[0]);
  } else if (parameters.empty()) {
    AM_STD::debugPrintf("weird control has no learnable params connected?");
  } else if (learnsAsOne(control)) {
    AM_STD::debugPrintf("weird control with many learnable params is AM_View_ControlLink...");
    // The first parameter begins the learn and the others are added to it, so this call has to
    // come before the loop.
    viewParts()->midiLearn().midiLearnParameter(parameters[0]);
    for (std::size_t i = 1; i < parameters.size(); ++i)
      viewParts()->midiLearn().addMidiLearnParameter(parameters[i]);
  } else {
    // The user picks the parameter from the control's own MIDI-learn menu.
    AM_STD::debugPrintf("weird control has many learnable params...");
    viewParts()->menus().beginMenu(control, point, 0);
    control->buildMidiLearnMenu(0);
    viewParts()->menus().showMenu();
    invalidate();
    return false;
  }
  return true;
}

bool AM_View_MidiLearnPane::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  mTarget = nullptr;
  if (!mViewMan) return false;
  AM_ViewControl* below = controlBelow(point);
  if (!below) {
    stopLearning();
  } else if (!below->isMidiLearnable()) {
    if (isThroughSelector(below) || isType(below, "Rack")) {
      const bool taken = below->mouseDown(point, modifiers);
      // The countdown starts even if the press was not taken, but only a taken press sets mTarget
      // and so receives the drags and the release.
      mRebuildCountdown = kRebuildTicks;
      if (taken) mTarget = below;
      return taken;
    }
    stopLearning();
  } else if (!learnFrom(below, point)) {
    return false;
  }
  invalidate();
  return AM_View_Pane::mouseDown(point, modifiers);
}

void AM_View_MidiLearnPane::mouseDrag(const AM_Point& point, std::uint32_t modifiers) {
  if (mTarget) {
    mTarget->mouseDrag(point, modifiers);
    invalidate();
    mRebuildCountdown = kRebuildTicks;
    return;
  }
  AM_View_Pane::mouseDrag(point, modifiers);
}

void AM_View_MidiLearnPane::mouseUp(const AM_Point& point, std::uint32_t modifiers) {
  if (AM_ViewControl* target = mTarget) {
    // Cleared before the call, so that anything the release sets off no longer finds a target in
    // this pane.
    mTarget = nullptr;
    target->mouseUp(point, modifiers);
    return;
  }
  AM_View_Pane::mouseUp(point, modifiers);
}

void AM_View_MidiLearnPane::mouseDoubleClick(const AM_Point& point, std::uint32_t /*modifiers*/) {
  AM_ViewControl* below = mViewMan ? controlBelow(point) : nullptr;
  if (!below || !below->isMidiLearnable()) return;
  const std::vector<const ParameterInfo*> parameters = learnableParameters(below);
  if (parameters.empty()) return;
  if (parameters.size() == 1) {
    viewParts()->midiLearn().midiUnlearnParameter(parameters[0]);
  } else if (learnsAsOne(below)) {
    AM_STD::debugPrintf(
        "weird control is AM_View_ControlLink, will unlearn all midi assigns of connected "
        "controls");
    for (const ParameterInfo* parameter : parameters)
      viewParts()->midiLearn().midiUnlearnParameter(parameter);
  } else {
    // With several separate parameters there is no telling which one is meant, so no assign is
    // removed; a running learn is still stopped below.
    AM_STD::debugPrintf("weird control has many learnable params...don't know what to do..");
  }
  stopLearning();
  invalidate();
}

bool AM_View_MidiLearnPane::mouseWheel(float amount, std::uint32_t modifiers) {
  AM_STD::debugPrintf("AM_View_MidiLearnPane::mouseWheel( int amount, UInt32 inModifiers )");
  if (!mViewMan) return false;
  const AM_Point centre{mBounds.x + mBounds.width * 0.5f, mBounds.y + mBounds.height * 0.5f};
  AM_ViewControl* below = controlBelow(centre);
  // The control under the centre may be the rack itself or something inside it; in the second case
  // the enclosing rack scrolls.
  AM_ViewControl* rack = isType(below, "Rack") ? below : AM_ViewControl::getEnclosingRack(below);
  if (!rack) return false;
  rack->mouseWheel(amount, modifiers);
  viewParts()->input().captureScrollWheel(this);
  invalidate();
  mRebuildCountdown = kRebuildTicks;
  return true;
}

// --- drawing ----------------------------------------------------------------------------------

std::vector<AM_Rect> AM_View_MidiLearnPane::passThroughRects() const {
  std::vector<AM_Rect> out;
  for (AM_ViewControl* candidate : mCandidates)
    if (isThroughSelector(candidate)) {
      const AM_Rect& r = *candidate->getBounds();
      // Bounds are turned into pane coordinates, because the overlay image starts at 0, 0: a
      // selector at x 110 in a pane at x 100 gives 10. Racks get no rectangle, so the overlay
      // stays even over them.
      out.push_back(AM_Rect{r.x - mBounds.x, r.y - mBounds.y, r.width, r.height});
    }
  return out;
}

void AM_View_MidiLearnPane::prepareOverlay(AM_Context* context) {
  const float scale = context->getScale();
  const std::int32_t w = pixels(mBounds.width, scale), h = pixels(mBounds.height, scale);
  AM_Colour* background = getColour(kBackground);
  std::uint8_t colour[4] = {};
  background->premultipliedBGRA8(colour);
  // Quick way out for ordinary redraws: without a remake request, and with size and alpha
  // unchanged, the candidates are not even looked at.
  if (!mRemakeOverlay && mOverlay && w == mOverlayWidth && h == mOverlayHeight &&
      mClickThroughAlpha == mOverlayAlpha)
    return;
  mRemakeOverlay = false;
  // A remake asked for after input that moved nothing the image shows would draw the same image:
  // the rack's units and the selectors usually stay where they were.
  std::vector<AM_Rect> masked =
      mClickThroughAlpha < 1.0f ? passThroughRects() : std::vector<AM_Rect>{};
  const bool same =
      mOverlay && w == mOverlayWidth && h == mOverlayHeight &&
      mClickThroughAlpha == mOverlayAlpha && std::memcmp(colour, mOverlayColour, 4) == 0 &&
      std::equal(masked.begin(), masked.end(), mMaskedRects.begin(), mMaskedRects.end(),
                 [](const AM_Rect& a, const AM_Rect& b) {
                   return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
                 });
  if (same) return;
  mOverlayWidth = w;
  mOverlayHeight = h;
  mOverlayAlpha = mClickThroughAlpha;
  std::memcpy(mOverlayColour, colour, 4);
  mMaskedRects = std::move(masked);
  mOverlayMasked = false;
  // Without a usable size both images are dropped, and draw() then paints only the marks.
  if (w <= 0 || h <= 0 || !mViewMan) {
    delete mOverlay;
    delete mMask;
    mOverlay = mMask = nullptr;
    return;
  }
  ++mOverlayRemakes;
  // The two images are kept from one remake to the next: new buffers of this size cost more
  // than the drawing into them.
  for (AM_Context** c : {&mOverlay, &mMask}) {
    if (!*c)
      *c = viewParts()->graphics().createOffscreenContext(w, h);
    else if ((*c)->width() != w || (*c)->height() != h)
      (*c)->resize(w, h);
  }
  // The images are useful only as a pair of the right width. If either fails, both go, and the
  // null mOverlay makes the next draw try again.
  if (!mOverlay || !mMask || mOverlay->width() != w || mMask->width() != w) {
    delete mOverlay;
    delete mMask;
    mOverlay = mMask = nullptr;
    return;
  }
  const AM_Rect whole{0.0f, 0.0f, mBounds.width, mBounds.height};
  for (AM_Context* c : {mOverlay, mMask}) {
    c->setScale(scale);
    c->setOrigin(0.0f, 0.0f);
    c->setClip(whole);
  }
  mOverlay->clear();
  mOverlay->setPaintColour(background);
  mOverlay->fillRect(whole);
  // At full alpha the plain fill is the finished image; mOverlayMasked was already reset above and
  // stays false.
  if (mClickThroughAlpha >= 1.0f) return;
  // The mask: white, grey (g, g, g) over the pass-through selectors, alpha from its brightness,
  // smoothed; the overlay's bytes are scaled by the mask's alpha.
  mMask->clear();
  mMask->setPaintRGBA(1.0f, 1.0f, 1.0f, 1.0f);
  mMask->fillRect(whole);
  // A description may hold any finite number.
  const float alpha = std::clamp(mClickThroughAlpha, 0.0f, 1.0f);
  // The level is cut to a whole byte step first: an alpha of 0.5 gives 127.5, then 127, so the
  // grey is 127 / 255, about 0.498.
  const auto grey = float(std::int32_t(alpha * 255.0f)) / 255.0f;
  mMask->setPaintRGBA(grey, grey, grey, 1.0f);
  for (const AM_Rect& r : mMaskedRects) mMask->fillRect(r);
  mMask->alphaFromBlue();
  mMask->smear(0.2f, 0.2f, 0.2f, 0.2f);
  mOverlay->maskWith(mMask, 1.0f, false);
  mOverlayMasked = true;
}

bool AM_View_MidiLearnPane::coversRect(const AM_Rect& rect) {
  return mClickThroughAlpha >= 1.0f && AM_View_Pane::coversRect(rect);
}

void AM_View_MidiLearnPane::draw(AM_Context* context) {
  if (!context) return;
  if (getColour(kBackground)) {
    prepareOverlay(context);
    if (mOverlay) {
      const float s = context->getScale();
      // The target rectangle is scaled to pixels because the image was made at that scale: a pane
      // at x 10 with scale 2 lands at 20.
      mOverlay->compositeInto(
          context, AM_Rect{mBounds.x * s, mBounds.y * s, mBounds.width * s, mBounds.height * s},
          context->getCompositeMode());
    }
  }
  for (AM_ViewControl* candidate : mCandidates) {
    // The list also holds controls that cannot be learnt, such as the selectors passThroughRects()
    // looks for, so they are skipped here and not when collecting.
    if (!candidate->isMidiLearnable()) continue;
    const AM_ViewControl* rack = AM_ViewControl::getEnclosingRack(candidate);
    // Marks of a control inside a rack are clipped to the rack's bounds, so a unit scrolled partly
    // out of view does not draw its marks beyond the edge.
    AM_ClipScope clip(context, rack ? rack->getBounds() : nullptr);
    candidate->drawMidiLearnOverlay(context);
  }
}
