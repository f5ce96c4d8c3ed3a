// The table's toolbar buttons (TableToolbarButton.h).
#include "TableToolbarButton.h"

#include "AM_Context.h"
#include "AM_View_AbstractTableControl.h"

TableToolbarButton::TableToolbarButton(const char* name,
                                       AbstractTriggerColumnInteraction* interaction, bool indent)
    : mName(name ? name : ""), mOffsetX(indent ? 50.0f : 0.0f), mInteraction(interaction) {
  // Width must be added first and the offset second, since namePropertiesAs renames them by index
  // 0 and 1.
  mProperties.push_back(AM_View_Property::makeFloat(getWidthPropertyName().c_str(), &mWidth, 1.0f,
                                                    200.0f, 100.0f, 1.0f));
  mProperties.push_back(AM_View_Property::makeFloat(getOffsetXPropertyName().c_str(), &mOffsetX,
                                                    1.0f, 200.0f, indent ? 50.0f : 0.0f, 1.0f));
}

// The button owns its interaction, so it must not be shared with another button or column.
TableToolbarButton::~TableToolbarButton() { delete mInteraction; }

void TableToolbarButton::attachTable(AM_View_AbstractTableControl* table) {
  // The table is stored before the hook runs, and the interaction is attached last.
  mTable = table;
  onAttachTable();
  if (mInteraction) mInteraction->attachTable(table);
}

// Needs an attached table, which supplies the colours and text placement. The inactive flag only
// selects colours here; it does not block presses.
void TableToolbarButton::draw(AM_Context* context, bool inactive, float rowHeight) {
  using T = AM_View_AbstractTableControl;
  // mY excludes the header offset, which is added at draw time. The height drawn is rowHeight, not
  // mHeight.
  const AM_Rect r{mX, mY + mTable->headerOffsetY(), mWidth, rowHeight};
  // Without a background colour the fill is skipped, while border and text are still drawn.
  if (AM_Colour* bg = mTable->slotColour(inactive ? T::kBackgroundInactive : T::kBackground)) {
    context->setPaintColour(bg);
    context->fillRect(r);
  }
  context->setPaintColour(mTable->slotColour(inactive ? T::kBorderInactive : T::kBorder));
  context->strokeRect({r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f}, 1.0f);
  context->setPaintColour(mTable->slotColour(inactive ? T::kTextInactive : T::kText));
  context->drawText(mName.c_str(), {r.x, r.y + mTable->vOffset(), r.width, r.height},
                    AM_Context::kAlignCentre, mTable->vAlignment() == 1);
}

void TableToolbarAddRowButton::draw(AM_Context* context, bool inactive, float rowHeight) {
  // The caller's flag can only be strengthened: true stays inactive whatever the table's state.
  TableToolbarButton::draw(context, inactive || mTable->isAddRowShown(), rowHeight);
}

void TableToolbarDeleteAllButton::draw(AM_Context* context, bool inactive, float rowHeight) {
  // The missing pane is tested before its visibility, and an empty table counts as inactive
  // because there is nothing to delete.
  TableToolbarButton::draw(context,
                           inactive || !mTable->getDeleteAllPane() ||
                               mTable->deleteAllPaneVisible() || mTable->getRowCount() < 1,
                           rowHeight);
}
