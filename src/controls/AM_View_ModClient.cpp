/*
 * Lets a control show and edit a modulation depth that another object announces to it. receive()
 * stores the depth record, its sender and the sender's client table; stopShowing() clears them
 * together, and a non-null mDepth on a visible control switches the spot, the hit test and the
 * ring on. Drags, wheel steps and resets all end in setDepthValue(), which records an undo before
 * it hands the new value to the editor. The depth is not cached for editing: currentDepth() asks
 * the editor each time. The menu part works apart from this state, searching the matrix modules
 * for slots aimed at a parameter and resetting the chosen one.
 */
#include "AM_View_ModClient.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_IViewParts.h"
#include "AM_Modifiers.h"
#include "AM_UndoObject.h"
#include "AM_ViewMessages.h"
#include "AM_View_Interface.h"
#include "ModMatrixSlots.h"
#include "ParameterInfo.h"

using AM_STD::debugPrintf;

AM_View_ModClient::AM_View_ModClient(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  mOrange.setRGBA32(0xFFA500FFu);
  mWhite.setRGBA32(0xFFFFFFFFu);
  getMatrixSpotProperties(mSpotProperties);
}

AM_View_ModClient::~AM_View_ModClient() {
  // mRegistry is non-null only while this control is listed with the assigner, so an assigner that
  // has already left through forgetAssigner() is not called here.
  if (mRegistry) mRegistry->removeModClient(this);
}

AM_View_Property* AM_View_ModClient::propertyAt(std::int32_t index) {
  return index >= 0 && index < kSpotPropertyCount ? &mSpotProperties[index] : nullptr;
}

// The ranges and defaults here are repeated in the spotSetting() calls below and in the field
// initialisers. Change them together, or the dot, its hit area and the property would disagree.
std::int32_t AM_View_ModClient::getMatrixSpotProperties(AM_View_Property* out) {
  out[0] = AM_View_Property::makeFloat("MatrixSpot X", &mSpotX, 0.0f, 100.0f, 90.0f, 1.0f);
  out[1] = AM_View_Property::makeFloat("MatrixSpot Y", &mSpotY, 0.0f, 100.0f, 10.0f, 1.0f);
  out[2] = AM_View_Property::makeFloat("MatrixSpot Radius", &mSpotRadius, 4.0f, 30.0f, 8.0f, 0.2f);
  out[3] = AM_View_Property::makeFloat("MatrixSpot Active", &mSpotActive, 5.0f, 50.0f, 10.0f, 1.0f);
  return kSpotPropertyCount;
}

// Copies the four values and nothing else: the depth, assigner and table membership belong to one
// control and must not travel with a copy.
void AM_View_ModClient::copySpotTo(AM_View_ModClient* other) const {
  if (!other) return;
  other->mSpotX = mSpotX;
  other->mSpotY = mSpotY;
  other->mSpotRadius = mSpotRadius;
  other->mSpotActive = mSpotActive;
}

// --- message 29 -----------------------------------------------------------------------------

void AM_View_ModClient::stopShowing(bool redraw) {
  // Leaving the table comes first because it needs mRegistry, which is cleared just below. Ending
  // the drag here keeps isMatrixDragging() from sending further mouse moves to a depth that is
  // gone.
  if (mRegistry) mRegistry->removeModClient(this);
  mDepth = nullptr;
  mAssigner = nullptr;
  mRegistry = nullptr;
  mSpotDragging = false;
  if (redraw) invalidate();
}

void AM_View_ModClient::forgetAssigner(bool redraw) {
  // Clearing the table pointer first makes stopShowing() skip removeModClient(), so the departing
  // assigner's table is not changed while it tells its clients.
  mRegistry = nullptr;
  stopShowing(redraw);
}

// Only a record whose argument equals the ParamID on port 0 starts the display. A record for
// another parameter changes nothing, since the stop branch needs a null record; a null record ends
// whatever depth is shown.
void AM_View_ModClient::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                void* data) {
  if (code == kShowModulationDepth && (argument < 0 || data)) {
    const ParameterInfo* own = getParamInfo(0);
    const auto* depth = static_cast<const ParameterInfo*>(data);
    if (own && depth && argument == own->ParamID) {
      // When assigner B takes over from A, A's table is left first. That also nulls mRegistry, so
      // the check below sees B's table as new. A further record from the same assigner finds the
      // table unchanged and is not added twice.
      if (mRegistry && mAssigner != sender) stopShowing();
      mDepth = depth;
      mAssigner = sender;
      invalidate();
      debugPrintf("Knob %s will now show %s", getName(), depth->longName);
      auto* registry = dynamic_cast<AM_View_ModClientRegistry*>(sender);
      // Clients beyond the table show the depth but the timer does not refresh them; the
      // assigner still tells them when it goes.
      if (registry && registry != mRegistry) {
        if (registry->modClientCount() < AM_View_ModClientRegistry::kMaxClients)
          registry->addModClient(this);
        else
          registry->addShownModClient(this);
        mRegistry = registry;
      }
    } else if (mDepth && !depth) {
      debugPrintf("Knob %s will not show %s anymore", getName(), mDepth->longName);
      stopShowing();
    }
  } else if (code == AM_ViewMessage::kControlRemoved && sender && sender == mAssigner) {
    // The assigner is put aside (a deleted control kept for undo): leave its table while it
    // still stands. One that is destroyed has already let go of its clients.
    stopShowing();
  }
  // The base class gets each message, including those handled above.
  AM_ViewControl::receive(sender, code, argument, data);
}

// --- the spot -------------------------------------------------------------------------------

bool AM_View_ModClient::spotActive() const { return mDepth && isVisible(false); }

namespace {

// A spot setting within its property's range: description lines are read without a range check,
// and a stray value (nan, 1e39) must neither overflow the whole-pixel test nor draw a huge circle.
float spotSetting(float value, float minimum, float maximum, float fallback) {
  // The finite test must come before the clamp, because std::clamp hands a nan straight back. With
  // the X limits, 500 becomes 100, while nan or infinity becomes the fallback 90.
  return std::isfinite(value) ? std::clamp(value, minimum, maximum) : fallback;
}

}  // namespace

// X and Y are percentages of the bounds, measured from the top left corner. With 90 and 10 on a 40
// by 40 control at the origin, the centre is (36, 4).
AM_Point AM_View_ModClient::matrixSpotCentre() const {
  return {mBounds.x + mBounds.width * spotSetting(mSpotX, 0.0f, 100.0f, 90.0f) / 100.0f,
          mBounds.y + mBounds.height * spotSetting(mSpotY, 0.0f, 100.0f, 10.0f) / 100.0f};
}

bool AM_View_ModClient::isInMatrixSpot(const AM_Point& point) const {
  const AM_Point centre = matrixSpotCentre();
  const float fx = point.x - centre.x, fy = point.y - centre.y;
  // Far away (or no number at all): outside, before the whole-pixel arithmetic.
  constexpr float kFar = 1.0e6f;
  // The comparisons are negated so that nan, which fails every comparison, is turned away too.
  // Below the limit the casts are defined and the sum of squares stays near 2e12, well within 64
  // bits.
  if (!(std::fabs(fx) < kFar) || !(std::fabs(fy) < kFar)) return false;
  const auto dx = std::int64_t(fx);
  const auto dy = std::int64_t(fy);
  // The hit radius is in coordinate units, unlike the drawn radius, which is a percentage of the
  // width. With 10 the limit is 100: an offset of (7.9, 7.2) truncates to 49 + 49 = 98 and hits,
  // while (8, 6) gives exactly 100 and misses.
  const float active = spotSetting(mSpotActive, 5.0f, 50.0f, 10.0f);
  const auto limit = std::int64_t(active * active);
  return dx * dx + dy * dy < limit;
}

AM_ViewControl* AM_View_ModClient::getControlInPoint(const AM_Point& point, bool relative,
                                                     AM_ViewControl* candidate) {
  // In design mode the spot must not capture the pointer, so the ordinary search decides alone.
  if (getFlags() & kFlagEditable)
    return AM_ViewControl::getControlInPoint(point, relative, candidate);
  if (spotActive() && isInMatrixSpot(point)) return this;
  return AM_ViewControl::getControlInPoint(point, relative, candidate);
}

bool AM_View_ModClient::beginMatrixDrag(const AM_Point& point, std::uint32_t modifiers) {
  if (!spotActive() || !isInMatrixSpot(point)) return false;
  mSpotDragging = true;
  // Cleared for each new drag, so that its first change pushes an undo record of its own.
  mDragRecorded = false;
  // The host hears the whole drag as one edit of the depth; the control's release lets go.
  if (AM_View_Interface* provider = viewInterface(); provider && isAutomatable(*mDepth))
    provider->holdParameterEdit(this, AM_View_Interface::kPressGesture, mDepth->ParamID);
  mSpotDrag.press(point);
  // The drag starts from 0 rather than from the depth, because matrixDragTo() uses it for steps
  // only; MC_adjustMatrixParameter() adds each step to the depth the editor holds at that moment.
  mSpotDrag.begin(0.0f, AM_ValueDrag::fineAsked(modifiers));
  return true;
}

bool AM_View_ModClient::pressLeavesPortsAlone(const AM_Point& point, std::uint32_t /*modifiers*/) {
  // Derived controls start their press with beginMatrixDrag, which takes exactly these.
  return spotActive() && isInMatrixSpot(point);
}

void AM_View_ModClient::matrixDragTo(const AM_Point& point) {
  MC_adjustMatrixParameter(mSpotDrag.step(point));
}

float AM_View_ModClient::currentDepth() const {
  // Without a depth or an editor the answer is 0, so callers that must tell this from a real zero
  // check mDepth first.
  if (!mDepth || !mViewMan || !viewParts()->values()) return 0.0f;
  return viewParts()->values()->getParameterValue(mDepth->ParamID, false);
}

// Expects mDepth to be set whenever there is a view manager; the callers check it. The value is
// passed on unclamped, so a caller that computes one must limit it first.
void AM_View_ModClient::setDepthValue(float value, const char* undoLabel) {
  if (mViewMan) {
    // Records of one parameter in one group undo in the order they came, so a drag keeps only
    // its first (the value before the drag).
    if (!mSpotDragging || !mDragRecorded)
      viewParts()->undos().pushUndo(
          new AM_ViewControl_ParameterUndo(mViewMan, undoLabel, mDepth, this));
    // Within a drag the first call pushes a record and sets this, and later calls skip the push.
    // Outside a drag it falls back to false, so each wheel step or reset gets its own record.
    mDragRecorded = mSpotDragging;
    if (AM_View_Interface* provider = viewParts()->values())
      provider->view_setParameter(mDepth->ParamID, &value);
  }
  invalidate();
}

void AM_View_ModClient::MC_adjustMatrixParameter(float delta) {
  if (!mDepth) {
    debugPrintf("AM_View_ModClient::MC_adjustMatrixParameter /w nullptr");
    return;
  }
  // Held in the depth's range here: the parameter layer passes a value on as it comes.
  const float wanted = currentDepth() + delta * AM_ValueDrag::fineFactor(mSpotDrag.fine());
  // Because the clamped result is the base of the next step, overshoot is not stored: at a maximum
  // of 100, a further 20 up is lost and 5 down gives 95 at once. std::clamp requires minValue not
  // to exceed maxValue.
  setDepthValue(std::clamp(wanted, mDepth->minValue, mDepth->maxValue), "Change Mod Depth");
}

bool AM_View_ModClient::wheelMatrixDepth(float delta, std::uint32_t modifiers) {
  if (!spotActive() || !mViewMan) return false;
  // The wheel call brings no position, so the pointer's current one decides. False leaves the
  // wheel to the derived control's own value.
  if (!isInMatrixSpot(viewParts()->input().getMousePosition())) return false;
  // Needed only for the fine flag, which MC_adjustMatrixParameter() reads from mSpotDrag;
  // otherwise the flag of the previous drag would still apply. A fine step of 3 on a depth of 50
  // gives 50.03.
  mSpotDrag.begin(0.0f, AM_ValueDrag::fineAsked(modifiers));
  MC_adjustMatrixParameter(delta);
  return true;
}

bool AM_View_ModClient::resetMatrixDepth(const AM_Point& point) {
  if (!spotActive() || !isInMatrixSpot(point)) return false;
  // Goes through setDepthValue() like the drag does, so the reset can be undone and reaches the
  // editor the same way.
  setDepthValue(mDepth->defaultValue, "Reset Parameter");
  return true;
}

// --- colours and drawing --------------------------------------------------------------------

AM_Colour* AM_View_ModClient::assignerColour(const char* slot) const {
  // Slots are matched by name because the assigner may be any kind of control with its own slot
  // order. Null means that it is no control, has no such slot, or has no colour in it; the callers
  // then fall back.
  auto* control = dynamic_cast<AM_ViewControl*>(mAssigner);
  if (!control) return nullptr;
  for (std::int32_t i = 0; i < control->getNumColourSlots(); ++i) {
    const char* name = control->getColourSlotName(i);
    if (name && std::strcmp(name, slot) == 0) return control->getColour(i);
  }
  return nullptr;
}

AM_Colour* AM_View_ModClient::namedBeamColour() {
  AM_Colour* named = mViewMan ? viewParts()->graphics().findColour("ModMatrixBeamOver") : nullptr;
  // The result is either the named colour or a member of this control, so callers must not delete
  // it.
  return named ? named : &mOrange;
}

AM_Colour* AM_View_ModClient::ringOuterColour() {
  if (AM_Colour* own = assignerColour("ModColour")) return own;
  return namedBeamColour();
}

// Tries the highlight, then the assigner's main colour, then the named beam colour. If an assigner
// offers none of these, the inner ring is white on the orange outer one and the two stay
// distinguishable.
AM_Colour* AM_View_ModClient::ringInnerColour() {
  if (AM_Colour* own = assignerColour("BeamHighlight")) return own;
  if (AM_Colour* own = assignerColour("ModColour")) return own;
  AM_Colour* named = mViewMan ? viewParts()->graphics().findColour("ModMatrixBeamOver") : nullptr;
  if (named) return named;
  // Without an assigner both colours are the beam colour.
  return mAssigner ? &mWhite : &mOrange;
}

void AM_View_ModClient::drawMatrixSpot(AM_Context* context) {
  if (!context || !spotActive()) return;
  context->setPaintColour(ringOuterColour());
  // The drawn radius scales with the width: 8 on a control 50 wide gives 4. The area that reacts
  // is set separately by mSpotActive and may be larger than the dot.
  context->fillCircle(matrixSpotCentre(),
                      mBounds.width * spotSetting(mSpotRadius, 4.0f, 30.0f, 8.0f) / 100.0f);
}

void AM_View_ModClient::drawTopOverlay(AM_Context* context) {
  if (context && spotActive()) {
    // Keeps the value the ring is drawn with, so lastShownDepth() answers what is on screen rather
    // than what the editor holds now.
    mLastDepth = currentDepth();
    drawModulationRing(context, mLastDepth, false, ringOuterColour(), ringInnerColour());
  }
  AM_ViewControl::drawTopOverlay(context);
}

// --- the menu -------------------------------------------------------------------------------

namespace {

// The source's name in the editor's table of modulation sources (the product's names, as the
// format layer copies them); its number when the table has none.
std::string modulationSourceName(AM_View_Interface& provider, std::int32_t source) {
  if (const auto* names = provider.getModulatorList())
    if (source >= 0 && std::size_t(source) < names->size()) {
      const auto& name = (*names)[std::size_t(source)];
      // An entry is a fixed-size buffer that may be filled to its end without a terminator, hence
      // the bounded length.
      return std::string(name.data(), strnlen(name.data(), name.size()));
    }
  return std::to_string(source);
}

// The editor's parameters as a matrix sees them: a value set here is a user change, sent as the
// controls send theirs (engine, host, every port of the parameter).
class EditorParameters : public AM_IParameterProvider {
 public:
  explicit EditorParameters(AM_View_Interface& editor) : mEditor(editor) {}
  const ParameterInfo* getParameterInfo(std::int32_t index, bool automatable) override {
    return mEditor.getParameterInfo(index, automatable);
  }
  std::int32_t getNumParameters(bool automatable) override {
    return mEditor.getNumParameters(automatable);
  }
  std::int32_t getNumAllParameters() override { return mEditor.getNumAllParameters(); }
  std::int32_t getNumModuleInfos() override { return mEditor.getNumModuleInfos(); }
  const AM_ModuleDescription* findModuleInfo(const char* name) override {
    return mEditor.findModuleInfo(name);
  }
  const AM_ModuleDescription* getModuleInfo(std::int32_t index) override {
    return mEditor.getModuleInfo(index);
  }
  float getParameterValue(std::int32_t index, bool automatable) override {
    return mEditor.getParameterValue(index, automatable);
  }
  void setParameterValue(std::int32_t index, float value, bool /*automatable*/) override {
    mEditor.view_setParameter(index, &value);
  }

 private:
  // Not owned. The adapter must not outlive the editor; resetMatrixSlot() keeps it on the stack
  // for one call.
  AM_View_Interface& mEditor;
};

}  // namespace

void AM_View_ModClient::resetMatrixSlot(AM_IViewParts* viewMan, const char* matrixName,
                                        std::int32_t slot, bool reveal) {
  AM_View_Interface* iface = viewMan ? viewMan->values() : nullptr;
  if (!iface) return;
  EditorParameters parameters(*iface);
  ModMatrixSlots slots(&parameters, matrixName, &viewMan->undos());
  if (!slots.isValid()) return;
  slots.resetSlot(slot);
  if (!reveal) return;
  // This is the slot's own destination field, so the matrix row comes into view, not the control
  // of the parameter the slot was aimed at.
  if (const ParameterInfo* dest = slots.fieldParameter(ModMatrixSlots::kDest, slot))
    revealControlsBoundTo(viewMan, dest->ParamID);
}

// Walks the tree with an explicit stack instead of recursion, so deep nesting does not use up the
// call stack.
void AM_View_ModClient::revealControlsBoundTo(AM_IViewParts* viewMan, std::int32_t parameterIndex) {
  std::vector<AM_ViewControl*> stack;
  if (AM_ViewControl* root = viewMan ? viewMan->tree().getRoot() : nullptr) stack.push_back(root);
  while (!stack.empty()) {
    AM_ViewControl* c = stack.back();
    stack.pop_back();
    for (std::int32_t p = 0; p < c->getNumPorts(); ++p)
      if (const ParameterInfo* info = c->getParamInfo(p); info && info->ParamID == parameterIndex) {
        c->revealSelf();
        // One matching port is enough; a control bound to the parameter twice is revealed once.
        break;
      }
    // The sibling is pushed before the child, so the child is popped first: a root with A (holding
    // a1) and B is visited as root, A, a1, B.
    if (AM_ViewControl* next = c->nextControl()) stack.push_back(next);
    if (AM_ViewControl* child = c->firstChildControl()) stack.push_back(child);
  }
}

bool AM_View_ModClient::buildModulationMenu(AM_Menu::Menu& menu, const ParameterInfo* parameter) {
  if (!parameter || !mViewMan || !viewParts()->values()) return false;
  AM_IViewParts* viewMan = viewParts();
  AM_View_Interface* provider = viewMan->values();
  const auto assignments =
      ModMatrixSlots::findAssignmentsToTarget(provider->getModuleList(), parameter->ParamID);
  // Leaves before the submenu is created, so a parameter without modulation adds no empty entry.
  if (assignments.empty()) return false;
  AM_Menu::Menu* sub = menu.addSubMenu("remove modulation");
  for (const ModMatrixSlots::Assignment& a : assignments) {
    if (!a.matrix) continue;
    // Slots count from 0 inside and from 1 in the text: slot 2 of a module named "Matrix" is shown
    // as "(Matrix:3)" after the source name.
    const std::string text = modulationSourceName(*provider, a.source) + " (" +
                             a.matrix->moduleName() + ":" + std::to_string(a.slot + 1) + ")";
    const std::string matrixName = a.matrix->moduleName();
    const std::int32_t slot = a.slot;
    // The name and slot are captured by value because the assignment list ends with this function,
    // while the action runs later. The control and the view manager are captured as plain pointers
    // and must still exist then. Whether to reveal is asked at the time of the choice.
    sub->addAction(text, [this, viewMan, matrixName, slot] {
      resetMatrixSlot(viewMan, matrixName.c_str(), slot, mRegistry && mRegistry->showsMatrix());
    });
  }
  return sub->size() > 0;
}
