// The control base's menus: the parameter menu of normal use (lock, MIDI learn, the wheel
// raster), the "assign to" submenus of meta targets, the debug frame, modulation drag and drop,
// the commands of the parameter menu, and the messages the menus use: colours offering themselves
// (51), port providers offering ports (52), the end of a rename (67). The design menu and its
// commands are the design part's (AM_ControlDesignMenu.cpp).
#include <cstring>
#include <vector>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlDesign.h"
#include "AM_DebugLog.h"
#include "AM_MenuCommand.h"
#include "AM_PreferencesView.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_IValueText.h"
#include "AM_View_Interface.h"
#include "MidiAssignMap.h"
#include "ParameterInfo.h"
#include "ParameterPort.h"

namespace {

// Menus opened here with this tag come back to performEditMenuCommand, which hands them to the
// design part. Tag 0 marks the parameter menu's commands, so the two must stay different.
constexpr std::int32_t kMenusOwnerTag = AM_ViewMenuItem::kDesignOwnerTag;
// This is the kCheckedItem value given to new items. performParameterCommand tests a chosen item's
// flags against AM_ViewMenuItem::kChecked, which is a separate name.
constexpr std::uint32_t kChecked = AM_ViewMenuItem::kCheckedItem;
constexpr std::uint32_t kUnchecked = AM_ViewMenuItem::kCheckBox;
constexpr std::uint32_t kMenusSeparator = AM_ViewMenuItem::kSeparator;
// The loops below index mMenuParameters from 0 to 19 by this count, so that table must hold at
// least as many entries. Parameters past the twentieth get no item.
constexpr std::int32_t kMenuParameters = 20;

AM_View_Interface* menusProviderOf(const AM_ViewMan* viewMan) {
  return viewMan ? viewMan->getViewInterface() : nullptr;
}

// Null is answered with false, so the menu loops can pass the empty entries of mMenuParameters
// unchecked. A parameter whose minimum equals its maximum is refused too, as a controller would
// have no range to move it through.
bool isLearnable(const ParameterInfo* p) {
  if (!p) return false;
  const std::uint32_t kind = valueKind(p->valueType);
  if (kind == k_meter || kind == k_chunk || kind == k_target) return false;
  if (refusesMidiLearn(*p)) return false;
  return p->minValue != p->maxValue;
}

// Whether the parameter lets a modulation source through: it restricts none, or its source mask
// holds the source's bit.
bool allowsSource(const ParameterInfo& p, std::int32_t source) {
  // An unrestricted parameter accepts whatever index comes in, even a negative one, so callers
  // that need a known source check for that first.
  if (!p.hasAllowedSources) return true;
  // The mask is read as 32-bit words: source 37 is word 37 / 32 = 1, bit 37 % 32 = 5. The range
  // test comes first and keeps the word index within 0 to 3 and the shift non-negative.
  return source >= 0 && source < 128 &&
         ((p.allowedSources[source / 32] >> (source % 32)) & 1u) != 0;
}

// The control that takes a typed value of the parameter (a readout bound to it), or null.
AM_View_IValueText* typedValueTaker(const AM_ViewMan* viewMan, const ParameterInfo* p) {
  AM_View_Interface* provider = menusProviderOf(viewMan);
  if (!provider || !p) return nullptr;
  // Slots are tried in order and the first willing control wins. A connected control that doesn't
  // implement AM_View_IValueText makes the cast yield null and is passed over.
  for (std::int32_t slot = 0; slot < AM_View_Interface::kConnectionsPerParameter; ++slot) {
    const ParameterPort* port = provider->connectionSlot(p->ParamID, slot);
    auto* typed = port ? dynamic_cast<AM_View_IValueText*>(port->control) : nullptr;
    if (typed && typed->takesTypedValue(p)) return typed;
  }
  return nullptr;
}

}  // namespace

// The record a colour-menu request carries (message 33 with 51): the slot's submenu and index.
struct AM_ColourMenuRequest {
  std::int32_t submenu;
  std::int32_t slot;
};

// The request lives on this function's stack and only its address is sent, so a receiver must read
// it while send is running and must not keep the pointer. The answers are handled under
// kColourMenuEntry in receiveMenuMessage.
void AM_ViewControl::requestColourMenuEntries(std::int32_t submenu, std::int32_t slot) {
  AM_ColourMenuRequest request{submenu, slot};
  send(AM_ViewMessage::kGroupColours, AM_ViewMessage::kReply, AM_ViewMessage::kColourMenuEntry,
       &request);
}

void AM_ViewControl::renameTargetGone(const AM_ViewControl* control) {
  AM_ControlDesign::renameTargetGone(control);
}

// Starting a rename goes through this control's own mDesign, while renameTargetGone and renameText
// ask the AM_ControlDesign class and need no instance.
void AM_ViewControl::beginRename() { mDesign.beginRename(); }

const char* AM_ViewControl::renameText() { return AM_ControlDesign::renameText(); }

// --- design frames ------------------------------------------------------------------------------

std::uint32_t AM_ViewControl::sDebugFrames = 0;

// sDebugFrames is a bit set shared by all controls: bit 0x2 fills the bounds and bit 0x1 outlines
// them. With 3 both are drawn, the fill first so that it doesn't cover the outline. Unselected
// controls draw nothing.
void AM_ViewControl::drawDebugFrame(AM_Context* context) {
  if (!sDebugFrames || !isSelected()) return;
  if (sDebugFrames & 0x2) {
    context->setPaintRGBA32(0x80FF0040);
    context->fillRect(mBounds);
  }
  if (sDebugFrames & 0x1) {
    context->setPaintRGBA32(0x80FF0080);
    // The outline is moved in by half a unit on each side: bounds with x 10 and width 48 give a
    // line from 10.5 to 57.5, so a one-unit stroke centred on it stays between 10 and 58.
    context->strokeRect(
        AM_Rect{mBounds.x + 0.5f, mBounds.y + 0.5f, mBounds.width - 1.0f, mBounds.height - 1.0f},
        1.0f);
  }
}

// Both flags are gathered over all the control's assigned parameters before the one frame is
// drawn, so a single assigned or learning parameter is enough to mark the whole control. Without
// parameters no frame is drawn.
void AM_ViewControl::drawMidiLearnOverlay(AM_Context* context) {
  if (!context || !mViewMan) return;
  std::vector<const ParameterInfo*> parameters;
  getMidiAssignedParameters(parameters);
  if (parameters.empty()) return;
  // The instance's assign map (made when missing): an assign of the parameter whose mode is not
  // one of the two "selected" modes counts.
  MidiAssignMap* map = nullptr;
  if (AM_PreferencesView* store = mViewMan->getPreferencesView()) {
    if (!store->midiAssignMap()) store->setMidiAssignMap(std::make_unique<MidiAssignMap>());
    map = store->midiAssignMap();
  }
  bool assigned = false, learning = false;
  for (const ParameterInfo* parameter : parameters) {
    // The scan stops at the first assign that counts, and once assigned is set later parameters
    // skip it. They still go through the learn selection test below, which is why the outer loop
    // doesn't end early.
    for (std::int32_t i = 0, n = map ? map->assignCount() : 0; i < n && !assigned; ++i)
      if (const std::optional<MidiAssign> assign = map->assignAt(i))
        assigned = assign->parameter == parameter->ParamID && assign->valueMode != 6 &&
                   assign->valueMode != 7;
    if (mViewMan->isInMidiLearnSelection(parameter)) learning = true;
  }
  drawFocusFrame(context, assigned, mViewMan->findColour(learning ? "CC select" : "CC unset"),
                 mViewMan->findColour("CC set"));
}

// --- the design menu -------------------------------------------------------------------------

void AM_ViewControl::beginDesignMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return;
  if (open) {
    mViewMan->beginMenu(this, point, kMenusOwnerTag);
    mViewMan->addMenuItem(0, 0, getName(), 0, 0, 0);
  }
  // The qualified call runs the base version even if a derived class overrides buildEditMenu.
  // Passing false keeps it from beginning a second menu with a second title and from showing it,
  // so showing the menu is left to the caller.
  AM_ViewControl::buildEditMenu(point, false);
}

// With open true this begins the menu, adds the control's name as title, and shows it after the
// design items. With open false it only adds items to a menu the caller has already begun, and
// returns true.
bool AM_ViewControl::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  if (open) {
    mViewMan->beginMenu(this, point, kMenusOwnerTag);
    mViewMan->addMenuItem(0, 0, getName(), 0, 0, 0);
  }
  mDesign.addMenuItems();
  return open ? mViewMan->showMenu() : true;
}

// --- the parameter menu -------------------------------------------------------------------------

AM_ViewControl* AM_ViewControl::buildParameterMenu(std::int32_t submenu) {
  if (!mViewMan) return nullptr;
  // All 20 entries are written on each call, the ones beyond the ports as null, so that no
  // parameter of an earlier menu is offered again.
  for (std::int32_t i = 0; i < kMenuParameters; ++i)
    mMenuParameters[i] = i < mPortCount ? mPorts[i].parameter : nullptr;
  return buildParameterMenuItems(submenu);
}

// Works from mMenuParameters, which has to be filled beforehand. The result is the control named
// "MidiLearnPane" if there is one; in that case the learn and wheel items are left out. Null means
// that the items were added here or that there is no view manager.
AM_ViewControl* AM_ViewControl::buildParameterMenuItems(std::int32_t submenu) {
  if (!mViewMan) return nullptr;
  // A value typed into the parameter's readout, first: what a musician looks for.
  for (std::int32_t i = 0; i < kMenuParameters; ++i) {
    const ParameterInfo* p = mMenuParameters[i];
    if (!typedValueTaker(mViewMan, p)) continue;
    // The item carries the parameter and not the readout found here; performParameterCommand looks
    // the readout up again when the item is chosen. The break keeps it to one such item, for the
    // first parameter that has a readout.
    mViewMan->addMenuItem(submenu, AM_MenuCommand::kEnterValue, "Enter Value...", 0, 0,
                          AM_ViewMenuItem::dataOf(p));
    mViewMan->addMenuItem(submenu, 0, "-", 0, kMenusSeparator, 0);
    break;
  }
  // The lock item.
  bool lockable = false, locked = false;
  // One locked parameter is enough for the item to read "Locked": with three lockable parameters
  // of which one is locked, the item is shown checked. Meters and parameters that can't be locked
  // don't count, and if nothing else remains there is no item.
  for (std::int32_t i = 0; i < kMenuParameters; ++i) {
    const ParameterInfo* p = mMenuParameters[i];
    if (!p || valueKind(p->valueType) == k_meter || !isLockable(*p)) continue;
    lockable = true;
    if (isLocked(*p)) locked = true;
  }
  if (lockable)
    mViewMan->addMenuItem(submenu, AM_MenuCommand::kLockParameters, locked ? "Locked" : "Lock", 0,
                          locked ? kChecked : kUnchecked, 0);
  if (AM_ViewControl* pane = findControlByName(mViewMan->getRoot(), "MidiLearnPane")) return pane;
  addMidiLearnItems(submenu, lockable);
  const char* raster = mViewMan->getStringPreference("All", "MouseWheel Raster", 0, "NO", 1);
  // The encoded argument 1 is what the kWheelRaster command checks for before it changes the
  // preference; another number here would make the item do nothing.
  mViewMan->addMenuItem(submenu, AM_MenuCommand::encode(AM_MenuCommand::kWheelRaster, 1),
                        "MouseWheel is rastered", 0,
                        raster && std::strcmp(raster, "YES") == 0 ? kChecked : kUnchecked, 0);
  return nullptr;
}

// Refills the same mMenuParameters table that buildParameterMenu uses, here from the MIDI-assigned
// parameters instead of the ports, so the two can't be prepared side by side.
void AM_ViewControl::buildMidiLearnMenu(std::int32_t submenu) {
  if (!mViewMan) return;
  std::vector<const ParameterInfo*> assigned;
  getMidiAssignedParameters(assigned);
  for (std::int32_t i = 0; i < kMenuParameters; ++i)
    mMenuParameters[i] = std::size_t(i) < assigned.size() ? assigned[std::size_t(i)] : nullptr;
  addMidiLearnItems(submenu, false);
}

// Callers must have checked mViewMan, which is dereferenced at once. One learnable parameter gets
// two plain items, several get a learn and an unlearn submenu listing them by long name. False
// means that nothing was added, not even a separator.
bool AM_ViewControl::addMidiLearnItems(std::int32_t submenu, bool separators) {
  AM_ViewMan& v = *mViewMan;
  std::int32_t learnable = 0, position = -1;
  for (std::int32_t i = 0; i < kMenuParameters; ++i)
    if (isLearnable(mMenuParameters[i])) {
      // Only the first learnable entry is remembered. It is used just when the count ends at one,
      // and then it is the only one: with entries null, meter, float the position is 2.
      if (position < 0) position = i;
      ++learnable;
    }
  if (learnable == 0) return false;
  if (separators) v.addMenuItem(submenu, 0, "-", 0, kMenusSeparator, 0);
  if (learnable == 1) {
    const ParameterInfo* p = mMenuParameters[position];
    v.addMenuItem(submenu, AM_MenuCommand::encode(AM_MenuCommand::kMidiLearn, position),
                  "MidiLearn", 0, 0, AM_ViewMenuItem::dataOf(p));
    v.addMenuItem(submenu, AM_MenuCommand::encode(AM_MenuCommand::kMidiUnlearn, position),
                  "MidiUnLearn", 0, 0, AM_ViewMenuItem::dataOf(p));
    if (separators) v.addMenuItem(submenu, 0, "-", 0, kMenusSeparator, 0);
    return true;
  }
  const std::int32_t learn = v.addSubMenu(submenu, "MidiLearn", 0, false);
  const std::int32_t unlearn = v.addSubMenu(submenu, "MidiUnLearn", 0, false);
  // The same parameter goes into both submenus under its table index. The command itself takes the
  // parameter from the item's data pointer, so a later refill of the table doesn't redirect a menu
  // already built.
  for (std::int32_t j = 0; j < kMenuParameters; ++j) {
    const ParameterInfo* p = mMenuParameters[j];
    if (!isLearnable(p)) continue;
    v.addMenuItem(learn, AM_MenuCommand::encode(AM_MenuCommand::kMidiLearn, j), p->longName, 0, 0,
                  AM_ViewMenuItem::dataOf(p));
    v.addMenuItem(unlearn, AM_MenuCommand::encode(AM_MenuCommand::kMidiUnlearn, j), p->longName, 0,
                  0, AM_ViewMenuItem::dataOf(p));
  }
  if (separators) v.addMenuItem(submenu, 0, "-", 0, kMenusSeparator, 0);
  return true;
}

// Adds one "assign to" submenu for each port that holds a float modulation target, listing every
// meta parameter up to 256. An item is checked when one of that meta parameter's targets is
// already the port's parameter.
void AM_ViewControl::addAssignMenu(std::int32_t submenu) {
  AM_View_Interface* provider = viewInterface();
  if (!provider) return;
  const std::int32_t metas = provider->getNumMetaParameters();
  if (metas <= 0) return;
  const std::int32_t targets = provider->getNumMetaTargets();
  for (std::int32_t port = 0; port < mPortCount && port < 256; ++port) {
    const ParameterInfo* p = mPorts[port].parameter;
    if (!p || p->valueType != k_float || !isModTarget(*p)) continue;
    const std::int32_t assign = mViewMan->addSubMenu(submenu, "assign to", 0, false);
    provider->getNumMetaParameters();  // the name iterator starts again
    for (std::int32_t j = 0; j < metas && j < 256; ++j) {
      bool held = false;
      for (std::int32_t k = 0; k < targets && !held; ++k)
        held = provider->getMetaTarget(j, k) == p->ParamID;
      // Names come from a running iterator and not by index, so exactly one must be taken per j.
      // Skipping an item before this call would put the following names on the wrong meta
      // parameters.
      const char* name = provider->nextMetaParameterName();
      mViewMan->addMenuItem(assign, AM_MenuCommand::assignMeta(port, j), name ? name : "", 0,
                            held ? kChecked : kUnchecked, 0);
    }
  }
}

// --- commands --------------------------------------------------------------------------------

bool AM_ViewControl::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                            std::int32_t chosen, const AM_ViewMenuItem* item) {
  // A menu closed without a choice counts as handled, so the caller has nothing left to do. False
  // is kept for unknown owner tags and for what performParameterCommand answers.
  if (chosen == 0 || !item) return true;
  if (ownerTag == kMenusOwnerTag) return mDesign.perform(point, *item);
  if (ownerTag == 0) return performParameterCommand(*item);
  return false;
}

// The result doesn't tell whether something was changed: kSetParameter and kWheelRaster return
// false after doing their work, while kEnterValue returns true even if no readout is found.
bool AM_ViewControl::performParameterCommand(const AM_ViewMenuItem& item) {
  const AM_MenuCommand command = AM_MenuCommand::decode(item.value);
  const std::int32_t argument = command.argument;
  AM_View_Interface* provider = viewInterface();
  switch (command.kind) {
    case AM_MenuCommand::kAssignMeta: {
      const std::int32_t port = command.port();
      // The port number was packed into the item when the menu was built, so it is checked against
      // the present port count before it is used as an index.
      if (port >= mPortCount) {
        AM_STD::debugPrintf("AssignMeta Parameter Port exceeded");
        return false;
      }
      const ParameterInfo* p = mPorts[port].parameter;
      if (!p) {
        AM_STD::debugPrintf("AssignMeta Parameter Port empty");
        return false;
      }
      if (provider) provider->assignMetaTarget(command.metaTarget(), p->ParamID, -1);
      return true;
    }
    case AM_MenuCommand::kSetParameter: {
      const auto* p = item.dataPointer<const ParameterInfo>();
      const std::int32_t value = command.signedArgument();
      AM_STD::debugPrintf("setting Param %d to %d", p ? p->ParamID : -1, value);
      float v = float(value);
      if (p && provider) provider->view_setParameter(p->ParamID, &v);
      return false;
    }
    case AM_MenuCommand::kEnterValue:
      // Found again: the menu may have outlived the readout it was built with.
      if (AM_View_IValueText* typed =
              typedValueTaker(mViewMan, item.dataPointer<const ParameterInfo>()))
        typed->beginTypedValue();
      return true;
    case AM_MenuCommand::kMidiLearn:
      if (mViewMan) mViewMan->midiLearnParameter(item.dataPointer<const ParameterInfo>());
      return true;
    case AM_MenuCommand::kMidiUnlearn:
      if (mViewMan) mViewMan->midiUnlearnParameter(item.dataPointer<const ParameterInfo>());
      return true;
    case AM_MenuCommand::kLockParameters: {
      // The direction is taken once from the item's check mark, not from each parameter, so ports
      // with mixed states all end up the same. The loop covers all the ports, including those
      // beyond the 20 the menu looked at.
      const bool lock = !(item.flags & AM_ViewMenuItem::kChecked);
      for (std::int32_t i = 0; i < mPortCount; ++i) {
        const ParameterInfo* p = mPorts[i].parameter;
        if (!p) {
          AM_STD::debugPrintf("Port %d empty", i);
        } else if (valueKind(p->valueType) == k_meter || !isLockable(*p)) {
          AM_STD::debugPrintf("CAN NOT LOCK %s", p->longName);
        } else {
          AM_STD::debugPrintf("LOCKING %s", p->longName);
          if (provider) provider->setParameterLock(p, lock);
        }
      }
      invalidate();
      return true;
    }
    case AM_MenuCommand::kWheelRaster:
      if (argument == 1 && mViewMan) {
        // The preference is read again at the moment of choice and flipped. Only the exact text
        // "YES" counts as on, so a missing value is turned to "YES".
        const char* raster = mViewMan->getPreference("All", "MouseWheel Raster", 0);
        const bool yes = raster && std::strcmp(raster, "YES") == 0;
        mViewMan->setPreference("All", "MouseWheel Raster", yes ? "NO" : "YES", 0, 1, true);
      }
      return false;
    default:
      return false;
  }
}

// --- modulation drag and drop -------------------------------------------------------------------

std::int32_t AM_ViewControl::modulationSourceIndex(const char* name, std::int32_t hint) const {
  AM_View_Interface* provider = viewInterface();
  if (!provider) return -1;
  return provider->getModulatorIndex(name, hint >= 0 ? &hint : nullptr);
}

// Finds the selector that belongs to a modulation depth: a source parameter of the same module
// whose depthName equals the depth's shortName. For a depth called "CutMod", that is the selector
// in its module with depthName "CutMod".
const ParameterInfo* AM_ViewControl::sourceSelectorOfDepth(const ParameterInfo& depth) const {
  // A depth without a short name is turned away, since an empty name would match the first
  // selector of the module that has no depthName.
  if (depth.valueType != k_float || !depth.shortName[0]) return nullptr;
  AM_View_Interface* provider = viewInterface();
  if (!provider) return nullptr;
  const std::int32_t count = provider->getNumAllParameters();
  for (std::int32_t i = 0; i < count; ++i) {
    const ParameterInfo* p = provider->getParameterInfo(i, false);
    if (p && p->moduleID == depth.moduleID && isModSource(*p) &&
        std::strncmp(p->depthName, depth.shortName, sizeof p->depthName) == 0)
      return p;
  }
  return nullptr;
}

// The port's parameter when it selects sources, else the selector whose depth it is.
const ParameterInfo* AM_ViewControl::sourceSelectorOfPort(std::int32_t port) const {
  const ParameterInfo* p = port >= 0 && port < mPortCount ? mPorts[port].parameter : nullptr;
  if (!p) return nullptr;
  return isModSource(*p) ? p : sourceSelectorOfDepth(*p);
}

// With asTarget the port's own parameter must be a modulation target that admits the source.
// Otherwise the selector behind the port is asked, so a depth knob accepts a source through its
// selector. One fitting port is enough.
bool AM_ViewControl::portAllowsSource(const char* name, std::int32_t hint, bool asTarget) const {
  const std::int32_t source = modulationSourceIndex(name, hint);
  if (source < 0) return false;
  for (std::int32_t i = 0; i < mPortCount; ++i) {
    const ParameterInfo* p = asTarget ? mPorts[i].parameter : sourceSelectorOfPort(i);
    if (p && (!asTarget || isModTarget(*p)) && allowsSource(*p, source)) return true;
  }
  return false;
}

bool AM_ViewControl::acceptsModulationSource(std::int32_t kind, const char* name,
                                             std::int32_t hint) {
  // Kind 0 is the drop that sets a selector, carried out by dropModulationSource; kind 1 looks for
  // a target port and goes with findModulationTargetPort.
  return kind == 0 && portAllowsSource(name, hint, false);
}

bool AM_ViewControl::acceptsModulationTarget(std::int32_t kind, const char* name,
                                             std::int32_t hint) {
  return kind == 1 && portAllowsSource(name, hint, true);
}

// Ports are tried in order, and those whose parameter doesn't admit the source are skipped. The
// first selector reached, directly or through its depth, is set and ends the search with true.
bool AM_ViewControl::dropModulationSource(std::int32_t kind, const char* name, std::int32_t hint) {
  if (kind != 0) return false;
  const std::int32_t source = modulationSourceIndex(name, hint);
  if (source < 0) return false;
  for (std::int32_t i = 0; i < mPortCount; ++i) {
    const ParameterInfo* p = mPorts[i].parameter;
    if (!p) continue;
    // A depth whose selector is not on this control: the source goes to that selector.
    if (!isModSource(*p))
      if (const ParameterInfo* selector = sourceSelectorOfDepth(*p)) p = selector;
    if (!allowsSource(*p, source)) continue;
    if (isModSource(*p)) {
      // A selector's value is the index of its source, so source 5 is written as 5.0.
      float value = float(source);
      if (AM_View_Interface* provider = viewInterface()) {
        // One undo step: the gesture's release commits it.
        mViewMan->pushParameterUndo(*p);
        provider->view_setParameter(p->ParamID, &value);
      }
      return true;
    }
    if (isModTarget(*p)) {
      AM_STD::debugPrintf("%s doesn't know how to actually handle %s", getName(), name ? name : "");
      return false;
    }
  }
  return false;
}

// Unlike acceptsModulationTarget, this lets an unknown source through: with a negative index the
// first modulation target port is returned whatever its mask says.
const ParameterInfo* AM_ViewControl::findModulationTargetPort(std::int32_t kind, const char* name,
                                                              std::int32_t hint) {
  if (kind != 1) return nullptr;
  const std::int32_t source = modulationSourceIndex(name, hint);
  for (std::int32_t i = 0; i < mPortCount; ++i) {
    const ParameterInfo* p = mPorts[i].parameter;
    if (p && isModTarget(*p) && (source < 0 || allowsSource(*p, source))) return p;
  }
  return nullptr;
}

// --- messages of the menus ----------------------------------------------------------------------

bool AM_ViewControl::receiveMenuMessage(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                        void* data) {
  // True means that the code belongs to the menus, even when the control had nothing to add; false
  // is returned only for codes not listed here.
  switch (code) {
    case AM_ViewMessage::kColourMenuEntry: {
      // A colour's answer to the colour-menu request of buildEditMenu.
      auto* colour = dynamic_cast<AM_Colour*>(sender);
      const auto* request = static_cast<const AM_ColourMenuRequest*>(data);
      if (!colour || !request || !mViewMan || request->slot < 0 ||
          request->slot >= mColourSlotCount)
        return true;
      std::int32_t submenu = request->submenu;
      // The requester needs three submenus with consecutive ids. For submenu 7, a built-in colour
      // goes to 8, a colour named "defaultText" to 9 and the others to 7. The built-in test comes
      // first, so a built-in "default" colour still goes to 8.
      if (!colour->includeInSetup())  // immutable: a built-in colour
        submenu += 1;
      else if (std::strncmp(colour->getName(), "default", 7) == 0)
        submenu += 2;
      mViewMan->addMenuItem(
          submenu, AM_MenuCommand::encode(AM_MenuCommand::kSetColour, request->slot),
          colour->getName(), 0, mColourSlots[request->slot] == colour ? kChecked : kUnchecked,
          AM_ViewMenuItem::dataOf(colour));
      return true;
    }
    case AM_ViewMessage::kOfferLinkTarget: {
      // A pane holding the asker would hand its gestures back to it: only others offer.
      auto* asker = dynamic_cast<AM_ViewControl*>(sender);
      // The walk starts at the asker itself, so a control doesn't offer itself as its own link
      // target either. If the sender isn't a control the loop is skipped.
      for (AM_ViewControl* up = asker; up; up = up->parentControl())
        if (up == this) return true;
      // The argument is the id of the submenu to fill. The data pointer is the present choice and
      // is only compared with this control, never read through.
      if (mViewMan && argument > 0 && !(mEditFlags & kFlagDisposed))
        mViewMan->addMenuItem(argument, AM_MenuCommand::encode(AM_MenuCommand::kChooseData, 0),
                              getName(), 0, data == this ? kChecked : kUnchecked,
                              AM_ViewMenuItem::dataOf(this));
      return true;
    }
    case AM_ViewMessage::kQuerySelected:
      // A design tool asks who is selected: only selected controls answer, with the tool's code.
      if ((mEditFlags & kFlagSelected) && sender) sender->receive(this, argument, code, data);
      return true;
    case AM_ViewMessage::kListLayerContainers:
      // An "Attach Pane" menu: containers with layers to switch offer themselves.
      if (mViewMan && argument > 0 && isContainer() && getLayerCount() > 1 &&
          !(mEditFlags & kFlagDisposed))
        mViewMan->addMenuItem(argument, AM_MenuCommand::encode(AM_MenuCommand::kChooseData, 0),
                              getName(), 0, data == this ? kChecked : 0,
                              AM_ViewMenuItem::dataOf(this));
      return true;
    case AM_ViewMessage::kListPortProviders:
      mDesign.offerPorts(dynamic_cast<AM_ViewControl*>(sender), argument,
                         static_cast<const std::int32_t*>(data));
      return true;
    case AM_ViewMessage::kTextInputFinished:
      mDesign.finishRename(static_cast<const char*>(data));
      return true;
    case AM_ViewMessage::kPrototypeResized:
      // The test for a sender keeps a control without a prototype from matching a null sender. A
      // selected control doesn't follow its prototype's resize.
      if (sender && sender == mPrototype && !isSelected() && data) {
        // The data arrives untyped, so this layout, one integer and then four floats, must match
        // the record the sender fills; the compiler can't check it.
        struct Grow {
          std::int32_t zero;
          float left, top, right, bottom;
        };
        const auto* g = static_cast<const Grow*>(data);
        growBy(g->left, g->top, g->right, g->bottom, false);
      }
      return true;
    case AM_ViewMessage::kPrototypeGraphicChanged:
      // The argument is the slot. A cast from void* adjusts nothing, so the sender must pass an
      // AM_Graphic pointer and not one to a base class; the same holds for AM_Colour below.
      if (sender && sender == mPrototype) setGraphic(static_cast<AM_Graphic*>(data), argument);
      return true;
    case AM_ViewMessage::kPrototypeColourChanged:
      if (sender && sender == mPrototype) setColour(static_cast<AM_Colour*>(data), argument);
      return true;
    default:
      return false;
  }
}
