// The value flow of the control base: a user's change through its port to the parameter
// provider, value info, wheel gestures, typed key control of the first port, the MIDI-learnable
// parameters, and the focus frame and lock marker drawn over controls.
//
// Typed key entry is process-wide: one buffer of at most 10 characters and a typing flag that
// every editor of the process shares (they all run on the host's user-interface thread). While
// the flag is set the buffer collects keys; the next key or acceptance test after it was
// cleared (Enter, a mouse-down, a control construction, a failed lookup) empties it.
#include <cctype>
#include <cmath>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_Modifiers.h"
#include "AM_ValueToStringObject.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_ViewValueName.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

// The extra character holds the terminating zero after the longest entry.
char gTypedKeys[AM_ViewControl::kTypedKeysMax + 1] = {};
bool gTyping = false;

constexpr std::uint32_t kFocusColour = 0xFF800080;
constexpr std::uint32_t kLockedColour = 0xFF8800FF;

void clearTypedKeys() { gTypedKeys[0] = 0; }

// A full buffer drops the key and keeps the text already typed.
bool appendTypedKey(char key) {
  const std::size_t length = std::strlen(gTypedKeys);
  if (length >= std::size_t(AM_ViewControl::kTypedKeysMax)) return false;
  gTypedKeys[length] = key;
  gTypedKeys[length + 1] = 0;
  return true;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The entry whose name the typed text picks: its first character (letters without case) must
// equal the first typed one; the other typed characters must follow in order in the name, and
// the entry whose last match comes earliest wins (the earlier entry on a tie).
const AM_ViewValueName* findTypedName(const AM_ViewValueName* names, const char* typed) {
  // With the names Sine, Square and Saw, "s" picks Sine as the first entry, "sw" picks Saw, and
  // "se" picks Sine, whose e is at 3 while that of Square is at 5.
  if (!names || !typed[0]) return nullptr;
  const AM_ViewValueName* best = nullptr;
  std::size_t bestScore = 0;
  // The list has no count; an entry with an empty name ends it.
  for (const AM_ViewValueName* entry = names; entry->name[0]; ++entry) {
    const char* name = entry->name;
    if (lower(name[0]) != lower(typed[0])) continue;
    if (!typed[1]) return entry;
    std::size_t at = 0;
    bool matched = true;
    for (const char* t = typed + 1; *t && matched; ++t) {
      // Searching starts after the previous match, so each typed character uses up its own
      // character of the name: "ss" does not match a name with a single s.
      std::size_t next = at + 1;
      while (name[next] && lower(name[next]) != lower(*t)) ++next;
      if (!name[next]) matched = false;
      at = next;
    }
    if (matched && (!best || at < bestScore)) {
      best = entry;
      bestScore = at;
    }
  }
  return best;
}

// The minimum is applied last and wins if the two limits are crossed.
float clampToRange(float value, const ParameterInfo& record) {
  if (value > record.maxValue) value = record.maxValue;
  if (value < record.minValue) value = record.minValue;
  return value;
}

}  // namespace

void AM_ViewControl::endTypedEntry() { gTyping = false; }
const char* AM_ViewControl::typedKeys() { return gTypedKeys; }
bool AM_ViewControl::isTyping() { return gTyping; }

// --- values -----------------------------------------------------------------------------------

void AM_ViewControl::setValue(std::int32_t port, void* value) {
  if (port < 0 || port >= mPortCount || !value) return;
  const ParameterInfo* parameter = mPorts[port].parameter;
  // An unbound port sends nothing to the provider but still goes on to setParameterValue, so its
  // listeners hear the change.
  if (parameter) {
    const std::uint32_t kind = valueKind(parameter->valueType);
    // Chunk data is not a float, so its pointer is passed on without conversion.
    if (kind == k_chunk) {
      sendParameterValue(port, value);
    } else {
      float v = convertValue(port, 0, *static_cast<const float*>(value));
      if (kind == k_int || kind == k_target) v = std::floor(v + 0.5f);
      sendParameterValue(port, &v);
    }
  }
  // Hands over the original value, not v: setParameterValue converts for itself, and passing v
  // would apply the curve twice.
  setParameterValue(port, value);
}

// Sets the value only if it differs from what the provider holds, and tells whether it did. An
// unbound port or a missing provider leaves nothing to compare with, so the value is set and the
// result is true.
bool AM_ViewControl::changeValue(std::int32_t port, float value) {
  if (port < 0 || port >= mPortCount) return false;
  const ParameterInfo* parameter = mPorts[port].parameter;
  AM_View_Interface* provider = viewInterface();
  if (parameter && provider && valueKind(parameter->valueType) != k_chunk) {
    // The value as setValue would send it.
    float v = convertValue(port, 0, value);
    const std::uint32_t kind = valueKind(parameter->valueType);
    if (kind == k_int || kind == k_target) v = std::floor(v + 0.5f);
    const auto* current =
        static_cast<const float*>(provider->getParameterValuePointer(parameter->ParamID));
    // v is already rounded by convertValue, so tiny moves end here: on a straight 0..1 range with
    // 0.5 current, 0.503 converts to 0.5 and nothing is sent.
    if (current && *current == v) return false;
  }
  // The raw value goes in, since setValue does its own conversion.
  setValue(port, &value);
  return true;
}

void AM_ViewControl::sendParameterValue(std::int32_t port, void* value) {
  if (port < 0 || port >= mPortCount || !mPorts[port].parameter) return;
  if (AM_View_Interface* provider = viewInterface())
    provider->view_setParameter(mPorts[port].parameter->ParamID, value);
  publishValueInfo(port, value);
}

void AM_ViewControl::publishValueInfo(std::int32_t port, void* value) {
  if (port < 0 || port >= mPortCount || !mViewMan) return;
  const ParameterPort& p = mPorts[port];
  // Nothing is shown for a port without a formatter, nor while a parameter refresh is requested.
  if (!p.parameter || !p.valueToString || mViewMan->isParameterRefreshRequested()) return;
  char text[AM_ValueToStringObject::kTextSize] = {};
  p.valueToString->formatValue(mViewMan, p.parameter, value, text);
  showParameterInfo(*p.parameter, text);
}

// Fills state record 0 with the module, the parameter's long name and the text, then raises its
// flag. A null text leaves the record's former text standing. The result is false only when there
// is no record to fill.
bool AM_ViewControl::showParameterInfo(const ParameterInfo& parameter, const char* text) {
  AM_InfoRecord* record = mViewMan ? mViewMan->getStateRecord(0) : nullptr;
  if (!record) return false;
  AM_View_Interface* provider = viewInterface();
  record->object =
      provider ? const_cast<AM_ModuleDescription*>(provider->getModuleInfo(parameter.moduleID))
               : nullptr;
  AM_STD::copyTextToField(record->tag, sizeof record->tag, parameter.longName);
  if (text) AM_STD::copyTextToField(record->text, sizeof record->text, text);
  mViewMan->setStateRecordFlag(0, 1);
  return true;
}

// --- wheel gestures ---------------------------------------------------------------------------

void AM_ViewControl::beginWheelGesture() {
  mWheelGestureActive = 1;
  // When another gesture is already active on the control, no further edit holds or undo steps are
  // opened.
  if (mGestureActive || !mTakesWheelGestures) return;
  AM_View_Interface* provider = viewInterface();
  for (std::int32_t i = 0; i < mPortCount; ++i) {
    const ParameterInfo* parameter = mPorts[i].parameter;
    if (!parameter) continue;
    if (provider)
      provider->holdParameterEdit(this, AM_View_Interface::kWheelGesture, parameter->ParamID);
    // Meters are held like the other bound parameters but get no undo step.
    if (valueKind(parameter->valueType) != k_meter && mViewMan)
      mViewMan->pushParameterUndo(this, i, "Wheel Parameter");
  }
}

// Closes what beginWheelGesture opened: the edit holds go first, then the undo steps are
// committed. Without a preceding begin only the flag is cleared.
void AM_ViewControl::endWheelGesture() {
  if (mWheelGestureActive && mTakesWheelGestures) {
    if (AM_View_Interface* provider = viewInterface())
      provider->releaseParameterEdits(this, AM_View_Interface::kWheelGesture);
    if (mViewMan) mViewMan->commitUndo();
  }
  mWheelGestureActive = 0;
}

// --- key control ------------------------------------------------------------------------------

bool AM_ViewControl::firstPortTakesKeys() const {
  // handleKey dereferences port 0's parameter on the strength of this test, so the null check has
  // to stay here.
  if (isContainer() || mPortCount == 0 || !mPorts[0].parameter) return false;
  const ParameterInfo& parameter = *mPorts[0].parameter;
  const std::uint32_t kind = valueKind(parameter.valueType);
  return (kind == k_int || kind == k_float) && !isTransient(parameter);
}

// This is not a pure query: when no entry is in progress it empties the process-wide key buffer.
// drawOverlay and drawsNoOverlay call it for the focused control, so drawing can clear leftover
// text as well.
bool AM_ViewControl::acceptsKeyControl() {
  if (!mViewMan || !mViewMan->isKeyControlEnabled()) return false;
  if (!gTyping) clearTypedKeys();
  return firstPortTakesKeys();
}

// The record's object is cleared because typed text belongs to no module yet.
void AM_ViewControl::showTypedInfo(const char* title, const char* text) {
  if (!mViewMan) return;
  if (AM_InfoRecord* record = mViewMan->getStateRecord(0)) {
    record->object = nullptr;
    AM_STD::copyTextToField(record->tag, sizeof record->tag, title);
    if (text) AM_STD::copyTextToField(record->text, sizeof record->text, text);
  }
  mViewMan->setStateRecordFlag(0, 1);
  invalidate();
}

// Feeds one key to the first port: a name search for integers with value names, otherwise stepping
// or number entry. The result is true only when Enter finds typed text that matches no name.
bool AM_ViewControl::handleKey(std::int32_t key, std::uint32_t modifiers) {
  if (!gTyping) clearTypedKeys();
  // The flag is dropped for every key, and only a branch that collects a character sets it again.
  // Any other key therefore ends the entry, but the text survives this call for Enter to use. For
  // "1", "2", Enter, the buffer reads "12" when Enter arrives, and the next key empties it.
  gTyping = false;
  if (!firstPortTakesKeys()) return false;
  const ParameterInfo& parameter = *mPorts[0].parameter;
  const bool integer = valueKind(parameter.valueType) == k_int;
  const bool enter = key == 3 || key == 13;

  if (integer) {
    if (const AM_ViewValueName* names = getValueNames()) {
      if (enter) {
        if (!gTypedKeys[0]) return false;
        const AM_ViewValueName* match = findTypedName(names, gTypedKeys);
        if (!match) return true;
        // The name's value still passes through the range, so an entry outside the limits sets the
        // nearest limit.
        float value = clampToRange(float(match->value), parameter);
        setValue(0, &value);
        return false;
      }
      // Space and control keys are not collected and so end the search. A name containing a space
      // can still be found, as findTypedName skips unmatched characters.
      if (key < 33 || key > 127) return false;
      AM_STD::debugPrintf("oh the char!");
      const bool hadText = gTypedKeys[0] != 0;
      appendTypedKey(char(key));
      const AM_ViewValueName* match = findTypedName(names, gTypedKeys);
      gTyping = true;
      AM_STD::debugPrintf("%s", gTypedKeys);
      // With the flag off, the nested call empties the buffer and tries this key alone. hadText is
      // then false, so the retry happens at most once.
      if (!match && hadText) {
        // The typed text leads nowhere: this key starts a new search.
        gTyping = false;
        return handleKey(key, modifiers);
      }
      // A first key that matches nothing does not open an entry; the next key starts from an empty
      // buffer.
      if (!match) gTyping = false;
      showTypedInfo("Value", match ? match->name : "?!?");
      return false;
    }
  }

  // Integers with value names never get here: their plus and minus keys are search characters.
  // Stepping starts from the provider's value, not the port's stored copy.
  if (key == '+' || key == '-') {
    const auto* current = static_cast<const float*>(getCurrentValuePtr(0));
    if (!current) {
      if (key == '+') AM_STD::debugPrintf("value is NULL");
      return false;
    }
    // Shift gives the fine step for floats only; on an integer it is ignored and Control still
    // decides.
    const float step = modifierHeld(modifiers, AM_Modifier::kShift) && !integer ? 0.01f
                       : modifierHeld(modifiers, AM_Modifier::kControl)         ? 10.0f
                                                                                : 1.0f;
    // Only the limit in the direction of the step is applied: 95 plus 10 with a maximum of 100
    // gives 100.
    float value = key == '+' ? std::min(*current + step, parameter.maxValue)
                             : std::max(*current - step, parameter.minValue);
    setValue(0, &value);
    return false;
  }
  // Minus is taken by stepping above, so typed numbers carry no sign.
  if (key == '.' || (key >= '0' && key <= '9')) {
    appendTypedKey(char(key));
    gTyping = true;
    AM_STD::debugPrintf("%s", gTypedKeys);
    showTypedInfo("Number", gTypedKeys);
    return false;
  }
  // Enter without typed text changes nothing. The number starts at zero, which stands if the text
  // yields none, and is brought into range before it is set: 12 in a range of 1 to 8 sets 8.
  if (enter && gTypedKeys[0]) {
    float value = 0.0f;
    if (integer) {
      std::int32_t whole = 0;
      AM_STD::sscanfArgs(gTypedKeys, "%d", &whole);
      value = float(whole);
    } else {
      AM_STD::sscanfArgs(gTypedKeys, "%f", &value);
    }
    value = clampToRange(value, parameter);
    setValue(0, &value);
  }
  return false;
}

void AM_ViewControl::showFirstPortValue() {
  if (firstPortTakesKeys()) publishValueInfo(0, getCurrentValuePtr(0));
}

// Appends to the caller's list without clearing it. A parameter bound to two ports is added twice.
void AM_ViewControl::getMidiAssignedParameters(std::vector<const ParameterInfo*>& out) {
  for (std::int32_t i = 0; i < mPortCount; ++i) {
    const ParameterInfo* parameter = mPorts[i].parameter;
    if (!parameter) continue;
    const std::uint32_t kind = valueKind(parameter->valueType);
    if (kind == k_meter || kind == k_chunk || kind == k_target) continue;
    if (refusesMidiLearn(*parameter)) continue;
    // A range of zero width leaves a controller nothing to move.
    if (parameter->minValue == parameter->maxValue) continue;
    out.push_back(parameter);
  }
}

// --- overlays ---------------------------------------------------------------------------------

void AM_ViewControl::drawFocusFrame(AM_Context* context, bool fill, AM_Colour* frame,
                                    AM_Colour* fillColour) {
  // A null colour keeps the context's current paint, which is how drawOverlay passes its focus
  // colour. The shape is inset by 1 on each side: bounds of 40 by 20 give a 38 by 18 rectangle, or
  // for a round control a radius of 9 - 1 = 8. The fill comes first so that the frame lies on top.
  if (!context) return;
  const AM_Rect r{mBounds.x + 1.0f, mBounds.y + 1.0f, mBounds.width - 2.0f, mBounds.height - 2.0f};
  if (isRound()) {
    const AM_Point centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    const float radius = std::min(r.width, r.height) * 0.5f - 1.0f;
    if (fill) {
      if (fillColour) context->setPaintColour(fillColour);
      context->fillRing(centre, 0.0f, radius, 0.0f, 360.0f);
    }
    if (frame) context->setPaintColour(frame);
    context->strokeCircle(centre, radius, 2.0f);
    return;
  }
  if (fill) {
    if (fillColour) context->setPaintColour(fillColour);
    context->fillRect(r);
  }
  if (frame) context->setPaintColour(frame);
  context->strokeRect(r, 2.0f);
}

void AM_ViewControl::drawLockOverlay(AM_Context* context, const AM_Rect& rect) {
  if (!context || isContainer()) return;
  bool locked = false;
  // One locked parameter is enough to mark the whole control.
  for (std::int32_t i = 0; i < mPortCount && !locked; ++i)
    locked = mPorts[i].parameter && isLocked(*mPorts[i].parameter);
  if (!locked) return;
  AM_Graphic* lock = mViewMan ? mViewMan->findGraphic("Lock") : nullptr;
  if (lock) {
    lock->retain();
    float w = lock->getWidth(), h = lock->getHeight();
    // Down to the rectangle's height, then its width, keeping the aspect.
    if (h > rect.height && h > 0.0f) {
      w *= rect.height / h;
      h = rect.height;
    }
    // Uses the width as already scaled by the height step. A 64 by 32 graphic in a 20 by 16
    // rectangle first becomes 32 by 16, then 20 by 10, and is painted 6 below the top, against the
    // bottom edge. A smaller graphic is never enlarged.
    if (w > rect.width && w > 0.0f) {
      h *= rect.width / w;
      w = rect.width;
    }
    lock->paint(context, AM_Rect{rect.x + (rect.width - w) * 0.5f, rect.y + rect.height - h, w, h},
                1.0f);
    return;
  }
  context->setPaintRGBA32(kLockedColour);
  context->setFontSize(10.0f);
  context->drawText("locked", mBounds, AM_Context::kAlignCentre, false);
}

void AM_ViewControl::drawOverlay(AM_Context* context) {
  // Cleared before any return, so the flag tells whether the latest drawing included the focus
  // frame.
  mFocusDrawn = 0;
  if (!context || !mViewMan) return;
  // An editable control shows its design frames in place of the debug and focus frames.
  if (mEditFlags & kFlagEditable) {
    mDesign.drawFrames(context);
    return;
  }
  drawDebugFrame(context);
  if (mViewMan->getFocusControl() != this || !mViewMan->isKeyControlEnabled()) return;
  if (!acceptsKeyControl()) return;
  context->setPaintRGBA32(kFocusColour);
  drawFocusFrame(context, false, nullptr, nullptr);
  mFocusDrawn = 1;
}

void AM_ViewControl::drawTopOverlay(AM_Context* context) {
  if (isVisible(false)) drawLockOverlay(context, mBounds);
}

// Must change together with the drawing methods it mirrors, or a control that draws something
// would be reported as drawing nothing. It does not test visibility, so a hidden control with a
// locked parameter still answers false.
bool AM_ViewControl::drawsNoOverlay() {
  // The conditions of drawOverlay, drawDebugFrame and drawLockOverlay.
  if ((mEditFlags & kFlagEditable) || (sDebugFrames && isSelected())) return false;
  if (mViewMan && mViewMan->getFocusControl() == this && mViewMan->isKeyControlEnabled() &&
      acceptsKeyControl())
    return false;
  // Containers are done here because drawLockOverlay skips them whatever their ports hold.
  if (isContainer()) return true;
  for (std::int32_t i = 0; i < mPortCount; ++i)
    if (mPorts[i].parameter && isLocked(*mPorts[i].parameter)) return false;
  return true;
}
