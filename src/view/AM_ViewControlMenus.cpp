// The control base's menus: the design menu of edit mode (create controls, bind ports, attach
// listeners, choose graphics and colours, layer mask and layers, arrange, lock, rename), the
// parameter menu of normal use (lock, MIDI learn, the wheel raster), the "assign to" submenus of
// meta targets, the commands of both, and the messages the menus use: colours offering
// themselves (51), port providers offering ports (52), the end of a rename (67).
//
#include <cstdio>
#include <cstring>
#include <vector>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_Graphic.h"
#include "AM_MenuCommand.h"
#include "AM_PreferencesView.h"
#include "AM_UndoObject.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "MidiAssignMap.h"
#include "ParameterInfo.h"

namespace {

constexpr std::int32_t kMenusOwnerTag = AM_ViewMenuItem::kDesignOwnerTag;
constexpr std::uint32_t kChecked = AM_ViewMenuItem::kCheckedItem;
constexpr std::uint32_t kUnchecked = AM_ViewMenuItem::kCheckBox;
constexpr std::uint32_t kMenusSeparator = AM_ViewMenuItem::kSeparator;
constexpr std::int32_t kMenuParameters = 20;
constexpr std::int32_t kModulesShownOneByOne = 100;

// The rename of the design menu (process-wide: all editors run on one thread).
char gPreviousName[32] = {};
char gRenameText[32] = {};
const AM_ViewControl* gRenameTarget = nullptr;

std::uint64_t menusData(const void* pointer) {
  return std::uint64_t(reinterpret_cast<std::uintptr_t>(pointer));
}

template <typename T>
T* fromData(const AM_ViewMenuItem* item) {
  return item ? reinterpret_cast<T*>(std::uintptr_t(item->dataA)) : nullptr;
}

AM_View_Interface* menusProviderOf(const AM_ViewMan* viewMan) {
  return viewMan ? viewMan->getViewInterface() : nullptr;
}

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
  if (!p.hasAllowedSources) return true;
  return source >= 0 && source < 128 &&
         ((p.allowedSources[source / 32] >> (source % 32)) & 1u) != 0;
}

}  // namespace

// The record a colour-menu request carries (message 33 with 51): the slot's submenu and index.
struct AM_ColourMenuRequest {
  std::int32_t submenu;
  std::int32_t slot;
};

void AM_ViewControl::requestColourMenuEntries(std::int32_t submenu, std::int32_t slot) {
  AM_ColourMenuRequest request{submenu, slot};
  send(AM_ViewMessage::kGroupColours, AM_ViewMessage::kReply, AM_ViewMessage::kColourMenuEntry,
       &request);
}

void AM_ViewControl::renameTargetGone(const AM_ViewControl* control) {
  if (gRenameTarget == control) gRenameTarget = nullptr;
}

// --- design frames ------------------------------------------------------------------------------

std::uint32_t AM_ViewControl::sDebugFrames = 0;

void AM_ViewControl::drawDebugFrame(AM_Context* context) {
  if (!sDebugFrames || !isSelected()) return;
  if (sDebugFrames & 0x2) {
    context->setPaintRGBA32(0x80FF0040);
    context->fillRect(mBounds);
  }
  if (sDebugFrames & 0x1) {
    context->setPaintRGBA32(0x80FF0080);
    context->strokeRect(
        AM_Rect{mBounds.x + 0.5f, mBounds.y + 0.5f, mBounds.width - 1.0f, mBounds.height - 1.0f},
        1.0f);
  }
}

void AM_ViewControl::drawDesignFrames(AM_Context* context) {
  // Plain, selected, highlighted, selected and highlighted; by what the control is.
  static const std::uint32_t kLights[4] = {0x80FF8040, 0x00FF00FF, 0x80FF80A0, 0x00FF00A0};
  static const std::uint32_t kSurfaces[4] = {0x80FFFF40, 0x00FFFFFF, 0x8080FFA0, 0x00FFFFA0};
  static const std::uint32_t kControls[4] = {0x8080FF40, 0xFF0000FF, 0x8080FFA0, 0xFF0000A0};
  const std::uint32_t mask = messageMask();
  const std::uint32_t* colours = (mask & 0x10000)  ? kLights
                                 : (mask & 0xC000) ? kSurfaces
                                                   : kControls;
  const bool selected = isSelected(), highlighted = (mEditFlags & kFlagHighlighted) != 0;
  context->setPaintRGBA32(colours[(selected ? 1 : 0) + (highlighted ? 2 : 0)]);
  const AM_Rect& b = mBounds;
  context->strokeRect(AM_Rect{b.x + 0.5f, b.y + 0.5f, b.width - 1.0f, b.height - 1.0f}, 1.0f);
  if (selected && !(mEditFlags & (kFlagLocked | kFlagNoLockItem | kFlagMoveOnly)) && mViewMan &&
      mViewMan->getDesignOptionB()) {
    const float right = b.x + b.width - 5.0f, bottom = b.y + b.height - 5.0f;
    const float midX = b.x + b.width * 0.5f - 2.0f, midY = b.y + b.height * 0.5f - 2.0f;
    const AM_Point handles[8] = {{b.x, b.y},      {midX, b.y},    {right, b.y},  {right, midY},
                                 {right, bottom}, {midX, bottom}, {b.x, bottom}, {b.x, midY}};
    for (const AM_Point& h : handles) context->fillRect(AM_Rect{h.x, h.y, 5.0f, 5.0f});
  }
  if (mask & 0x1C000) {
    context->setFontSize(10.0f);
    context->drawText(getName(), b, 1, false);
  }
}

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
  AM_ViewControl::buildEditMenu(point, false);
}

bool AM_ViewControl::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  AM_ViewMan& v = *mViewMan;
  if (open) {
    v.beginMenu(this, point, kMenusOwnerTag);
    v.addMenuItem(0, 0, getName(), 0, 0, 0);
  }
  if (v.isEditMode()) {
    AM_View_Interface* provider = menusProviderOf(mViewMan);
    const std::int32_t modules = provider ? provider->getNumModuleInfos() : 0;
    if (isContainer()) {
      const std::int32_t create = v.addSubMenu(0, "create control", 0, false);
      bool added = false;
      if (AM_View_ControlsRegistrar* registrar = v.getRegistrar())
        for (const ControlTypeInfo* type = registrar->firstType(); type; type = type->next) {
          v.addMenuItem(create, AM_MenuCommand::kCreateControl, type->typeName, 0, 0,
                        menusData(type));
          added = true;
        }
      if (added) v.addMenuItem(create, 0, "-", 0, kMenusSeparator, 0);
      const std::int32_t module = v.addSubMenu(create, "module", 0, false);
      for (std::int32_t i = 0; i < modules; ++i)
        if (const AM_ModuleDescription* m = provider->getModuleInfo(i))
          v.addMenuItem(module, AM_MenuCommand::encode(AM_MenuCommand::kAddModuleControls, i),
                        m->displayName, 0, 0, 0);
      v.addMenuItem(create, 0, "-", 0, kMenusSeparator, 0);
      const std::int32_t reassign = v.addSubMenu(create, "reassign children", 0, false);
      for (std::int32_t i = 0; i < modules; ++i)
        if (const AM_ModuleDescription* m = provider->getModuleInfo(i))
          v.addMenuItem(reassign, AM_MenuCommand::encode(AM_MenuCommand::kReassignPorts, i),
                        m->displayName, 0, 0, 0);
    }
    if (mPortCount > 0 && provider) buildPortsMenu(*provider, modules);
    if (mListenerPortCount > 0) {
      const std::int32_t listeners = v.addSubMenu(0, "Listeners", 0, false);
      for (std::int32_t l = 0; l < mListenerPortCount; ++l) {
        std::int32_t submenu = v.addSubMenu(listeners, mListenerPortDescriptions[l].name, 0, false);
        if (submenu >= 0)
          send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kListPortProviders, l, &submenu);
      }
    }
    std::int32_t filledGraphics = 0;
    if (mGraphicSlotCount > 0) {
      const std::int32_t graphics = v.addSubMenu(0, "Graphics", 0, false);
      for (std::int32_t s = 0; s < mGraphicSlotCount; ++s) {
        const std::int32_t slot = v.addSubMenu(graphics, mGraphicSlotNames[s], 0, false);
        v.addMenuItem(slot, AM_MenuCommand::encode(AM_MenuCommand::kSetGraphic, s), "none", 0, 0,
                      0);
        v.buildGraphicsMenu(std::int32_t(AM_MenuCommand::encode(AM_MenuCommand::kSetGraphic, s)),
                            slot);
        if (mGraphicSlots[s]) ++filledGraphics;
      }
    }
    if (mColourSlotCount > 0) {
      const std::int32_t colours = v.addSubMenu(0, "Colours", 0, false);
      for (std::int32_t s = 0; s < mColourSlotCount; ++s) {
        const std::int32_t slot = v.addSubMenu(colours, mColourSlotNames[s], 0, false);
        v.addSubMenu(slot, "standard", 0, false);
        v.addSubMenu(slot, "default", 0, false);
        v.addMenuItem(slot, AM_MenuCommand::encode(AM_MenuCommand::kSetColour, s), "none", 0, 0, 0);
        requestColourMenuEntries(slot, s);
      }
    }
    const std::int32_t layerMask = v.addSubMenu(0, "LayerMask", 0, false);
    AM_ViewControl* parent = parentControl();
    for (std::int32_t i = 0; i < 32; ++i) {
      const char* name = parent ? parent->getLayerName(i) : nullptr;
      char fallback[24];
      std::snprintf(fallback, sizeof fallback, "Layer %d", i + 1);
      v.addMenuItem(layerMask, AM_MenuCommand::encode(AM_MenuCommand::kToggleLayer, i),
                    name && name[0] ? name : fallback, 0,
                    (mLayerMask >> i) & 1u ? kChecked : kUnchecked, 0);
    }
    v.addMenuItem(layerMask, 0, "-", 0, kMenusSeparator, 0);
    v.addMenuItem(layerMask, AM_MenuCommand::encode(AM_MenuCommand::kToggleLayer, 32), "all layers",
                  0, 0, 0);
    if (mLayerCount > 0) {
      v.addMenuItem(0, 0, "-", 0, kMenusSeparator, 0);
      const std::int32_t layers = v.addSubMenu(0, "Layers", 0, false);
      v.addMenuItem(layers, AM_MenuCommand::kAddLayer, "Create New", 0, 0, 0);
      v.addMenuItem(layers, 0, "-", 0, kMenusSeparator, 0);
      for (std::int32_t i = 0; i < mLayerCount; ++i) {
        const char* name = getLayerName(i);
        v.addMenuItem(layers, AM_MenuCommand::encode(AM_MenuCommand::kSelectLayer, i),
                      name ? name : "", 0, 0, 0);
      }
    }
    if (filledGraphics > 0) {
      const std::int32_t fit = v.addSubMenu(0, "size to fit", 0, false);
      for (std::int32_t s = 0; s < mGraphicSlotCount; ++s)
        if (AM_Graphic* graphic = mGraphicSlots[s])
          v.addMenuItem(fit, AM_MenuCommand::kSizeToFit, graphic->getName(), 0, 0,
                        menusData(graphic));
    }
    v.addMenuItem(0, 0, "-", 0, kMenusSeparator, 0);
    v.addMenuItem(0, AM_MenuCommand::kArrange, "bring to front", 0, 0, 0);
    v.addMenuItem(0, AM_MenuCommand::encode(AM_MenuCommand::kArrange, 1), "send to back", 0, 0, 0);
    if (!(mEditFlags & kFlagNoLockItem))
      v.addMenuItem(0, AM_MenuCommand::kToggleLocked, "locked", 0,
                    (mEditFlags & kFlagLocked) ? kChecked : kUnchecked, 0);
    v.addMenuItem(0, AM_MenuCommand::kRenameControl, "Rename Control", 0, 0, 0);
    if (firstChildControl())
      v.addMenuItem(0, AM_MenuCommand::kSelectChildren, "Select Children", 0, 0, 0);
  }
  return open ? v.showMenu() : true;
}

void AM_ViewControl::buildPortsMenu(AM_View_Interface& provider, std::int32_t modules) {
  AM_ViewMan& v = *mViewMan;
  const std::int32_t parameters = provider.getNumAllParameters();
  const std::int32_t menu = v.addSubMenu(0, "Parameters", 0, false);
  auto addParameter = [&](std::int32_t submenu, std::int32_t port, const ParameterInfo& p) {
    v.addMenuItem(submenu, AM_MenuCommand::encode(AM_MenuCommand::kConnectPort, port), p.longName,
                  0, mPorts[port].parameter == &p ? kChecked : kUnchecked, menusData(&p));
  };
  auto shows = [&](std::int32_t port, const ParameterInfo& p) {
    return !isPresetOnly(p) && mPorts[port].description &&
           mPorts[port].description->accepts(p.valueType);
  };
  if (mPortCount * modules > kModulesShownOneByOne) {
    // One module at a time, chosen in "Select Module".
    std::int32_t shown = getParametersMenuModule();
    if (shown < 0 || shown >= modules) shown = 0;
    setParametersMenuModule(shown);
    const AM_ModuleDescription* module = provider.getModuleInfo(shown);
    char title[64];
    std::snprintf(title, sizeof title, "Module: %s", module ? module->displayName : "");
    v.addMenuItem(menu, 0, title, 0, 0, 0);
    for (std::int32_t port = 0; port < mPortCount; ++port) {
      const std::int32_t submenu = v.addSubMenu(menu, mPorts[port].description->name, 0, false);
      for (std::int32_t i = 0; i < parameters; ++i) {
        const ParameterInfo* p = provider.getParameterInfo(i, false);
        if (p && p->moduleID == shown && shows(port, *p)) addParameter(submenu, port, *p);
      }
    }
    const std::int32_t select = v.addSubMenu(menu, "Select Module", 0, false);
    for (std::int32_t i = 0; i < modules; ++i)
      if (const AM_ModuleDescription* m = provider.getModuleInfo(i))
        v.addMenuItem(select, AM_MenuCommand::encode(AM_MenuCommand::kShowModuleParameters, i),
                      m->displayName, 0, i == shown ? kChecked : kUnchecked, 0);
    return;
  }
  for (std::int32_t port = 0; port < mPortCount; ++port) {
    const std::int32_t submenu = v.addSubMenu(menu, mPorts[port].description->name, 0, false);
    // The module submenus get consecutive numbers after the port's.
    std::vector<std::int32_t> moduleMenus;
    for (std::int32_t i = 0; i < modules; ++i) {
      const AM_ModuleDescription* m = provider.getModuleInfo(i);
      moduleMenus.push_back(v.addSubMenu(submenu, m ? m->displayName : "", 0, false));
    }
    for (std::int32_t i = 0; i < parameters; ++i) {
      const ParameterInfo* p = provider.getParameterInfo(i, false);
      if (!p || !shows(port, *p) || p->moduleID < 0 || p->moduleID >= modules) continue;
      if (moduleMenus[std::size_t(p->moduleID)] >= 0)
        addParameter(moduleMenus[std::size_t(p->moduleID)], port, *p);
    }
  }
}

// --- the parameter menu -------------------------------------------------------------------------

AM_ViewControl* AM_ViewControl::buildParameterMenu(std::int32_t submenu) {
  if (!mViewMan) return nullptr;
  for (std::int32_t i = 0; i < kMenuParameters; ++i)
    mMenuParameters[i] = i < mPortCount ? mPorts[i].parameter : nullptr;
  return buildParameterMenuItems(submenu);
}

AM_ViewControl* AM_ViewControl::buildParameterMenuItems(std::int32_t submenu) {
  if (!mViewMan) return nullptr;
  // The lock item.
  bool lockable = false, locked = false;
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
  mViewMan->addMenuItem(submenu, AM_MenuCommand::encode(AM_MenuCommand::kWheelRaster, 1),
                        "MouseWheel is rastered", 0,
                        raster && std::strcmp(raster, "YES") == 0 ? kChecked : kUnchecked, 0);
  return nullptr;
}

void AM_ViewControl::buildMidiLearnMenu(std::int32_t submenu) {
  if (!mViewMan) return;
  std::vector<const ParameterInfo*> assigned;
  getMidiAssignedParameters(assigned);
  for (std::int32_t i = 0; i < kMenuParameters; ++i)
    mMenuParameters[i] = std::size_t(i) < assigned.size() ? assigned[std::size_t(i)] : nullptr;
  addMidiLearnItems(submenu, false);
}

bool AM_ViewControl::addMidiLearnItems(std::int32_t submenu, bool separators) {
  AM_ViewMan& v = *mViewMan;
  std::int32_t learnable = 0, position = -1;
  for (std::int32_t i = 0; i < kMenuParameters; ++i)
    if (isLearnable(mMenuParameters[i])) {
      if (position < 0) position = i;
      ++learnable;
    }
  if (learnable == 0) return false;
  if (separators) v.addMenuItem(submenu, 0, "-", 0, kMenusSeparator, 0);
  if (learnable == 1) {
    const ParameterInfo* p = mMenuParameters[position];
    v.addMenuItem(submenu, AM_MenuCommand::encode(AM_MenuCommand::kMidiLearn, position),
                  "MidiLearn", 0, 0, menusData(p));
    v.addMenuItem(submenu, AM_MenuCommand::encode(AM_MenuCommand::kMidiUnlearn, position),
                  "MidiUnLearn", 0, 0, menusData(p));
    if (separators) v.addMenuItem(submenu, 0, "-", 0, kMenusSeparator, 0);
    return true;
  }
  const std::int32_t learn = v.addSubMenu(submenu, "MidiLearn", 0, false);
  const std::int32_t unlearn = v.addSubMenu(submenu, "MidiUnLearn", 0, false);
  for (std::int32_t j = 0; j < kMenuParameters; ++j) {
    const ParameterInfo* p = mMenuParameters[j];
    if (!isLearnable(p)) continue;
    v.addMenuItem(learn, AM_MenuCommand::encode(AM_MenuCommand::kMidiLearn, j), p->longName, 0, 0,
                  menusData(p));
    v.addMenuItem(unlearn, AM_MenuCommand::encode(AM_MenuCommand::kMidiUnlearn, j), p->longName, 0,
                  0, menusData(p));
  }
  if (separators) v.addMenuItem(submenu, 0, "-", 0, kMenusSeparator, 0);
  return true;
}

void AM_ViewControl::addAssignMenu(std::int32_t submenu) {
  AM_View_Interface* provider = menusProviderOf(mViewMan);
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
      const char* name = provider->nextMetaParameterName();
      mViewMan->addMenuItem(assign, AM_MenuCommand::assignMeta(port, j), name ? name : "", 0,
                            held ? kChecked : kUnchecked, 0);
    }
  }
}

// --- commands --------------------------------------------------------------------------------

bool AM_ViewControl::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                            std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (chosen == 0 || !item) return true;
  if (ownerTag == kMenusOwnerTag) return performDesignCommand(point, *item);
  if (ownerTag == 0) return performParameterCommand(*item);
  return false;
}

bool AM_ViewControl::performDesignCommand(const AM_Point& point, const AM_ViewMenuItem& item) {
  const AM_MenuCommand command = AM_MenuCommand::decode(item.value);
  const std::int32_t argument = command.argument;
  switch (command.kind) {
    case AM_MenuCommand::kCreateControl: {
      const auto* type = fromData<const ControlTypeInfo>(&item);
      if (!type || !type->creator || !mViewMan) return true;
      const AM_Rect rect{point.x - mBounds.x, point.y - mBounds.y, type->defaultWidth,
                         type->defaultHeight};
      AM_ViewControl* control = type->creator(mViewMan, rect);
      if (!control) return true;
      control->setCreator(type->creator);
      addChild(control, kAllLayers, true);
      control->setEditable(true);
      control->setVisible(true, kAllLayers, true);
      invalidate();
      if (type->flags & 0x3F00) control->createCaptionLabel(type->flags);
      return true;
    }
    case AM_MenuCommand::kRenameControl:
      beginRename();
      return true;
    case AM_MenuCommand::kAddModuleControls:
      if (mViewMan) mViewMan->addDefaultControlsForModule(this, argument);
      return true;
    case AM_MenuCommand::kSetGraphic:
      setGraphic(fromData<AM_Graphic>(&item), argument);
      return true;
    case AM_MenuCommand::kConnectPort:
      connectParameterPort(argument, fromData<const ParameterInfo>(&item));
      return true;
    case AM_MenuCommand::kShowModuleParameters:
      setParametersMenuModule(argument);
      return true;
    case AM_MenuCommand::kSelectChildren:
      for (AM_ViewControl* child = firstChildControl(); child; child = child->nextControl())
        if (child->isVisible(true) && mViewMan) mViewMan->selectControl(child, true);
      return true;
    case AM_MenuCommand::kToggleLocked:
      mEditFlags ^= kFlagLocked;
      return true;
    case AM_MenuCommand::kArrange:
      if (argument == 1) {
        moveToFrontOfSiblings();
      } else {
        while (AM_ViewControl* next = nextControl()) next->moveBeforeSibling(this);
      }
      invalidate();
      return true;
    case AM_MenuCommand::kSelectLayer:
      selectLayer(argument);
      return true;
    case AM_MenuCommand::kAddLayer:
      addLayer();
      return true;
    case AM_MenuCommand::kToggleLayer:
      if (argument >= 32) {
        mLayerMask = kAllLayers;
      } else if (argument >= 0) {
        const std::uint32_t bit = 1u << argument;
        mLayerMask ^= bit;
        if (mLayerMask == 0) mLayerMask = bit;
      }
      return true;
    case AM_MenuCommand::kSetColour:
      setColour(fromData<AM_Colour>(&item), argument);
      updateDesignRows();
      return true;
    case AM_MenuCommand::kListenToPort:
      listenToPort(argument, fromData<ParameterPort>(&item));
      return true;
    case AM_MenuCommand::kSizeToFit: {
      AM_Graphic* graphic = fromData<AM_Graphic>(&item);
      if (!graphic || !mViewMan) return false;
      mViewMan->pushUndo(new AM_ViewControl_BoundsUndo(this, "size to fit",
                                                       AM_ViewControl_BoundsUndo::kResizeKind));
      growBy(0, 0, graphic->getWidth() - mBounds.width, graphic->getHeight() - mBounds.height,
             true);
      mViewMan->commitUndo();
      return false;
    }
    case AM_MenuCommand::kReassignPorts:
      if (AM_ViewControl* child = firstChildControl()) child->reassignPorts(argument, true);
      return true;
    default:
      return false;
  }
}

bool AM_ViewControl::performParameterCommand(const AM_ViewMenuItem& item) {
  const AM_MenuCommand command = AM_MenuCommand::decode(item.value);
  const std::int32_t argument = command.argument;
  AM_View_Interface* provider = menusProviderOf(mViewMan);
  switch (command.kind) {
    case AM_MenuCommand::kAssignMeta: {
      const std::int32_t port = command.port();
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
      const auto* p = fromData<const ParameterInfo>(&item);
      const std::int32_t value = command.signedArgument();
      AM_STD::debugPrintf("setting Param %d to %d", p ? p->ParamID : -1, value);
      float v = float(value);
      if (p && provider) provider->view_setParameter(p->ParamID, &v);
      return false;
    }
    case AM_MenuCommand::kMidiLearn:
      if (mViewMan) mViewMan->midiLearnParameter(fromData<const ParameterInfo>(&item));
      return true;
    case AM_MenuCommand::kMidiUnlearn:
      if (mViewMan) mViewMan->midiUnlearnParameter(fromData<const ParameterInfo>(&item));
      return true;
    case AM_MenuCommand::kLockParameters: {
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
  AM_View_Interface* provider = menusProviderOf(mViewMan);
  if (!provider) return -1;
  return provider->getModulatorIndex(name, hint >= 0 ? &hint : nullptr);
}

bool AM_ViewControl::acceptsModulationSource(std::int32_t kind, const char* name,
                                             std::int32_t hint) {
  if (kind != 0) return false;
  const std::int32_t source = modulationSourceIndex(name, hint);
  if (source < 0) return false;
  for (std::int32_t i = 0; i < mPortCount; ++i) {
    const ParameterInfo* p = mPorts[i].parameter;
    if (p && isModSource(*p) && allowsSource(*p, source)) return true;
  }
  return false;
}

bool AM_ViewControl::acceptsModulationTarget(std::int32_t kind, const char* name,
                                             std::int32_t hint) {
  if (kind != 1) return false;
  const std::int32_t source = modulationSourceIndex(name, hint);
  if (source < 0) return false;
  for (std::int32_t i = 0; i < mPortCount; ++i) {
    const ParameterInfo* p = mPorts[i].parameter;
    if (p && isModTarget(*p) && allowsSource(*p, source)) return true;
  }
  return false;
}

bool AM_ViewControl::dropModulationSource(std::int32_t kind, const char* name, std::int32_t hint) {
  if (kind != 0) return false;
  const std::int32_t source = modulationSourceIndex(name, hint);
  if (source < 0) return false;
  for (std::int32_t i = 0; i < mPortCount; ++i) {
    const ParameterInfo* p = mPorts[i].parameter;
    if (!p || !allowsSource(*p, source)) continue;
    if (isModSource(*p)) {
      float value = float(source);
      if (AM_View_Interface* provider = menusProviderOf(mViewMan))
        provider->view_setParameter(p->ParamID, &value);
      return true;
    }
    if (isModTarget(*p)) {
      AM_STD::debugPrintf("%s doesn't know how to actually handle %s", getName(), name ? name : "");
      return false;
    }
  }
  return false;
}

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
  switch (code) {
    case AM_ViewMessage::kColourMenuEntry: {
      // A colour's answer to the colour-menu request of buildEditMenu.
      auto* colour = dynamic_cast<AM_Colour*>(sender);
      const auto* request = static_cast<const AM_ColourMenuRequest*>(data);
      if (!colour || !request || !mViewMan || request->slot < 0 ||
          request->slot >= mColourSlotCount)
        return true;
      std::int32_t submenu = request->submenu;
      if (!colour->includeInSetup())  // immutable: a built-in colour
        submenu += 1;
      else if (std::strncmp(colour->getName(), "default", 7) == 0)
        submenu += 2;
      mViewMan->addMenuItem(
          submenu, AM_MenuCommand::encode(AM_MenuCommand::kSetColour, request->slot),
          colour->getName(), 0, mColourSlots[request->slot] == colour ? kChecked : kUnchecked,
          menusData(colour));
      return true;
    }
    case AM_ViewMessage::kOfferLinkTarget: {
      // A pane holding the asker would hand its gestures back to it: only others offer.
      auto* asker = dynamic_cast<AM_ViewControl*>(sender);
      for (AM_ViewControl* up = asker; up; up = up->parentControl())
        if (up == this) return true;
      if (mViewMan && argument > 0 && !(mEditFlags & kFlagDisposed))
        mViewMan->addMenuItem(argument, AM_MenuCommand::encode(AM_MenuCommand::kChooseData, 0),
                              getName(), 0, data == this ? kChecked : kUnchecked, menusData(this));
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
                              getName(), 0, data == this ? kChecked : 0, menusData(this));
      return true;
    case AM_ViewMessage::kListPortProviders:
      offerPorts(dynamic_cast<AM_ViewControl*>(sender), argument,
                 static_cast<const std::int32_t*>(data));
      return true;
    case AM_ViewMessage::kTextInputFinished:
      finishRename(static_cast<const char*>(data));
      return true;
    case AM_ViewMessage::kPrototypeResized:
      if (sender && sender == mPrototype && !isSelected() && data) {
        struct Grow {
          std::int32_t zero;
          float left, top, right, bottom;
        };
        const auto* g = static_cast<const Grow*>(data);
        growBy(g->left, g->top, g->right, g->bottom, false);
      }
      return true;
    case AM_ViewMessage::kPrototypeGraphicChanged:
      if (sender && sender == mPrototype) setGraphic(static_cast<AM_Graphic*>(data), argument);
      return true;
    case AM_ViewMessage::kPrototypeColourChanged:
      if (sender && sender == mPrototype) setColour(static_cast<AM_Colour*>(data), argument);
      return true;
    default:
      return false;
  }
}

void AM_ViewControl::offerPorts(AM_ViewControl* asker, std::int32_t listenerPort,
                                const std::int32_t* submenu) {
  if (!asker || asker == this || !submenu || !mViewMan || mName[0] != '_' ||
      (mEditFlags & kFlagDisposed))
    return;
  const ParameterPortDescription* wanted = asker->getListenPortDescription(listenerPort);
  if (!wanted) return;
  AM_STD::debugPrintf("potential PortProvider: %s", getName());
  std::int32_t own = -1;
  for (std::int32_t p = 0; p < mPortCount; ++p) {
    AM_STD::debugPrintf("testing for Port %d", p);
    const ParameterPortDescription* offered = mPorts[p].description;
    if (!offered) continue;
    bool match = false;
    for (std::int32_t w = 0; w < wanted->typeCount && !match; ++w) {
      AM_STD::debugPrintf("testing for ListenerParamType %d, being %d", w, wanted->types[w]);
      for (std::int32_t o = 0; o < offered->typeCount && !match; ++o) {
        AM_STD::debugPrintf("testing for ProviderParamType %d which is %d", o, offered->types[o]);
        match = wanted->types[w] == offered->types[o];
      }
    }
    if (!match) {
      AM_STD::debugPrintf("fail");
      continue;
    }
    AM_STD::debugPrintf("found...");
    if (own < 0) own = mViewMan->addSubMenu(*submenu, getName(), 0, false);
    if (own >= 0)
      mViewMan->addMenuItem(own,
                            AM_MenuCommand::encode(AM_MenuCommand::kListenToPort, listenerPort),
                            offered->name, 0, 0, menusData(&mPorts[p]));
  }
}

// --- rename ----------------------------------------------------------------------------------

void AM_ViewControl::beginRename() {
  AM_STD::debugPrintf("AM_EditMenuCmd_RenameControl, ok");
  AM_STD::copyTextToField(gPreviousName, sizeof gPreviousName, getName());
  AM_STD::copyTextToField(gRenameText, sizeof gRenameText, getName());
  gRenameTarget = this;
  if (mViewMan) mViewMan->beginTextInput(this, gRenameText, 32, gRenameText, false);
}

const char* AM_ViewControl::renameText() { return gRenameText; }

void AM_ViewControl::finishRename(const char* text) {
  if (!(mEditFlags & kFlagEditable) || gRenameTarget != this || text != gRenameText) return;
  gRenameTarget = nullptr;
  if (std::strcmp(gRenameText, gPreviousName) == 0) return;
  if (std::strlen(gRenameText) < 3) {
    setName(gPreviousName);
  } else if (std::strchr(gRenameText, '\'')) {
    // A GUI description text has no escape for the quote: the name could not be read back.
    AM_STD::debugPrintf("A control name cannot hold \"'\": %s keeps its name", gPreviousName);
    setName(gPreviousName);
  } else {
    char wanted[32];
    AM_STD::copyTextToField(wanted, sizeof wanted, gRenameText);
    setName("###");
    if (findControlByName(mViewMan ? mViewMan->getRoot() : this, wanted)) {
      AM_STD::debugPrintf("A Control called %s already exists!", wanted);
      setName(gPreviousName);
    } else {
      setName(wanted);
    }
  }
  invalidate();
}
