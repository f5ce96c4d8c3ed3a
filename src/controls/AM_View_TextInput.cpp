/*
 * Draws an editable text field and lends its own text buffer to the view manager's text entry when
 * clicked. Text reaches the buffer through setText(), a description line or the entry, and draw()
 * shows it or, while it is empty, the replacement. Each of the two texts has a cached cut form
 * that draw() fills, so whatever changes a text or its layout has to clear that cache. When the
 * entry ends, receive() tells the delegate and asks for a redraw.
 */
#include "AM_View_TextInput.h"

#include <cmath>
#include <cstring>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"

namespace {

const char kTextInputColourNames[7][32] = {
    "Background",   "Background disabled",     "Text",        "Text disabled",
    "Text not set", "Text not set & disabled", "Cursor Color"};
const char kTextInputGraphicNames[2][32] = {"Background", "Background disabled"};
// Each value is the index of its name in the tables above, so enum and tables change together.
// Values 0 and 1 carry the same names in both tables.
enum : std::int32_t {
  kTextInputBackground = 0,
  kTextInputBackgroundDisabled = 1,
  kTextInputTextColour = 2,
  kTextInputTextDisabled = 3,
  kTextNotSet = 4,
  kTextNotSetDisabled = 5,
};

}  // namespace

const AM_ControlTraits AM_View_TextInput::kTraits{.typeName = "TextInput",
                                                  .designMenuOrder = 790,
                                                  .defaultWidth = 64,
                                                  .defaultHeight = 12,
                                                  .colourSlots = kTextInputColourNames,
                                                  .graphicSlots = kTextInputGraphicNames};

AM_View_TextInput::AM_View_TextInput(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_FontControl(viewMan, bounds) {
  setup(kTraits);
  takeBlackWithoutDefault(kTextInputTextColour);
  mProperties[0] =
      AM_View_Property::makeInt("text truncation", &mTruncation, 0, 1, 1, kTruncationNames, 2);
  mProperties[1] =
      AM_View_Property::makeString("empty string replace", mReplacement, kReplacementRoom);
  // The resize properties start behind the two set above; another own property has to move this
  // index and raise kOwnProperties.
  fillResizeProperties(&mProperties[2]);
}

AM_View_Property* AM_View_TextInput::ownPropertyAt(std::int32_t index) {
  return index >= 0 && index < kOwnProperties ? &mProperties[index] : nullptr;
}

void AM_View_TextInput::replaceText(char* room, std::int32_t size, std::string& cut,
                                    const char* text) {
  cut.clear();
  copyTextCut(room, size, text);
  invalidate();
}

void AM_View_TextInput::setText(const char* text) {
  replaceText(mText, kTextRoom, mTextCache, text);
}

void AM_View_TextInput::clearText() { replaceText(mText, kTextRoom, mTextCache, nullptr); }

void AM_View_TextInput::setEmptyReplacement(const char* text) {
  replaceText(mReplacement, kReplacementRoom, mReplacementCache, text);
}

void AM_View_TextInput::clearEmptyReplacement() {
  replaceText(mReplacement, kReplacementRoom, mReplacementCache, nullptr);
}

// The cut depends on the font as well as on the text, so both forms are measured again at the next
// draw.
void AM_View_TextInput::textLayoutChanged() {
  mTextCache.clear();
  mReplacementCache.clear();
}

void AM_View_TextInput::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                void* data) {
  if (code != AM_ViewMessage::kTextInputFinished) {
    AM_View_FontControl::receive(sender, code, argument, data);
    return;
  }
  // The entry wrote into the buffer, within its room; the last byte stays the terminator.
  mText[kTextRoom - 1] = 0;
  // The delegate hears of a cancelled entry too (argument 0). It runs before the cache is cleared,
  // so a text it sets in answer is the one drawn next.
  if (mDelegate) mDelegate->textInputFinished(this, mText, argument == 0);
  mTextCache.clear();
  invalidate();
}

bool AM_View_TextInput::mouseDown(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  // The entry edits mText in place, which is why receive() has to drop the cut form afterwards. A
  // refused request changes nothing but leaves a debug line.
  if (mViewMan && !viewParts()->textEntry().requestTextInput(this, mText, kTextRoom, nullptr))
    AM_STD::debugPrintf(
        "not starting new text input, because there seems to be one other open input window");
  return false;
}

void AM_View_TextInput::readTextProperty(const char* name, std::int32_t /*id*/, const char* value) {
  if (readTextLayoutLine(name, value, "labelTextAlignment", "labelTextVAlignment")) return;
  if (std::strcmp(name, "labeltext") == 0) {
    setText(value);
  } else if (std::strcmp(name, "fitTextToRect") == 0) {
    // Exactly "yes" turns wrapping on; another value leaves the flag as it was and does not turn
    // it off.
    if (value && std::strcmp(value, "yes") == 0) mFitTextToRect = true;
  } else if (std::strcmp(name, "empty string replace") == 0) {
    // The property wrote straight into the buffer.
    mReplacementCache.clear();
    invalidate();
  }
}

void AM_View_TextInput::writeSetupLines(std::string* out) {
  AM_ViewControl::writeSetupLines(out);
  if (out && mFitTextToRect) appendPropertyLine(*out, getName(), "fitTextToRect", 0, "yes");
}

void AM_View_TextInput::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& b = mBounds;
  selectFont(context);
  const bool enabled = isEnabled();
  paintBackground(context, enabled, kTextInputBackground, kTextInputBackgroundDisabled);
  const bool empty = mText[0] == 0;
  const bool replaced = empty && mReplacement[0] != 0;
  // The most specific colour that is set wins. A disabled field showing its replacement tries
  // "Text not set & disabled", "Text disabled", "Text not set" and then "Text".
  AM_Colour* colour = nullptr;
  if (!enabled) {
    if (replaced) colour = getColour(kTextNotSetDisabled);
    if (!colour) colour = getColour(kTextInputTextDisabled);
  }
  if (!colour && replaced) colour = getColour(kTextNotSet);
  if (!colour) colour = getColour(kTextInputTextColour);
  setTextPaint(context, colour);
  if (empty && !replaced) return;

  // The cut keeps a tenth of the width free, in scaled units: a box 64 wide at scale 2 gives
  // trunc(115.2) = 115.
  const float limit = std::trunc(context->getScale() * b.width * 0.9f);
  const char* shown =
      replaced ? cutTextLeft(context, mReplacementCache, mReplacement, limit, mTruncation != 0)
               : cutTextLeft(context, mTextCache, mText, limit, mTruncation != 0);
  const AM_Rect textRect{b.x, b.y + vOffset(), b.width, b.height};
  // The clip starts at the box, not at the shifted text, and is half a height taller: a box 12
  // high lets text show down to 18.
  AM_ClipScope clip(context, AM_Rect{b.x, b.y, b.width, 1.5f * b.height});
  // Only a wrapped draw updates mFittedHeight, so fittedHeight() returns 0 before the first one.
  if (mFitTextToRect)
    mFittedHeight =
        context->drawTextWrapped(shown, textRect, alignment(), std::trunc(1.5f * getFontSize())) +
        10.0f;
  else
    context->drawText(shown, textRect, alignment(), vAlignment() == AM_FontControl::kAlignCenter);
}
