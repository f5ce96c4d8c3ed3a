/*
 * Builds a popup menu on each mouse press and carries out the item chosen from it. mouseDown packs
 * a kind and an index into the item values, and performEditMenuCommand unpacks them and acts on
 * the skins, the scale, the preferences or the gamma. Skin and scale choices are also written to
 * the two ports that the constructor connects, while smoothing goes to a preference and gamma
 * straight to the drawing part. The scale texts sit in one static table that each press rewrites
 * before the menu is shown.
 */
#include "AM_View_GSwitch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_FieldText.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewSkinList.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

const std::uint32_t kFileTypes[] = {k_chunkText};
const std::uint32_t kScaleTypes[] = {k_int};
const ParameterPortDescription kGSwitchPorts[2] = {{0, "File", 1, kFileTypes},
                                                   {1, "Scale", 1, kScaleTypes}};
const char kGSwitchColourNames[2][32] = {"Background", "Border"};
const char kGSwitchGraphicNames[1][32] = {"GSwitchBackground"};
constexpr const char* kGSwitchSizeNames[AM_View_GSwitch::kSizeCount] = {
    "70%",  "80%",  "90%",  "100%", "110%", "120%", "130%",
    "140%", "150%", "160%", "170%", "180%", "190%", "200%"};
constexpr const char* kGSwitchGammaNames[5] = {"brighter", "bright", "neutral", "dark", "darker"};
// Texts of the scale items, shared by every switch.
char sSizeTexts[AM_View_GSwitch::kSizeCount][32];

// Whether the skin is the one loaded: the same path, or for a skin named by its file alone the
// same file name.
bool isCurrentSkin(const AM_ViewAlternative& skin, const std::filesystem::path& current) {
  if (skin.path == current) return true;
  // A skin listed as "Dark.skin" matches a current path ending in "/Dark.skin". One listed with a
  // folder must match in full, so two files of the same name in different folders are not both
  // checked.
  return !skin.path.has_parent_path() && skin.path.filename() == current.filename();
}

}  // namespace

const AM_ControlTraits AM_View_GSwitch::kTraits{.typeName = "GSwitch",
                                                .designMenuOrder = 610,
                                                .defaultWidth = 16,
                                                .defaultHeight = 16,
                                                .caption = AM_CaptionPlacement::kLeftBelow,
                                                .ports = kGSwitchPorts,
                                                .colourSlots = kGSwitchColourNames,
                                                .graphicSlots = kGSwitchGraphicNames};

AM_View_GSwitch::AM_View_GSwitch(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  if (AM_View_Interface* provider = viewInterface()) {
    // The port numbers follow kGSwitchPorts: 0 carries the skin's name as text, 1 the scale row.
    // sendSkinName and the scale case write to the same numbers.
    connectParameterPort(0, provider->findParameter("PCore", "GFile"));
    connectParameterPort(1, provider->findParameter("PCore", "GScale"));
  }
}

bool AM_View_GSwitch::mouseDown(const AM_Point& point, std::uint32_t /*modifiers*/) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  v.menus().beginMenu(this, point, 0);
  std::int32_t skins = 0;
  // The list has no count here: the loop ends at the first index that gives null. That index goes
  // into the command and is looked up again when the item is chosen.
  for (; const AM_ViewAlternative* skin = v.skins().getAlternative(skins); ++skins)
    v.menus().addMenuItem(
        0, AM_MenuCommand::encode(kKindSkin, skins), skin->name.c_str(), 0,
        AM_ViewMenuItem::checkedIf(isCurrentSkin(*skin, v.skins().getCurrentSetupPath())), 0);
  if (skins > 0) {
    v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
    if (v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindSkin, kMakeDefaultIndex),
                              "make default", 0, AM_ViewMenuItem::kCheckBox, 0))
      v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  }
  const AM_ViewControl* root = v.tree().getRoot();
  const AM_Rect size = root ? root->bounds() : AM_Rect{};
  // Greyed as in the standard menu: the sizes the screen cannot show (Shift offers them all).
  const bool shift = modifierHeld(v.input().getLastModifiers(), AM_Modifier::kShift);
  // Rows count from 1 in the command and in sizeFactor, while both text tables count from 0. With
  // a root of 1200 x 600, row 14 reads "200% - 2400 x 1200"; without a root the sizes read 0 x 0.
  for (std::int32_t k = 1; k <= kSizeCount; ++k) {
    const float factor = sizeFactor(k);
    std::snprintf(sSizeTexts[k - 1], sizeof sSizeTexts[k - 1], "%s - %d x %d",
                  kGSwitchSizeNames[k - 1], int(size.width * factor), int(size.height * factor));
    // An exact comparison: a scale chosen here came from the same sizeFactor(k), and a scale
    // between two rows leaves all rows unchecked.
    std::uint32_t flags = AM_ViewMenuItem::checkedIf(v.drawing().getScale() == factor);
    if (!shift && !v.skins().fitsWorkArea(factor)) flags |= AM_ViewMenuItem::kDisabled;
    v.menus().addMenuItem(0, AM_MenuCommand::encode(kKindScale, k), sSizeTexts[k - 1], 0, flags, 0);
  }
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  const char* smoothing = v.preferences().getPreference("AllViews", "Text Antialiasing", 0);
  // Stores the default on first use. performEditMenuCommand takes a missing preference as off, so
  // without this the first choice would write "YES" again instead of switching to "NO".
  if (!smoothing) {
    v.preferences().setPreference("AllViews", "Text Antialiasing", "YES", 0, 1, true);
    smoothing = "YES";
  }
  v.menus().addMenuItem(0, kKindAntialiasing, "Text Antialiasing", 0,
                        AM_ViewMenuItem::checkedIf(std::strcmp(smoothing, "YES") == 0), 0);
  const std::int32_t gamma = v.menus().addSubMenu(0, "Gamma", 0, false);
  const std::int32_t current = v.drawing().getGraphicsGamma();
  // The handle is tested because 0 is the main menu: with no submenu the gamma names would land
  // there.
  for (std::int32_t i = 0; gamma > 0 && i < 5; ++i)
    v.menus().addMenuItem(gamma, AM_MenuCommand::encode(kKindGamma, i), kGSwitchGammaNames[i], 0,
                          AM_ViewMenuItem::checkedIf(i == current), 0);
  return v.menus().showMenu();
}

bool AM_View_GSwitch::mouseWheel(float /*amount*/, std::uint32_t /*modifiers*/) { return true; }

void AM_View_GSwitch::sendSkinName(const char* name) {
  const ParameterInfo* file = getParamInfo(0);
  // maxValue is the parameter's size in bytes. Sizes from 1 to 1048576 pass, and the negated
  // comparison also turns away NaN before the conversion to an integer.
  if (!file || !name || !(file->maxValue >= 1.0f) || file->maxValue > float(1 << 20)) return;
  // The engine takes the whole block; the name keeps whole characters and its terminator.
  std::vector<char> block(std::size_t(file->maxValue), 0);
  const std::string_view text(name);
  // One byte is held back for the zero: a 64-byte parameter takes at most 63 bytes of the name.
  const std::size_t keep = AM_STD::utf8CutLength(text, block.size() - 1);
  std::memcpy(block.data(), text.data(), keep);
  setValue(0, block.data());
}

bool AM_View_GSwitch::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                             std::int32_t chosen, const AM_ViewMenuItem* item) {
  if (!mViewMan || !item) return false;
  const auto [kind, index] = AM_MenuCommand::decode(item->value);
  // Design menu choices go to the base class, apart from two that are refused here. This must come
  // before the owner tag test below, which would drop them all.
  if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag) {
    if ((kind == kKindScale && index == 1) || kind == AM_MenuCommand::kChooseData) return false;
    return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  }
  if (ownerTag != 0 || chosen == 0) return false;
  AM_IViewParts& v = *viewParts();
  switch (kind) {
    case kKindScale: {
      if (index < 1 || index > kSizeCount) return false;
      // Row 4 is 100%, so the stored value is the distance from it: -3 for row 1 (70%), 0 for row
      // 4, 10 for row 14 (200%). The view itself gets the factor, not this number.
      float stored = float(index - 4);
      setValue(1, &stored);
      v.skins().setScale(sizeFactor(index));
      return false;
    }
    case kKindSkin: {
      // "make default" shares the skin kind, so its index is tested before being looked up as a
      // skin.
      if (index == kMakeDefaultIndex) {
        v.skins().makeCurrentSkinDefault();
        return false;
      }
      if (const AM_ViewAlternative* skin = v.skins().getAlternative(index)) {
        sendSkinName(skin->name.c_str());
        // The reload replaces this control: it runs on the next timer step.
        v.skins().requestSkin(index);
      }
      return false;
    }
    case kKindAntialiasing: {
      const char* now = v.preferences().getPreference("AllViews", "Text Antialiasing", 0);
      const bool on = now && std::strcmp(now, "YES") == 0;
      v.preferences().setPreference("AllViews", "Text Antialiasing", on ? "NO" : "YES", 0, 1, true);
      v.drawing().redrawAll();
      return false;
    }
    case kKindGamma:
      v.drawing().setGraphicsGamma(index);
      return false;
    default:
      return false;
  }
}

void AM_View_GSwitch::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect& b = mBounds;
  if (AM_Graphic* background = getGraphic(0)) background->paint(context, b, 1.0f);
  paintBackdrop(context, b, getColour(0), getColour(1), 1.0f);
}
