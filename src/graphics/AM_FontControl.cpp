/*
 * Holds the font, size, alignments and vertical offset a text control draws with, and offers them
 * as look properties, as setup text and as menu items. The property records receive the addresses
 * of the members that the setters write, so both work on one state. All controls share the font
 * list and a count of living controls that decides when it is built and cleared. A menu choice
 * returns as a command id through performMenuCommand, which applies it with the virtual setter and
 * then asks for a repaint.
 */
#include "AM_FontControl.h"

#include <cstring>

#include "AM_DebugLog.h"
#include "AM_Font.h"
#include "AM_IGraphicsRegistry.h"
#include "AM_PropertyLine.h"

namespace {

// A plain integer, so controls must be made and destroyed on one thread for the list to follow the
// count.
std::int32_t gLivingControls = 0;

const char kHorizontalNames[3][32] = {"left", "center", "right"};
const char kVerticalNames[3][32] = {"top", "center", "bottom"};

}  // namespace

AM_FontControl::AM_FontControl(AM_IGraphicsRegistry* viewManager, const AM_Rect& bounds)
    : AM_FontControl(viewManager, bounds, viewManager ? viewManager->nextInstanceNumber() : 0) {}

AM_FontControl::AM_FontControl(AM_IGraphicsRegistry* viewManager, const AM_Rect& bounds,
                               std::int32_t instanceNumber)
    : AM_GuiObject(viewManager, instanceNumber, "Font"), mBounds(bounds) {
  if (viewManager) {
    // Without a registry these reads are skipped and the member initialisers stand.
    mAlignment = viewManager->getPreferenceInt("Font", "FontAlignment", 1);
    mVAlignment = viewManager->getPreferenceInt("Font", "FontVAlignment", 1);
    mFontSize = viewManager->getPreferenceFloat("Font", "FontSize", 9.0f);
    mVOffset = viewManager->getPreferenceFloat("Font", "FontVOffset", -2.0f);
  }
  // Only a count of 0 leads here, so when the first control finds no folder, controls made while
  // it lives do not try again.
  if (gLivingControls == 0) {
    const std::string folder = viewManager ? viewManager->fontsFolder() : std::string();
    if (!folder.empty()) {
      AM_FontList::build(folder);
    } else {
      AM_STD::debugPrintf(
          "ERROR(AM_FontControl::AM_FontControl): Could not create font list, no font path set.");
    }
  }
  // Counted even when no list was built, because the destructor decrements in either case.
  ++gLivingControls;
  mProperties[0] = AM_View_Property::makeFloat("FontSize", &mFontSize, 7, 100, 9, 1);
  mProperties[1] = AM_View_Property::makeFloat("FontVOffset", &mVOffset, -20, 20, -2, 1);
  mProperties[2] =
      AM_View_Property::makeInt("FontAlignment", &mAlignment, 0, 2, 1, kHorizontalNames, 3);
  mProperties[3] =
      AM_View_Property::makeInt("FontVAlignment", &mVAlignment, 0, 2, 1, kVerticalNames, 3);
}

AM_FontControl::~AM_FontControl() {
  if (--gLivingControls == 0) AM_FontList::clear();
}

std::int32_t AM_FontControl::livingControls() { return gLivingControls; }

const char (*AM_FontControl::alignmentNames())[32] { return kHorizontalNames; }

const char (*AM_FontControl::vAlignmentNames())[32] { return kVerticalNames; }

AM_View_Property* AM_FontControl::propertyAt(std::int32_t index) {
  return index >= 0 && index < kPropertyCount ? &mProperties[index] : nullptr;
}

void AM_FontControl::writeSetupLinks(std::string* out) {
  // With no font set nothing is appended, so reading the text back leaves the reader's font as it
  // was.
  if (!out || !mFont) return;
  appendPropertyLine(*out, getName(), "font", 0, "%s", mFont->getName());
}

void AM_FontControl::readProperty(const char* name, std::int32_t /*id*/, const char* value) {
  if (!name || std::strcmp(name, "font") != 0) return;
  AM_Font* font = value && *value ? AM_FontList::find(value) : AM_FontList::first();
  // Set before the check below, so a failed lookup clears the previous font instead of keeping it.
  setFont(font);
  if (!font) AM_STD::debugPrintf("%s - Font unavailable: %s", getName(), value ? value : "");
}

void AM_FontControl::copyFontSettings(AM_FontControl& other) {
  // These four go straight into the members, past any overridden setters. Only the font goes
  // through setFont, last, when the other settings are already in place.
  other.mAlignment = mAlignment;
  other.mVAlignment = mVAlignment;
  other.mFontSize = mFontSize;
  other.mVOffset = mVOffset;
  other.setFont(mFont);
}

void AM_FontControl::addContextMenuItems(AM_IMenuBuilder& menu, bool ownMenu) {
  if (ownMenu) menu.addMenuItem(0, kOpenCommand, getName(), 0, this);
  const std::int32_t fonts = menu.addSubmenu(0, "Font");
  std::int32_t index = 0;
  // The index only makes the ids distinct: the third font gets 0x5002. Ids stay below kSizeCommand
  // for up to 4096 fonts.
  for (AM_Font* font = AM_FontList::first(); font; font = font->nextFont(), ++index) {
    AM_STD::debugPrintf("inserting %s", font->getName());
    menu.addMenuItem(fonts, kFontCommand + index, font->getName(),
                     font == mFont ? AM_IMenuBuilder::kCheckedFlag : 0, font);
  }
  const std::int32_t sizes = menu.addSubmenu(0, "Font Size");
  for (std::int32_t k = 0; k < kSizeCount; ++k) {
    char text[16];
    AM_STD::sprintf(text, "%dpx", std::int32_t(kMenuSizes[k]));
    // An exact float comparison, so a size between the entries, such as 9.5, leaves every item
    // unchecked.
    menu.addMenuItem(sizes, kSizeCommand + k, text,
                     kMenuSizes[k] == mFontSize ? AM_IMenuBuilder::kCheckedFlag : 0, nullptr);
  }
  if (ownMenu) menu.show();
}

bool AM_FontControl::performMenuCommand(std::int32_t commandId, void* data) {
  if (commandId >= kFontCommand && commandId < kSizeCommand) {
    // The item's font, if it is still in the list.
    for (AM_Font* font = AM_FontList::first(); font; font = font->nextFont()) {
      // Compares addresses and never reads through data, so an item whose font has left the list
      // ends in false.
      if (font != data) continue;
      setFont(font);
      repaint();
      return true;
    }
    return false;
  }
  // Id 0x6003 gives index 3, size 9; the last valid id is 0x600e, size 72, and 0x600f falls
  // through to false.
  if (commandId >= kSizeCommand && commandId < kSizeCommand + kSizeCount) {
    const float size = kMenuSizes[commandId - kSizeCommand];
    AM_STD::debugPrintf("oi, %s FontSize %f - %f", getName(), double(mFontSize), double(size));
    setFontSize(size);
    repaint();
    return true;
  }
  return false;
}
