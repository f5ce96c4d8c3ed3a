// Parameter ports of the control base: binding a port to a parameter of the editor's parameter
// provider, the value a bound port shows, the value conversion through the parameter's curve,
// listener ports, and the control's preference subscriptions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AM_DebugLog.h"
#include "AM_PreferencesView.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

// t / (k (t - 1) + t) for a t of 0..1, with the curve's limits where k is infinite (factor 0)
// or 0 (factor 1): a step at one end of the range rather than NaN.
double curve(double t, double v) {
  // The negated comparison also catches a NaN factor, which would otherwise spread through the
  // division below.
  if (!(v > 0.0)) return t >= 1.0 ? 1.0 : 0.0;
  if (!(v < 1.0)) return t > 0.0 ? 1.0 : 0.0;
  // The factor is the curve's output at mid-range: curve(0.5, v) gives v, so 0.5 is a straight
  // line and 0.75 lifts 0.5 to 0.75. The factor 1 - v undoes v, as curve(0.75, 0.25) is 0.5 again;
  // convertValue relies on this for its second direction.
  const double k = 1.0 - 1.0 / v;
  const double denominator = k * (t - 1.0) + t;
  return denominator == 0.0 ? 0.0 : t / denominator;
}

}  // namespace

// --- binding ----------------------------------------------------------------------------------

void AM_ViewControl::connectParameterPort(std::int32_t index, const ParameterInfo* parameter) {
  if (index < 0 || index >= mPortCount) return;
  ParameterPort& port = mPorts[index];
  AM_View_Interface* provider = viewInterface();
  // A null parameter unbinds the port. Its last value, its formatter and the control's caption
  // stay as they were.
  if (!parameter) {
    if (provider) provider->connect(&port, -1, false);
    port.parameter = nullptr;
    return;
  }
  // Tested before anything is changed, so a refused parameter leaves the old binding and its
  // registration in place.
  if (!port.description->accepts(parameter->valueType)) {
    AM_STD::debugPrintf("trying to connect wrong parameter type! %s %d %s", getName(), index,
                        parameter->longName);
    return;
  }
  // The previous registration is released first: a port registered under its old parameter
  // would go on hearing that parameter's values.
  if (port.parameter && provider) provider->connect(&port, -1, false);
  // listenToPort reaches the listener count of a target port through this pointer.
  port.control = this;
  port.parameter = parameter;
  // A meter is not registered with the provider, so no values are pushed to its port; getValue
  // reads the live value whenever it is asked.
  if (parameter->valueType != k_meter && provider &&
      !provider->connect(&port, parameter->ParamID, true)) {
    AM_STD::debugPrintf(
        "Error: AM_ViewControl::connectParameterPort failed to connect the parameter, will "
        "simply return. param: %s",
        parameter->longName);
    return;
  }
  // "generic" is only a fallback for float and meta ports. A formatter the port already has, such
  // as one set by connectParameter or kept from an earlier binding, is not replaced.
  const std::uint32_t kind = valueKind(parameter->valueType);
  if (!port.valueToString && (kind == k_float || kind == k_meta) && mViewMan &&
      mViewMan->getRegistrar())
    port.valueToString = mViewMan->getRegistrar()->findValueToString("generic");
  // The port takes over the provider's present value at once instead of waiting for the next
  // change. This goes through setParameterValue, so it also informs listeners and redraws the
  // control.
  if (parameter->valueType != k_chunkArray && parameter->valueType != k_meter && provider)
    setParameterValue(index, provider->getParameterValuePointer(parameter->ParamID));
  // The caption follows the lowest bound port: with port 0 bound, binding port 2 leaves it alone,
  // while binding port 0 sets it whatever the others hold.
  for (std::int32_t i = 0; i < index; ++i)
    if (mPorts[i].parameter) return;
  setCaptionText(parameter->longName);
}

// Resolves names to a port index and a parameter record, then leaves the binding to
// connectParameterPort. An unknown port or parameter is logged and changes nothing.
void AM_ViewControl::connectParameter(const char* portName, const char* module,
                                      const char* parameterName, const char* valueString) {
  std::int32_t index = -1;
  for (std::int32_t i = 0; i < mPortCount && portName; ++i)
    if (std::strcmp(mPorts[i].description->name, portName) == 0) {
      index = i;
      break;
    }
  if (index < 0) {
    AM_STD::debugPrintf("AM_ViewControl::connectParameter wrong port!\n");
    return;
  }
  AM_View_Interface* provider = viewInterface();
  const ParameterInfo* parameter = provider && module && parameterName
                                       ? provider->findParameter(module, parameterName)
                                       : nullptr;
  if (!parameter) {
    AM_STD::debugPrintf("AM_ViewControl::connectParameter no target -> '%s' '%s'!!!\n",
                        module ? module : "", parameterName ? parameterName : "");
    return;
  }
  // The formatter has to be in place before the port is bound, or connectParameterPort would fill
  // an empty slot with "generic". An unknown formatter name keeps whatever the port had.
  if (valueString && mViewMan)
    if (AM_ValueToStringObject* formatter = mViewMan->findValueToString(valueString))
      mPorts[index].valueToString = formatter;
  connectParameterPort(index, parameter);
}

// Moves the bound ports of a control and its whole subtree to the parameters of the same short
// name in another module. withSiblings widens the walk only at the starting level; children are
// always walked along their full sibling chain.
void AM_ViewControl::reassignPorts(std::int32_t moduleIndex, bool withSiblings) {
  AM_View_Interface* provider = viewInterface();
  for (AM_ViewControl* node = this; node; node = withSiblings ? node->nextControl() : nullptr) {
    for (std::int32_t i = 0; provider && i < node->mPortCount; ++i) {
      const ParameterInfo* bound = node->mPorts[i].parameter;
      if (!bound) continue;
      const AM_ModuleDescription* module = provider->getModuleInfo(moduleIndex);
      if (!module) continue;
      // The match is by short name within the new module. A port whose parameter has no
      // counterpart there keeps its old binding.
      const ParameterInfo* target = provider->findParameter(module->idText, bound->shortName);
      if (!target) continue;
      AM_STD::debugPrintf("%s port %d reassigned to %s:%s", node->getName(), i, module->idText,
                          target->longName);
      // Unbinding first means that a target whose type the port refuses leaves the port empty, not
      // still bound to the old module.
      node->connectParameterPort(i, nullptr);
      node->connectParameterPort(i, target);
    }
    if (AM_ViewControl* child = node->firstChildControl()) child->reassignPorts(moduleIndex, true);
  }
}

const ParameterPortDescription* AM_ViewControl::getPortDescription(std::int32_t port) const {
  return port >= 0 && port < mPortCount ? mPorts[port].description : nullptr;
}

ParameterPort* AM_ViewControl::getPortByName(const char* name) {
  for (std::int32_t i = 0; name && i < mPortCount; ++i)
    if (std::strcmp(mPorts[i].description->name, name) == 0) return &mPorts[i];
  return nullptr;
}

ParameterPort* AM_ViewControl::getPort(std::int32_t port) {
  return port >= 0 && port < mPortCount ? &mPorts[port] : nullptr;
}

void AM_ViewControl::adjustListenerCount(std::int32_t port, bool add) {
  if (port < 0 || port >= mPortCount) return;
  std::int32_t& count = mPorts[port].listenerCount;
  // Held at zero, so an unmatched removal cannot make the count negative; setParameterValue takes
  // any nonzero count as a sign that someone listens.
  count = add ? count + 1 : (count > 0 ? count - 1 : 0);
}

// Gives the provider's own storage, not the port's converted copy in value. It is null for an
// unbound port or without a provider, so callers must test it.
void* AM_ViewControl::getCurrentValuePtr(std::int32_t port) {
  if (port < 0 || port >= mPortCount || !mPorts[port].parameter) return nullptr;
  AM_View_Interface* provider = viewInterface();
  return provider ? provider->getParameterValuePointer(mPorts[port].parameter->ParamID) : nullptr;
}

// --- values -----------------------------------------------------------------------------------

void AM_ViewControl::setParameterValue(std::int32_t port, void* value) {
  if (port < 0 || port >= mPortCount) return;
  ParameterPort& p = mPorts[port];
  // Int parameters arrive as floats too, so value must point to a float for these three kinds.
  // Other kinds leave the stored value untouched.
  if (p.parameter && value) {
    const std::uint32_t kind = valueKind(p.parameter->valueType);
    if (kind == k_int || kind == k_float || kind == k_meta)
      p.value = convertValue(port, 0, *static_cast<const float*>(value));
  }
  // Listeners get the caller's pointer with the unconverted value, and it may be null. The count
  // spares the group a message when nobody listens.
  if (p.listenerCount != 0)
    send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kPortValueChanged, port, value);
  invalidate();
}

// Maps the value to 0..1 of the parameter's range, bends it by the curve and maps it back.
// Direction 0 applies the curve, any other undoes it. With range 0..10 and curve 0.75, 5 becomes
// 7.5 in direction 0, and 7.5 becomes 5 in direction 1. An unbound port returns the value
// unchanged.
float AM_ViewControl::convertValue(std::int32_t port, std::int32_t direction, float value) {
  if (port < 0 || port >= mPortCount || !mPorts[port].parameter) return value;
  const ParameterInfo& record = *mPorts[port].parameter;
  AM_View_Interface* provider = viewInterface();
  // Without a provider the curve is 0.5, the straight line.
  const double c = provider ? provider->getParameterCurve(record.ParamID) : 0.5;
  const double v = direction == 0 ? std::fabs(c) : 1.0 - std::fabs(c);
  const double mn = record.minValue, mx = record.maxValue;
  double t = 0.0;
  // A range of zero width would divide by zero; t stays 0 and the result is the minimum.
  if (mx != mn) {
    t = (double(value) - mn) / (mx - mn);
    if (!(t >= 0.0)) t = 0.0;  // NaN too
    if (t > 1.0) t = 1.0;
  }
  double u;
  // A negative curve bends both halves of the range away from or towards the middle, mirrored
  // about 0.5, which stays fixed. With -0.75 in direction 0, t = 0.75 gives 0.5 + 0.5 * 0.75 =
  // 0.875 and t = 0.25 gives 0.125.
  if (c >= 0.0) {
    u = curve(t, v);
  } else if (t > 0.5) {
    u = 0.5 + 0.5 * curve(2.0 * t - 1.0, v);
  } else {
    u = 0.5 * (1.0 - curve(1.0 - 2.0 * t, v));
  }
  double y = mx != mn ? mn + u * (mx - mn) : mn;
  const std::uint32_t kind = valueKind(record.valueType);
  // Whole-number kinds go to the nearest integer, with halves rounded up: 2.5 gives 3 and -2.5
  // gives -2.
  if (kind == k_int || kind == k_target) y = std::floor(y + 0.5);
  // Every result is rounded to two decimals, halves away from zero, so 0.126 becomes 0.13. Working
  // on the magnitude treats both signs alike, and finer steps do not survive a conversion.
  const double hundredths = std::round(std::fabs(y) * 100.0) * 0.01;
  return float(y < 0.0 ? -hundredths : hundredths);
}

float AM_ViewControl::getValue(std::int32_t port) {
  if (port < 0 || port >= mPortCount) {
    AM_STD::debugPrintf("AM_ViewControl::getValue( %d ) exceeds port in %s", port, getName());
    return 0.0f;
  }
  ParameterPort& p = mPorts[port];
  // Meters are refreshed on each read because connectParameterPort never registers them. If the
  // provider has no value, the last one read is returned.
  if (p.parameter && p.parameter->valueType == k_meter)
    if (const auto* live = static_cast<const float*>(getCurrentValuePtr(port))) p.value = *live;
  return p.value;
}

float AM_ViewControl::getMinValue(std::int32_t port) {
  if (port < 0 || port >= mPortCount) {
    AM_STD::debugPrintf("AM_ViewControl::getMinValue( %d ) exceeds port in %s", port, getName());
    return 0.0f;
  }
  return mPorts[port].parameter ? mPorts[port].parameter->minValue : 0.0f;
}

float AM_ViewControl::getMaxValue(std::int32_t port) {
  if (port < 0 || port >= mPortCount) {
    AM_STD::debugPrintf("AM_ViewControl::getMaxValue( %d ) exceeds port in %s", port, getName());
    return 0.0f;
  }
  // Together with the 0 from getMinValue, an unbound port reports the range 0..1.
  return mPorts[port].parameter ? mPorts[port].parameter->maxValue : 1.0f;
}

const ParameterInfo* AM_ViewControl::getParamInfo(std::int32_t port) {
  if (port < 0 || port >= mPortCount) {
    AM_STD::debugPrintf("AM_ViewControl::getParamInfo( %d ) exceeds port in %s", port, getName());
    return nullptr;
  }
  return mPorts[port].parameter;
}

// --- listener ports ---------------------------------------------------------------------------

const ParameterPortDescription* AM_ViewControl::getListenPortDescription(std::int32_t port) const {
  return port >= 0 && port < mListenerPortCount ? &mListenerPortDescriptions[port] : nullptr;
}

void AM_ViewControl::listenToPort(std::int32_t listenerPort, ParameterPort* target) {
  if (listenerPort < 0 || listenerPort >= mListenerPortCount) return;
  // The old target is released before the new one is counted, so choosing the same port again
  // takes its count from 1 to 0 and back to 1. The old pointer is followed here, so that port must
  // still exist. A null target just ends the listening.
  if (ParameterPort* old = mListenerTargets[listenerPort])
    if (old->control) old->control->adjustListenerCount(old->description->index, false);
  mListenerTargets[listenerPort] = target;
  if (target && target->control)
    target->control->adjustListenerCount(target->description->index, true);
}

// Searches the listener ports, unlike getPortByName, which searches the parameter ports.
std::int32_t AM_ViewControl::getPortIndexByName(const char* name) const {
  for (std::int32_t i = 0; name && i < mListenerPortCount; ++i)
    if (std::strcmp(mListenerPortDescriptions[i].name, name) == 0) return i;
  return -1;
}

ParameterPort* AM_ViewControl::listenerTarget(std::int32_t listenerPort) const {
  return listenerPort >= 0 && listenerPort < mListenerPortCount ? mListenerTargets[listenerPort]
                                                                : nullptr;
}

std::int32_t AM_ViewControl::listenerPortTargetCount() const {
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < mListenerPortCount; ++i)
    if (mListenerTargets[i]) ++count;
  return count;
}

// --- preferences --------------------------------------------------------------------------------

const char* AM_ViewControl::preferenceSection(const AM_ViewPreferenceDescription& d) const {
  switch (d.scope) {
    case AM_ViewPreferenceDescription::kScopeControlName:
      return getName();
    case AM_ViewPreferenceDescription::kScopeTypeName:
      return getTypeName();
    case AM_ViewPreferenceDescription::kScopeAll:
      return "All";
    default:
      // This may be null; both preference walks skip a description without a section.
      return d.section;
  }
}

// Walks the subtree, makes sure each preference exists and subscribes the controls that want it.
// The caller's vector is shared by the whole recursion and gathers each description once, compared
// by address.
void AM_ViewControl::registerPreferenceListeners(
    bool withSiblings, std::vector<const AM_ViewPreferenceDescription*>& registered) {
  for (AM_ViewControl* node = this; node; node = withSiblings ? node->nextControl() : nullptr) {
    std::vector<const AM_ViewPreferenceDescription*> keys;
    node->getPreferenceDescriptions(keys);
    for (const AM_ViewPreferenceDescription* key : keys) {
      const char* section = node->preferenceSection(*key);
      if (!section || !mViewMan) continue;
      // The default is written only where no preference exists yet, so a stored choice survives.
      if (!mViewMan->getPreference(section, key->key, key->id))
        mViewMan->setPreference(
            section, key->key, key->defaultValue, key->id,
            key->scope == AM_ViewPreferenceDescription::kScopeControlName ? 0 : 1, false);
      if (std::find(registered.begin(), registered.end(), key) == registered.end())
        registered.push_back(key);
      if (key->options && key->optionCount > 0)
        mViewMan->setPreferenceGUIInfo(section, key->key, key->id, key->options, key->optionCount);
      if (node->wantsPreference(key->key)) {
        mViewMan->registerPreferenceListener(section, key->key, key->id, node);
        node->mPreferenceSubscriptions = true;
      }
    }
    if (AM_ViewControl* child = node->firstChildControl())
      child->registerPreferenceListeners(true, registered);
  }
}

// Repeats the walk of registerPreferenceListeners. The section is worked out afresh, so a
// control's name must be the same as when it registered, or a different section is addressed.
void AM_ViewControl::unregisterPreferenceListeners(bool withSiblings) {
  for (AM_ViewControl* node = this; node; node = withSiblings ? node->nextControl() : nullptr) {
    std::vector<const AM_ViewPreferenceDescription*> keys;
    node->getPreferenceDescriptions(keys);
    for (const AM_ViewPreferenceDescription* key : keys) {
      // "All" keys stay until their control goes (the destructor takes them out).
      if (key->scope == AM_ViewPreferenceDescription::kScopeAll) continue;
      const char* section = node->preferenceSection(*key);
      if (!section || !mViewMan || !node->wantsPreference(key->key)) continue;
      AM_STD::debugPrintf("unregister %s from prefs", node->getName());
      mViewMan->unregisterPreferenceListener(section, key->key, key->id, node);
    }
    if (AM_ViewControl* child = node->firstChildControl())
      child->unregisterPreferenceListeners(true);
  }
}
