// The data graph's interaction: the graph-mode menu and preference, the wheel, and the scope
// sources assigned by dropping a modulation source or a parameter on the graph.
#include <cstring>
#include <string>

#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_IViewParts.h"
#include "AM_Modifiers.h"
#include "AM_ModuleDescription.h"
#include "AM_ViewPreferenceListener.h"
#include "AM_View_DataGraph.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

// Built on first use and shared by all data graphs, starting at "glow" until a preference is read
// or a mode is set.
AM_GraphModes& graphModes() {
  static AM_GraphModes sModes("DataGraph", AM_GraphModes::kGlow);
  return sModes;
}

}  // namespace

std::int32_t AM_View_DataGraph::graphMode() { return graphModes().mode(); }

void AM_View_DataGraph::setGraphMode(std::int32_t mode) { graphModes().set(mode); }

// --- preference -------------------------------------------------------------------------------

void AM_View_DataGraph::getPreferenceDescriptions(
    std::vector<const AM_ViewPreferenceDescription*>& out) {
  // A connected oscilloscope port asks for all five modes, otherwise three; mHoldsPreference keeps
  // this display counted once.
  out.push_back(graphModes().acquire(mHoldsPreference, connected(kOscilloscopePort)));
}

void AM_View_DataGraph::releaseModes() { graphModes().release(mHoldsPreference); }

bool AM_View_DataGraph::wantsPreference(const char* key) {
  return key && std::strcmp(key, AM_GraphModes::kKey) == 0;
}

void AM_View_DataGraph::preferenceChanged(const char* key, const char* /*value*/) {
  AM_STD::debugPrintf("notifyPreferenceChanged %s %s, %s", getName(), graphModes().section(),
                      key ? key : "");
  // The value passed in is ignored; the stored preference is read again instead.
  if (wantsPreference(key)) readGraphModePreference();
}

void AM_View_DataGraph::readGraphModePreference() { graphModes().read(viewParts()); }

// --- menu and wheel ---------------------------------------------------------------------------

bool AM_View_DataGraph::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  // Without the context click or a view manager the press is reported as unhandled.
  if (!modifierHeld(modifiers, AM_Modifier::kContextClick) || !mViewMan) {
    invalidate();
    return false;
  }
  graphModes().showMenu(this, viewParts(), point, connected(kOscilloscopePort));
  return true;
}

bool AM_View_DataGraph::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                               std::int32_t chosen, const AM_ViewMenuItem* item) {
  // True also covers own commands outside the five modes, so those don't reach the base class.
  if (graphModes().perform(viewParts(), ownerTag, item)) {
    invalidate();
    return true;
  }
  return AM_View_FontControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

bool AM_View_DataGraph::mouseWheel(float amount, std::uint32_t modifiers) {
  const ParameterInfo* wheel = mPorts[kWheelPort].parameter;
  if (!wheel) return AM_View_FontControl::mouseWheel(amount, modifiers);
  const auto* current = static_cast<const float*>(getCurrentValuePtr(kWheelPort));
  // Only the sign of amount counts: 0.2 and 3.0 both add 1. The live value is preferred, with
  // getValue as the fallback.
  float v = (current ? *current : getValue(kWheelPort)) + (amount > 0.0f ? 1.0f : -1.0f);
  // Clamped to the parameter's range: at a maximum of 8, a step up from 7.5 gives 8, not 8.5.
  v = v < wheel->minValue ? wheel->minValue : v > wheel->maxValue ? wheel->maxValue : v;
  setValue(kWheelPort, &v);
  return true;
}

// --- scope sources ----------------------------------------------------------------------------

bool AM_View_DataGraph::acceptsModulationSource(std::int32_t kind, const char* /*name*/,
                                                std::int32_t hint) {
  // One connected source port is enough to take a drop; with none, every kind is refused.
  bool anySource = false;
  for (std::int32_t p = kScopeSource1Port; p <= kScopeSource4Port; ++p)
    anySource = anySource || connected(p);
  if (!anySource) return false;
  if (kind == 0) return true;
  if (kind != 4 || !mViewMan) return false;
  AM_View_Interface* provider = viewParts()->values();
  // For kind 4 the hint is the id of the dropped parameter.
  const ParameterInfo* parameter = provider ? provider->getParameterInfo(hint, false) : nullptr;
  // The lowest bit of its source-kind field marks a source the scope can show.
  return parameter && (sourceKindOf(parameter->flags) & k_sourceKindGate) != 0;
}

bool AM_View_DataGraph::dropModulationSource(std::int32_t kind, const char* name,
                                             std::int32_t hint) {
  if (kind == 0) {
    AM_STD::debugPrintf("AM_View_DataGraph figure out assigning %s", name ? name : "");
    // A negative index is ignored by assignScopeSource.
    assignScopeSource(modulationSourceIndex(name, hint));
  } else if (kind == 4 && !mScopeSourceNames.empty() && mViewMan) {
    AM_View_Interface* provider = viewParts()->values();
    const ParameterInfo* parameter = provider ? provider->getParameterInfo(hint, false) : nullptr;
    const AM_ModuleDescription* module =
        parameter ? provider->getModuleInfo(parameter->moduleID) : nullptr;
    if (parameter && module) {
      // Builds the "module:parameter" form that the source names are compared with, such as
      // "LFO:Rate". strnlen stops at the array's size, so a text that fills its field without a
      // terminator is not overrun.
      const std::string wanted =
          std::string(module->idText, strnlen(module->idText, sizeof module->idText)) + ":" +
          std::string(parameter->shortName,
                      strnlen(parameter->shortName, sizeof parameter->shortName));
      // The position in the list is itself the source number to assign; the first match wins, and
      // without one the ports stay as they are.
      for (std::size_t j = 0; j < mScopeSourceNames.size(); ++j)
        if (mScopeSourceNames[j] == wanted) {
          AM_STD::debugPrintf("Entry %d - %s", std::int32_t(j), wanted.c_str());
          assignScopeSource(std::int32_t(j));
          break;
        }
    }
  }
  // The base class sees each drop, and its answer is returned whether or not a source was assigned
  // here.
  return AM_View_FontControl::dropModulationSource(kind, name, hint);
}

void AM_View_DataGraph::assignScopeSource(std::int32_t source) {
  if (source < 0) return;
  float value = float(source);
  for (std::int32_t p = kScopeSource1Port; p <= kScopeSource4Port; ++p) {
    if (!connected(p)) continue;
    const auto* current = static_cast<const float*>(getCurrentValuePtr(p));
    // A port counts as free when its value is 0 or can't be read.
    if (current && *current != 0.0f) continue;
    AM_STD::debugPrintf("v %f", double(value));
    setValue(p, &value);
    // Filling a free port restarts the rotation, so the first drop after all are taken replaces
    // the first port.
    mScopeSourceCursor = 0;
    return;
  }
  for (std::int32_t tries = 0; tries < 4; ++tries) {
    const std::int32_t p = kScopeSource1Port + mScopeSourceCursor;
    // Advanced before the connection check, so unconnected ports are stepped over and four tries
    // visit each port once. With only the first and third connected, successive drops go to first,
    // third, first.
    mScopeSourceCursor = (mScopeSourceCursor + 1) % 4;
    if (!connected(p)) continue;
    AM_STD::debugPrintf("v %f", double(value));
    setValue(p, &value);
    return;
  }
}
