#pragma once
// AM_View_Grid ("Grid"): edits a routing structure of effect modules: up to 16 rows of up to 4
// columns whose cells hold module names. A placed module may be active, takes its input from a
// column of the rows above (or from its own column, "same") and may take a side chain from
// another column; modules not placed wait as "available" cells. The whole structure is one
// 780-byte block (AM_GridBlock), the value of the chunk parameter bound to the port "Grid
// Structure"; every edit sends the whole block back to that parameter, whose echo brings the
// client rack in line: the rack shows the unit of every active module and hides the others.
//
//   CONTROL type='Grid' name='FX' bounds='10 10 200 160' parent='root'
//   PARAMETER control='FX' port='Grid Structure' module='Fx' parameter='Grid'
//   PROPERTY control='FX' name='clientRack' id='1' value='FX Rack'
//
// Mouse: a free cell's menu places an available module there; a press on an active module
// selects it (message 78) and brings its rack unit into view; a cell is dragged onto another
// (one column: the rows between shift; more columns: the two cells swap); alt-click and double
// click switch a module on or off; a context click opens the cell's input, side-chain, "active"
// and "remove" menu.
//
// The block comes from presets and host state and is checked as outside input: a wrong magic is
// refused, at most 780 bytes are taken (a shorter block leaves the rest zero), the counts are
// held to 1..4 columns and 1..16 rows and every name is read within its 8 bytes.
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <vector>

#include "AM_FontControl.h"
#include "AM_ViewControl.h"

// The grid structure block (little-endian, as the parameter holds it).
struct AM_GridBlock {
  static constexpr std::uint32_t kMagic = 0x47524944;  // bytes 44 49 52 47
  static constexpr std::int32_t kMaxColumns = 4;
  static constexpr std::int32_t kMaxRows = 16;
  static constexpr std::int32_t kCells = kMaxColumns * kMaxRows;
  // Cell flags.
  static constexpr std::uint32_t kActive = 0x1;
  static constexpr std::uint32_t kAvailable = 0x2;
  static constexpr std::uint32_t kInputBits = 0xF00;  // 0x100 << column
  static constexpr std::uint32_t kSame = 0x1000;
  static constexpr std::uint32_t kHasSideChain = 0x2000;
  static constexpr std::uint32_t kSideChainBits = 0x3C000;  // 0x4000 << column
  static constexpr std::uint32_t kFixed = 0x80000;
  static constexpr std::uint32_t kHideTrailingOne = 0x100000;

  struct Cell {
    char name[8];  // NUL-terminated, at most 7 characters; empty: a free slot
    std::uint32_t flags;
  };

  std::uint32_t magic = 0;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  Cell cells[kCells] = {};  // row r, column c at r * 4 + c

  static constexpr std::uint32_t inputBit(std::int32_t column) { return 0x100u << column; }
  static constexpr std::uint32_t sideChainBit(std::int32_t column) { return 0x4000u << column; }
  Cell& at(std::int32_t column, std::int32_t row) { return cells[row * kMaxColumns + column]; }
  const Cell& at(std::int32_t column, std::int32_t row) const {
    return cells[row * kMaxColumns + column];
  }
  // Takes a block of size bytes: false (nothing changed) for a null block or another magic.
  // At most sizeof(AM_GridBlock) bytes are copied, the rest is zero; the counts are held to
  // 1..4 and 1..16 and every name ends within its 8 bytes.
  bool readFrom(const void* block, std::size_t size);
};
static_assert(sizeof(AM_GridBlock) == 780, "the grid block is 780 bytes");

class AM_View_Grid : public AM_ViewControl {
 public:
  // Colour slots.
  enum Colour : std::int32_t {
    kBackground,
    kBorder,
    kDot,
    kLine,
    kText,
    kModuleBack,
    kModuleBorder,
    kModuleShade,
    kModuleSelect,
    kTextSelect,
    kTextOff,
    kModuleBackOff,
    kColourCount
  };
  // Graphic slots.
  enum Graphic : std::int32_t { kBackgroundGraphic, kModuleBG, kModuleBGSelect, kModuleBGOff };

  static const AM_ControlTraits kTraits;

  // Four columns, sixteen rows, an empty block, no clients, named "Grid <n>".
  AM_View_Grid(AM_ViewMan* viewMan, const AM_Rect& bounds);

  // The base, then a block for port 0 is taken (see the class comment) and the rack follows it.
  void setParameterValue(std::int32_t port, void* value) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  // Taken and ignored: the wheel is not passed on.
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void draw(AM_Context* context) override;
  // The base's, then "clientRack" and "clientPane" with the clients' names when set.
  void outputProperties(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;
  // The font properties ("FontSize" …).
  std::int32_t propertyCount() const override { return mFont.propertyCount(); }
  AM_View_Property* propertyAt(std::int32_t index) override { return mFont.propertyAt(index); }

  // Message 78 off for the selected module (when there is one), then on for the name (at most 7
  // characters); null clears the selection.
  virtual void selectModule(const char* name);
  virtual void drawCellText(AM_Context* context, const AM_Rect& rect, std::int32_t column,
                            std::int32_t row);
  virtual void drawCell(AM_Context* context, const AM_Rect& rect, std::int32_t column,
                        std::int32_t row, bool lifted);

  // The cell under a point, each index held to the counts.
  void cellAt(const AM_Point& point, std::int32_t& column, std::int32_t& row) const;
  // The name a cell shows (flag 0x100000 leaves a final "1" out).
  std::string displayName(std::int32_t column, std::int32_t row) const;
  const AM_GridBlock& block() const { return mBlock; }
  std::int32_t columns() const { return mColumns; }
  std::int32_t rows() const { return mRows; }
  const char* selectedModule() const { return mSelected; }
  AM_ViewControl* clientRack() const { return mClientRack; }
  AM_ViewControl* clientPane() const { return mClientPane; }
  void setClientRack(AM_ViewControl* rack) { mClientRack = rack; }

 protected:
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;

 private:
  bool isFree(const AM_GridBlock::Cell& cell) const {
    return cell.name[0] == 0 || (cell.flags & AM_GridBlock::kAvailable);
  }
  void rackUnit(const char* name, std::int32_t action);
  // Switches a module on (rack shows it, selected) or off (rack hides it, no selection).
  void toggleActive(AM_GridBlock::Cell& cell);
  // The whole block to the parameter.
  void sendBlock();
  bool showAvailableMenu(const AM_Point& point, std::int32_t column, std::int32_t row);
  bool showCellMenu(const AM_Point& point, std::int32_t column, std::int32_t row);
  bool performCellCommand(std::int32_t n, std::int32_t cellIndex);
  void placeAvailable(std::int32_t moduleCell, std::int32_t target);
  void drop(std::int32_t column, std::int32_t row);
  AM_Rect cellRect(std::int32_t column, std::int32_t row) const;
  void drawConnections(AM_Context* context);
  // The nearest active cell of a column from a row upwards; -1 when none.
  std::int32_t sourceRow(std::int32_t column, std::int32_t fromRow) const;
  void drawCurve(AM_Context* context, AM_Point from, AM_Point to, float cellHeight);

  AM_FontControl mFont;
  AM_GridBlock mBlock;
  // What goes to the parameter: the block, then whatever a larger parameter holds beyond it (the
  // receiver reads the parameter's whole size).
  std::vector<unsigned char> mSendBuffer;
  AM_ViewControl* mClientRack = nullptr;
  AM_ViewControl* mClientPane = nullptr;
  AM_Point mMouse{0.0f, 0.0f};
  AM_Point mGrab{0.0f, 0.0f};
  std::int32_t mColumns = AM_GridBlock::kMaxColumns;
  std::int32_t mRows = AM_GridBlock::kMaxRows;
  std::int32_t mDragColumn = -1, mDragRow = -1;
  std::int32_t mTargetColumn = -1, mTargetRow = -1;
  char mSelected[8] = {};
};
