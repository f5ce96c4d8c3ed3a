#pragma once
// AM_AGG_TextField: the text being typed into one field of the editor's own text input (the
// edit field over a control, the "Enter Text" box, the fields of the "Save Preset" form). It
// holds UTF-8 text that never grows past its byte limit, a caret and a selection, and turns X
// keys (keysym, the typed UTF-8 text, the key modifier word) into edits. Clipboard work is its
// owner's: key() answers Copy, Cut or Paste and the owner moves the text.
//
//   AM_AGG_TextField field(1023, false);      // at most 1023 bytes, one line
//   field.setText(ownerBuffer);               // all of it selected
//   switch (field.key(keysym, typed, modifiers)) {
//     case AM_AGG_TextField::Action::Commit: ...; case Action::Paste: field.insert(pasted); ...
//   }
//
// Whatever comes in (typed, pasted, the owner's buffer) is cleaned first: invalid UTF-8
// sequences and control characters are dropped, line breaks ("\r\n", "\r", "\n") become "\n" in
// a multi-line field, and a one-line field keeps only the first line. Text past the limit is cut
// at a character boundary, so the field always holds whole UTF-8 characters.
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <string_view>

#include "AM_Modifiers.h"

class AM_Context;
struct AM_Rect;

class AM_AGG_TextField {
 public:
  // X keysyms the field acts on (the X protocol's numbers; the field needs no X headers).
  static constexpr std::uint32_t kKeyBackSpace = 0xff08;
  static constexpr std::uint32_t kKeyTab = 0xff09;
  static constexpr std::uint32_t kKeyReturn = 0xff0d;
  static constexpr std::uint32_t kKeyEscape = 0xff1b;
  static constexpr std::uint32_t kKeyHome = 0xff50;
  static constexpr std::uint32_t kKeyLeft = 0xff51;
  static constexpr std::uint32_t kKeyUp = 0xff52;
  static constexpr std::uint32_t kKeyRight = 0xff53;
  static constexpr std::uint32_t kKeyDown = 0xff54;
  static constexpr std::uint32_t kKeyEnd = 0xff57;
  static constexpr std::uint32_t kKeyKeypadEnter = 0xff8d;
  static constexpr std::uint32_t kKeyKeypadHome = 0xff95;
  static constexpr std::uint32_t kKeyKeypadLeft = 0xff96;
  static constexpr std::uint32_t kKeyKeypadUp = 0xff97;
  static constexpr std::uint32_t kKeyKeypadRight = 0xff98;
  static constexpr std::uint32_t kKeyKeypadDown = 0xff99;
  static constexpr std::uint32_t kKeyKeypadEnd = 0xff9c;
  static constexpr std::uint32_t kKeyKeypadDelete = 0xff9f;
  static constexpr std::uint32_t kKeyLeftTab = 0xfe20;
  static constexpr std::uint32_t kKeyInsert = 0xff63;
  static constexpr std::uint32_t kKeyDelete = 0xffff;
  // The modifier bits a key's word is read with (AM_Modifier), as the field's callers name them.
  static constexpr std::int32_t kShift = std::int32_t(modifierBit(AM_Modifier::kShift));
  static constexpr std::int32_t kControl = std::int32_t(modifierBit(AM_Modifier::kControl));
  static constexpr std::int32_t kAlt = std::int32_t(modifierBit(AM_Modifier::kAlt));

  // What a key asks of the field's owner.
  enum class Action {
    None,      // not a key of the field
    Edited,    // text, caret or selection changed: draw again
    Commit,    // Return (one line) keeps the text
    Cancel,    // Escape
    Next,      // Tab: the next field of a form
    Previous,  // Shift+Tab
    Copy,      // the selection to the clipboard
    Cut,       // the selection to the clipboard, then eraseSelection()
    Paste,     // insert() the clipboard's text
  };

  // maxBytes: the most bytes of text (the owner's buffer less its terminator), 0 to 1023.
  AM_AGG_TextField(std::int32_t maxBytes, bool multiLine);

  // Replaces the text (cleaned and cut) and selects all of it.
  void setText(std::string_view text);
  const std::string& text() const { return mText; }
  bool isMultiLine() const { return mMultiLine; }
  std::int32_t maxBytes() const { return mMaxBytes; }

  // Byte offsets of the caret and of the selection's other end (equal: no selection).
  std::int32_t caret() const { return mCaret; }
  std::int32_t anchor() const { return mAnchor; }
  bool hasSelection() const { return mCaret != mAnchor; }
  std::string selectedText() const;
  void selectAll();
  // The selection goes; true when there was one.
  bool eraseSelection();
  // Replaces the selection by the cleaned text, as much of it as fits.
  void insert(std::string_view text);

  // A key: its keysym (as shifted by the modifiers), the text it typed (UTF-8, may be empty) and
  // the key modifier word.
  Action key(std::uint32_t keysym, std::string_view typed, std::int32_t modifiers);

  // The caret to the character nearest to a point (context units) of the field drawn in rect.
  void placeCaret(AM_Context& context, const AM_Rect& rect, float x, float y, bool extend);
  // Draws the field into rect: background, selection, text and (when focused) the caret. The
  // view scrolls to keep the caret shown.
  void draw(AM_Context& context, const AM_Rect& rect, bool focused);

  // Cleans text as the field takes it (see above); it stops before the first character that
  // would take it past maxBytes.
  static std::string clean(std::string_view text, bool multiLine,
                           std::size_t maxBytes = std::string::npos);
  // The longest prefix of at most maxBytes bytes that ends on a character boundary of valid
  // UTF-8 text.
  static std::size_t fitUtf8(std::string_view text, std::size_t maxBytes);

  static constexpr float kFontSize = 12.0f;
  static constexpr float kLineHeight = 15.0f;
  static constexpr float kPadding = 3.0f;

 private:
  std::int32_t previousCharacter(std::int32_t at) const;
  std::int32_t nextCharacter(std::int32_t at) const;
  std::int32_t lineStart(std::int32_t at) const;
  std::int32_t lineEnd(std::int32_t at) const;
  // The caret one line up or down at about the same character column.
  std::int32_t verticalMove(std::int32_t at, bool down) const;
  void moveTo(std::int32_t at, bool extend);

  std::string mText;
  std::int32_t mMaxBytes;
  bool mMultiLine;
  std::int32_t mCaret = 0;
  std::int32_t mAnchor = 0;
  // The view's scroll: the first shown line (multi-line) or the left offset (one line, units).
  std::int32_t mFirstLine = 0;
  float mScrollX = 0.0f;
};
