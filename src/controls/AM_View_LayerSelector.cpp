/*
 * Shows one segment per layer of the first attached pane or, without a pane, per named value of
 * the bound parameter, and turns input into a layer index. Clicks and wheel steps on a selector
 * with panes go through selectOnAllPanes, which switches the panes and then sends the index plus
 * mMinimum to port 0. Values coming in through setParameterValue take the opposite way: mMinimum
 * is subtracted and the panes follow. Both directions depend on the range that
 * connectParameterPort takes from the parameter. The stored default page is kept by name and
 * becomes a value again in setLayerByName, when the view is initialized or when a default-view
 * parameter delivers -1.
 */
#include "AM_View_LayerSelector.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlChoice.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_GraphicsTypes.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_Interface.h"
#include "AM_View_KnobCommon.h"
#include "ParameterInfo.h"

namespace {

constexpr std::uint32_t kLayerSelectorIntegerTypes[] = {k_int};
// Port 0 is the only port, so the code below tests port 0 and getParamInfo(0) to learn whether the
// selector is bound.
const ParameterPortDescription kLayerSelectorPorts[] = {
    {0, "integer", 1, kLayerSelectorIntegerTypes}};
// The order must match the enum below, whose values are the slot numbers passed to getColour. A
// name has room for 31 characters and its NUL.
constexpr char kLayerSelectorColourNames[5][32] = {"Background", "Border", "Text",
                                                   "BackgroundHilite", "TextHilite"};
// Slot 0 is painted behind the segments, slot 1 over them; draw uses the bare numbers, so the
// order matters.
constexpr char kLayerSelectorGraphicNames[2][32] = {"SelectorBackground", "SelectorForeGround"};
enum {
  kLayerSelectorBackground,
  kLayerSelectorBorder,
  kLayerSelectorText,
  kBackgroundHilite,
  kTextHilite
};

// One command value serves two menus; performEditMenuCommand tells them apart by the owner tag.
constexpr std::uint32_t kSkipCommand = AM_MenuCommand::own(1);  // also "Set as Default View"
constexpr std::uint32_t kLayerSelectorVerticalCommand = AM_MenuCommand::own(2);
constexpr std::uint32_t kScrollingCommand = AM_MenuCommand::own(3);
constexpr std::uint32_t kLayerSelectorAttachCommand = AM_MenuCommand::kChooseData;
constexpr const char* kDefaultKey = "default";

// "yes" from the selector's own lines, "YES" from the property list's.
bool isYes(const char* value) { return value && strcasecmp(value, "yes") == 0; }

}  // namespace

const AM_ControlTraits AM_View_LayerSelector::kTraits{.typeName = "LayerSelector",
                                                      .designMenuOrder = 90,
                                                      .defaultWidth = 200,
                                                      .defaultHeight = 16,
                                                      .ports = kLayerSelectorPorts,
                                                      .colourSlots = kLayerSelectorColourNames,
                                                      .graphicSlots = kLayerSelectorGraphicNames};

AM_View_LayerSelector::AM_View_LayerSelector(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  mEditFlags |= kFlagOwnMouseInDesign;
  // The entries are given the addresses of the flags, so the property table works on the members
  // themselves. A further property also needs a larger mProperties, which holds just these two.
  mProperties[0] = AM_View_Property::makeBool("throughMidiLearn", &mThroughMidiLearn, false);
  mProperties[1] = AM_View_Property::makeBool("alwaysSyncToPrefs", &mAlwaysSyncToPrefs, false);
}

// --- panes and pages --------------------------------------------------------------------------

void AM_View_LayerSelector::attachPane(AM_ViewControl* pane, std::int32_t index) {
  // These cases change or empty slots without bringing a pane to the selector's page: a null pane,
  // a pane that is attached already, and an explicit slot 1 to 7 while a first pane exists.
  AM_ViewControl* first = mPanes.first();
  if (!pane || mPanes.isAttached(pane) || (index >= 1 && index < 8 && first)) {
    mPanes.attachPane(pane, index);
    invalidate();
    return;
  }
  if (!mPanes.attachPane(pane, index)) return;
  // A pane that joins shows the selector's page when it has that page.
  first = mPanes.first();
  // The first pane is read again because the attach may just have filled that slot; a pane that
  // became the first one keeps its own page. For the others the page comes from the value: with
  // mMinimum 1 and mValue 3 the new pane goes to layer 2. The index is checked against the first
  // pane's layer count, since that pane defines the pages.
  if (first && first != pane && getParamInfo(0)) {
    const std::int32_t layer = roundToInt(mValue - mMinimum);
    if (layer >= 0 && layer < first->getLayerCount() && layer != pane->getCurrentLayer())
      pane->selectLayer(layer);
  }
}

// The comparison is exact, including case, and the first of several equal names wins. No pane is
// switched directly here: the page is sent as a value, and setParameterValue is where a value
// moves the panes. With mMinimum 1, a match at index 2 sends 3.
bool AM_View_LayerSelector::setLayerByName(const char* name) {
  AM_ViewControl* first = mPanes.first();
  if (!first || !name) return false;
  for (std::int32_t i = 0; i < first->getLayerCount(); ++i) {
    const char* layer = first->getLayerName(i);
    if (!layer || std::strcmp(layer, name) != 0) continue;
    float value = float(i) + (mDefaultViewMode ? 0.0f : mMinimum);
    AM_STD::debugPrintf("%s set by name to %s", getName(), name);
    setValue(0, &value);
    return true;
  }
  return false;
}

// The selector's current name is the section, so selectors of the same name share one default
// page, and a renamed selector no longer finds the page stored under its old name.
const char* AM_View_LayerSelector::storedDefaultPage() {
  return mViewMan ? viewParts()->preferences().getPreference(getName(), kDefaultKey, 0) : nullptr;
}

// The layer's name is stored rather than its index, so the default still finds its page after
// layers are inserted or reordered. A layer that was renamed is no longer matched by
// setLayerByName.
void AM_View_LayerSelector::storeDefaultPage() {
  AM_ViewControl* first = mPanes.first();
  if (!first || !mViewMan) return;
  if (const char* name = first->getLayerName(first->getCurrentLayer()))
    viewParts()->preferences().setPreference(getName(), kDefaultKey, name, 0, 1, true);
}

// The panes are switched directly, so an unbound selector works too. They go before the value: if
// the value comes back through setParameterValue, the first pane already shows that layer and the
// method stops there.
void AM_View_LayerSelector::selectOnAllPanes(std::int32_t layer) {
  for (AM_ViewControl* pane : mPanes.panes)
    if (pane) pane->selectLayer(layer);
  if (getParamInfo(0)) {
    float value = float(layer) + mMinimum;
    setValue(0, &value);
  }
}

// --- messages and values ----------------------------------------------------------------------

void AM_View_LayerSelector::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                    void* data) {
  switch (code) {
    case AM_ViewMessage::kLayerSelected:
      // Another control may have switched the first pane, and the highlight is read from that pane
      // when drawing. The other panes do not affect what is drawn.
      if (sender && sender == static_cast<AM_Object*>(mPanes.first())) invalidate();
      break;
    case AM_ViewMessage::kControlRemoved:
      // The slot has to be given up here, because later page changes call every pane that is still
      // in a slot.
      if (mPanes.forgetPane(dynamic_cast<AM_ViewControl*>(sender))) invalidate();
      break;
    // The stored page applies only where no ordinary parameter decides the page, that is when
    // unbound or in default-view mode. With a count other than 0 it applies only if
    // alwaysSyncToPrefs is on; missing data counts as 0. The name is copied before use, so it does
    // not depend on the preferences' memory while the value is being sent.
    case AM_ViewMessage::kViewInitialized: {
      const std::int32_t openCount = data ? *static_cast<const std::int32_t*>(data) : 0;
      if (mPanes.first() && (!getParamInfo(0) || mDefaultViewMode) &&
          (openCount == 0 || mAlwaysSyncToPrefs))
        if (const char* page = storedDefaultPage()) setLayerByName(std::string(page).c_str());
      break;
    }
    default:
      break;
  }
  AM_ViewControl::receive(sender, code, argument, data);
}

void AM_View_LayerSelector::connectParameterPort(std::int32_t port,
                                                 const ParameterInfo* parameter) {
  // The range, the mode and the names are set before the base class connects the port, so a value
  // delivered from then on is converted with the new minimum. A null parameter leaves the old
  // range and names in place.
  if (port == 0 && parameter) {
    mValueNames.clear();
    if (valueKind(parameter->valueType) == k_int) {
      mMinimum = parameter->minValue;
      mMaximum = parameter->maxValue;
      mDefault = parameter->defaultValue;
      mDefaultViewMode = mMinimum == -1.0f && mDefault == -1.0f;
      if (AM_View_Interface* provider = viewInterface())
        mValueNames = provider->buildValueNameList(parameter);
      // In default-view mode -1 stands for the stored page: the segments start at 0.
      if (mDefaultViewMode) {
        // The first name belongs to -1 and must go with it, or each segment would show its
        // neighbour's text. With a range of -1 to 3 and five names plus the end mark, four names
        // for 0 to 3 and the end mark remain. The size test keeps the end mark, which valueName
        // relies on.
        mMinimum = 0.0f;
        if (mValueNames.size() > 1) mValueNames.erase(mValueNames.begin());
      }
    }
  }
  AM_ViewControl::connectParameterPort(port, parameter);
}

const char* AM_View_LayerSelector::valueName(std::int32_t index) const {
  // The last entry is the empty end mark: an index beyond the table names nothing.
  return index >= 0 && std::size_t(index) + 1 < mValueNames.size() ? mValueNames[index].data()
                                                                   : nullptr;
}

void AM_View_LayerSelector::setParameterValue(std::int32_t port, void* value) {
  if (port == 0 && value) mValue = *static_cast<const float*>(value);
  AM_ViewControl::setParameterValue(port, value);
  if (port != 0 || !value) return;
  AM_ViewControl* first = mPanes.first();
  // The value -1 asks for the stored page. If setLayerByName finds it, that call has sent the real
  // index and there is nothing left to do with -1. Without a stored or matching page the code goes
  // on, and -1 is rejected by the range test below, so the panes stay as they are.
  if (mDefaultViewMode && getParamInfo(0) && mValue == -1.0f) {
    if (const char* page = storedDefaultPage()) {
      const std::string name = page;
      AM_STD::debugPrintf("AM_View_LayerSelector %s set to %s", getName(), name.c_str());
      if (setLayerByName(name.c_str()) && first) return;
    }
  }
  if (!first) return;
  // Rounds to the nearest layer: 2.6 with mMinimum 0 gives 3, and -1 gives -1, which is refused.
  // The range is tested while the index is still a float, because converting a huge value to an
  // integer is undefined; the negated comparison also refuses NaN.
  const float index = std::floor(mValue - mMinimum + 0.5f);
  if (!(index >= 0.0f) || index >= float(first->getLayerCount())) return;
  const auto layer = std::int32_t(index);
  // Only the first pane is asked. If it already shows the layer, the other panes are not touched
  // either.
  if (layer == first->getCurrentLayer()) return;
  AM_STD::debugPrintf("%s sets pane to layer %d", getName(), layer);
  for (AM_ViewControl* pane : mPanes.panes)
    if (pane) pane->selectLayer(layer);
}

// --- the mouse --------------------------------------------------------------------------------

void AM_View_LayerSelector::mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) {
  mouseDown(point, modifiers);
}

bool AM_View_LayerSelector::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  // The position and the extent leave out a margin of one unit on each side. An extent of zero or
  // less is refused before it is used as a divisor.
  const float p = mVertical ? point.y - (mBounds.y + 1.0f) : point.x - (mBounds.x + 1.0f);
  const float e = (mVertical ? mBounds.height : mBounds.width) - 2.0f;
  if (!(e > 0.0f)) return false;
  if (AM_ViewControl* first = mPanes.first()) {
    // The menu is offered only where a default page has a use and is not already stored by each
    // click, as alwaysSyncToPrefs does. In the other cases a context click selects a page like a
    // plain click.
    if (modifierHeld(modifiers, AM_Modifier::kContextClick) &&
        (!getParamInfo(0) || mDefaultViewMode) && !mAlwaysSyncToPrefs) {
      if (mViewMan) {
        viewParts()->menus().beginMenu(this, point, 0);
        viewParts()->menus().addMenuItem(0, kSkipCommand, "Set as Default View", 0, 0, 0);
        viewParts()->menus().showMenu();
      }
      return false;
    }
    const std::int32_t n = first->getLayerCount();
    const std::int32_t c = first->getCurrentLayer();
    // With the selected layer hidden, n - 1 segments share the extent, and an index at or after
    // the current layer moves up by one. With an extent of 200, four layers and layer 1 current, a
    // click at 70 gives 70 * 3 / 200 = 1.05, so 1, which becomes layer 2.
    const bool skip = mSkipSelected && n > 1;
    auto index = std::int32_t(std::trunc(p * float(skip ? n - 1 : n) / e));
    if (mSkipSelected && index >= c) ++index;
    // Truncation turns a position just before the first segment into index 0, so p is tested as
    // well. A click on the far edge gives n and is refused.
    if (p >= 0.0f && index >= 0 && index < n) {
      selectOnAllPanes(index);
      if (mAlwaysSyncToPrefs) storeDefaultPage();
    }
    return false;
  }
  if (getParamInfo(0)) {
    // The extent is divided into one part per value: for 1 to 4 and an extent of 200, a click at
    // 120 gives 4 * 120 / 200 + 1 = 3.4, so 3. The far edge gives 5 and is limited to 4.
    float value = std::trunc((mMaximum - mMinimum + 1.0f) * p / e + mMinimum);
    value = std::max(std::min(value, mMaximum), mMinimum);
    setValue(0, &value);
  }
  return false;
}

bool AM_View_LayerSelector::mouseWheel(float amount, std::uint32_t modifiers) {
  AM_ViewControl* first = mPanes.first();
  if (!mScrolling || !first) return AM_ViewControl::mouseWheel(amount, modifiers);
  const std::int32_t n = first->getLayerCount();
  if (n < 1) return true;
  // Each wheel event moves one page, whatever its amount, and wraps around: with three layers, up
  // from layer 2 leads to 0 and down from 0 leads to 2. An amount of 0 counts as down.
  std::int32_t next = first->getCurrentLayer() + (amount > 0.0f ? 1 : -1);
  if (next >= n) next = 0;
  if (next < 0) next = n - 1;
  selectOnAllPanes(next);
  return true;
}

// --- menus ------------------------------------------------------------------------------------

bool AM_View_LayerSelector::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  AM_IViewParts& v = *viewParts();
  beginDesignMenu(point, open);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  const std::int32_t attach = v.menus().addSubMenu(0, "Attach Pane", 0, false);
  // The items carry the attach command and are recognized by it in performEditMenuCommand; they
  // are added only if the submenu was created.
  if (attach > 0) mPanes.addAttachItems(v, attach, kLayerSelectorAttachCommand);
  v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  v.menus().addMenuItem(0, kScrollingCommand, "scrolling", 0,
                        AM_ViewMenuItem::checkedIf(mScrolling), 0);
  v.menus().addMenuItem(0, kLayerSelectorVerticalCommand, "vertical", 0,
                        AM_ViewMenuItem::checkedIf(mVertical), 0);
  v.menus().addMenuItem(0, kSkipCommand, "skip selected", 0,
                        AM_ViewMenuItem::checkedIf(mSkipSelected), 0);
  // With open false the menu is built but not shown, so the caller can still add to it.
  return open ? v.menus().showMenu() : true;
}

bool AM_View_LayerSelector::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                   std::int32_t chosen,
                                                   const AM_ViewMenuItem* item) {
  if (chosen != 0 && item) {
    const auto word = std::uint32_t(item->value);
    // The design menu toggles flags and attaches panes, while the same command value under owner
    // tag 0 comes from the "Set as Default View" menu of mouseDown. Anything not handled here goes
    // to the base class.
    if (ownerTag == AM_ViewMenuItem::kDesignOwnerTag) {
      bool* flag = word == kSkipCommand                    ? &mSkipSelected
                   : word == kLayerSelectorVerticalCommand ? &mVertical
                   : word == kScrollingCommand             ? &mScrolling
                                                           : nullptr;
      if (flag) {
        *flag = !*flag;
        invalidate();
        return true;
      }
      if (word == kLayerSelectorAttachCommand && item->dataA) {
        // The menu may outlive a pane: only a pane still in the tree is taken.
        if (AM_ViewControl* pane = AM_ControlChoice::inTree(viewParts(), *item))
          attachPane(pane, -1);
        invalidate();
        return true;
      }
    } else if (ownerTag == 0 && word == kSkipCommand) {
      storeDefaultPage();
      return true;
    }
  }
  return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
}

// --- drawing ----------------------------------------------------------------------------------

void AM_View_LayerSelector::drawSegments(
    AM_Context* context, const AM_Rect& rect, std::int32_t count, std::int32_t current, bool skip,
    bool vertical, const char* (*nameOf)(const AM_View_LayerSelector&, std::int32_t)) {
  // Every colour is optional: a missing one leaves out its part of the drawing, except that the
  // highlight falls back to the border colour and the highlighted text to the normal text colour.
  AM_Colour* border = getColour(kLayerSelectorBorder);
  AM_Colour* text = getColour(kLayerSelectorText);
  AM_Colour* hiliteText = getColour(kTextHilite);
  AM_Colour* hilite = getColour(kBackgroundHilite);
  if (!hilite) hilite = border;
  // Without the selected segment the others share the whole length: with a width of 300, four
  // layers and layer 1 current, layers 0, 2 and 3 start at 0, 100 and 200. The loop skips the
  // current one without advancing the position. The return below keeps an empty list from dividing
  // by zero.
  const std::int32_t shown = skip && count >= 2 ? count - 1 : count;
  if (shown < 1) return;
  const float size = (vertical ? rect.height : rect.width) / float(shown);
  float at = vertical ? rect.y : rect.x;
  for (std::int32_t i = 0; i < count; ++i) {
    if (skip && i == current) continue;
    const AM_Rect segment =
        vertical ? AM_Rect{rect.x, at, rect.width, size} : AM_Rect{at, rect.y, size, rect.height};
    if (i == current && hilite) {
      context->setPaintColour(hilite);
      context->fillRect(segment);
    }
    if (text) {
      // The callback lets layer names and parameter value texts share this code; a null name
      // leaves the segment without text.
      if (const char* name = nameOf(*this, i)) {
        context->setPaintColour(i == current && hiliteText ? hiliteText : text);
        AM_Rect place = segment;
        place.y -= 2.0f;
        context->drawText(name, place, AM_Context::kAlignCentre, true);
      }
    }
    if (border) {
      context->setPaintColour(border);
      if (vertical)
        context->drawLine({segment.x, segment.y}, {segment.x + segment.width, segment.y}, 1.0f);
      else
        context->drawLine({segment.x, segment.y}, {segment.x, segment.y + segment.height}, 1.0f);
    }
    at += size;
  }
}

void AM_View_LayerSelector::draw(AM_Context* context) {
  if (!context) return;
  // The painting order matters: the background colour covers the background graphic, and the
  // foreground graphic comes last, over the segments.
  if (AM_Graphic* background = getGraphic(0)) background->paint(context, mBounds, 1.0f);
  if (AM_Colour* background = getColour(kLayerSelectorBackground)) {
    context->setPaintColour(background);
    context->fillRect(mBounds);
  }
  context->setFontSize(9.0f);
  const AM_Rect rect{mBounds.x + 1.5f, mBounds.y + 1.5f, mBounds.width - 3.0f,
                     mBounds.height - 3.0f};
  if (AM_Colour* border = getColour(kLayerSelectorBorder)) {
    context->setPaintColour(border);
    context->strokeRect(rect, 1.0f);
  }
  // The foreground graphic gets the selection as a fraction: layer 2 of 5 gives 2 / 4 = 0.5.
  // Taking at least 2 for the count avoids a division by zero with a single page. With neither
  // pane nor parameter the middle is used.
  float position = 0.5f;
  if (AM_ViewControl* first = mPanes.first()) {
    const std::int32_t n = first->getLayerCount();
    const std::int32_t c = first->getCurrentLayer();
    drawSegments(context, rect, n, c, mSkipSelected, mVertical,
                 [](const AM_View_LayerSelector& s, std::int32_t i) {
                   return s.mPanes.first()->getLayerName(i);
                 });
    position = float(c) / float(std::max(n, 2) - 1);
  } else if (getParamInfo(0)) {
    const float span = std::trunc(mMaximum - mMinimum + 1.0f);
    // Segments only for values that have a name (the table is bounded).
    const auto named = std::int32_t(mValueNames.empty() ? 0 : mValueNames.size() - 1);
    // The range decides the number of segments as long as each value has a name; otherwise the
    // number of names does. The range 0 to 3 with four names gives 4, the range 0 to 100 with 32
    // names gives 32.
    const std::int32_t n = span >= 1.0f && span <= float(named) ? std::int32_t(span) : named;
    const std::int32_t current = truncToInt(mValue - mMinimum);
    if (n > 0)
      drawSegments(context, rect, n, current, false, false,
                   [](const AM_View_LayerSelector& s, std::int32_t i) { return s.valueName(i); });
    position = (mValue - mMinimum) / float(std::max(n, 2) - 1);
  }
  if (AM_Graphic* foreground = getGraphic(1)) foreground->paint(context, mBounds, position);
}

// --- description lines ------------------------------------------------------------------------

void AM_View_LayerSelector::outputProperties(std::string* out) {
  AM_ViewControl::outputProperties(out);
  if (!out) return;
  mPanes.writeClientPaneLines(getName(), out);
  const struct {
    bool on;
    const char* name;
    std::int32_t id;
  } flags[] = {{mSkipSelected, "skipselected", 1},
               {mVertical, "vertical", 1},
               {mScrolling, "scrolling", 1},
               {mThroughMidiLearn, "throughMidiLearn", 0}};
  for (const auto& flag : flags)
    if (flag.on) appendPropertyLine(*out, getName(), flag.name, flag.id, "yes");
}

void AM_View_LayerSelector::setProperty(const char* name, std::int32_t id, const char* value) {
  if (!name) return AM_ViewControl::setProperty(name, id, value);
  if (std::strcmp(name, "clientpane") == 0) {
    // The id is the slot number. The pane is looked up at once, so it must exist when its line is
    // read; a line naming an unknown pane is logged and dropped, not kept for later.
    if (id < 0 || id >= LayerSelectionExtension::kSlots) return;
    AM_ViewControl* pane = findInEditor(value);
    if (pane)
      attachPane(pane, id);
    else
      AM_STD::debugPrintf("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", getName(),
                          value ? value : "");
    return;
  }
  // The id is ignored for these flags, and any value other than "yes" in upper or lower case
  // switches the flag off. Other names, alwaysSyncToPrefs among them, are passed to the base
  // class.
  bool* flag = std::strcmp(name, "skipselected") == 0       ? &mSkipSelected
               : std::strcmp(name, "vertical") == 0         ? &mVertical
               : std::strcmp(name, "scrolling") == 0        ? &mScrolling
               : std::strcmp(name, "throughMidiLearn") == 0 ? &mThroughMidiLearn
                                                            : nullptr;
  if (flag) {
    *flag = isYes(value);
    invalidate();
    return;
  }
  AM_ViewControl::setProperty(name, id, value);
}
