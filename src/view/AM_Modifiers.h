#pragma once
// AM_Modifier: the bits of the editor's modifier word, the word that presses, drags, the wheel and
// keys carry (the window makes it from the event state, AM_EditorKeys.h). Keys get the same word
// without the context-click bit.
//
//   if (modifierHeld(modifiers, AM_Modifier::kContextClick)) return showParameterMenu(point);
//   const float step = modifierHeld(modifiers, AM_Modifier::kShift) ? 0.01f : 1.0f;
//
// Thread: [any]; constants and pure functions.
#include <concepts>
#include <cstdint>

enum class AM_Modifier : std::uint32_t {
  kShift = 1,
  // The secondary (right) button or the Super key: the press asks for a menu.
  kContextClick = 2,
  kControl = 4,
  kAlt = 8,
};

constexpr std::uint32_t modifierBit(AM_Modifier modifier) { return std::uint32_t(modifier); }

// Whether the word holds this modifier; with more than one, whether it holds any of them.
template <std::integral Word, std::same_as<AM_Modifier>... More>
constexpr bool modifierHeld(Word modifiers, AM_Modifier modifier, More... more) {
  return (std::uint32_t(modifiers) & (modifierBit(modifier) | ... | modifierBit(more))) != 0;
}
