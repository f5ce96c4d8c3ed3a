#pragma once
// AM_ViewMenuItem: one item of the view manager's flat menu model, which the platform turns into
// a pop-up menu. Item 0 is the menu itself; the others are its entries in the order they were
// added. The low 16 bits of the flags word are the number of the submenu the item belongs to
// (0: the top level); a submenu header carries 0x10000 and its own number as value.
//
// Modifier alternatives: an item with kHasAlternative is followed by its alternative
// (kIsAlternative); a pop-up shows the alternative instead of the item while the alternative
// modifier (Control) is held, and the item otherwise. An item may carry a small icon graphic.
//
// Thread: [editor].
#include <cstdint>
#include <string>

#include "AM_Modifiers.h"

class AM_Graphic;

struct AM_ViewMenuItem {
  static constexpr std::uint32_t kSubMenu = 0x10000;
  static constexpr std::uint32_t kCheckBox = 0x20000;
  static constexpr std::uint32_t kChecked = 0x40000;
  static constexpr std::uint32_t kSeparator = 0x80000;
  static constexpr std::uint32_t kCopiedText = 0x100000;
  static constexpr std::uint32_t kForSelection = 0x200000;
  static constexpr std::uint32_t kDisabled = 0x400000;
  static constexpr std::uint32_t kIsAlternative = 0x800000;
  static constexpr std::uint32_t kHasAlternative = 0x1000000;
  // The modifier that shows alternatives.
  static constexpr AM_Modifier kAlternativeModifier = AM_Modifier::kControl;

  // The text is always the model's own copy (a caller's buffer may be gone when the pop-up shows).
  std::string text;
  std::uint32_t flags = 0;
  // The command word of an entry; a submenu header's own number.
  std::int32_t value = 0;
  std::uint64_t dataA = 0;     // handed back with the chosen item
  std::uint64_t dataB = 0;     // a colour or value for the platform's drawing
  AM_Graphic* icon = nullptr;  // drawn 16 x 16 beside the text; not owned

  // The owner tag of a control's design menu, and the flags of check items.
  static constexpr std::int32_t kDesignOwnerTag = 0x7FFFFFFF;
  static constexpr std::uint32_t kCheckedItem = kCheckBox | kChecked;
  static constexpr std::uint32_t checkedIf(bool on) { return on ? kCheckedItem : kCheckBox; }

  // An object an item hands back (dataA), and the object of a chosen item.
  static std::uint64_t dataOf(const void* pointer) {
    return std::uint64_t(reinterpret_cast<std::uintptr_t>(pointer));
  }
  template <typename T>
  T* dataPointer() const {
    return reinterpret_cast<T*>(std::uintptr_t(dataA));
  }

  std::int32_t submenu() const { return std::int32_t(flags & 0xFFFFu); }
  bool isSubMenu() const { return (flags & kSubMenu) != 0; }
  bool isSeparator() const { return (flags & kSeparator) != 0; }
  // Whether a pop-up leaves the item out with these modifiers held.
  bool hiddenWith(std::uint32_t modifiers) const {
    return (flags & (modifierHeld(modifiers, kAlternativeModifier) ? kHasAlternative
                                                                   : kIsAlternative)) != 0;
  }
};
