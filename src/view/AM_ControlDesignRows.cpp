// The design property rows: the editor's own setup may hold inspector panes whose rows are value
// fields named "*i*..."; the selected control points them at its colour slots, graphic slots,
// ports, name and look properties, clones the template row where the setup has too few rows,
// hides the rows it does not need (layer mask 4; shown rows get mask 1) and sizes each list pane
// and its rider to the rows shown.
#include <cstdio>

#include "AM_Colour.h"
#include "AM_ControlDesign.h"
#include "AM_DebugLog.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"
#include "AM_View_IEditField.h"
#include "iView_PropertyInterface.h"

namespace {

constexpr std::uint32_t kShownRows = 1;
constexpr std::uint32_t kHiddenRows = 4;
constexpr float kRowHeight = 20.0f;
constexpr std::int32_t kColourView = 107;

AM_ViewControl* named(AM_ViewControl* root, const char* format, std::int32_t n) {
  char name[40];
  std::snprintf(name, sizeof name, format, int(n));
  return AM_ViewControl::findControlByName(root, name);
}

// A row cloned from the template below it, named after the row it stands for.
AM_ViewControl* cloneRow(AM_ViewControl* from, const char* format, std::int32_t n) {
  if (!from) return nullptr;
  AM_ViewControl* row = from->clone(false, nullptr, 0.0f, kRowHeight);
  if (!row) return nullptr;
  char name[40];
  std::snprintf(name, sizeof name, format, int(n));
  row->setName(name);
  return row;
}

void showRow(AM_ViewControl* row, bool shown) {
  row->setLayerMask(shown ? kShownRows : kHiddenRows);
  const AM_ViewControl* parent = row->parentControl();
  row->setVisible(shown && (!parent || parent->isVisible(false)), AM_ViewControl::kAllLayers,
                  false);
}

// The list pane's height follows the rows; the rider (the pane's title bar) shows the rows
// unless it is folded (its second layer) or the pane's layer is named "-".
void sizeDesignRows(AM_ViewControl* pane, AM_ViewControl* rider, std::int32_t rows) {
  if (!pane) {
    AM_STD::debugPrintf("sizeInsopector inPane NULL");
    return;
  }
  AM_STD::debugPrintf("sizeInsopector inPane %s", pane->getName());
  pane->invalidate();
  pane->growBy(0.0f, 0.0f, 0.0f, kRowHeight * float(rows) - pane->bounds().height, false);
  pane->invalidate();
  if (!rider) {
    AM_STD::debugPrintf("Rider NULL");
    return;
  }
  float height = kRowHeight;
  if (rider->getCurrentLayer() != 1) {
    const char* layer = pane->getLayerName(pane->getCurrentLayer());
    const bool folded = layer && layer[0] == '-' && layer[1] == 0;
    if (!folded) height = kRowHeight * float(rows) + kRowHeight;
  }
  rider->growBy(0.0f, 0.0f, 0.0f, height - rider->bounds().height, false);
  rider->invalidate();
  if (rider->isVisible(true)) pane->setVisible(true, AM_ViewControl::kAllLayers, false);
  const float dy = rider->bounds().y + kRowHeight - pane->bounds().y;
  if (dy != 0.0f) pane->moveBy(0.0f, dy, false, false);
}

}  // namespace

void AM_ControlDesign::updateRows() {
  AM_ViewControl& c = mControl;
  if (!c.mViewMan) return;
  AM_ViewControl* root = c.mViewMan->getRoot();
  if (!root) return;

  // Colour slots, each row with its colour view ("*i*Ctrl_Co<n>", counted from 1).
  AM_STD::debugPrintf("COLOURS");
  std::int32_t shown = 0;
  AM_ViewControl* previous = nullptr;
  for (std::int32_t i = 0; i < 32; ++i) {
    AM_ViewControl* row = named(root, "*i*CtrlColour%d", i);
    const bool used = i < c.mColourSlotCount;
    if (!row && used && previous) {
      AM_STD::debugPrintf("creating clone!");
      row = cloneRow(previous, "*i*CtrlColour%d", i);
    }
    if (!row) continue;
    previous = row;
    if (auto* field = dynamic_cast<AM_View_IEditField*>(row))
      field->showColourSlot(used ? &c : nullptr, i);
    showRow(row, used);
    if (used) {
      ++shown;
      if (AM_ViewControl* companion = named(root, "*i*Ctrl_Co%d", i + 1)) {
        AM_STD::debugPrintf("UpdateDesignRows Colour on existing View");
        companion->receive(&c, kColourView, i, c.mColourSlots[i]);
      }
    }
  }
  AM_STD::debugPrintf("/COLOURS");
  sizeDesignRows(AM_ViewControl::findControlByName(root, "*i*CtrlColours"),
                 AM_ViewControl::findControlByName(root, "*i*ColoursRider"), shown);

  // Graphic slots, then ports: the same rows without companions.
  struct Group {
    const char* row;
    std::int32_t rows;
    std::int32_t used;
    const char* pane;
    const char* rider;
    void (AM_View_IEditField::*show)(AM_ViewControl*, std::int32_t);
  };
  const Group groups[] = {
      {"*i*CtrlGraphic%d", 32, c.mGraphicSlotCount, "*i*CtrlGraphics", "*i*GraphicsRider",
       &AM_View_IEditField::showGraphicSlot},
      {"*i*CtrlParam%d", 64, c.mPortCount, "*i*CtrlParams", "*i*ParamsRider",
       &AM_View_IEditField::showParameterPort},
  };
  for (const Group& group : groups) {
    shown = 0;
    previous = nullptr;
    for (std::int32_t i = 0; i < group.rows; ++i) {
      AM_ViewControl* row = named(root, group.row, i);
      const bool used = i < group.used;
      if (!row && used && previous) {
        AM_STD::debugPrintf("creating clone for graphics!");
        row = cloneRow(previous, group.row, i);
      }
      if (!row) continue;
      previous = row;
      if (auto* field = dynamic_cast<AM_View_IEditField*>(row))
        (field->*group.show)(used ? &c : nullptr, i);
      showRow(row, used);
      if (used) ++shown;
    }
    sizeDesignRows(AM_ViewControl::findControlByName(root, group.pane),
                   AM_ViewControl::findControlByName(root, group.rider), shown);
  }

  // The name and the look properties.
  AM_ViewControl* nameRow = AM_ViewControl::findControlByName(root, "*i*CtrlName");
  shown = 0;
  if (auto* field = dynamic_cast<AM_View_IEditField*>(nameRow)) {
    // The name field is renamed through the control (its name index, the quote check).
    field->editText(&c, c.mName, AM_ViewControl::kMaxNameLength + 1, "Control");
    ++shown;
  }
  const std::int32_t properties = c.propertyCount();
  previous = nameRow;
  for (std::int32_t i = 0; i < 100; ++i) {
    AM_ViewControl* row = named(root, "*i*CtrlProperty%d", i);
    const AM_View_Property* property = i < properties ? c.propertyAt(i) : nullptr;
    if (!row && property && previous) {
      AM_STD::debugPrintf("creating clone for props!");
      row = cloneRow(previous, "*i*CtrlProperty%d", i);
    }
    if (!row) continue;
    previous = row;
    auto* field = dynamic_cast<AM_View_IEditField*>(row);
    if (field && property)
      field->showProperty(&c, *property);
    else if (field)
      field->editInteger(nullptr, nullptr, nullptr, nullptr, 0, 0);
    showRow(row, property != nullptr);
    if (property) ++shown;
  }
  sizeDesignRows(AM_ViewControl::findControlByName(root, "*i*CtrlProps"),
                 AM_ViewControl::findControlByName(root, "*i*CtrlRider"), shown);
}
