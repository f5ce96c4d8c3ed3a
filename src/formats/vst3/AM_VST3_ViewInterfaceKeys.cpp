// The VST 3 editor's keys: onKeyDown and onKeyUp, and the translation of the host's virtual key
// codes, modifiers and characters into the editor's key words (the table in the header).
#include "AM_AGG_TextField.h"
#include "AM_AGG_ViewMan.h"
#include "AM_EditorKeys.h"
#include "AM_TextUtils.h"
#include "AM_VST3_ViewInterface.h"
#include "AM_VirtualKeys.h"

using namespace vst3;

namespace {

// The space bar's virtual key, which this editor passes too.
constexpr int16 kVirtualSpace = 7;

}  // namespace

tresult AM_VST3_ViewInterface::onKeyDown(char16 key, int16 keyCode, int16 modifiers) {
  AM_AGG_ViewMan* viewMan = mEditor.viewMan();
  if (!viewMan) return kResultFalse;
  const std::int32_t word = editorModifiers(modifiers);
  if (keyCode == 0 && key != 0) {
    const CharacterKey character = characterKey(key);
    if (character.keysym == 0) return kResultFalse;
    if (viewMan->editorTextKey(character.keysym, character.typed, word)) return kResultTrue;
    return character.code != 0 && viewMan->editorKeyEvent(character.code, word) ? kResultTrue
                                                                                : kResultFalse;
  }
  const std::int32_t code = editorKeyCode(keyCode);
  if (code == 0) return kResultFalse;
  return viewMan->editorKeyEvent(code, word) ? kResultTrue : kResultFalse;
}

tresult AM_VST3_ViewInterface::onKeyUp(char16 key, int16 keyCode, int16) {
  if (!mEditor.viewMan()) return kResultFalse;
  const bool known =
      keyCode == 0 && key != 0 ? characterKey(key).keysym != 0 : editorKeyCode(keyCode) != 0;
  return known ? kResultTrue : kResultFalse;
}

AM_VST3_ViewInterface::CharacterKey AM_VST3_ViewInterface::characterKey(char16 key) {
  CharacterKey out;
  const std::uint32_t c = key;
  switch (c) {
    case 8:
      out.keysym = AM_AGG_TextField::kKeyBackSpace;
      return out;
    case 9:
      out.keysym = AM_AGG_TextField::kKeyTab;
      return out;
    case 10:
    case 13:
      out.keysym = AM_AGG_TextField::kKeyReturn;
      out.code = 13;
      return out;
    case 27:
      out.keysym = AM_AGG_TextField::kKeyEscape;
      out.code = 27;
      return out;
    case 127:
      out.keysym = AM_AGG_TextField::kKeyDelete;
      return out;
    default:
      break;
  }
  if (c < 32 || (c >= 0x80 && c < 0xA0) || (c >= 0xD800 && c < 0xE000)) return out;
  // X's keysyms: Latin-1 as their code, the rest of the BMP as 0x01000000 + the code.
  out.keysym = c < 0x100 ? c : 0x01000000u | c;
  AM_STD::encodeUtf8Char(c, out.typed);
  out.code = c == ' ' ? 32 : editorKeyCodeForKeysym(c < 0x80 ? c : 0);
  return out;
}

std::int32_t AM_VST3_ViewInterface::editorKeyCode(int16 keyCode) {
  const std::int32_t low = std::int32_t(std::uint16_t(keyCode) & 0xFFu);
  // Letters and digits: their ASCII code + 80.
  if (low >= 128) return low - 80;
  if (keyCode == kVirtualSpace) return 32;
  return AM_Formats::editorCodeOfVirtualKey(keyCode);
}

std::int32_t AM_VST3_ViewInterface::editorModifiers(int16 modifiers) {
  // The host's bits: Shift 1, Alt 2, Command 4 (Ctrl off the Mac), Control 8. Linux hosts are not
  // agreed on which of the last two Ctrl sets, so both are Control.
  const auto bits = std::uint32_t(std::uint16_t(modifiers));
  std::int32_t word = 0;
  if (bits & 1u) word |= 1;
  if (bits & (4u | 8u)) word |= 4;
  if (bits & 2u) word |= 8;
  return word;
}
