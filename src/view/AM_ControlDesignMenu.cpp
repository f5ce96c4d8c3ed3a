// The design menu of a control (create controls, bind ports, attach listeners, choose graphics
// and colours, layer mask and layers, arrange, lock, rename), its commands, the ports a control
// offers to another's listener port (message 52) and the design frames.
#include <cstdio>
#include <vector>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlDesign.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_MenuCommand.h"
#include "AM_UndoObject.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

// Turns the state of one control into a design menu and carries out the item chosen from it. The
// two halves meet in the item's value: addMenuItems packs a command kind and an index (slot, port,
// module or layer) into it and often adds a pointer as data, and perform unpacks both and calls
// the control. Listener items take a detour, because other controls add them through offerPorts
// while the menu is being built. The pointers are stored raw, so their objects have to live until
// the command has run. drawFrames stands apart and only reads the control's flags and bounds.
constexpr std::uint32_t kDesignChecked = AM_ViewMenuItem::kCheckedItem;
constexpr std::uint32_t kDesignUnchecked = AM_ViewMenuItem::kCheckBox;
constexpr std::uint32_t kDesignSeparator = AM_ViewMenuItem::kSeparator;
// Compared with ports times modules, not with the module count alone.
constexpr std::int32_t kModulesShownOneByOne = 100;

}  // namespace

// --- the design menu -------------------------------------------------------------------------

void AM_ControlDesign::addMenuItems() {
  AM_ViewControl& c = mControl;
  if (!c.mViewMan || !c.mViewMan->isEditMode()) return;
  AM_ViewMan& v = *c.mViewMan;
  AM_View_Interface* provider = v.getViewInterface();
  // Without a provider the count is 0, so the module loops below never reach the null pointer.
  const std::int32_t modules = provider ? provider->getNumModuleInfos() : 0;
  if (c.isContainer()) {
    const std::int32_t create = v.addSubMenu(0, "create control", 0, false);
    bool added = false;
    if (AM_View_ControlsRegistrar* registrar = v.getRegistrar())
      for (const ControlTypeInfo* type = registrar->firstType(); type; type = type->next) {
        v.addMenuItem(create, AM_MenuCommand::kCreateControl, type->typeName, 0, 0,
                      AM_ViewMenuItem::dataOf(type));
        added = true;
      }
    if (added) v.addMenuItem(create, 0, "-", 0, kDesignSeparator, 0);
    const std::int32_t module = v.addSubMenu(create, "module", 0, false);
    for (std::int32_t i = 0; i < modules; ++i)
      if (const AM_ModuleDescription* m = provider->getModuleInfo(i))
        v.addMenuItem(module, AM_MenuCommand::encode(AM_MenuCommand::kAddModuleControls, i),
                      m->displayName, 0, 0, 0);
    v.addMenuItem(create, 0, "-", 0, kDesignSeparator, 0);
    const std::int32_t reassign = v.addSubMenu(create, "reassign children", 0, false);
    for (std::int32_t i = 0; i < modules; ++i)
      if (const AM_ModuleDescription* m = provider->getModuleInfo(i))
        v.addMenuItem(reassign, AM_MenuCommand::encode(AM_MenuCommand::kReassignPorts, i),
                      m->displayName, 0, 0, 0);
  }
  if (c.mPortCount > 0 && provider) addPortsMenu(*provider, modules);
  if (c.mListenerPortCount > 0) {
    const std::int32_t listeners = v.addSubMenu(0, "Listeners", 0, false);
    for (std::int32_t l = 0; l < c.mListenerPortCount; ++l) {
      // The submenu's number goes out by address, and each control that answers in offerPorts
      // hangs its own submenu under it. The variable lives for one pass of the loop, so a receiver
      // must not keep the address.
      std::int32_t submenu = v.addSubMenu(listeners, c.mListenerPortDescriptions[l].name, 0, false);
      if (submenu >= 0)
        c.send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kListPortProviders, l, &submenu);
    }
  }
  // Counts the slots that hold a graphic, so that "size to fit" further down appears only when it
  // would have at least one entry.
  std::int32_t filledGraphics = 0;
  if (c.mGraphicSlotCount > 0) {
    const std::int32_t graphics = v.addSubMenu(0, "Graphics", 0, false);
    for (std::int32_t s = 0; s < c.mGraphicSlotCount; ++s) {
      const std::int32_t slot = v.addSubMenu(graphics, c.mGraphicSlotNames[s], 0, false);
      v.addMenuItem(slot, AM_MenuCommand::encode(AM_MenuCommand::kSetGraphic, s), "none", 0, 0, 0);
      // The command passed along already holds the slot index, so a graphic picked from the
      // generated entries reaches perform as kSetGraphic for this slot, just as "none" does with
      // data 0.
      v.buildGraphicsMenu(std::int32_t(AM_MenuCommand::encode(AM_MenuCommand::kSetGraphic, s)),
                          slot);
      if (c.mGraphicSlots[s]) ++filledGraphics;
    }
  }
  if (c.mColourSlotCount > 0) {
    const std::int32_t colours = v.addSubMenu(0, "Colours", 0, false);
    for (std::int32_t s = 0; s < c.mColourSlotCount; ++s) {
      const std::int32_t slot = v.addSubMenu(colours, c.mColourSlotNames[s], 0, false);
      v.addSubMenu(slot, "standard", 0, false);
      v.addSubMenu(slot, "default", 0, false);
      v.addMenuItem(slot, AM_MenuCommand::encode(AM_MenuCommand::kSetColour, s), "none", 0, 0, 0);
      c.requestColourMenuEntries(slot, s);
    }
  }
  const std::int32_t layerMask = v.addSubMenu(0, "LayerMask", 0, false);
  // The mask is about the parent's layers, so the names come from the parent and not from this
  // control. An unnamed layer, or a control without a parent, falls back to a number counted from
  // 1: mask 0x5 checks items 0 and 2, shown as "Layer 1" and "Layer 3".
  AM_ViewControl* parent = c.parentControl();
  for (std::int32_t i = 0; i < 32; ++i) {
    const char* name = parent ? parent->getLayerName(i) : nullptr;
    char fallback[24];
    std::snprintf(fallback, sizeof fallback, "Layer %d", i + 1);
    v.addMenuItem(layerMask, AM_MenuCommand::encode(AM_MenuCommand::kToggleLayer, i),
                  name && name[0] ? name : fallback, 0,
                  (c.mLayerMask >> i) & 1u ? kDesignChecked : kDesignUnchecked, 0);
  }
  v.addMenuItem(layerMask, 0, "-", 0, kDesignSeparator, 0);
  // Index 32 lies one past the last mask bit; perform reads 32 and above as "set the whole mask"
  // and not as a bit to toggle.
  v.addMenuItem(layerMask, AM_MenuCommand::encode(AM_MenuCommand::kToggleLayer, 32), "all layers",
                0, 0, 0);
  if (c.mLayerCount > 0) {
    v.addMenuItem(0, 0, "-", 0, kDesignSeparator, 0);
    const std::int32_t layers = v.addSubMenu(0, "Layers", 0, false);
    v.addMenuItem(layers, AM_MenuCommand::kAddLayer, "Create New", 0, 0, 0);
    v.addMenuItem(layers, 0, "-", 0, kDesignSeparator, 0);
    for (std::int32_t i = 0; i < c.mLayerCount; ++i) {
      const char* name = c.getLayerName(i);
      v.addMenuItem(layers, AM_MenuCommand::encode(AM_MenuCommand::kSelectLayer, i),
                    name ? name : "", 0, 0, 0);
    }
  }
  if (filledGraphics > 0) {
    const std::int32_t fit = v.addSubMenu(0, "size to fit", 0, false);
    // The item carries the graphic itself and not its slot, since perform needs only its width and
    // height.
    for (std::int32_t s = 0; s < c.mGraphicSlotCount; ++s)
      if (AM_Graphic* graphic = c.mGraphicSlots[s])
        v.addMenuItem(fit, AM_MenuCommand::kSizeToFit, graphic->getName(), 0, 0,
                      AM_ViewMenuItem::dataOf(graphic));
  }
  v.addMenuItem(0, 0, "-", 0, kDesignSeparator, 0);
  v.addMenuItem(0, AM_MenuCommand::kArrange, "bring to front", 0, 0, 0);
  // Argument 1 means back; perform takes every other argument of kArrange as "bring to front".
  v.addMenuItem(0, AM_MenuCommand::encode(AM_MenuCommand::kArrange, 1), "send to back", 0, 0, 0);
  if (!(c.mEditFlags & AM_ViewControl::kFlagNoLockItem))
    v.addMenuItem(0, AM_MenuCommand::kToggleLocked, "locked", 0,
                  (c.mEditFlags & AM_ViewControl::kFlagLocked) ? kDesignChecked : kDesignUnchecked,
                  0);
  v.addMenuItem(0, AM_MenuCommand::kRenameControl, "Rename Control", 0, 0, 0);
  if (c.firstChildControl())
    v.addMenuItem(0, AM_MenuCommand::kSelectChildren, "Select Children", 0, 0, 0);
}

// Relies on addMenuItems having checked the view manager and the port count. It builds one of two
// layouts: a full tree of port, module and parameter, or, when ports times modules exceeds the
// limit, the parameters of a single module. With 20 modules, 5 ports give 100 and still get the
// full tree, while 6 ports give 120 and get the short form.
void AM_ControlDesign::addPortsMenu(AM_View_Interface& provider, std::int32_t modules) {
  AM_ViewControl& c = mControl;
  AM_ViewMan& v = *c.mViewMan;
  const std::int32_t parameters = provider.getNumAllParameters();
  const std::int32_t menu = v.addSubMenu(0, "Parameters", 0, false);
  // The check mark compares addresses, so it shows only when the port is bound to this very
  // ParameterInfo object. The same pointer travels as the item's data and is what perform
  // connects.
  auto addParameter = [&](std::int32_t submenu, std::int32_t port, const ParameterInfo& p) {
    v.addMenuItem(submenu, AM_MenuCommand::encode(AM_MenuCommand::kConnectPort, port), p.longName,
                  0, c.mPorts[port].parameter == &p ? kDesignChecked : kDesignUnchecked,
                  AM_ViewMenuItem::dataOf(&p));
  };
  // Leaves out preset-only parameters and those whose value type the port's description doesn't
  // accept, so the menu offers no binding of the wrong type.
  auto shows = [&](std::int32_t port, const ParameterInfo& p) {
    return !isPresetOnly(p) && c.mPorts[port].description &&
           c.mPorts[port].description->accepts(p.valueType);
  };
  if (c.mPortCount * modules > kModulesShownOneByOne) {
    // One module at a time, chosen in "Select Module".
    std::int32_t shown = c.getParametersMenuModule();
    // The remembered module may be unset or come from a longer module list: a stored 7 with 5
    // modules becomes 0. Index 0 exists here, because the product above could not exceed the limit
    // with no modules. The corrected value is stored back so that the check mark and later menus
    // agree with it.
    if (shown < 0 || shown >= modules) shown = 0;
    c.setParametersMenuModule(shown);
    const AM_ModuleDescription* module = provider.getModuleInfo(shown);
    char title[64];
    // Cuts a long module name to the buffer: after the 8 characters of the prefix, 55 remain for
    // the name.
    std::snprintf(title, sizeof title, "Module: %s", module ? module->displayName : "");
    v.addMenuItem(menu, 0, title, 0, 0, 0);
    for (std::int32_t port = 0; port < c.mPortCount; ++port) {
      const std::int32_t submenu = v.addSubMenu(menu, c.mPorts[port].description->name, 0, false);
      for (std::int32_t i = 0; i < parameters; ++i) {
        const ParameterInfo* p = provider.getParameterInfo(i, false);
        if (p && p->moduleID == shown && shows(port, *p)) addParameter(submenu, port, *p);
      }
    }
    // Choosing a module here only stores its index through perform; the parameters listed change
    // when the menu is next built.
    const std::int32_t select = v.addSubMenu(menu, "Select Module", 0, false);
    for (std::int32_t i = 0; i < modules; ++i)
      if (const AM_ModuleDescription* m = provider.getModuleInfo(i))
        v.addMenuItem(select, AM_MenuCommand::encode(AM_MenuCommand::kShowModuleParameters, i),
                      m->displayName, 0, i == shown ? kDesignChecked : kDesignUnchecked, 0);
    return;
  }
  for (std::int32_t port = 0; port < c.mPortCount; ++port) {
    const std::int32_t submenu = v.addSubMenu(menu, c.mPorts[port].description->name, 0, false);
    // The module submenus get consecutive numbers after the port's.
    std::vector<std::int32_t> moduleMenus;
    for (std::int32_t i = 0; i < modules; ++i) {
      const AM_ModuleDescription* m = provider.getModuleInfo(i);
      // A module without a description still gets an entry, which keeps positions in the vector
      // equal to module indices. Skipping it would file the parameters of later modules under the
      // wrong submenu.
      moduleMenus.push_back(v.addSubMenu(submenu, m ? m->displayName : "", 0, false));
    }
    for (std::int32_t i = 0; i < parameters; ++i) {
      const ParameterInfo* p = provider.getParameterInfo(i, false);
      // The module ID is used as an index into moduleMenus just below, so IDs outside 0 to modules
      // - 1 have to be dropped first.
      if (!p || !shows(port, *p) || p->moduleID < 0 || p->moduleID >= modules) continue;
      if (moduleMenus[std::size_t(p->moduleID)] >= 0)
        addParameter(moduleMenus[std::size_t(p->moduleID)], port, *p);
    }
  }
}

// --- commands ---------------------------------------------------------------------------------

bool AM_ControlDesign::perform(const AM_Point& point, const AM_ViewMenuItem& item) {
  AM_ViewControl& c = mControl;
  const AM_MenuCommand command = AM_MenuCommand::decode(item.value);
  const std::int32_t argument = command.argument;
  switch (command.kind) {
    case AM_MenuCommand::kCreateControl: {
      const auto* type = item.dataPointer<const ControlTypeInfo>();
      // An incomplete create item counts as taken, although no control is made.
      if (!type || !type->creator || !c.mViewMan) return true;
      // Child bounds are relative to this control: a click at (130, 80) in a control at (100, 50)
      // places the new one at (30, 30), with the default size of its type.
      const AM_Rect rect{point.x - c.mBounds.x, point.y - c.mBounds.y, type->defaultWidth,
                         type->defaultHeight};
      AM_ViewControl* control = type->creator(c.mViewMan, rect);
      if (!control) return true;
      control->setCreator(type->creator);
      c.addChild(control, AM_ViewControl::kAllLayers, true);
      control->setEditable(true);
      control->setVisible(true, AM_ViewControl::kAllLayers, true);
      c.invalidate();
      // Only types with at least one of these flag bits set get a caption label; the call receives
      // the full flags, not just the masked part.
      if (type->flags & 0x3F00) control->createCaptionLabel(type->flags);
      return true;
    }
    case AM_MenuCommand::kRenameControl:
      c.beginRename();
      return true;
    case AM_MenuCommand::kAddModuleControls:
      if (c.mViewMan) c.mViewMan->addDefaultControlsForModule(&c, argument);
      return true;
    case AM_MenuCommand::kSetGraphic:
      c.setGraphic(item.dataPointer<AM_Graphic>(), argument);
      return true;
    case AM_MenuCommand::kConnectPort:
      c.connectParameterPort(argument, item.dataPointer<const ParameterInfo>());
      return true;
    case AM_MenuCommand::kShowModuleParameters:
      c.setParametersMenuModule(argument);
      return true;
    case AM_MenuCommand::kSelectChildren:
      // Hidden children are passed over, so the resulting selection holds only what the designer
      // can see.
      for (AM_ViewControl* child = c.firstChildControl(); child; child = child->nextControl())
        if (child->isVisible(true) && c.mViewMan) c.mViewMan->selectControl(child, true);
      return true;
    case AM_MenuCommand::kToggleLocked:
      // A toggle, so the item works in both directions; its check mark is computed from the flag
      // at the next build of the menu.
      c.mEditFlags ^= AM_ViewControl::kFlagLocked;
      return true;
    case AM_MenuCommand::kArrange:
      // The sibling list runs from back to front: its first control is the rearmost, so "send to
      // back" moves this control to the front of the list.
      if (argument == 1) {
        c.moveToFrontOfSiblings();
      } else {
        while (AM_ViewControl* next = c.nextControl()) next->moveBeforeSibling(&c);
      }
      c.invalidate();
      return true;
    case AM_MenuCommand::kSelectLayer:
      c.selectLayer(argument);
      return true;
    case AM_MenuCommand::kAddLayer:
      c.addLayer();
      return true;
    case AM_MenuCommand::kToggleLayer:
      if (argument >= 32) {
        c.mLayerMask = AM_ViewControl::kAllLayers;
      } else if (argument >= 0) {
        // Reached only for 0 to 31, as shifting by a negative count or by 32 is undefined.
        const std::uint32_t bit = 1u << argument;
        c.mLayerMask ^= bit;
        // The mask never becomes empty here: switching off the last layer switches it on again.
        // Toggling layer 1 in 0x6 leaves 0x4; toggling layer 2 then gives 0, which is put back to
        // 0x4.
        if (c.mLayerMask == 0) c.mLayerMask = bit;
      }
      return true;
    case AM_MenuCommand::kSetColour:
      c.setColour(item.dataPointer<AM_Colour>(), argument);
      // Follows the assignment so that the inspector rows are built from the new colour.
      c.updateDesignRows();
      return true;
    case AM_MenuCommand::kListenToPort:
      // The argument is this control's listener port; the pointer leads into the port array of the
      // control that offered it in offerPorts.
      c.listenToPort(argument, item.dataPointer<ParameterPort>());
      return true;
    case AM_MenuCommand::kSizeToFit: {
      AM_Graphic* graphic = item.dataPointer<AM_Graphic>();
      if (!graphic || !c.mViewMan) return false;
      // The bounds record has to be created before growBy changes the size, or the old bounds
      // would be lost to undo.
      c.mViewMan->pushUndo(
          new AM_ViewControl_BoundsUndo(&c, "size to fit", AM_ViewControl_BoundsUndo::kResizeKind));
      // growBy takes differences, not a target size: bounds of 100 by 40 and a graphic of 64 by 64
      // give -36 and 24. The position stays, as the first two values are 0.
      c.growBy(0, 0, graphic->getWidth() - c.mBounds.width, graphic->getHeight() - c.mBounds.height,
               true);
      c.mViewMan->commitUndo();
      return false;
    }
    case AM_MenuCommand::kReassignPorts:
      if (AM_ViewControl* child = c.firstChildControl()) child->reassignPorts(argument, true);
      return true;
    default:
      return false;
  }
}

// --- the ports offered to a listener -----------------------------------------------------------

void AM_ControlDesign::offerPorts(AM_ViewControl* asker, std::int32_t listenerPort,
                                  const std::int32_t* submenu) {
  AM_ViewControl& c = mControl;
  // The leading underscore is how a control opts in as a provider. The asker is left out so that
  // it can't listen to itself, and so are disposed controls, because the menu item would point
  // into their ports.
  if (!asker || asker == &c || !submenu || !c.mViewMan || c.mName[0] != '_' ||
      (c.mEditFlags & AM_ViewControl::kFlagDisposed))
    return;
  const ParameterPortDescription* wanted = asker->getListenPortDescription(listenerPort);
  if (!wanted) return;
  AM_STD::debugPrintf("potential PortProvider: %s", c.getName());
  // Negative until this control's submenu exists. It is created at the first matching port, so a
  // control with nothing to offer leaves no empty submenu behind.
  std::int32_t own = -1;
  for (std::int32_t p = 0; p < c.mPortCount; ++p) {
    AM_STD::debugPrintf("testing for Port %d", p);
    const ParameterPortDescription* offered = c.mPorts[p].description;
    if (!offered) continue;
    bool match = false;
    // One type in common is enough, and both loops stop at it: wanted types 1, 3 against offered
    // 3, 4 match on 3.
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
    if (own < 0) own = c.mViewMan->addSubMenu(*submenu, c.getName(), 0, false);
    // The submenu may have been refused with a negative number; the port is then skipped, and the
    // next match tries to create it again.
    if (own >= 0)
      c.mViewMan->addMenuItem(own,
                              AM_MenuCommand::encode(AM_MenuCommand::kListenToPort, listenerPort),
                              offered->name, 0, 0, AM_ViewMenuItem::dataOf(&c.mPorts[p]));
  }
}

// --- design frames ------------------------------------------------------------------------------

void AM_ControlDesign::drawFrames(AM_Context* context) {
  const AM_ViewControl& c = mControl;
  // Plain, selected, highlighted, selected and highlighted; by what the control is.
  static const std::uint32_t kLights[4] = {0x80FF8040, 0x00FF00FF, 0x80FF80A0, 0x00FF00A0};
  static const std::uint32_t kSurfaces[4] = {0x80FFFF40, 0x00FFFFFF, 0x8080FFA0, 0x00FFFFA0};
  static const std::uint32_t kControls[4] = {0x8080FF40, 0xFF0000FF, 0x8080FFA0, 0xFF0000A0};
  const std::uint32_t mask = c.messageMask();
  // The order of the tests matters: a control with bit 0x10000 takes the first table even if a bit
  // of 0xC000 is set too.
  const std::uint32_t* colours = (mask & 0x10000)  ? kLights
                                 : (mask & 0xC000) ? kSurfaces
                                                   : kControls;
  const bool selected = c.isSelected(),
             highlighted = (c.mEditFlags & AM_ViewControl::kFlagHighlighted) != 0;
  // Selection adds 1 and highlighting 2, so a control with both uses entry 3. The paint stays set
  // for the handles and the name below.
  context->setPaintRGBA32(colours[(selected ? 1 : 0) + (highlighted ? 2 : 0)]);
  const AM_Rect& b = c.mBounds;
  // The half-unit inset keeps the one-unit line within the bounds: from x 10 with width 100, the
  // line runs from 10.5 to 109.5.
  context->strokeRect(AM_Rect{b.x + 0.5f, b.y + 0.5f, b.width - 1.0f, b.height - 1.0f}, 1.0f);
  // Handles show only where resizing is on offer, so locked, move-only and no-lock-item controls
  // get just the frame.
  if (selected &&
      !(c.mEditFlags & (AM_ViewControl::kFlagLocked | AM_ViewControl::kFlagNoLockItem |
                        AM_ViewControl::kFlagMoveOnly)) &&
      c.mViewMan && c.mViewMan->getDesignOptionB()) {
    // Handles are 5 by 5 and lie inside the bounds, hence the 5 taken off at the far edges and
    // about half of that in the middle. With x 10 and width 100, the right handle starts at 105
    // and the middle one at 58.
    const float right = b.x + b.width - 5.0f, bottom = b.y + b.height - 5.0f;
    const float midX = b.x + b.width * 0.5f - 2.0f, midY = b.y + b.height * 0.5f - 2.0f;
    // Clockwise from the top left corner, with corners and edge middles taking turns.
    const AM_Point handles[8] = {{b.x, b.y},      {midX, b.y},    {right, b.y},  {right, midY},
                                 {right, bottom}, {midX, bottom}, {b.x, bottom}, {b.x, midY}};
    for (const AM_Point& h : handles) context->fillRect(AM_Rect{h.x, h.y, 5.0f, 5.0f});
  }
  // 0x1C000 joins the two masks tested for the colour tables, so controls drawn with the third
  // table show no name.
  if (mask & 0x1C000) {
    context->setFontSize(10.0f);
    context->drawText(c.getName(), b, 1, false);
  }
}
