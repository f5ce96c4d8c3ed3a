/*
 * Draws a text over one frame of a multi-frame graphic and keeps text, picture and position in
 * step with four parameters. Values arrive through setParameterValue; edits by mouse, wheel, menu
 * or text entry go back out through setValue. connectParameterPort fixes the text capacity, which
 * decides between the short and the long buffer everywhere else. A movable sticker stays hidden
 * until timer has placed it from the stored position, then leaves the timer chain. The context
 * menu built in mouseDown and the design menu from buildEditMenu both end in
 * performEditMenuCommand.
 */
#include "AM_View_Sticker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_Format.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_MultiFrameGraphic.h"
#include "AM_PngGraphic.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewPathTable.h"
#include "AM_View_Interface.h"
#include "AM_View_Pane.h"
#include "ParameterInfo.h"

// Shared by all stickers: mouseDown fills both for a movable sticker, and mouseDrag measures from
// them, so a drag must begin with mouseDown.
AM_Point AM_View_Sticker::sDragStart{};
AM_Rect AM_View_Sticker::sDragBounds{};

namespace {

const std::uint32_t kStickerTextTypes[] = {k_chunkText};
const std::uint32_t kPositionTypes[] = {k_float};
// The numbers in the entries must match kPortText to kPortY, which the methods compare against.
const ParameterPortDescription kStickerPorts[4] = {{0, "Text", 1, kStickerTextTypes},
                                                   {1, "Sticker Image Name", 1, kStickerTextTypes},
                                                   {2, "Sticker Position X", 1, kPositionTypes},
                                                   {3, "Sticker Position Y", 1, kPositionTypes}};
const char kStickerColourNames[1][32] = {"Text"};
// The order must match the indices in the enum below, which getGraphic is called with.
const char kStickerGraphicNames[2][32] = {"Sticker Background Ani", "Custom Image Missing FB"};
enum : std::int32_t { kStickerBackground = 0, kStickerMissing = 1 };
// Text parameters of another size than this are not a sticker's text.
constexpr float kMaxCapacity = float(1 << 20);

// The view manager's command that opens a folder.
constexpr std::uint32_t kOpenFolderCommand = (std::uint32_t('_') << 24) |
                                             (std::uint32_t('d') << 16) |
                                             (std::uint32_t('i') << 8) | std::uint32_t('r');

// Turns a frame index into a menu command: index 2 becomes own number 11. performEditMenuCommand
// subtracts the same first number to get the index back.
std::uint32_t pictureCommand(std::int32_t index) {
  return AM_MenuCommand::own(AM_View_Sticker::kFirstPictureNumber + index);
}

}  // namespace

// The timer chain is needed for the first placing only; timer takes the sticker out again in each
// of its branches.
const AM_ControlTraits AM_View_Sticker::kTraits{.typeName = "Sticker",
                                                .ports = kStickerPorts,
                                                .colourSlots = kStickerColourNames,
                                                .graphicSlots = kStickerGraphicNames,
                                                .inTimerChain = true};

AM_View_Sticker::AM_View_Sticker(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_FontControl(viewMan, bounds) {
  setup(kTraits);
  takeBlackWithoutDefault(0);
  // Until a text arrives, the sticker shows its own control name.
  AM_STD::copyTextToField(mShortText, sizeof mShortText, getName());
  using P = AM_View_Property;
  mProperties[0] = P::makeFloat("Text Offset X", &mTextOffsetX, -100, 100, 0, 1);
  mProperties[1] = P::makeFloat("Text Offset Y", &mTextOffsetY, -100, 100, 0, 1);
  mProperties[2] = P::makeBool("Text Editable", &mTextEditable, false);
  mProperties[3] = P::makeBool("Movable", &mMovable, false);
  mProperties[4] = P::makeBool("Image Customizable", &mImageCustomizable, false);
}

AM_View_Sticker::~AM_View_Sticker() = default;

// Gives null outside 0 to 4; the bound must agree with ownPropertyCount and the size of
// mProperties.
AM_View_Property* AM_View_Sticker::ownPropertyAt(std::int32_t index) {
  return index >= 0 && index < 5 ? &mProperties[index] : nullptr;
}

// --- description lines --------------------------------------------------------------------------

void AM_View_Sticker::readTextProperty(const char* name, std::int32_t /*id*/, const char* value) {
  if (!name || !value) return;
  // Alignment lines are taken first, under this control's own names for them, and need no further
  // look.
  if (readTextLayoutLine(name, value, "stickerTextAlignment", "stickerTextVAlignment")) return;
  const auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
  float number = 0.0f;
  // An offset that is no number, or is infinite or NaN, leaves the old one in place, so the text
  // rectangle stays finite.
  if ((is("textOffsetX") || is("textOffsetY")) && std::sscanf(value, "%f", &number) == 1 &&
      std::isfinite(number))
    (is("textOffsetX") ? mTextOffsetX : mTextOffsetY) = number;
  // Only the exact text "YES" switches a flag on. Any other value leaves the flag as it is rather
  // than clearing it.
  const bool yes = std::strcmp(value, "YES") == 0;
  if (is("movable") && yes) mMovable = true;
  if (is("textEditable") && yes) mTextEditable = true;
  if (is("imageCustomizable") && yes) mImageCustomizable = true;
}

// Writes only what differs from the initial state: flags that are on and offsets other than 0.
// Leaving out a flag that is off suits readTextProperty, which can only switch flags on.
void AM_View_Sticker::outputProperties(std::string* out) {
  if (out) {
    const char* name = getName();
    const auto flag = [&](const char* property, bool on) {
      if (on) appendPropertyLine(*out, name, property, 0, "YES");
    };
    flag("movable", mMovable);
    flag("textEditable", mTextEditable);
    flag("imageCustomizable", mImageCustomizable);
    if (mTextOffsetX != 0.0f)
      appendPropertyLine(*out, name, "textOffsetX", 0, "%f", double(mTextOffsetX));
    if (mTextOffsetY != 0.0f)
      appendPropertyLine(*out, name, "textOffsetY", 0, "%f", double(mTextOffsetY));
  }
  AM_View_FontControl::outputProperties(out);
}

// --- parameters ---------------------------------------------------------------------------------

void AM_View_Sticker::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  AM_View_FontControl::connectParameterPort(port, parameter);
  // Only the Text port sets the capacity, and only when the base class really holds this parameter
  // after the call above.
  if (port != kPortText || !parameter || getParamInfo(kPortText) != parameter) return;
  const float size = parameter->maxValue;
  // Written as a negated comparison so that NaN is refused as well. A refused size keeps the
  // former capacity.
  if (!(size >= 1.0f) || size > kMaxCapacity) return;
  const auto capacity = std::int32_t(size);
  // The buffer is replaced, and its text cleared, only when the capacity grows beyond 32. Going
  // from 256 to 100 keeps the 256 bytes, so the buffer is never smaller than a long capacity.
  if (capacity > kShortTextLimit && capacity > mCapacity)
    mLongText.assign(std::size_t(capacity), 0);
  mCapacity = capacity;
}

// Takes a new value from a parameter into the sticker's own state, then passes every port on to
// the base class. A null value changes nothing here.
void AM_View_Sticker::setParameterValue(std::int32_t port, void* value) {
  if (port == kPortText && value) {
    const auto* text = static_cast<const char*>(value);
    if (usesLongText() && !mLongText.empty()) {
      // Clearing the whole buffer first removes the tail of a longer old text and supplies the
      // terminating zero. With a capacity of 40 at most 39 bytes are copied.
      std::fill(mLongText.begin(), mLongText.end(), 0);
      // The block is the parameter's size, which may be below the buffer's.
      const std::size_t room = std::min(mLongText.size(), std::size_t(mCapacity)) - 1;
      std::memcpy(mLongText.data(), text, strnlen(text, room));
      AM_STD::debugPrintf("%s new paramLongText: '%s'\n", getName(), mLongText.data());
    } else {
      // At most the parameter's bytes, and always terminated.
      const std::size_t room = std::size_t(std::clamp(mCapacity, 1, kShortTextSize));
      std::memset(mShortText, 0, sizeof mShortText);
      std::memcpy(mShortText, text, strnlen(text, room - 1));
    }
    invalidate();
  } else if (port == kPortImageName && value) {
    if (AM_MultiFrameGraphic* all = frames()) {
      // The length is bounded because the value is a raw block that might have no terminator
      // within 255 bytes.
      const std::string name(static_cast<const char*>(value),
                             strnlen(static_cast<const char*>(value), 255));
      mPictureIndex = all->frameIndex(name.c_str());
      // An empty name that matches no frame means no picture was chosen yet: the first frame that
      // loads is taken. An unknown name that is not empty gets no such replacement.
      if (mPictureIndex < 0 && name.empty()) {
        mPictureIndex = -1;
        char frameName[256];
        for (std::int32_t i = 0; i < all->getFrameCount(); ++i) {
          all->frameName(i, frameName, sizeof frameName);
          if (!frameFailed(all->findFrame(frameName))) {
            mPictureIndex = i;
            break;
          }
          AM_STD::debugPrintf(
              "Background Image %s can not be loaded, will skip this one and try next image\n",
              frameName);
        }
      }
      if (all->getFrameCount() == 0) mPictureIndex = -1;
    }
    invalidate();
  } else if ((port == kPortX || port == kPortY) && value) {
    const float v = *static_cast<const float*>(value);
    // A value of -1 stands for "no position stored" and moves nothing. Other values are relative
    // to the pane: with the pane at x 100, a value of 40 puts the sticker at 140. Each port moves
    // one axis only.
    if (v != -1.0f && std::isfinite(v)) {
      if (AM_ViewControl* pane = parentPane()) {
        const AM_Rect& p = pane->bounds();
        if (port == kPortX)
          moveBy(p.x + v - mBounds.x, 0.0f, false, false);
        else
          moveBy(0.0f, p.y + v - mBounds.y, false, false);
      }
    }
  }
  AM_View_FontControl::setParameterValue(port, value);
}

// Replaces the short text only, with null taken as empty. The long buffer and the Text parameter
// are not touched.
void AM_View_Sticker::setText(const char* text) {
  AM_STD::copyTextToField(mShortText, sizeof mShortText, text ? text : "");
  invalidate();
}

// --- placing ------------------------------------------------------------------------------------

AM_ViewControl* AM_View_Sticker::parentPane() const {
  AM_ViewControl* parent = parentControl();
  // Null when the parent is missing or is not a pane; callers then do without the clamping and the
  // relative origin.
  return dynamic_cast<AM_View_Pane*>(parent) ? parent : nullptr;
}

// Places the sticker once. A fixed sticker just leaves the chain; a movable one is moved to its
// stored position, pushed back inside the pane and then shown.
void AM_View_Sticker::timer() {
  if (mViewMan) {
    // Taken before any move, so the area around the old place is redrawn.
    const AM_Rect around{mBounds.x - 20, mBounds.y - 20, mBounds.width + 40, mBounds.height + 40};
    viewParts()->drawing().invalidateRect(around);
  }
  if (!mMovable) {
    setInTimerChain(false);
    return;
  }
  const ParameterInfo* px = getParamInfo(kPortX);
  const ParameterInfo* py = getParamInfo(kPortY);
  if (!px || !py) {
    // Nothing will place it: it shows where its description put it.
    mMoved = true;
    AM_View_FontControl::setVisible(true, getLayerMask(), false);
    setInTimerChain(false);
    return;
  }
  // The parameters' current values (a restored preset's position), not the ports' last ones.
  AM_View_Interface* provider = viewInterface();
  const auto read = [provider](const ParameterInfo* p) {
    const auto* v = provider
                        ? static_cast<const float*>(provider->getParameterValuePointer(p->ParamID))
                        : nullptr;
    // Without a provider or a value the result is -1, which the test below treats as no position.
    return v ? *v : -1.0f;
  };
  const float x = read(px), y = read(py);
  AM_ViewControl* pane = parentPane();
  // Both coordinates must be present; with only one of them the sticker keeps its described place.
  if (x != -1.0f && y != -1.0f && std::isfinite(x) && std::isfinite(y)) {
    AM_STD::debugPrintf("AM_View_Sticker::timer x: %f, y: %f offset", double(x), double(y));
    const AM_Point origin = pane ? AM_Point{pane->bounds().x, pane->bounds().y} : AM_Point{};
    moveBy(origin.x + x - mBounds.x, origin.y + y - mBounds.y, false, false);
  }
  if (pane) {
    const AM_Rect& p = pane->bounds();
    AM_STD::debugPrintf("parentBounds %f, %f absoluteBounds %f, %f", double(p.x), double(p.y),
                        double(mBounds.x), double(mBounds.y));
    // First the right and bottom edges are pulled in: in a pane from 0 to 200, a sticker 64 wide
    // at 180 gets dx -44 and lands at 136. The left and top tests come second and win, so a
    // sticker larger than the pane lines up with its top left corner.
    float dx = 0.0f, dy = 0.0f;
    if (mBounds.x + mBounds.width > p.x + p.width) dx = p.x + p.width - (mBounds.x + mBounds.width);
    if (mBounds.y + mBounds.height > p.y + p.height)
      dy = p.y + p.height - (mBounds.y + mBounds.height);
    if (mBounds.x + dx < p.x) dx = p.x - mBounds.x;
    if (mBounds.y + dy < p.y) dy = p.y - mBounds.y;
    if (dx != 0.0f || dy != 0.0f) moveBy(dx, dy, false, false);
  }
  // From here on setVisible no longer holds the sticker back.
  mMoved = true;
  AM_View_FontControl::setVisible(true, getLayerMask(), false);
  setInTimerChain(false);
}

// Holds back a movable sticker while a whole row of siblings is being shown. A call for this
// control alone, or one in design mode, goes straight to the base class.
void AM_View_Sticker::setVisible(bool visible, std::uint32_t layerMask, bool withSiblings) {
  const bool design = (getFlags() & kFlagEditable) != 0;
  if (visible && withSiblings && mMovable && !mMoved && !design) {
    // Not shown before the timer placed it at its stored position.
    AM_View_FontControl::setVisible(false, layerMask, false);
    invalidate();
    // The base class was told to leave the siblings alone, since it was called with false, so the
    // showing is carried on to them here with the original arguments.
    if (auto* next = dynamic_cast<AM_ViewControl*>(nextSibling()))
      next->setVisible(visible, layerMask, true);
    return;
  }
  AM_View_FontControl::setVisible(visible, layerMask, withSiblings);
}

// --- mouse and keys -----------------------------------------------------------------------------

bool AM_View_Sticker::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  // A context click builds and shows the picture menu; another click records the start of a drag
  // if the sticker is movable. The menu carries the design owner tag because
  // performEditMenuCommand accepts its own commands under that tag only.
  if (modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    if (!mViewMan) return false;
    AM_IViewParts& v = *viewParts();
    v.menus().beginMenu(this, point, AM_ViewMenuItem::kDesignOwnerTag);
    if (AM_MultiFrameGraphic* all = frames()) {
      char current[256] = {}, name[256];
      if (mPictureIndex >= 0) all->frameName(mPictureIndex, current, sizeof current);
      // The limit keeps the picture commands within own numbers 9 to 40.
      const std::int32_t count = std::min(all->getFrameCount(), kMaxPictures);
      for (std::int32_t i = 0; i < count; ++i) {
        all->frameName(i, name, sizeof name);
        AM_Graphic* frame = all->findFrame(name);
        if (!dynamic_cast<AM_PngGraphic*>(frame)) {
          AM_STD::debugPrintf("not a png? how did %s get here?", name);
          // Skipping a frame does not renumber the others: the command holds the frame index, not
          // the row in the menu.
          continue;
        }
        std::string text = menuName(name);
        if (frameFailed(frame)) text += " (Format Error)";
        // Cuts to at most 94 bytes without splitting a UTF-8 character.
        text = text.substr(0, AM_STD::utf8CutLength(text, 94));
        v.menus().addMenuItem(0, pictureCommand(i), text.c_str(), 0,
                              AM_ViewMenuItem::checkedIf(std::strcmp(name, current) == 0), 0);
      }
    }
    if (mImageCustomizable) {
      v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
      v.menus().addMenuItem(0, kOpenFolder, "Open custom folder.. ", 0, AM_ViewMenuItem::kCheckBox,
                            0);
    }
    return v.menus().showMenu();
  }
  if (mMovable) {
    sDragStart = point;
    sDragBounds = mBounds;
    invalidate();
  }
  return true;
}

void AM_View_Sticker::mouseDrag(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!mMovable) return;
  // The distance counts from the start of the drag, not from the last event, so rounding to whole
  // steps does not add up. A distance of 2.6 becomes 3, and -2.6 becomes -3.
  const float dx = std::floor(point.x - sDragStart.x + 0.5f);
  const float dy = std::floor(point.y - sDragStart.y + 0.5f);
  float x = sDragBounds.x + dx, y = sDragBounds.y + dy;
  AM_ViewControl* pane = parentPane();
  if (pane) {
    const AM_Rect& p = pane->bounds();
    x = std::max(p.x, x);
    if (x + sDragBounds.width > p.x + p.width) x -= x + sDragBounds.width - (p.x + p.width);
    y = std::max(p.y, y);
    if (y + sDragBounds.height > p.y + p.height) y -= y + sDragBounds.height - (p.y + p.height);
  }
  moveBy(x - mBounds.x, y - mBounds.y, false, false);
  if (mViewMan) {
    const float grow = 50.0f * viewParts()->drawing().getScale();
    viewParts()->drawing().invalidateRect(AM_Rect{
        mBounds.x - grow, mBounds.y - grow, mBounds.width + 2 * grow, mBounds.height + 2 * grow});
  }
  // The parameters hold positions relative to the pane, the form that timer and setParameterValue
  // add the pane's origin to. Without a pane the absolute position is sent.
  float sentX = mBounds.x, sentY = mBounds.y;
  if (pane) {
    sentX -= pane->bounds().x;
    sentY -= pane->bounds().y;
  } else {
    AM_STD::debugPrintf("AM_View_Sticker::mouseDrag: NOOO parent pane??? :-o?");
  }
  setValue(kPortX, &sentX);
  setValue(kPortY, &sentY);
}

// Nothing is left to do: mouseDrag has already sent each position.
void AM_View_Sticker::mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {}

// Steps one picture up or down by the sign of the amount, passing over frames that fail to load.
// The event counts as handled even when nothing changes.
bool AM_View_Sticker::mouseWheel(float amount, std::uint32_t /*modifiers*/) {
  AM_MultiFrameGraphic* all = frames();
  if (!getParamInfo(kPortImageName) || !all) return true;
  std::int32_t step = amount > 0.0f ? 1 : amount < 0.0f ? -1 : 0;
  if (step == 0) return true;
  const std::int32_t last = std::clamp(all->getFrameCount() - 1, 0, kMaxPictures);
  std::int32_t index = mPictureIndex;
  char name[256];
  // The number of tries is bounded because failed frames at both ends could otherwise make the
  // search bounce forever.
  for (std::int32_t tries = 0; tries < 33; ++tries) {
    const std::int32_t candidate = std::clamp(index + step, 0, last);
    // Back at the current picture, either at an end of the list or after a bounce, there is
    // nothing new to show. With frame 3 the last and broken, a step up from 2 turns round at 3,
    // meets 2 again and stops.
    if (candidate == mPictureIndex) break;
    all->frameName(candidate, name, sizeof name);
    if (frameFailed(all->findFrame(name))) {
      // Bounce at the ends and go on from here.
      if (candidate == last) step = -1;
      if (candidate == 0) step = 1;
      // The search goes on from the broken frame while mPictureIndex stays put: from 1, with 2
      // broken, the next candidate is 3.
      index = candidate;
      continue;
    }
    mPictureIndex = candidate;
    sendPictureName(name);
    invalidate();
    break;
  }
  return true;
}

// Outside design mode keys belong to the base class. In design mode plus and minus change the font
// size by 1, and a size of 3 or less is not reduced further.
bool AM_View_Sticker::handleKey(std::int32_t key, std::uint32_t modifiers) {
  if (!(getFlags() & kFlagEditable)) return AM_View_FontControl::handleKey(key, modifiers);
  if (key == '+') {
    setFontSize(getFontSize() + 1.0f);
  } else if (key == '-') {
    if (getFontSize() > 3.0f) setFontSize(getFontSize() - 1.0f);
  } else {
    return false;
  }
  invalidate();
  return true;
}

void AM_View_Sticker::mouseDoubleClick(const AM_Point& /*point*/, std::uint32_t modifiers) {
  if (!mViewMan) return;
  if (getFlags() & kFlagEditable) {
    // In design mode the entry works directly on the short text, which is why receive sends
    // nothing to the parameter in that mode.
    viewParts()->textEntry().beginTextInput(this, mShortText, 32, nullptr, false);
    return;
  }
  if (modifierHeld(modifiers, AM_Modifier::kContextClick) || !mTextEditable ||
      !getParamInfo(kPortText))
    return;
  // A long text is edited in place, up to 1024 bytes. A short one is edited in mEditCopy, so the
  // shown text stays unchanged during the entry and receive sends the copy.
  if (usesLongText() && !mLongText.empty()) {
    viewParts()->textEntry().beginTextInput(this, mLongText.data(), std::min(mCapacity, 1024),
                                            nullptr, true);
  } else {
    std::memcpy(mEditCopy, mShortText, sizeof mEditCopy);
    viewParts()->textEntry().beginTextInput(
        this, mEditCopy, std::clamp(mCapacity, 1, kShortTextSize), nullptr, false);
  }
}

void AM_View_Sticker::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                              void* data) {
  // Sends the edited buffer to the Text parameter. The choice between long and short must be the
  // same as in mouseDoubleClick, or the wrong buffer would be sent.
  if (code == 67) {
    if (!(getFlags() & kFlagEditable) && getParamInfo(kPortText)) {
      if (usesLongText() && !mLongText.empty()) {
        setValue(kPortText, mLongText.data());
      } else {
        // The engine takes the whole block of the parameter's size.
        std::vector<char> block(std::size_t(std::max(mCapacity, 1)), 0);
        // The last byte of the block stays zero, so the text is terminated even when it fills the
        // parameter.
        std::memcpy(block.data(), mEditCopy, strnlen(mEditCopy, block.size() - 1));
        setValue(kPortText, block.data());
      }
    }
    invalidate();
  } else if (code == 70) {
    invalidate();
  }
  AM_View_FontControl::receive(sender, code, argument, data);
}

// --- menus --------------------------------------------------------------------------------------

std::string AM_View_Sticker::menuName(const char* frameName) {
  std::string name = frameName ? frameName : "";
  const std::size_t underscore = name.find('_');
  // The prefix goes only if it is all digits and something follows the underscore: "2a_Note.png"
  // becomes "2a_Note", and "_Note.png" becomes "_Note".
  if (underscore != std::string::npos && underscore > 0 && underscore + 1 < name.size() &&
      std::all_of(name.begin(), name.begin() + std::ptrdiff_t(underscore),
                  [](char c) { return c >= '0' && c <= '9'; }))
    name.erase(0, underscore + 1);
  // Only the last dot counts, so "3_a.b.png" becomes "a.b".
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

// Joins the path from parts that are each checked first, then compares the normalised result with
// the images folder. It only builds the path and does not look whether the folder exists.
std::string AM_View_Sticker::customFolder() const {
  AM_MultiFrameGraphic* all = frames();
  const auto images =
      mViewMan ? viewParts()->session().getPath(AM_ViewPathTable::kImages) : std::nullopt;
  if (!all || !images) return {};
  const std::string name = all->getName() ? all->getName() : "";
  const char* kind = viewParts()->session().getPathName(all->getPathIndex());
  // One plain folder name each: no separators, no "." or "..", nothing absolute.
  const auto plain = [](const std::string& n) {
    return !n.empty() && n != "." && n != ".." && n.find_first_of("/\\") == std::string::npos;
  };
  std::filesystem::path folder = *images;
  // An unusable kind is just left out of the path, whereas an unusable graphic name below ends the
  // attempt.
  if (kind && plain(kind) && std::strcmp(kind, "no path") != 0) folder /= kind;
  if (!plain(name)) {
    AM_STD::debugPrintf("%s: the graphic name '%s' leads outside the images folder; not opened",
                        getName(), name.c_str());
    return {};
  }
  folder /= name;
  const std::filesystem::path base = images->lexically_normal();
  const std::filesystem::path normal = folder.lexically_normal();
  // The folder must begin with every component of the images path. A base that ends in a separator
  // has an empty last component, which the second half of the test lets pass.
  const auto [end, rest] = std::mismatch(base.begin(), base.end(), normal.begin(), normal.end());
  if (end != base.end() && !(std::next(end) == base.end() && end->empty())) return {};
  return normal.string();
}

bool AM_View_Sticker::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  // With open false the call only asks whether there is a menu, so nothing is built.
  if (!open) return true;
  AM_IViewParts& v = *viewParts();
  beginDesignMenu(point, true);
  addFontMenuItems();
  v.menus().addMenuItem(0, kToggleMovable, "movable", 0, AM_ViewMenuItem::checkedIf(mMovable), 0);
  v.menus().addMenuItem(0, kToggleTextEditable, "text editable", 0,
                        AM_ViewMenuItem::checkedIf(mTextEditable), 0);
  v.menus().addMenuItem(0, kToggleCustomizable, "show open folder", 0,
                        AM_ViewMenuItem::checkedIf(mImageCustomizable), 0);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  const char* names[3] = {"align left", "align center", "align right"};
  // Own numbers 4, 5 and 6 stand for alignments 0, 1 and 2; performEditMenuCommand subtracts the
  // first number again.
  for (std::int32_t i = 0; i < 3; ++i)
    v.menus().addMenuItem(0, AM_MenuCommand::own(kFirstAlignmentNumber + i), names[i], 0,
                          AM_ViewMenuItem::checkedIf(alignment() == i), 0);
  return v.menus().showMenu();
}

// Carries out choices from both menus. Fixed commands are handled in the switch, picture numbers
// after it, and whatever fits neither goes to the base class.
bool AM_View_Sticker::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                             std::int32_t chosen, const AM_ViewMenuItem* item) {
  // No item, no choice, a foreign owner tag or another kind of command is not this class's
  // business.
  if (!item || chosen == 0 || ownerTag != AM_ViewMenuItem::kDesignOwnerTag ||
      !AM_MenuCommand::isKind(item->value, AM_MenuCommand::kOwn))
    return AM_View_FontControl::performEditMenuCommand(point, ownerTag, chosen, item);
  const auto word = std::uint32_t(item->value);
  const std::int32_t index = AM_MenuCommand::decode(word).argument;
  switch (word) {
    case kToggleMovable:
      mMovable = !mMovable;
      return false;
    case kToggleTextEditable:
      mTextEditable = !mTextEditable;
      return false;
    case kToggleCustomizable:
      mImageCustomizable = !mImageCustomizable;
      return false;
    case kAlignLeft:
    case AM_MenuCommand::own(kFirstAlignmentNumber + 1):
    case AM_MenuCommand::own(kFirstAlignmentNumber + 2):
      setAlignment(index - kFirstAlignmentNumber);
      invalidate();
      return false;
    case kOpenFolder: {
      // The path is worked out at the moment of the choice, and an empty one means nothing is
      // opened.
      const std::string folder = customFolder();
      if (!folder.empty() && mViewMan)
        viewParts()->session().dispatchCommand(kOpenFolderCommand, folder.c_str(), nullptr);
      return false;
    }
    default:
      break;
  }
  AM_MultiFrameGraphic* all = frames();
  // Own number 11 gives picture 2. The range test is needed because numbers outside the frames
  // also get here; those continue to the base class.
  const std::int32_t picture = index - kFirstPictureNumber;
  if (all && picture >= 0 && picture < all->getFrameCount()) {
    char name[256];
    all->frameName(picture, name, sizeof name);
    // A broken frame is refused before anything is sent, so both the parameter and the shown
    // picture keep the former choice.
    if (frameFailed(all->findFrame(name))) {
      AM_STD::debugPrintf("the image %s has failed to load. we should do something about it.",
                          name);
      return false;
    }
    sendPictureName(name);
    mPictureIndex = picture;
    invalidate();
    return false;
  }
  return AM_View_FontControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

// --- pictures and drawing -----------------------------------------------------------------------

AM_MultiFrameGraphic* AM_View_Sticker::frames() const {
  // Null when no background is set or when it is not a multi-frame graphic, so callers must test
  // the result.
  return dynamic_cast<AM_MultiFrameGraphic*>(getGraphic(kStickerBackground));
}

bool AM_View_Sticker::frameFailed(AM_Graphic* frame) {
  auto* png = dynamic_cast<AM_PngGraphic*>(frame);
  // Asking can itself trigger the loading: a frame not yet loaded is told to load, and a true
  // result from ensureLoaded counts as failure. A null frame fails the cast and counts as failed
  // too.
  return !png || (!png->isLoaded() && png->ensureLoaded());
}

void AM_View_Sticker::sendPictureName(const char* name) {
  const ParameterInfo* parameter = getParamInfo(kPortImageName);
  // The parameter's maximum serves as its size in bytes, so it must be a usable number before a
  // block is made from it.
  if (!parameter || !name || !(parameter->maxValue >= 1.0f) || parameter->maxValue > kMaxCapacity)
    return;
  std::vector<char> block(std::size_t(parameter->maxValue), 0);
  const std::string_view text(name);
  // The block is zeroed and its last byte kept free, so the name is always terminated. A name that
  // is too long is cut between UTF-8 characters.
  std::memcpy(block.data(), text.data(), AM_STD::utf8CutLength(text, block.size() - 1));
  setValue(kPortImageName, block.data());
}

// Paints the chosen frame, or the "missing" picture when the index is -1 or there is no
// background, and then the text on top.
void AM_View_Sticker::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& b = mBounds;
  selectFont(context);
  AM_Graphic* background = getGraphic(kStickerBackground);
  AM_Graphic* missing = getGraphic(kStickerMissing);
  bool drawn = false;
  if (background && mPictureIndex != -1) {
    // Frames are counted again only when the background is another object than last time.
    if (background != mCountedGraphic) {
      mCountedGraphic = background;
      auto* all = dynamic_cast<AM_MultiFrameGraphic*>(background);
      if (!all)
        AM_STD::debugPrintf("that's totally the wrong graphic type (%s)!",
                            background->getTypeName());
      mPictureCount = all ? all->getFrameCount() : 0;
    }
    // A graphic with fewer frames than before moves the index to its last frame, and the parameter
    // is told the name of the frame now shown.
    if (mPictureIndex >= mPictureCount) {
      mPictureIndex = mPictureCount - 1;
      if (mPictureIndex < 0) {
        if (missing) missing->paint(context, b, 1.0f);
        return;
      }
      if (auto* all = dynamic_cast<AM_MultiFrameGraphic*>(background)) {
        char name[256];
        all->frameName(mPictureIndex, name, sizeof name);
        sendPictureName(name);
      }
    }
    // The frame is chosen by a position from 0 to 1: picture 2 of 5 gives 2 / 4 = 0.5. The test
    // for more than one frame avoids dividing by zero.
    const float position =
        mPictureCount > 1 ? float(mPictureIndex) / float(mPictureCount - 1) : 0.0f;
    background->paint(context, b, position);
    drawn = true;
  }
  if (!drawn && missing) missing->paint(context, b, 1.0f);
  setTextPaint(context, getColour(0));
  // The offsets shift the whole text rectangle without making it smaller, so the text can reach
  // beyond the sticker's bounds.
  const AM_Rect text{b.x + mTextOffsetX, b.y + mTextOffsetY + vOffset(), b.width, b.height};
  // The wrapped text gets one and a half times the font size, cut to a whole number: size 11 gives
  // 16.
  if (usesLongText() && !mLongText.empty())
    context->drawTextWrapped(mLongText.data(), text, alignment(), std::trunc(1.5f * getFontSize()));
  else
    context->drawText(mShortText, text, alignment(), vAlignment() == AM_FontControl::kAlignCenter);
}
