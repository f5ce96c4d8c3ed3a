/*
 * Joins a font object to a view control and shares the work between them. The part holds the font,
 * size and alignment, and its overrides report back to the owner: a new font or size calls
 * textLayoutChanged, a repaint invalidates the control. Property indices, property lines and menu
 * commands are offered to the part, to this class and to the hooks of the derived class, and
 * commands nobody takes go to the base. The remaining methods are helpers for painting and cutting
 * text.
 */
#include "AM_View_FontControl.h"

#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_ViewManMenuBuilder.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"

namespace {

// The alignment items are own commands of the design menu, from this number on.
constexpr std::int32_t kAlignmentKind = AM_MenuCommand::kOwn;
// The items take the arguments 3, 4 and 5 for left, center and right. A derived class that shows
// them must keep its own commands off these numbers.
constexpr std::int32_t kFirstAlignmentItem = 3;

}  // namespace

// Runs while the owner is still being constructed: its AM_ViewControl base is ready, its derived
// class is not. The reference may be stored here, but no hook of the owner should be called.
AM_View_FontControl::FontPart::FontPart(AM_View_FontControl& owner, AM_IGraphicsRegistry* graphics,
                                        const AM_Rect& bounds)
    // The control's own instance number: the font part takes none of the editor's.
    : AM_FontControl(graphics, bounds, owner.instanceNumber()), mOwner(owner) {}

void AM_View_FontControl::FontPart::setFont(AM_Font* font) {
  // The font is set before the owner is told, so a textLayoutChanged override already sees the new
  // one. setFontSize keeps the same order.
  AM_FontControl::setFont(font);
  mOwner.textLayoutChanged();
}

void AM_View_FontControl::FontPart::setFontSize(float size) {
  AM_FontControl::setFontSize(size);
  mOwner.textLayoutChanged();
}

void AM_View_FontControl::FontPart::repaint() {
  AM_FontControl::repaint();
  mOwner.invalidate();
}

AM_View_FontControl::AM_View_FontControl(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds), mFontPart(*this, graphicsRegistry(), bounds) {}

std::int32_t AM_View_FontControl::propertyCount() const {
  return kFontPropertyCount + ownPropertyCount();
}

AM_View_Property* AM_View_FontControl::propertyAt(std::int32_t index) {
  if (index < 0) return nullptr;
  // Indices 0 to 3 belong to the font part and the rest are renumbered from 0, so 5 asks for
  // ownPropertyAt(1). There is no upper check here; an override of ownPropertyAt must handle
  // indices past its count.
  if (index < kFontPropertyCount) return mFontPart.propertyAt(index);
  return ownPropertyAt(index - kFontPropertyCount);
}

void AM_View_FontControl::readExtraProperty(const char* name, std::int32_t id, const char* value) {
  if (!name) return;
  if (std::strcmp(name, "font") == 0) {
    mFontPart.setName(getName());  // its log line names the control
    mFontPart.readProperty(name, id, value);
    return;
  }
  // The size property is a float: the base has set it and hands the line on.
  if (std::strcmp(name, "FontSize") == 0) textLayoutChanged();
  readTextProperty(name, id, value);
}

void AM_View_FontControl::outputProperties(std::string* out) {
  AM_ViewControl::outputProperties(out);
  // The name is copied again at each write, since nothing here keeps the part's name in step with
  // the control's.
  mFontPart.setName(getName());
  mFontPart.writeSetupLinks(out);
}

void AM_View_FontControl::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                  void* data) {
  if (code == AM_ViewMessage::kBoundsChanged) textLayoutChanged();
  AM_ViewControl::receive(sender, code, argument, data);
}

void AM_View_FontControl::boundsChanged() { textLayoutChanged(); }

bool AM_View_FontControl::readTextLayoutLine(const char* name, const char* value,
                                             const char* alignKey, const char* vAlignKey) {
  // Null is read as empty text. Each number below starts from the current setting, so a line that
  // does not parse leaves that setting in force.
  const char* text = value ? value : "";
  std::int32_t number = 0;
  float real = 0.0f;
  if (std::strcmp(name, alignKey) == 0) {
    number = alignment();
    AM_STD::sscanfArgs(text, "%d", &number);
    setAlignment(number);
  } else if (std::strcmp(name, vAlignKey) == 0) {
    number = vAlignment();
    AM_STD::sscanfArgs(text, "%d", &number);
    setVAlignment(number);
  } else if (std::strcmp(name, "displayTextSize") == 0) {
    real = getFontSize();
    AM_STD::sscanfArgs(text, "%f", &real);
    // Goes through the font part's override, so a size read here also reaches textLayoutChanged.
    setFontSize(real);
  } else if (std::strcmp(name, "displayTextVOffset") == 0) {
    real = vOffset();
    AM_STD::sscanfArgs(text, "%f", &real);
    setVOffset(real);
  } else {
    return false;
  }
  return true;
}

void AM_View_FontControl::selectFont(AM_Context* context) const {
  if (!context) return;
  context->setFont(font());
  context->setFontSize(getFontSize());
}

void AM_View_FontControl::addFontMenuItems() {
  if (!mViewMan) return;
  // The items are appended to the menu being built, so beginDesignMenu has to come first.
  AM_ViewManMenuBuilder builder(viewParts()->menus());
  mFontPart.addContextMenuItems(builder, false);
}

bool AM_View_FontControl::performFontMenuCommand(const AM_ViewMenuItem& item) {
  return mFontPart.performMenuCommand(item.value, item.dataPointer<void>());
}

bool AM_View_FontControl::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  beginDesignMenu(point, open);
  addFontMenuItems();
  if (hasAlignmentMenu()) addAlignmentMenuItems();
  return open ? viewParts()->menus().showMenu() : true;
}

bool AM_View_FontControl::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                 std::int32_t chosen, const AM_ViewMenuItem* item) {
  // No choice counts as handled, and the base is not asked.
  if (chosen == 0 || !item) return true;
  // Each handler returns false for an item that is not its own, so the alignment items are tried
  // first, then the font items, then the base. Without the alignment menu its numbers are not
  // claimed.
  if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag &&
      ((hasAlignmentMenu() && performAlignmentMenuCommand(*item)) || performFontMenuCommand(*item)))
    return true;
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

void AM_View_FontControl::addAlignmentMenuItems() {
  if (!mViewMan) return;
  static const char* const kNames[3] = {"align left", "align center", "align right"};
  // k is at once the alignment value, the index of the name and the offset in the command, so the
  // names must stay in the order of the alignment values.
  for (std::int32_t k = 0; k < 3; ++k)
    viewParts()->menus().addMenuItem(
        0, AM_MenuCommand::encode(kAlignmentKind, kFirstAlignmentItem + k), kNames[k], 0,
        AM_ViewMenuItem::checkedIf(alignment() == k), 0);
}

bool AM_View_FontControl::performAlignmentMenuCommand(const AM_ViewMenuItem& item) {
  const AM_MenuCommand command = AM_MenuCommand::decode(item.value);
  // Undoes the numbering of addAlignmentMenuItems: argument 4 gives k = 1, center. The range check
  // leaves other commands of the same kind to the remaining handlers.
  const std::int32_t k = command.argument - kFirstAlignmentItem;
  if (command.kind != kAlignmentKind || k < 0 || k > 2) return false;
  setAlignment(k);
  invalidate();
  return true;
}

const char AM_View_FontControl::kTruncationNames[2][32] = {"none", "left"};

void AM_View_FontControl::takeBlackWithoutDefault(std::int32_t colourSlot) {
  // A colour already in the slot is kept. The qualified call goes straight to the base and skips
  // any setColour override.
  if (!getColour(colourSlot) && mViewMan)
    AM_ViewControl::setColour(viewParts()->graphics().findColour("black"), colourSlot);
}

void AM_View_FontControl::paintBackground(AM_Context* context, bool enabled,
                                          std::int32_t enabledSlot, std::int32_t disabledSlot) {
  // Graphic and colour fall back separately: a disabled control with its own graphic but no
  // disabled colour gets that graphic with the enabled colour filled over it.
  AM_Graphic* graphic = enabled ? nullptr : getGraphic(disabledSlot);
  if (!graphic) graphic = getGraphic(enabledSlot);
  if (graphic) graphic->paint(context, mBounds, 1.0f);
  AM_Colour* fill = enabled ? nullptr : getColour(disabledSlot);
  if (!fill) fill = getColour(enabledSlot);
  if (fill) {
    context->setPaintColour(fill);
    context->fillRect(mBounds);
  }
}

void AM_View_FontControl::setTextPaint(AM_Context* context, AM_Colour* colour) {
  if (colour)
    context->setPaintColour(colour);
  else
    context->setPaintRGBA32(0x000000FF);
}

const char* AM_View_FontControl::cutTextLeft(AM_Context* context, std::string& cache,
                                             const char* text, float limit, bool truncate) {
  // Neither the text nor the limit is compared with what the cache was made from, so the caller
  // must clear it when the text, width or font changes. A filled cache is returned even with
  // truncate off. The pointer returned is valid only as long as the text or cache behind it is
  // unchanged.
  if (truncate && cache.empty()) context->fitTextFront(cache, text, limit);
  return cache.empty() ? text : cache.c_str();
}

void AM_View_FontControl::copyTextCut(char* buffer, std::int32_t room, const char* text) {
  // Without room for the terminator nothing is written.
  if (!buffer || room < 1) return;
  std::size_t length = text ? std::strlen(text) : 0;
  if (length > std::size_t(room - 1)) {
    // One byte is kept for the terminator. For "aé", the bytes 61 C3 A9, and a room of 3, the
    // length becomes 2; byte 2 is a continuation byte, so it drops to 1 and only "a" is copied.
    length = std::size_t(room - 1);
    // Not inside a character: back over its continuation bytes.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  if (length) std::memcpy(buffer, text, length);
  buffer[length] = 0;
}

void AM_View_FontControl::paintDisplayBox(AM_Context* context, std::int32_t graphicSlot,
                                          std::int32_t fillSlot, std::int32_t borderSlot) {
  const AM_Rect& b = mBounds;
  if (AM_Graphic* graphic = getGraphic(graphicSlot)) graphic->paint(context, b, 1.0f);
  paintBackdrop(context, b, getColour(fillSlot), getColour(borderSlot), 1.0f);
}

float AM_View_FontControl::rangePosition(float value, float minimum, float maximum) {
  const float range = maximum - minimum;
  // The result is not clamped: in a range of 10 to 20, 15 gives 0.5 and 25 gives 1.5. A reversed
  // range works too: from 1 to 0, the value 0.25 gives 0.75.
  return range != 0.0f ? (value - minimum) / range : 0.0f;
}
