/*
 * Shows a text in a rectangle, taken from the short buffer mText or from the allocated mLongText
 * once mCapacity exceeds the short limit. Text comes from setText, setLongText, a value on port 0
 * or the metadata joined by updateMetaDisplay; the cached shortened text and wrapped lines are
 * then dropped and draw builds them again when needed. A text entry works on the label's buffer,
 * and its finishing message in receive restores the saved text or publishes the new one. Port 1
 * carries a menu block that mouseDown looks at, showParameterMenu takes and answerMenu replies to.
 * For long texts draw measures the wanted height, and timer moves a meta display and its parent
 * toward it.
 */
#include "AM_View_Label.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MemoryRecord.h"
#include "AM_Menu.h"
#include "AM_MenuCommand.h"
#include "AM_PropertyLine.h"
#include "AM_TextUtils.h"
#include "AM_ViewManMenuBuilder.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "AM_View_OptionNames.h"
#include "ParameterInfo.h"

namespace {

// The order is the slot number: draw fills the rectangle with colour 0 and writes the text with
// colour 1.
const char kLabelColourNames[2][32] = {"LabelBackground", "Text"};
const char kLabelGraphicNames[1][32] = {"LabelBackground"};
const std::uint32_t kLabelTextTypes[] = {k_chunkText};
const std::uint32_t kLabelMenuTypes[] = {AM_View_Label::kMenuChunkType};
// The port numbers are used as plain 0 and 1 in connectParameterPort, setParameterValue, menuBlock
// and the setValue calls, so the order of these rows must not change alone.
const ParameterPortDescription kLabelPorts[] = {{0, "Text", 1, kLabelTextTypes},
                                                {1, "Menu", 1, kLabelMenuTypes}};

// Design-menu commands of the label: its own numbered commands.
constexpr std::int32_t kLabelCommandKind = AM_MenuCommand::kOwn;
// performEditMenuCommand switches on these values, so two commands must not share a number.
constexpr std::int32_t kParentClickThrough = std::int32_t(AM_MenuCommand::own(1));
constexpr std::int32_t kMetaDisplay = std::int32_t(AM_MenuCommand::own(2));
constexpr std::int32_t kAlignLeft = std::int32_t(AM_MenuCommand::own(3));
constexpr std::int32_t kAlignCenter = std::int32_t(AM_MenuCommand::own(4));
constexpr std::int32_t kAlignRight = std::int32_t(AM_MenuCommand::own(5));
constexpr std::int32_t kHasShadow = std::int32_t(AM_MenuCommand::own(6));

// A parameter's maximum as a capacity in bytes: negative and non-finite maxima give none.
std::int32_t capacityOf(const ParameterInfo* parameter) {
  if (!parameter) return 0;
  const float maximum = parameter->maxValue;
  // Converting NaN or an infinity to an integer is undefined, so both are turned away before the
  // cast below.
  if (!std::isfinite(maximum) || maximum < 1.0f) return 0;
  // A text block above 16 MiB is no text anybody reads in a label.
  constexpr float kLargest = 16.0f * 1024.0f * 1024.0f;
  // Clamped before the cast, so a maximum of 1e12 gives 16777216 instead of overflowing the
  // integer; 255.9 gives 255.
  return std::int32_t(std::min(maximum, kLargest));
}

// Copies at most limit bytes of a text that may lack its NUL, then the NUL.
void copyBounded(char* to, std::size_t room, const char* from, std::size_t limit) {
  // With no room at all not even the NUL could be written.
  if (room == 0) return;
  // The smaller of limit and room - 1 bounds the read as well as the write: room 8 and limit 20
  // copy at most 7 bytes. A null source gives an empty text.
  const std::size_t length = from ? strnlen(from, std::min(limit, room - 1)) : 0;
  // memmove allows the source to overlap the target, as when a text is copied from within the same
  // buffer.
  if (length) std::memmove(to, from, length);
  to[length] = 0;
}

// The start of the UTF-8 character before position at (at > 0).
std::size_t previousCharacter(const std::string& text, std::size_t at) {
  // Continuation bytes have the form 10xxxxxx and are stepped over: for a two-byte character
  // ending at position 2, i goes from 1 to 0, so the character is removed whole.
  std::size_t i = at - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace

// --- construction -------------------------------------------------------------------------------

void AM_View_Label::addCreators() {
  const AM_ControlRegistration row[] = {controlRow<AM_View_Label>()};
  registerControlRows(row);
}

// The label's base is constructed before its member mFont, so the instance number can be asked
// here. The reference is kept for repaint.
AM_View_Label::FontPart::FontPart(AM_View_Label& label, AM_IGraphicsRegistry* graphics,
                                  const AM_Rect& bounds)
    : AM_FontControl(graphics, bounds, label.instanceNumber()), mLabel(label) {}

// Wrapped lines and shortened text were measured with the font, so a repaint of the font part also
// drops the label's caches.
void AM_View_Label::FontPart::repaint() {
  AM_FontControl::repaint();
  mLabel.textChanged();
}

const AM_ControlTraits AM_View_Label::kTraits{.typeName = "Label",
                                              .designMenuOrder = 70,
                                              .defaultWidth = 64,
                                              .defaultHeight = 12,
                                              .ports = kLabelPorts,
                                              .colourSlots = kLabelColourNames,
                                              .graphicSlots = kLabelGraphicNames};

AM_View_Label::AM_View_Label(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds), mFont(*this, graphicsRegistry(), bounds) {
  setup(kTraits);
  // Without a text colour from the setup, slot 1 falls back to the registry's black.
  if (!mColourSlots[1] && mViewMan) mColourSlots[1] = viewParts()->graphics().findColour("black");
  // A new label shows its own name until another text is set.
  copyBounded(mText, sizeof mText, getName(), kMaxTextLength);
  // These rows are reached through propertyAt, where they follow the four of the font part; the
  // resize rows come after the label's own.
  mProperties[0] = AM_View_Property::makeBool("clickThrough", &mClickThrough, false);
  mProperties[1] = AM_View_Property::makeInt("text truncation", &mTruncation, 0, 1, 0,
                                             AM_View_OptionNames::kTextTruncation, 2);
  mProperties[2] = AM_View_Property::makeBool("user edit", &mUserEdit, true);
  fillResizeProperties(&mProperties[kOwnPropertyCount]);
}

AM_View_Label::~AM_View_Label() {
  // An entry still open on one of the label's buffers ends before they go.
  // Its end (message 67) then touches nothing: the tree around may be going too.
  mClosing = true;
  // Only an entry owned by this label is ended; one that belongs to another control goes on.
  if (mViewMan && viewParts()->textEntry().textEntryOwner() == this)
    viewParts()->textEntry().abortTextInput(false);
  // Freed last, after the entry that may still be using the buffer has ended.
  if (mLongText) AM_TRACKED_FREE(mLongText);
}

void AM_View_Label::setName(const char* name) {
  AM_ViewControl::setName(name);
  // The font part's log lines name the label.
  mFont.setName(getName());
}

// One index runs over two tables: 0 to 3 belong to the font part and the rest to mProperties, so
// index 5 is mProperties[1], the text truncation. An index outside both gives null.
AM_View_Property* AM_View_Label::propertyAt(std::int32_t index) {
  if (index >= 0 && index < 4) return mFont.propertyAt(index);
  if (index >= 4 && index < kPropertyCount) return &mProperties[index - 4];
  return nullptr;
}

void AM_View_Label::setControlFontSize(float size) {
  mFont.setFontSize(size);
  textChanged();
}

// --- text ---------------------------------------------------------------------------------------

const char* AM_View_Label::shownText() const {
  // Both tests are needed: setCapacity keeps the long buffer when the capacity falls back to the
  // short range, and mText is the shown text then.
  return mCapacity > kShortCapacity && mLongText ? mLongText : mText;
}

char* AM_View_Label::shownBuffer() {
  return mCapacity > kShortCapacity && mLongText ? mLongText : mText;
}

// Empty caches are the sign for draw to measure again, so a change of text, font or layout has to
// pass through here or clear them itself.
void AM_View_Label::textChanged() {
  mShortened.clear();
  mLines.clear();
  invalidate();
}

// Writes the short buffer and leaves the capacity alone; a label that is showing mLongText keeps
// showing it.
void AM_View_Label::setText(const char* text) {
  copyBounded(mText, sizeof mText, text, kMaxTextLength);
  textChanged();
}

void AM_View_Label::setLongText(const std::string& text) {
  // One byte more than the text for its NUL, capped at 16 MiB; a longer text is cut by the copy
  // below.
  const auto needed = std::int32_t(std::min<std::size_t>(text.size() + 1, 1u << 24));
  // Raised to at least one above the short limit, so that even a one-letter text lands in
  // mLongText and shownText selects it.
  setCapacity(std::max(needed, kShortCapacity + 1));
  // After a shrink the buffer is larger than mCapacity: a capacity of 1000 lowered to 300 leaves
  // 1000 bytes allocated and gives a room of 300.
  const std::size_t room = std::size_t(std::min(mCapacity, mLongTextSize));
  const std::size_t length = std::min(text.size(), room - 1);
  std::memcpy(mLongText, text.data(), length);
  mLongText[length] = '\0';
  textChanged();
}

void AM_View_Label::setWrapMode(bool on, float lineHeight) {
  mWrapMode = on;
  mLineHeight = lineHeight;
  textChanged();
}

void AM_View_Label::setCapacity(std::int32_t capacity) {
  // Only growth beyond the short limit allocates. The new block starts zeroed and the old text is
  // not carried over, so callers fill it afterwards. A smaller capacity just lowers mCapacity and
  // keeps the block.
  if (capacity > mCapacity && capacity > kShortCapacity) {
    if (mLongText) AM_TRACKED_FREE(mLongText);
    mLongText = static_cast<char*>(AM_TRACKED_ALLOC(std::uint64_t(capacity)));
    mLongTextSize = capacity;
    std::memset(mLongText, 0, std::size_t(capacity));
  }
  mCapacity = capacity;
}

void AM_View_Label::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  // Set before the base connects, so the buffer has its size before a value is copied into it. A
  // null parameter gives capacity 0, which brings the label back to mText.
  if (port == 0) setCapacity(capacityOf(parameter));
  AM_ViewControl::connectParameterPort(port, parameter);
}

void AM_View_Label::setParameterValue(std::int32_t port, void* value) {
  AM_ViewControl::setParameterValue(port, value);
  // receive publishes the label's own buffer through setValue. A value at that address already
  // stands in place, and copying it onto itself with memcpy would be undefined.
  if (port != 0 || !value || value == mText || (mLongText && value == mLongText)) return;
  const char* data = static_cast<const char*>(value);
  // Never more than the parameter's own block: a meta display may have raised the capacity.
  const std::size_t block = std::size_t(std::min(mCapacity, capacityOf(getParamInfo(0))));
  if (mCapacity <= kShortCapacity) {
    // Exactly the capacity's bytes; the text's NUL follows them.
    std::memcpy(mText, data, block);
    // block can be as large as kShortCapacity, so mText must hold at least one byte more than
    // that.
    mText[block] = 0;
  } else if (mLongText) {
    // The last byte of the block is left for the NUL: a block of 1000 bytes gives a text of at
    // most 999.
    copyBounded(mLongText, std::size_t(mLongTextSize), data, block > 0 ? block - 1 : 0);
  }
  textChanged();
}

void AM_View_Label::updateMetaDisplay() {
  // An existing buffer is reused if it is large enough; otherwise its old content is given up,
  // since the whole text is rebuilt below.
  if (mLongTextSize < kMetaCapacity) {
    if (mLongText) AM_TRACKED_FREE(mLongText);
    mLongText = static_cast<char*>(AM_TRACKED_ALLOC(std::uint64_t(kMetaCapacity)));
    mLongTextSize = kMetaCapacity;
  }
  mCapacity = kMetaCapacity;
  // Emptied before the early returns below, so a missing interface or parameter leaves an empty
  // text instead of the previous one.
  std::memset(mLongText, 0, std::size_t(mLongTextSize));
  mShortened.clear();
  mLines.clear();
  AM_View_Interface* provider = viewInterface();
  if (!provider) return;
  const ParameterInfo* author = provider->findParameter("PCore", "MetaA");
  const ParameterInfo* categories = provider->findParameter("PCore", "MetaCat");
  if (!author || !categories) return;
  // Each text is read within its own block and its limit.
  auto read = [&](std::int32_t index, std::size_t limit) {
    const ParameterInfo* record = provider->getParameterInfo(index, false);
    const char* value =
        record ? static_cast<const char*>(provider->getParameterValuePointer(index)) : nullptr;
    // A value of another kind than a chunk is not text and must not be scanned as a string.
    if (!value || valueKind(record->valueType) != k_chunk) return std::string();
    const std::size_t block = std::size_t(capacityOf(record));
    std::string text(value, strnlen(value, std::min(limit, block)));
    // Unescaping in place can shorten the text while the string keeps its old size, so it is cut
    // back to the length up to the NUL.
    if (!text.empty()) text.resize(std::strlen(AM_STD::unescapeInPlace(text.data())));
    return text;
  };
  // Only the first parameter of each group is looked up by name. The two after it are reached
  // through the next ids, so this relies on consecutive numbering.
  const std::string authorText = read(author->ParamID, 126);
  const std::string description = read(author->ParamID + 1, 510);
  const std::string history = read(author->ParamID + 2, 510);
  const std::string categoryText = read(categories->ParamID, 510);
  const std::string features = read(categories->ParamID + 1, 510);
  const std::string character = read(categories->ParamID + 2, 510);
  std::string text;
  // The list fixes the order of display, which differs from the order of reading. Empty pieces add
  // no gap: a description "A" and an author "B" alone give "A", a blank line and "B".
  for (const std::string* piece :
       {&description, &history, &authorText, &categoryText, &features, &character}) {
    if (piece->empty()) continue;
    if (!text.empty()) text += "\n\n";
    text += *piece;
  }
  if (text.empty()) text = kNoMetaText;
  copyBounded(mLongText, std::size_t(mLongTextSize), text.c_str(), kMetaCapacity - 2);
  invalidate();
}

// --- messages -----------------------------------------------------------------------------------

void AM_View_Label::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                            void* data) {
  // The label's own entries carry the label as their data (a design rename goes to the base).
  if (code == AM_ViewMessage::kTextInputFinished && data == this) {
    // The destructor's abort ends up here; touching the buffers or invalidating at that point
    // would reach into a tree that may be half gone.
    if (mClosing) return;
    if (argument == 0) {
      // A cancelled entry leaves the text as it was.
      copyBounded(shownBuffer(),
                  mCapacity > kShortCapacity ? std::size_t(mLongTextSize) : sizeof mText,
                  mTextBeforeEntry.c_str(), mTextBeforeEntry.size());
    }
    // The entry works on the buffer directly, without setText, so the caches are out of date after
    // a confirmed edit and a restored one alike.
    textChanged();
    // Only a confirmed edit of a bound text outside design mode is published. setParameterValue
    // recognises this address and skips the copy.
    if (!isDesignMode() && argument != 0 && isTextBound()) setValue(0, shownBuffer());
    return;
  }
  // The base still receives the message after the meta text has been rebuilt.
  if (code == AM_ViewMessage::kRefreshParameters && mMetaDisplay) updateMetaDisplay();
  AM_ViewControl::receive(sender, code, argument, data);
}

// --- mouse and keys -----------------------------------------------------------------------------

bool AM_View_Label::beginTextEdit() {
  if (!mViewMan) return false;
  // In design mode the entry works on mText even if the label has a long buffer.
  const bool longText = !isDesignMode() && mCapacity > kShortCapacity && mLongText;
  char* buffer = longText ? mLongText : mText;
  // The entry holds at most 1024 bytes, whatever the parameter's capacity.
  const std::int32_t length = longText ? std::min(mCapacity, kMaxEntryLength) : kShortCapacity;
  // Copied before the entry starts, because the entry changes the buffer and receive needs the old
  // text when it is cancelled.
  mTextBeforeEntry = buffer;
  return viewParts()->textEntry().beginTextInput(this, buffer, length, this, longText);
}

void AM_View_Label::mouseDoubleClick(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  if (isDesignMode() || (isTextBound() && mUserEdit)) beginTextEdit();
}

// Gives the parameter's own block, not a copy, so writing to it changes the holder, as
// showParameterMenu does on purpose. A null result goes with a size of 0.
std::uint8_t* AM_View_Label::menuBlock(std::int32_t& size) {
  size = 0;
  const ParameterInfo* parameter = getParamInfo(1);
  AM_View_Interface* provider = viewInterface();
  if (!parameter || !provider || !(parameter->valueType & kMenuChunkType)) return nullptr;
  auto* block = static_cast<std::uint8_t*>(provider->getParameterValuePointer(parameter->ParamID));
  size = block ? capacityOf(parameter) : 0;
  return size > 0 ? block : nullptr;
}

// Byte 0 is the state, and 1 means a menu is waiting. From kMenuEntriesOffset on follow
// NUL-terminated texts, ended by an empty one, by the entry limit or by the end of the block. With
// null entries only the state is tested. A list of "Load", "-" and "Save" gives three entries, the
// separator included.
bool AM_View_Label::readMenuBlock(const std::uint8_t* block, std::int32_t size,
                                  std::vector<std::string>* entries) {
  if (!block || size < 1 || block[0] != 1) return false;
  if (!entries) return true;
  std::int32_t at = kMenuEntriesOffset;
  while (at < size && std::int32_t(entries->size()) < kMaxMenuEntries) {
    const char* text = reinterpret_cast<const char*>(block + at);
    // The length is bounded by what is left of the block, so a last entry without a NUL ends where
    // the block ends.
    const std::size_t length = strnlen(text, std::size_t(size - at));
    if (length == 0) break;
    entries->emplace_back(text, length);
    at += std::int32_t(length) + 1;
  }
  return true;
}

// Replies with a copy of the block: byte 0 becomes 2 and bytes 4 to 7 hold the index, lowest byte
// first, so entry 300 is written as 44, 1, 0, 0. The block is fetched anew, because the choice
// comes later than the reading of the menu.
void AM_View_Label::answerMenu(std::int32_t entry) {
  std::int32_t size = 0;
  std::uint8_t* block = menuBlock(size);
  // The writes below reach byte 7, so this test relies on kMenuEntriesOffset being at least 8.
  if (!block || size < kMenuEntriesOffset) return;
  std::vector<std::uint8_t> answer(block, block + size);
  answer[0] = 2;
  for (std::int32_t i = 0; i < 4; ++i) answer[std::size_t(4 + i)] = std::uint8_t(entry >> (8 * i));
  setValue(1, answer.data());
}

bool AM_View_Label::showParameterMenu(const AM_Point& point) {
  if (isDesignMode() || !mViewMan) return false;
  std::int32_t size = 0;
  std::uint8_t* block = menuBlock(size);
  std::vector<std::string> entries;
  // The texts are copied into strings here, before the block is released below and may be filled
  // again.
  if (!readMenuBlock(block, size, &entries)) return false;
  // Taken out of the holder: the engine fills it again for the next request.
  block[0] = 0;
  AM_Menu::Menu menu;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == "-") {
      menu.addSeparator();
      continue;
    }
    // Separators count in the index, so the answer names the position in the block: in "Load",
    // "-", "Save" the last entry answers 2.
    const auto index = std::int32_t(i);
    menu.addAction(entries[i], [this, index] { answerMenu(index); });
  }
  if (isTextBound() && mUserEdit) {
    if (menu.size() > 0) menu.addSeparator();
    menu.addAction("Edit Label...", [this] { beginTextEdit(); });
  }
  viewParts()->menus().beginMenu(this, point, 0);
  return viewParts()->menus().showMenuModel(menu, point);
}

bool AM_View_Label::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  std::int32_t size = 0;
  // Only a look: the menu stays in its holder until showParameterMenu takes it.
  const std::uint8_t* block = menuBlock(size);
  if (readMenuBlock(block, size, nullptr)) return showParameterMenu(point);
  AM_ViewControl* parent = parentControl();
  if (!parent) return false;
  // The parent's answer is remembered, since mouseDrag and mouseUp pass their events on only if it
  // took the press.
  mMouseForwarded = parent->mouseDown(point, modifiers) ? 1 : 0;
  return mMouseForwarded != 0;
}

void AM_View_Label::mouseDrag(const AM_Point& point, std::uint32_t modifiers) {
  if (mMouseForwarded)
    if (AM_ViewControl* parent = parentControl()) parent->mouseDrag(point, modifiers);
}

void AM_View_Label::mouseUp(const AM_Point& point, std::uint32_t modifiers) {
  if (!mMouseForwarded) return;
  if (AM_ViewControl* parent = parentControl()) parent->mouseUp(point, modifiers);
  // Cleared with the release, so that a later drag without a new press is not passed on.
  mMouseForwarded = 0;
}

bool AM_View_Label::handleKey(std::int32_t key, std::uint32_t /*modifiers*/) {
  if (!isDesignMode()) return false;
  if (key == '+') {
    mFont.setFontSize(mFont.getFontSize() + 1.0f);
  } else if (key == '-') {
    // The test looks at the size before the step: 4 becomes 3 and 3 stays, while 3.5 still becomes
    // 2.5.
    if (mFont.getFontSize() > 3.0f) mFont.setFontSize(mFont.getFontSize() - 1.0f);
  } else {
    return false;
  }
  textChanged();
  return true;
}

AM_ViewControl* AM_View_Label::controlInPointOwn(const AM_Point& point, bool relative,
                                                 AM_ViewControl* candidate) {
  // Only a hit on the label itself is withdrawn below; another control found by the base is still
  // returned.
  AM_ViewControl* hit = AM_ViewControl::controlInPointOwn(point, relative, candidate);
  // A click-through label lets the click reach what lies below it.
  if (hit == this && mClickThrough && !isDesignMode()) return nullptr;
  return hit;
}

// --- timer --------------------------------------------------------------------------------------

void AM_View_Label::timer() {
  // Moves the height toward mDesiredHeight by at most 16 a call. From 100 to 150 it passes 116,
  // 132 and 148; the remaining 2 are within one step, so the label leaves the timer chain and
  // reaches 150.
  if (!mMetaDisplay) return;
  float d = mDesiredHeight - mBounds.height;
  // A height that is not finite must not get into the bounds of the label and its parent.
  if (d == 0.0f || !std::isfinite(d)) return;
  if (d >= -16.0f && d <= 16.0f)
    setInTimerChain(false);
  else
    d = std::clamp(d, -16.0f, 16.0f);
  AM_ViewControl* parent = parentControl();
  // The parent is invalidated before and after the change, so that both the old and the new area
  // are redrawn when the label shrinks.
  if (parent) parent->invalidate();
  AM_Rect own = mBounds;
  own.height += d;
  setBoundsDirect(own);
  boundsChanged();
  if (parent) {
    // The parent changes by the same amount as the label, which keeps the space between their
    // lower edges.
    AM_Rect outer = parent->bounds();
    outer.height += d;
    parent->setBoundsDirect(outer);
    parent->boundsChanged();
    parent->invalidate();
  } else {
    invalidate();
  }
}

// --- drawing ------------------------------------------------------------------------------------

void AM_View_Label::drawOneLine(AM_Context* context, const char* text, const AM_Rect& rect) {
  AM_Rect place = rect;
  const std::int32_t vertical = mFont.vAlignment();
  if (vertical == 2) {
    // Bottom: the line's own height at the rectangle's foot.
    const float line = std::min(rect.height, std::floor(1.5f * mFont.getFontSize()));
    // With font size 12 in a rectangle 40 high the line is 18 high and starts 22 below the top. A
    // rectangle lower than the line is used whole.
    place.y = rect.y + rect.height - line;
    place.height = line;
  }
  context->drawText(text, place, mFont.alignment(), vertical != 0);
}

// Returns the height the laid-out text takes, which draw turns into mDesiredHeight.
float AM_View_Label::drawWrapped(AM_Context* context, const char* text, const AM_Rect& textRect) {
  const float lineHeight = std::floor(1.5f * mFont.getFontSize());
  // Written as a negation so that NaN is turned away too.
  if (!(lineHeight > 0.0f)) return 0.0f;
  // The whole text is laid out (the clip keeps the drawing inside), so the height it needs is
  // known even when it is taller than the label.
  AM_Rect open = textRect;
  open.height = lineHeight * 4096.0f;
  return context->drawTextWrapped(text, open, mFont.alignment(), lineHeight);
}

std::string AM_View_Label::cutTail(AM_Context* context, const std::string& text, float limit) {
  // limit must be in the units of measureText, which is why draw multiplies the width by the scale
  // first.
  if (!(context->measureText(text.c_str()) > limit)) return text;
  // The last three characters become the dots; then the dots move left until it fits.
  std::string head = text;
  // Whole characters are removed: "Waveform" is first tried as "Wavef...", then as "Wave..." and
  // so on. A text of three characters or fewer leaves just the dots.
  for (std::int32_t i = 0; i < 3 && !head.empty(); ++i)
    head.erase(previousCharacter(head, head.size()));
  std::string shown = head + "...";
  // The loop also ends when nothing is left of the head, so the dots alone are returned even if
  // they are wider than the limit.
  while (!head.empty() && context->measureText(shown.c_str()) > limit) {
    head.erase(previousCharacter(head, head.size()));
    shown = head + "...";
  }
  return shown;
}

// Splits the shown text at line breaks and then at blanks and punctuation until the lines fit the
// label's width. draw calls it with its font already set on the context, as the measuring depends
// on it.
void AM_View_Label::wrapTextLines(AM_Context* context) {
  mLines.clear();
  const std::string text = shownText();
  const float width = mBounds.width;
  auto measure = [&](const std::string& piece) {
    // measureText answers in scaled units while the bounds are unscaled, so the scale is divided
    // out before the two are compared.
    return context->measureText(piece.c_str()) / context->getScale();
  };
  // The pieces between runs of line breaks.
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) {
      pieces.push_back(text.substr(at));
      break;
    }
    // A run of breaks counts as one, so blank lines vanish: "a", two line feeds and "b" give two
    // pieces. A break at the very start still gives an empty first piece.
    pieces.push_back(text.substr(at, end - at));
    at = text.find_first_not_of("\r\n", end);
    if (at == std::string::npos) break;
  }
  context->setFontSize(mFont.getFontSize());
  for (const std::string& line : pieces) {
    if (measure(line) < width) {
      mLines.push_back(line);
      continue;
    }
    // Break candidates: a blank is left out of the line, punctuation stays in it.
    std::vector<std::pair<std::size_t, std::size_t>> breaks;
    // Each candidate holds its position and the number of characters to leave out there: 1 for a
    // blank, 0 for punctuation.
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == ' ')
        breaks.emplace_back(i, 1);
      else if (std::strchr(",-.:;", c))
        breaks.emplace_back(i, 0);
    }
    // Without a place to break, the piece stays one line, even if it is wider than the label.
    if (breaks.empty()) {
      mLines.push_back(line);
      continue;
    }
    // An end mark past the last character closes the final word. It is not needed when the line
    // already ends in a blank or punctuation.
    if (breaks.back().first != line.size() - 1) breaks.emplace_back(line.size(), 1);
    // Greedy fill.
    std::size_t start = 0, previous = 0;
    std::string current;
    for (const auto& [i, k] : breaks) {
      // The piece runs from start up to the break: in "ab cd" the blank at 2 gives "ab", in
      // "ab,cd" the comma at 2 gives "ab,".
      const std::size_t length = i + 1 - k > start ? i + 1 - k - start : 0;
      const std::string piece = line.substr(start, length);
      // In "one two three", if "one two" fits and the whole does not, "one two" is stored, start
      // moves to 8 and current becomes "three". With current empty there is nothing to store, so a
      // first word that is too wide stays on its own line.
      if (measure(piece) > width && !current.empty()) {
        mLines.push_back(current);
        start = previous + 1;
      }
      const std::size_t from = std::min(start, line.size());
      current = line.substr(from, i + 1 - k > from ? i + 1 - k - from : 0);
      previous = i;
    }
    // The loop stores a line only when the next piece overflows, so the last one is still pending
    // here.
    mLines.push_back(current);
  }
}

void AM_View_Label::draw(AM_Context* context) {
  if (!context) return;
  context->setFont(mFont.font());
  context->setFontSize(mFont.getFontSize());
  // The graphic goes first, so a fill colour, if there is one, is painted over it and the text
  // over both.
  if (AM_Graphic* background = getGraphic(0)) background->paint(context, mBounds, 1.0f);
  if (AM_Colour* fill = getColour(0)) {
    context->setPaintColour(fill);
    context->fillRect(mBounds);
  }
  context->setPaintColour(getColour(1));  // null paints opaque black
  AM_Rect textRect = mBounds;
  // The clip reaches half the label's height below its lower edge: a label 12 high lets its text
  // run down to 18. The text's offset does not move the clip.
  const AM_Rect clip{mBounds.x, mBounds.y, mBounds.width, 1.5f * mBounds.height};
  textRect.y += mFont.vOffset();
  AM_ClipScope clipScope(context, clip);
  if (mWrapMode) {
    // Wrapping needs the context's measures, so it waits for the first draw after textChanged;
    // later draws reuse the lines.
    if (mLines.empty()) wrapTextLines(context);
    AM_Rect line{textRect.x, textRect.y, textRect.width, mLineHeight};
    for (const std::string& text : mLines) {
      drawOneLine(context, text.c_str(), line);
      line.y += mLineHeight;
    }
    return;
  }
  // Nine tenths of the width in scaled units: a label 100 wide at scale 2 has a limit of 180.
  const float limit = 0.9f * mBounds.width * context->getScale();
  // The front-shortened text is kept until textChanged, while the tail cut below is worked out
  // again at each draw that reaches it.
  if (mTruncation == kTruncateLeft && mShortened.empty())
    context->fitTextFront(mShortened, mText, limit);
  std::string display = mShortened.empty() ? std::string(mText) : mShortened;
  if (isTextBound()) display = cutTail(context, display, limit);
  mLastDrawn = display;
  if (mCapacity <= kShortCapacity) {
    if (!mFitTextToRect) {
      drawOneLine(context, display.c_str(), textRect);
    } else {
      mDesiredHeight = drawWrapped(context, display.c_str(), textRect) + 10.0f;
    }
  } else {
    // The long text is wrapped in full instead of being shortened, and 10 is added to the height
    // it needs.
    mDesiredHeight = drawWrapped(context, shownText(), textRect) + 10.0f;
    // The timer is started here for long texts; timer itself changes the height only for a meta
    // display.
    if (mDesiredHeight != mBounds.height) setInTimerChain(true);
  }
}

// --- menus --------------------------------------------------------------------------------------

bool AM_View_Label::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  beginDesignMenu(point, open);
  AM_ViewManMenuBuilder builder(v.menus());
  mFont.addContextMenuItems(builder, false);
  const auto item = [&](std::int32_t id, const char* text, bool ticked) {
    v.menus().addMenuItem(0, std::uint32_t(id), text, 0, AM_ViewMenuItem::checkedIf(ticked), 0);
  };
  item(kParentClickThrough, "parentClickThrough", mMouseForwarded != 0);
  item(kMetaDisplay, "metaDisplay", mMetaDisplay);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  item(kAlignLeft, "align left", mFont.alignment() == 0);
  item(kAlignCenter, "align center", mFont.alignment() == 1);
  item(kAlignRight, "align right", mFont.alignment() == 2);
  item(kHasShadow, "hasShadow", mHasShadow);
  // With open false the menu is only filled, and showing it is left to the caller.
  return open ? v.menus().showMenu() : true;
}

bool AM_View_Label::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                           std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag && chosen != 0 && item) {
    // The kind separates the label's commands from those of the font part and the base, which are
    // tried in that order below.
    if (AM_MenuCommand::decode(item->value).kind == kLabelCommandKind) {
      switch (item->value) {
        case kParentClickThrough:
          mMouseForwarded = mMouseForwarded ? 0 : 1;
          break;
        case kMetaDisplay:
          mMetaDisplay = !mMetaDisplay;
          break;
        case kAlignLeft:
          mFont.setAlignment(0);
          break;
        case kAlignCenter:
          mFont.setAlignment(1);
          break;
        case kAlignRight:
          mFont.setAlignment(2);
          break;
        case kHasShadow:
          mHasShadow = !mHasShadow;
          break;
        default:
          return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
      }
      // Reached by the label's own commands alone: alignment and flags affect the drawing, so the
      // caches are dropped and a redraw is asked for.
      textChanged();
      return true;
    }
    if (mFont.performMenuCommand(item->value, item->dataPointer<void>())) return true;
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

// --- GUI description ----------------------------------------------------------------------------

void AM_View_Label::writeSetupLines(std::string* out) {
  AM_ViewControl::writeSetupLines(out);
  if (!out || !getTypeName()) return;
  mFont.writeSetupLinks(out);
  const char* name = getName();
  // A bound text belongs to its parameter, so only a free label writes its text.
  if (!isTextBound()) appendPropertyLine(*out, name, "labeltext", 0, "%s", mText);
  const std::pair<bool, const char*> flags[] = {{mParentLabel != 0, "parentLabel"},
                                                {mMetaDisplay, "metaDisplay"},
                                                {mHasShadow, "hasShadow"},
                                                {mClickThrough, "clickThrough"},
                                                {mFitTextToRect, "fitTextToRect"}};
  // Only flags that are on get a line. setProperty reacts only to "yes" for them, so a missing
  // line leaves the flag at its initial state.
  for (const auto& [on, flag] : flags)
    if (on) appendPropertyLine(*out, name, flag, 0, "yes");
}

void AM_View_Label::setProperty(const char* name, std::int32_t id, const char* value) {
  // The font part sees every property first, even one without a name; the label then reads its
  // own.
  mFont.readProperty(name, id, value);
  if (!name) {
    AM_ViewControl::setProperty(name, id, value);
    return;
  }
  const char* text = value ? value : "";
  const bool yes = std::strcmp(text, "yes") == 0;
  // Already offered to the font part above, so it goes no further.
  if (std::strcmp(name, "font") == 0) return;
  if (std::strcmp(name, "labeltext") == 0) {
    // With mTextFromOwner set, the description's text is dropped so that it does not replace the
    // one in place.
    if (!mTextFromOwner) setText(text);
    return;
  }
  if (std::strcmp(name, "labelTextAlignment") == 0) {
    // Starts from the present value, so a text without a number leaves the alignment as it is; the
    // size and offsets below follow the same pattern.
    std::int32_t alignment = mFont.alignment();
    AM_STD::sscanfArgs(text, "%d", &alignment);
    mFont.setAlignment(alignment);
    return;
  }
  if (std::strcmp(name, "labelTextVAlignment") == 0) {
    std::int32_t alignment = mFont.vAlignment();
    AM_STD::sscanfArgs(text, "%d", &alignment);
    mFont.setVAlignment(alignment);
    return;
  }
  if (std::strcmp(name, "displayTextSize") == 0) {
    float size = mFont.getFontSize();
    AM_STD::sscanfArgs(text, "%f", &size);
    mFont.setFontSize(size);
    return;
  }
  if (std::strcmp(name, "displayTextVOffset") == 0) {
    float offset = mFont.vOffset();
    AM_STD::sscanfArgs(text, "%f", &offset);
    mFont.setVOffset(offset);
    return;
  }
  // The flags are only ever set here; another value leaves them (the property list may still
  // read its own names).
  if (yes) {
    if (std::strcmp(name, "fitTextToRect") == 0) {
      mFitTextToRect = true;
      return;
    }
    if (std::strcmp(name, "parentLabel") == 0) {
      mParentLabel = 1;
      return;
    }
    if (std::strcmp(name, "metaDisplay") == 0) {
      mMetaDisplay = true;
      // Fetched at once, so the text is there without waiting for the next kRefreshParameters.
      updateMetaDisplay();
      return;
    }
    if (std::strcmp(name, "hasShadow") == 0) {
      mHasShadow = true;
      return;
    }
    if (std::strcmp(name, "clickThrough") == 0) {
      mClickThrough = true;
      return;
    }
  }
  AM_ViewControl::setProperty(name, id, value);
}

// --- cloning ------------------------------------------------------------------------------------

void AM_View_Label::copyPropertiesTo(AM_ViewControl* other) {
  auto* copy = dynamic_cast<AM_View_Label*>(other);
  // A control of another type has no such settings and is left untouched.
  if (!copy) return;
  mFont.copyFontSettings(copy->mFont);
  copy->mFitTextToRect = mFitTextToRect;
  copy->mHasShadow = mHasShadow;
  copy->mWrapMode = mWrapMode;
  copy->mLineHeight = mLineHeight;
}

AM_ViewControl* AM_View_Label::clone(bool withSiblings, AM_ViewControl* parent, float dx,
                                     float dy) {
  AM_ViewControl* copy = AM_ViewControl::clone(withSiblings, parent, dx, dy);
  if (auto* label = dynamic_cast<AM_View_Label*>(copy)) {
    // The mark is carried over only if the copy has a parent control to be the label of.
    if (mParentLabel && label->parentControl()) label->setParentLabel(true);
    // copyPropertiesTo leaves the text out, so the copy gets it here; setText also drops what the
    // copy may have cached.
    label->setText(mText);
  }
  return copy;
}
