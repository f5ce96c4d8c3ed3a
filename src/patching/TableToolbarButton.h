#pragma once
// The buttons below a table's rows (AM_View_AbstractTableControl): a named box that runs its
// trigger interaction when pressed. The add-row and delete-all kinds know when they look
// inactive. Owned by their table; placed by its layout.
//
// Thread: [editor].
#include <cstdint>
#include <string>

#include "AbstractTableColumn.h"

class AM_Context;

class TableToolbarButton : public AM_ViewControl_Element {
 public:
  // indent: the gap before this button defaults to 50 instead of 0. Takes the interaction.
  TableToolbarButton(const char* name, AbstractTriggerColumnInteraction* interaction,
                     bool indent = false);
  ~TableToolbarButton() override;

  void attachTable(AM_View_AbstractTableControl* table);
  virtual void onAttachTable() {}
  // Drawn in the table's inactive colours when inactive (or when the kind decides so).
  virtual void draw(AM_Context* context, bool inactive, float rowHeight);

  float getX() const { return mX; }
  float getY() const { return mY; }
  float getHeight() const { return mHeight; }
  float getWidth() const { return mWidth; }
  const std::string& getName() const { return mName; }
  float getOffsetX() const { return mOffsetX; }
  void setX(float x) { mX = x; }
  void setY(float y) { mY = y; }
  void setHeight(float h) { mHeight = h; }
  void setWidth(float w) { mWidth = w; }
  std::string getWidthPropertyName() const { return "width" + mName; }
  std::string getOffsetXPropertyName() const { return "offsetX" + mName; }
  AbstractTriggerColumnInteraction* getInteraction() const { return mInteraction; }
  // The width and offset properties under names of the concrete table's choosing.
  void namePropertiesAs(const char* widthName, const char* offsetName) {
    renameProperty(0, widthName);
    renameProperty(1, offsetName);
  }

 protected:
  std::string mName;
  float mX = 0.0f, mY = 0.0f, mWidth = 100.0f, mHeight = 0.0f, mOffsetX = 0.0f;
  AM_View_AbstractTableControl* mTable = nullptr;
  AbstractTriggerColumnInteraction* mInteraction = nullptr;
};

// Inactive while the add row is shown.
class TableToolbarAddRowButton : public TableToolbarButton {
 public:
  using TableToolbarButton::TableToolbarButton;
  void draw(AM_Context* context, bool inactive, float rowHeight) override;
};

// Inactive without a delete-all pane, while that pane is visible, or without rows.
class TableToolbarDeleteAllButton : public TableToolbarButton {
 public:
  using TableToolbarButton::TableToolbarButton;
  void draw(AM_Context* context, bool inactive, float rowHeight) override;
};
