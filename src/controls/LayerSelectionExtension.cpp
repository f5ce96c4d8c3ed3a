/*
 * Keeps a fixed table of panes on one common layer. attachPane and forgetPane change the table and
 * recount the layer limit when a slot really changed; the recount lowers the selection and shows
 * it if it no longer fits. Emptied slots are not closed up, so they stay as gaps until a later
 * attach fills them.
 */
#include "LayerSelectionExtension.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "AM_ControlWalk.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_IViewParts.h"
#include "AM_PropertyLine.h"
#include "AM_ViewControl.h"
#include "AM_ViewMenuItem.h"

namespace {
constexpr std::int32_t kMaxLayers = 32;
}

bool LayerSelectionExtension::isAttached(const AM_ViewControl* pane) const {
  return pane && std::find(std::begin(panes), std::end(panes), pane) != std::end(panes);
}

bool LayerSelectionExtension::attachPane(AM_ViewControl* pane, std::int32_t index) {
  bool changed = false;
  // A null pane with an index of 1 to 7 empties just that slot here; the branch that empties all
  // slots needs another index or an empty first slot.
  if (index >= 1 && index < kSlots && panes[0]) {
    changed = panes[index] != pane;
    panes[index] = pane;
  } else if (!pane) {
    for (AM_ViewControl*& slot : panes) {
      changed = changed || slot;
      slot = nullptr;
    }
  } else if (isAttached(pane)) {
    forgetPane(pane);
    return true;
  } else {
    for (AM_ViewControl*& slot : panes)
      if (!slot) {
        slot = pane;
        changed = true;
        break;
      }
  }
  if (changed) recountLayers();
  return changed;
}

bool LayerSelectionExtension::forgetPane(const AM_ViewControl* pane) {
  bool found = false;
  // The loop runs on after a match, because attaching by index can put the same pane into several
  // slots.
  for (AM_ViewControl*& slot : panes)
    if (pane && slot == pane) {
      slot = nullptr;
      found = true;
    }
  if (found) recountLayers();
  return found;
}

void LayerSelectionExtension::recountLayers() {
  std::int32_t lowest = kMaxLayers;
  bool any = false;
  for (AM_ViewControl* pane : panes)
    if (pane) {
      lowest = std::min(lowest, pane->getLayerCount());
      any = true;
    }
  // Panes with 5 and 3 layers give 2; a pane that reports 0 layers would give -1, so the limit is
  // held at 0.
  highestLayer = any ? std::max(lowest - 1, 0) : 0;
  // A selection within the limit is left alone and not shown again, so a newly attached pane keeps
  // its current layer until showSelectedLayer is called.
  if (selectedLayer > highestLayer) {
    selectedLayer = highestLayer;
    showSelectedLayer();
  }
}

void LayerSelectionExtension::showSelectedLayer() {
  for (AM_ViewControl* pane : panes) {
    if (!pane) continue;
    // The owner can set selectedLayer directly, past highestLayer, so the pane's own count is
    // checked again.
    if (pane->getLayerCount() > selectedLayer)
      pane->selectLayer(selectedLayer);
    else
      AM_STD::debugPrintf("LayerSelectionExtension layer > numLayers,... check your code!");
  }
}

void LayerSelectionExtension::writeClientPaneLines(const char* owner, std::string* out) const {
  if (!out) return;
  for (std::int32_t i = 0; i < kSlots; ++i)
    if (panes[i]) appendPropertyLine(*out, owner, "clientpane", i, "%s", panes[i]->getName());
}

void LayerSelectionExtension::addAttachItems(AM_IViewParts& viewMan, std::int32_t submenu,
                                             std::uint32_t command) const {
  forEachControlFrom(viewMan.tree().getRoot(), [&](AM_ViewControl* control) {
    if (!control->isContainer() || control->getLayerCount() < 2 ||
        (control->getFlags() & AM_ViewControl::kFlagDisposed))
      return;
    viewMan.menus().addMenuItem(submenu, command, control->getName(), 0,
                                isAttached(control) ? AM_ViewMenuItem::kCheckedItem : 0,
                                AM_ViewMenuItem::dataOf(control));
  });
}
