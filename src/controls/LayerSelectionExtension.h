#pragma once
// LayerSelectionExtension: up to eight attached panes that show one selected layer together, for
// controls that switch pages with their value (the slider, the layer selector). The highest
// layer that can be selected is the lowest layer count among the attached panes (at most 32)
// minus one, so a value maps onto layers every pane has.
//
//   LayerSelectionExtension pages;
//   pages.attachPane(pane, -1);   // the first empty slot; attached already: detached
//   pages.selectedLayer = 2;
//   pages.showSelectedLayer();
//
// The panes are plain links: the owner forgets a pane that goes away (forgetPane on message 38).
//
// Thread: [editor].
#include <cstdint>
#include <string>

class AM_ViewControl;
class AM_IViewParts;

struct LayerSelectionExtension {
  static constexpr std::int32_t kSlots = 8;

  AM_ViewControl* panes[kSlots] = {};
  std::int32_t highestLayer = 0;
  std::int32_t selectedLayer = 0;

  // index 1..7 with a first pane: that slot directly; a null pane: all slots emptied; a pane
  // attached already: detached; otherwise the first empty slot (false when all are used). Every
  // change recounts the layers. True when the set changed.
  bool attachPane(AM_ViewControl* pane, std::int32_t index);
  // The highest common layer; the selected layer is lowered to it (and shown) when above.
  void recountLayers();
  // Every attached pane that has the selected layer selects it; others are logged.
  void showSelectedLayer();
  // Empties the slot of a pane that goes away; true when it was attached.
  bool forgetPane(const AM_ViewControl* pane);
  bool isAttached(const AM_ViewControl* pane) const;
  AM_ViewControl* first() const { return panes[0]; }

  // "PROPERTY control='owner' name='clientpane' id='slot' value='pane'" for every used slot.
  void writeClientPaneLines(const char* owner, std::string* out) const;
  // The "Attach Pane" submenu's entries: every container of the tree (not disposed) with at
  // least two layers, the command word given (AM_MenuCommand::kChooseData), checked when attached,
  // the container as the item's data.
  void addAttachItems(AM_IViewParts& viewMan, std::int32_t submenu, std::uint32_t command) const;
};
