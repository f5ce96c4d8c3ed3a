/*
 * Edits and draws UTF-8 text that is addressed by byte offsets. New text enters through insert(),
 * which runs it through clean(), and the caret and anchor move by whole characters, so erasing or
 * copying between them cannot split one. key() either does the edit here or returns an action that
 * leaves the work to the owner. draw() brings the scroll position up to date with the caret, and
 * placeCaret() reads that position, so a point is resolved against the view as it was last drawn.
 */
#include "AM_AGG_TextField.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AM_ClipScope.h"
#include "AM_Context.h"
#include "AM_GraphicsTypes.h"
#include "AM_Modifiers.h"

namespace {

// Continuation bytes have the form 10xxxxxx, so only the top two bits count: 0xA9 & 0xC0 is 0x80,
// while the lead byte 0xC3 gives 0xC0.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at text[i] (no overlong forms, no surrogates, nothing
// above U+10FFFF); 0 when the bytes there are not one.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = at(i);
  const std::size_t left = text.size() - i;
  if (c < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte leads start at 0xC2. left
  // is tested first so that a sequence cut off by the end of the text is not read past it.
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && isContinuation(at(i + 1)) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !isContinuation(at(i + 1)) || !isContinuation(at(i + 2))) return 0;
    // 0xE0 followed by less than 0xA0 would encode a value below U+0800, which has a shorter form.
    if (c == 0xE0 && at(i + 1) < 0xA0) return 0;
    // 0xED followed by more than 0x9F would land in the surrogates, U+D800 to U+DFFF.
    if (c == 0xED && at(i + 1) > 0x9F) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !isContinuation(at(i + 1)) || !isContinuation(at(i + 2)) ||
        !isContinuation(at(i + 3)))
      return 0;
    // Below 0x90 the value would be under U+10000 and fit in three bytes.
    if (c == 0xF0 && at(i + 1) < 0x90) return 0;
    // F4 90 80 80 would be U+110000, one past the last code point.
    if (c == 0xF4 && at(i + 1) > 0x8F) return 0;
    return 4;
  }
  // Lone continuation bytes and the leads 0xC0, 0xC1 and 0xF5 to 0xFF end here.
  return 0;
}

}  // namespace

// A negative limit becomes 0, so the cast to std::size_t in insert() cannot turn it into a huge
// one.
AM_AGG_TextField::AM_AGG_TextField(std::int32_t maxBytes, bool multiLine)
    : mMaxBytes(std::clamp(maxBytes, 0, 1023)), mMultiLine(multiLine) {}

std::string AM_AGG_TextField::clean(std::string_view text, bool multiLine, std::size_t maxBytes) {
  std::string out;
  // The 4096 bounds only the first allocation, so a huge paste does not reserve its full size up
  // front; longer results still grow the string.
  out.reserve(std::min<std::size_t>(text.size(), std::min<std::size_t>(maxBytes, 4096)));
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      // A one-line field ends at its first break. In a multi-line field a break that no longer
      // fits ends the copy, like any other character that does not fit.
      if (!multiLine || out.size() + 1 > maxBytes) break;
      out += '\n';
      // "\r\n" is one break.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    const std::size_t length = sequenceLength(text, i);
    // Only one byte is skipped, so a valid character right after a broken sequence survives: C3 41
    // loses the C3 and keeps the "A".
    if (length == 0) {
      ++i;
      continue;
    }
    // Tab is dropped here too; line breaks were handled above and do not reach this test.
    if (length == 1 && (c < 0x20 || c == 0x7F)) {
      ++i;
      continue;
    }
    // Full: the rest is cut at this character's start.
    if (out.size() + length > maxBytes) break;
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::size_t AM_AGG_TextField::fitUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  // text[end] is the first byte that would be cut off. If it is a continuation byte, its character
  // straddles the limit and goes as a whole: for 61 C3 A9 and a limit of 2, text[2] is A9, so end
  // moves to 1 and only the "a" stays.
  std::size_t end = maxBytes;
  while (end > 0 && isContinuation(static_cast<unsigned char>(text[end]))) --end;
  return end;
}

void AM_AGG_TextField::setText(std::string_view text) {
  mText.clear();
  // Both offsets must be 0 before insert(), which erases the selection and inserts at the caret;
  // offsets into the old text could lie past the end of the emptied string.
  mCaret = mAnchor = 0;
  insert(text);
  selectAll();
  mFirstLine = 0;
  mScrollX = 0.0f;
}

std::string AM_AGG_TextField::selectedText() const {
  const std::int32_t from = std::min(mCaret, mAnchor), to = std::max(mCaret, mAnchor);
  return mText.substr(std::size_t(from), std::size_t(to - from));
}

// The caret goes to the end, so the next draw() scrolls to the end of a long text. In an empty
// text both offsets are 0 and there is no selection.
void AM_AGG_TextField::selectAll() {
  mAnchor = 0;
  mCaret = std::int32_t(mText.size());
}

bool AM_AGG_TextField::eraseSelection() {
  if (!hasSelection()) return false;
  const std::int32_t from = std::min(mCaret, mAnchor), to = std::max(mCaret, mAnchor);
  mText.erase(std::size_t(from), std::size_t(to - from));
  mCaret = mAnchor = from;
  return true;
}

void AM_AGG_TextField::insert(std::string_view text) {
  // The selection goes first so that its bytes count as free room: a full field with 10 bytes
  // selected can take 10 new ones.
  eraseSelection();
  // The text never exceeds mMaxBytes, so this subtraction cannot wrap. With no room left, clean()
  // returns an empty string and the caret stays.
  const std::string cleaned = clean(text, mMultiLine, std::size_t(mMaxBytes) - mText.size());
  mText.insert(std::size_t(mCaret), cleaned);
  mCaret = mAnchor = mCaret + std::int32_t(cleaned.size());
}

// Steps back to the lead byte of the character before at. At the start it returns 0, which makes
// Backspace there erase nothing.
std::int32_t AM_AGG_TextField::previousCharacter(std::int32_t at) const {
  if (at <= 0) return 0;
  --at;
  while (at > 0 && isContinuation(static_cast<unsigned char>(mText[std::size_t(at)]))) --at;
  return at;
}

std::int32_t AM_AGG_TextField::nextCharacter(std::int32_t at) const {
  const std::int32_t size = std::int32_t(mText.size());
  if (at >= size) return size;
  ++at;
  while (at < size && isContinuation(static_cast<unsigned char>(mText[std::size_t(at)]))) ++at;
  return at;
}

// The search begins one byte before at, so an offset on a '\n' still belongs to the line it ends.
// In "ab\ncd", offset 2 gives 0 and offset 3 gives 3.
std::int32_t AM_AGG_TextField::lineStart(std::int32_t at) const {
  if (at <= 0) return 0;
  const std::size_t p = mText.rfind('\n', std::size_t(at - 1));
  return p == std::string::npos ? 0 : std::int32_t(p + 1);
}

// Returns the offset of the '\n' itself, not the one after it, or the text's size on the last
// line.
std::int32_t AM_AGG_TextField::lineEnd(std::int32_t at) const {
  const std::size_t p = mText.find('\n', std::size_t(at));
  return p == std::string::npos ? std::int32_t(mText.size()) : std::int32_t(p);
}

// The column is counted in characters, not in drawn width, and is cut at the end of a shorter
// target line: in "abc\nde", moving down from offset 3 gives 6. Up from the first line goes to the
// start of the text, down from the last line to its end.
std::int32_t AM_AGG_TextField::verticalMove(std::int32_t at, bool down) const {
  const std::int32_t start = lineStart(at);
  std::int32_t column = 0;
  for (std::int32_t p = start; p < at; p = nextCharacter(p)) ++column;
  std::int32_t target;
  if (down) {
    const std::int32_t end = lineEnd(at);
    if (end >= std::int32_t(mText.size())) return std::int32_t(mText.size());
    target = end + 1;
  } else {
    if (start == 0) return 0;
    // start - 1 is the '\n' that ends the previous line, so its lineStart() is that line's start.
    target = lineStart(start - 1);
  }
  const std::int32_t targetEnd = lineEnd(target);
  while (column-- > 0 && target < targetEnd) target = nextCharacter(target);
  return target;
}

void AM_AGG_TextField::moveTo(std::int32_t at, bool extend) {
  // With extend the anchor stays behind, and the text between it and the caret becomes the
  // selection.
  mCaret = at;
  if (!extend) mAnchor = at;
}

// Editing keys are matched first, then Control with a letter, then Insert, and only what is left
// is taken as typed text. Edited is also returned when nothing moved, such as Left at the start,
// so it means only that a redraw is due.
AM_AGG_TextField::Action AM_AGG_TextField::key(std::uint32_t keysym, std::string_view typed,
                                               std::int32_t modifiers) {
  const bool shift = modifierHeld(modifiers, AM_Modifier::kShift);
  const bool control = modifierHeld(modifiers, AM_Modifier::kControl);
  const std::int32_t size = std::int32_t(mText.size());
  // A selection collapses to its near end when the caret moves without Shift.
  const std::int32_t from = std::min(mCaret, mAnchor), to = std::max(mCaret, mAnchor);
  switch (keysym) {
    case kKeyEscape:
      return Action::Cancel;
    case kKeyReturn:
    case kKeyKeypadEnter:
      // Return alone breaks the line in a multi-line field, so Control+Return is the way to commit
      // there.
      if (!mMultiLine || control) return Action::Commit;
      insert("\n");
      return Action::Edited;
    case kKeyTab:
      return shift ? Action::Previous : Action::Next;
    case kKeyLeftTab:
      return Action::Previous;
    case kKeyBackSpace:
      if (!eraseSelection()) {
        // With the caret at the start p equals mCaret, and the erase removes zero bytes.
        const std::int32_t p = previousCharacter(mCaret);
        mText.erase(std::size_t(p), std::size_t(mCaret - p));
        mCaret = mAnchor = p;
      }
      return Action::Edited;
    case kKeyDelete:
    case kKeyKeypadDelete:
      if (shift && hasSelection()) return Action::Cut;
      if (!eraseSelection())
        mText.erase(std::size_t(mCaret), std::size_t(nextCharacter(mCaret) - mCaret));
      return Action::Edited;
    case kKeyLeft:
    case kKeyKeypadLeft:
      moveTo(shift || !hasSelection() ? previousCharacter(mCaret) : from, shift);
      return Action::Edited;
    case kKeyRight:
    case kKeyKeypadRight:
      moveTo(shift || !hasSelection() ? nextCharacter(mCaret) : to, shift);
      return Action::Edited;
    case kKeyUp:
    case kKeyKeypadUp:
      // A one-line field has no line to move to, so Up goes to its start and Down to its end.
      moveTo(mMultiLine ? verticalMove(mCaret, false) : 0, shift);
      return Action::Edited;
    case kKeyDown:
    case kKeyKeypadDown:
      moveTo(mMultiLine ? verticalMove(mCaret, true) : size, shift);
      return Action::Edited;
    case kKeyHome:
    case kKeyKeypadHome:
      moveTo(control ? 0 : lineStart(mCaret), shift);
      return Action::Edited;
    case kKeyEnd:
    case kKeyKeypadEnd:
      moveTo(control ? size : lineEnd(mCaret), shift);
      return Action::Edited;
    default:
      break;
  }
  if (control) {
    // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61) and leaves 'a' as it is. Other Control
    // keys end here and never type text.
    switch (keysym | 0x20) {  // letters in either case
      case 'a':
        selectAll();
        return Action::Edited;
      case 'c':
        return Action::Copy;
      case 'x':
        return Action::Cut;
      case 'v':
        return Action::Paste;
      default:
        return Action::None;
    }
  }
  if (keysym == kKeyInsert) return shift ? Action::Paste : Action::None;
  // Alt with a key is the editor's command (alt+u undoes), never text.
  if (typed.empty() || modifierHeld(modifiers, AM_Modifier::kAlt)) return Action::None;
  // Checked before insert(), which would erase the selection even when the key typed nothing but
  // control characters.
  const std::string cleaned = clean(typed, mMultiLine);
  if (cleaned.empty()) return Action::None;
  insert(cleaned);
  return Action::Edited;
}

// --- drawing -----------------------------------------------------------------------------------

namespace {

// Byte offsets of one line; end is exclusive and leaves out the '\n'.
struct Line {
  std::int32_t start;
  std::int32_t end;
};

// There is at least one line, even for an empty text, so callers may index the result without a
// check. "ab\n" gives {0, 2} and the empty line {3, 3}.
std::vector<Line> splitLines(const std::string& text, bool multiLine) {
  std::vector<Line> lines;
  std::int32_t start = 0;
  const std::int32_t size = std::int32_t(text.size());
  if (multiLine)
    for (std::int32_t i = 0; i < size; ++i)
      if (text[std::size_t(i)] == '\n') {
        lines.push_back({start, i});
        start = i + 1;
      }
  lines.push_back({start, size});
  return lines;
}

// Measures with whatever font size the context has, so callers set kFontSize first.
float widthOf(AM_Context& context, const std::string& text, std::int32_t from, std::int32_t to) {
  if (to <= from) return 0.0f;
  return context.measureString(text.substr(std::size_t(from), std::size_t(to - from)));
}

}  // namespace

void AM_AGG_TextField::placeCaret(AM_Context& context, const AM_Rect& rect, float x, float y,
                                  bool extend) {
  context.setFontSize(kFontSize);
  const std::vector<Line> lines = splitLines(mText, mMultiLine);
  // floor rather than truncation, so that a point just above the text gives a row before the first
  // shown one. With mFirstLine 2 and y 40 units below rect.y, floor(37 / 15) is 2 and the row is
  // 4.
  std::int32_t row =
      mMultiLine ? mFirstLine + std::int32_t(std::floor((y - rect.y - kPadding) / kLineHeight)) : 0;
  row = std::clamp(row, 0, std::int32_t(lines.size()) - 1);
  const Line& line = lines[std::size_t(row)];
  const float left = rect.x + kPadding - (mMultiLine ? 0.0f : mScrollX);
  std::int32_t best = line.start;
  float bestDistance = std::fabs(x - left);
  // Tries each character boundary of the line and keeps the nearest; on a tie the earlier one
  // stays. On an empty line p starts past line.end, or does not advance at the end of the text,
  // and the loop is not entered.
  for (std::int32_t p = nextCharacter(line.start); p <= line.end && p > line.start;) {
    const float distance = std::fabs(x - (left + widthOf(context, mText, line.start, p)));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = p;
    }
    if (p >= line.end) break;
    p = nextCharacter(p);
  }
  moveTo(best, extend);
}

void AM_AGG_TextField::draw(AM_Context& context, const AM_Rect& rect, bool focused) {
  AM_ClipScope clip(&context, rect);
  context.setPaintRGBA(1.0f, 1.0f, 1.0f, 1.0f);
  context.fillRect(rect);
  context.setPaintRGBA(0.45f, 0.45f, 0.45f, 1.0f);
  context.strokeRect(rect, 1.0f);
  context.setFontSize(kFontSize);
  const std::vector<Line> lines = splitLines(mText, mMultiLine);
  // The caret's line and position within it.
  std::int32_t caretRow = 0;
  // One line ends on its '\n' and the next starts a byte later, so the ranges share no offset and
  // exactly one row matches the caret.
  for (std::int32_t i = 0; i < std::int32_t(lines.size()); ++i)
    if (mCaret >= lines[std::size_t(i)].start && mCaret <= lines[std::size_t(i)].end) caretRow = i;
  // At least one row, even in a rect lower than a line. A height of 68 gives 62 / 15, so 4 rows.
  const std::int32_t shownRows =
      std::max(1, std::int32_t((rect.height - 2.0f * kPadding) / kLineHeight));
  if (caretRow < mFirstLine) mFirstLine = caretRow;
  if (caretRow >= mFirstLine + shownRows) mFirstLine = caretRow - shownRows + 1;
  if (!mMultiLine) mFirstLine = 0;
  const float innerWidth = std::max(1.0f, rect.width - 2.0f * kPadding);
  const float caretX = widthOf(context, mText, lines[std::size_t(caretRow)].start, mCaret);
  if (!mMultiLine) {
    // Scrolls only when the caret leaves the view. With an inner width of 100, a caret at 130 sets
    // the offset to 30, and moving back to 20 sets it to 20.
    if (caretX - mScrollX > innerWidth) mScrollX = caretX - innerWidth;
    if (caretX < mScrollX) mScrollX = caretX;
  } else {
    mScrollX = 0.0f;
  }
  const std::int32_t from = std::min(mCaret, mAnchor), to = std::max(mCaret, mAnchor);
  const float lineTop = mMultiLine ? rect.y + kPadding : rect.y + (rect.height - kLineHeight) / 2;
  // One row more than fits whole, so that a partly visible last row is drawn too.
  for (std::int32_t i = mFirstLine;
       i < std::int32_t(lines.size()) && i < mFirstLine + shownRows + 1; ++i) {
    const Line& line = lines[std::size_t(i)];
    const float top = lineTop + float(i - mFirstLine) * kLineHeight;
    const float left = rect.x + kPadding - mScrollX;
    // The part of the selection on this line; selTo is not above selFrom when they do not meet.
    // The '\n' is not part of the line, so a selected break is not highlighted.
    const std::int32_t selFrom = std::max(from, line.start), selTo = std::min(to, line.end);
    if (focused && selTo > selFrom) {
      const float x0 = left + widthOf(context, mText, line.start, selFrom);
      const float x1 = left + widthOf(context, mText, line.start, selTo);
      context.setPaintRGBA(0.62f, 0.76f, 0.96f, 1.0f);
      context.fillRect(AM_Rect{x0, top, x1 - x0, kLineHeight});
    }
    context.setPaintRGBA(0.05f, 0.05f, 0.05f, 1.0f);
    const std::string shown =
        mText.substr(std::size_t(line.start), std::size_t(line.end - line.start));
    context.drawText(shown.c_str(),
                     AM_Rect{left, top, innerWidth + mScrollX + 1000.0f, kLineHeight},
                     AM_Context::kAlignLeft, true);
  }
  if (focused) {
    const float x = rect.x + kPadding - mScrollX + caretX;
    const float top = lineTop + float(caretRow - mFirstLine) * kLineHeight;
    context.setPaintRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    context.fillRect(AM_Rect{std::floor(x), top + 1.0f, 1.0f, kLineHeight - 2.0f});
  }
}
