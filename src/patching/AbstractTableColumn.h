#pragma once
// The parts of a table control (AM_View_AbstractTableControl) that are not controls: the element
// base with its colour and graphic slot entries, the columns a concrete table builds its rows
// from, and the interactions that turn a press, a drag and a release on a cell into a change of
// the concrete table's data. A concrete table makes its columns with their interactions and
// hands them to the table's constructor, which owns them from then on.
//
//   auto* level = new GenericTableColumn_FloatValueSlider("Level", kLevelColumn,
//                                                         new LevelInteraction(this));
//
// Coordinates handed to drawCell are relative to the control's top-left; the context's origin
// is at the control's top-left while a table draws its cells.
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <vector>

#include "AM_GraphicsTypes.h"
#include "iView_PropertyInterface.h"

class AM_Colour;
class AM_Context;
class AM_View_AbstractTableControl;

// One slot an element asks of its table: the table's slot of that name fills index.
struct AM_ElementSlot {
  char name[32] = {};
  std::int32_t* index = nullptr;
};

class AM_ViewControl_Element : public iView_PropertyInterface {
 public:
  AM_ViewControl_Element() = default;
  AM_ViewControl_Element(const AM_ViewControl_Element&) = delete;
  AM_ViewControl_Element& operator=(const AM_ViewControl_Element&) = delete;

  std::int32_t graphicSlotCount() const { return std::int32_t(mGraphicSlots.size()); }
  const AM_ElementSlot& graphicSlot(std::int32_t i) const { return mGraphicSlots[std::size_t(i)]; }
  std::int32_t colourSlotCount() const { return std::int32_t(mColourSlots.size()); }
  const AM_ElementSlot& colourSlot(std::int32_t i) const { return mColourSlots[std::size_t(i)]; }

  std::int32_t propertyCount() const override { return std::int32_t(mProperties.size()); }
  AM_View_Property* propertyAt(std::int32_t index) override;

 protected:
  void addGraphicSlot(const char* name, std::int32_t* index);
  // Gives property index another name (a table that names its look properties its own way).
  void renameProperty(std::int32_t index, const char* name);
  void addColourSlot(const char* name, std::int32_t* index);

  std::vector<AM_View_Property> mProperties;

 private:
  std::vector<AM_ElementSlot> mGraphicSlots;
  std::vector<AM_ElementSlot> mColourSlots;
};

// --- interactions ---------------------------------------------------------------------------

class AbstractTableColumnInteraction {
 public:
  explicit AbstractTableColumnInteraction(AM_View_AbstractTableControl* table = nullptr)
      : mTable(table) {}
  AbstractTableColumnInteraction(const AbstractTableColumnInteraction&) = delete;
  AbstractTableColumnInteraction& operator=(const AbstractTableColumnInteraction&) = delete;
  virtual ~AbstractTableColumnInteraction() = default;

  virtual void onAttachTable() {}
  virtual void attachTable(AM_View_AbstractTableControl* table);
  virtual bool isCellEmpty(std::int32_t /*row*/) { return false; }
  virtual bool mouseDown(const AM_Point& point, std::uint32_t modifiers, std::int32_t row);
  virtual bool onMouseDown(const AM_Point& point, std::uint32_t modifiers, std::int32_t row) = 0;
  // True when the value changed.
  virtual bool onMouseDrag(const AM_Point& point, const AM_Point& movement) = 0;
  virtual void onMouseUp() = 0;
  virtual void mouseUp();
  virtual void onDoubleClick(const AM_Point& point, std::uint32_t modifiers) = 0;
  virtual void doubleClick(const AM_Point& point, std::uint32_t modifiers);
  virtual bool isActive() const { return mActive; }

  AM_View_AbstractTableControl* table() const { return mTable; }
  std::int32_t row() const { return mRow; }

 protected:
  AM_View_AbstractTableControl* mTable = nullptr;
  std::int32_t mRow = -1;
  bool mActive = false;
};

// Acts once when pressed.
class AbstractTriggerColumnInteraction : public AbstractTableColumnInteraction {
 public:
  using AbstractTableColumnInteraction::AbstractTableColumnInteraction;
  bool onMouseDrag(const AM_Point&, const AM_Point&) override { return false; }
  void onMouseUp() override {}
  void onDoubleClick(const AM_Point&, std::uint32_t) override {}
  bool isActive() const override { return false; }
};

// The "Add" button's action: shows the table's add row.
class ShowAddRowInteraction : public AbstractTriggerColumnInteraction {
 public:
  bool onMouseDown(const AM_Point& point, std::uint32_t modifiers, std::int32_t row) override;
};

class IntValueInteraction : public AbstractTableColumnInteraction {
 public:
  using AbstractTableColumnInteraction::AbstractTableColumnInteraction;
  virtual std::int32_t getValue(std::int32_t row) = 0;
  virtual void setValue(std::int32_t row, std::int32_t value) = 0;
  // The index into the column's value names.
  virtual std::int32_t getValueIndex(std::int32_t row) { return getValue(row); }
};

// Opens a menu of the possible values where it was pressed (the concrete table builds it).
class ValueChooserMenuInteraction : public IntValueInteraction {
 public:
  using IntValueInteraction::IntValueInteraction;
  bool onMouseDrag(const AM_Point&, const AM_Point&) override { return false; }
  void onMouseUp() override {}
};

// Vertical drags: sensitivity x movement whole steps, upwards raises, within minimum .. maximum.
// Movements too small for a step add up, as the table's last point only moves on a change.
class DragIntValueInteraction : public IntValueInteraction {
 public:
  DragIntValueInteraction(AM_View_AbstractTableControl* table, float sensitivity,
                          std::int32_t minimum, std::int32_t maximum)
      : IntValueInteraction(table),
        mSensitivity(sensitivity),
        mMinimum(minimum),
        mMaximum(maximum) {}
  bool onMouseDown(const AM_Point&, std::uint32_t, std::int32_t) override { return true; }
  bool onMouseDrag(const AM_Point& point, const AM_Point& movement) override;
  void onMouseUp() override {}
  void onDoubleClick(const AM_Point&, std::uint32_t) override {}

 protected:
  float mSensitivity = 1.0f;
  std::int32_t mMinimum = 0;
  std::int32_t mMaximum = 127;
};

// Drags over the value's range: 100 px of movement are the whole range times the sensitivity,
// with Shift (modifier bit 1) a hundredth of that; upwards (or leftwards) raises.
class DragFloatValueInteraction : public AbstractTableColumnInteraction {
 public:
  static constexpr std::uint32_t kFine = 1;  // the Shift bit of the modifier flags

  DragFloatValueInteraction(AM_View_AbstractTableControl* table, float sensitivity = 1.0f,
                            std::int32_t direction = 0)
      : AbstractTableColumnInteraction(table), mSensitivity(sensitivity), mDirection(direction) {}

  virtual float getValue(std::int32_t row) = 0;
  virtual void setValue(std::int32_t row, float value) = 0;
  virtual float getMinimum(std::int32_t row) = 0;
  virtual float getMaximum(std::int32_t row) = 0;
  virtual float getDefault(std::int32_t row) = 0;

  // Captures the row's range and the fine flag.
  bool onMouseDown(const AM_Point& point, std::uint32_t modifiers, std::int32_t row) override;
  bool onMouseDrag(const AM_Point& point, const AM_Point& movement) override;
  void onMouseUp() override {}
  void onDoubleClick(const AM_Point&, std::uint32_t) override {}

 protected:
  float mSensitivity = 1.0f;
  std::int32_t mDirection = 0;  // 0 vertical, 1 horizontal
  float mMinimum = 0.0f, mMaximum = 1.0f, mDefault = 0.0f, mRange = 1.0f;
  bool mFine = false;
};

// --- columns ----------------------------------------------------------------------------------

class AbstractTableColumn : public AM_ViewControl_Element {
 public:
  // The column id -1 makes its cells inert, -2 makes it act as the scroll bar.
  static constexpr std::int32_t kInertColumn = -1;
  static constexpr std::int32_t kScrollColumn = -2;

  // Takes the interaction (may be null for inert columns).
  AbstractTableColumn(const char* name, std::int32_t columnId,
                      AbstractTableColumnInteraction* interaction, std::int32_t alignment = 0);
  ~AbstractTableColumn() override;

  AbstractTableColumnInteraction* getInteraction() const { return mInteraction; }
  const std::string& getName() const { return mName; }
  virtual const char* getHeaderText() const { return mName.c_str(); }
  std::int32_t getColumnId() const { return mColumnId; }
  float getWidth() const { return mWidth; }
  void setWidth(float width) { mWidth = width; }
  void setX(float x) { mX = x; }
  float getX() const { return mX; }
  std::int32_t getTextAlignment() const { return mAlignment; }
  virtual std::string getWidthPropertyName() const { return "width" + mName; }
  // Trigger columns are as wide as a row is high.
  virtual bool isSquare() const { return false; }
  void attachTable(AM_View_AbstractTableControl* table);
  virtual void onAttachTable() {}
  virtual void drawCell(AM_Context* context, std::int32_t row, float y, float rowHeight,
                        AM_Colour* outline, AM_Colour* text, AM_Colour* background) = 0;

 protected:
  // The text cell every text-showing kind draws.
  void drawTextCell(AM_Context* context, const char* text, float y, float rowHeight,
                    AM_Colour* outline, AM_Colour* textColour, AM_Colour* background);
  // The width property, bound to the width; called by constructors after the name is final.
  void addWidthProperty();

  std::string mName;
  float mWidth = 100.0f;
  float mX = 0.0f;
  std::int32_t mColumnId = 0;
  std::int32_t mAlignment = 0;
  AM_View_AbstractTableControl* mTable = nullptr;
  AbstractTableColumnInteraction* mInteraction = nullptr;
};

class GenericTableColumn_Trigger : public AbstractTableColumn {
 public:
  GenericTableColumn_Trigger(const char* name, std::int32_t columnId,
                             AbstractTableColumnInteraction* interaction, const char* graphicSlot,
                             std::int32_t alignment = 0);
  bool isSquare() const override { return true; }
  void drawCell(AM_Context* context, std::int32_t row, float y, float rowHeight, AM_Colour* outline,
                AM_Colour* text, AM_Colour* background) override;

 private:
  std::int32_t mGraphicIndex = -1;
};

class GenericTableColumn_NoHeaderTrigger : public GenericTableColumn_Trigger {
 public:
  // The name only names the width property.
  GenericTableColumn_NoHeaderTrigger(const char* name, std::int32_t columnId,
                                     AbstractTableColumnInteraction* interaction,
                                     const char* graphicSlot)
      : GenericTableColumn_Trigger(name, columnId, interaction, graphicSlot, 1) {}
  const char* getHeaderText() const override { return ""; }
};

class GenericTableColumn_Enum : public AbstractTableColumn {
 public:
  // names holds count 32-character names; an index outside them shows the index as a number.
  GenericTableColumn_Enum(const char* name, std::int32_t columnId, IntValueInteraction* interaction,
                          const char (*names)[32], std::int32_t count);
  void drawCell(AM_Context* context, std::int32_t row, float y, float rowHeight, AM_Colour* outline,
                AM_Colour* text, AM_Colour* background) override;

 private:
  const char (*mNames)[32] = nullptr;
  std::int32_t mCount = 0;
};

class GenericTableColumn_FloatValueDisplay : public AbstractTableColumn {
 public:
  GenericTableColumn_FloatValueDisplay(const char* name, std::int32_t columnId,
                                       DragFloatValueInteraction* interaction);
  void drawCell(AM_Context* context, std::int32_t row, float y, float rowHeight, AM_Colour* outline,
                AM_Colour* text, AM_Colour* background) override;
};

class GenericTableColumn_FloatValueSlider : public AbstractTableColumn {
 public:
  GenericTableColumn_FloatValueSlider(const char* name, std::int32_t columnId,
                                      DragFloatValueInteraction* interaction);
  void drawCell(AM_Context* context, std::int32_t row, float y, float rowHeight, AM_Colour* outline,
                AM_Colour* text, AM_Colour* background) override;

  // Where the value sits on the bar, 0 .. 1: bipolar ranges (minimum below 0) put 0 in the
  // middle.
  static float barPosition(float value, float minimum, float maximum);

 private:
  std::int32_t mUniImage = -1, mBiImage = -1;
  std::int32_t mHandleNeutral = -1, mHandle = -1, mMeter = -1;
  float mBarShrink = 5.0f;
  float mBarYOffset = 0.0f;
};
