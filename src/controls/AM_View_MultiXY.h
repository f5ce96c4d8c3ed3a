#pragma once
// AM_View_MultiXY ("MultiXY"): a pad with four handles, each moving an X and a Y parameter and
// switched on or off by a state parameter; the focused handle is itself a parameter
// ("FocusedXY"). A context click offers enable switches (with "Allow Disable") and a menu that
// the engine defines in the "Context Menu" data block (32-byte entries: a command word, then a
// 28-byte text); a chosen entry's command word is written to the 4-byte "Command" block.
//
// Thread: [editor].
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_Colour.h"
#include "AM_ValueDrag.h"
#include "AM_ViewControl.h"
#include "iView_PropertyInterface.h"

namespace AM_Menu {
class Menu;
}

class AM_View_MultiXY : public AM_ViewControl {
 public:
  static constexpr std::int32_t kHandles = 4;
  static constexpr std::int32_t kFocusPort = 0;
  static constexpr std::int32_t kMenuPort = 1 + 3 * kHandles;
  static constexpr std::int32_t kCommandPort = kMenuPort + 1;
  // Handle states.
  static constexpr std::int32_t kDisabled = 0;
  static constexpr std::int32_t kEnabled = 1;
  static constexpr std::int32_t kFocused = 2;
  static constexpr std::int32_t kAbsent = 3;
  // Command word bits of a menu entry.
  static constexpr std::uint32_t kOpensSubMenu = 0x800;
  static constexpr std::uint32_t kSeparator = 0x2000;
  static constexpr std::uint32_t kEndOfList = 0x8000;
  // The fields of an entry's command word: the command number (low byte), how many menu levels
  // the entry closes (bits 8-10) and the argument (high half).
  static constexpr std::uint32_t entryNumber(std::uint32_t word) { return word & 0xFFu; }
  static constexpr std::uint32_t entryClosedLevels(std::uint32_t word) { return (word >> 8) & 7u; }
  static constexpr std::uint32_t entryArgument(std::uint32_t word) { return word >> 16; }
  static constexpr std::size_t kEntrySize = 32;

  static const AM_ControlTraits kTraits;

  AM_View_MultiXY(AM_ViewMan* viewMan, const AM_Rect& bounds);

  void setParameterValue(std::int32_t port, void* value) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float delta, std::uint32_t modifiers) override;
  void draw(AM_Context* context) override;
  bool isMidiLearnable() const override { return true; }

  static constexpr std::int32_t xPort(std::int32_t i) { return kHandles + 2 * i + 1; }
  static constexpr std::int32_t yPort(std::int32_t i) { return kHandles + 2 * i + 2; }
  std::int32_t handleState(std::int32_t i);
  std::int32_t focusedHandle();
  AM_Point handleCentre(std::int32_t i);
  // Present handles in drawing order (the focused one last).
  std::vector<std::int32_t> collectHandles();
  // The handle under a point or -1; the focused handle wins.
  std::int32_t handleAtPoint(const AM_Point& point);
  void setHandleValues(std::int32_t i, float x, float y);
  void focusHandle(std::int32_t i);
  // Adds the entries of a "Context Menu" block (at most size / 32 of them) to a menu.
  void addBlockEntries(AM_Menu::Menu& menu, const unsigned char* block, std::size_t size);
  // Delivers a chosen entry's command word to the "Command" block, or logs why it cannot.
  void callCommand(std::uint32_t word, const std::string& text);
  // The info text of a handle's values: "+05.0/-12.5".
  static std::string valueText(float x, float y);
  void setAllowDisable(bool on) { mAllowDisable = on; }

 private:
  // The port's value through the view interface; false when it has none.
  bool portValue(std::int32_t port, float& out);
  void selectSingleHandle();
  bool contextMenu(const AM_Point& point);

  float mHandleRadius = 10.0f;
  float mBorderOffset = 0.0f;
  bool mAllowDisable = false;
  std::int32_t mHandleCount = kHandles;
  std::int32_t mDragged = -1;
  AM_Point mCentreAtPress{0, 0};
  AM_ValueDrag mDrag;
  float mXAtPress = 0.0f, mYAtPress = 0.0f;
  bool mDragging = false;
  std::int32_t mFocused = 0;
  std::vector<unsigned char> mMenuBlock;
  AM_View_Property mProperties[3];
  // The handles' colour when a slot is empty (the context keeps a pointer while drawing).
  std::unique_ptr<AM_Colour> mFallbackColour;
};
