/*
 * Draws a one-row bar with previous and next arrows, the current preset's name, a favourite star
 * and a button that opens the browser pane, and acts on clicks on them. Presets come from the main
 * list, looked up by name, and the pane from a configured control name. A click changes the list
 * or the pane; a load is noted by presetLoaded, which moves the baseline that edited() counts
 * from. draw() records what it showed, and timer() compares that record with the present state and
 * asks for a redraw only when they differ.
 */
#include "AM_View_PresetBar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "AM_ClipScope.h"
#include "AM_Context.h"
#include "AM_ControlWalk.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_IViewParts.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMessages.h"
#include "AM_View_Interface.h"
#include "AM_View_PresetSelector.h"
#include "ModulePresetList.h"

namespace {

const char kBarColourNames[AM_View_PresetBar::kColourCount][32] = {"Background", "Border", "Text",
                                                                   "Button", "Mark"};
constexpr const char* kBrowserText = "Browser";
constexpr const char* kListName = "Presets";
// The browser button is this many bar heights wide.
constexpr float kBrowserWidth = 3.5f;

}  // namespace

const AM_ControlTraits AM_View_PresetBar::kTraits{.typeName = "PresetBar",
                                                  .designMenuOrder = 840,
                                                  .defaultWidth = 400,
                                                  .defaultHeight = 24,
                                                  .colourSlots = kBarColourNames,
                                                  .inTimerChain = true};

AM_View_PresetBar::AM_View_PresetBar(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  // Sound edits are judged by the distance from this count, so edits counted before the bar
  // existed do not mark the preset as edited through it.
  if (mViewMan) mEditsAtLoad = viewParts()->undos().soundEditCount();
}

// ---- The list and the pane

ModulePresetList* AM_View_PresetBar::list() const {
  // Looked up afresh on each call, so the bar keeps no list pointer that could go stale. The
  // result is null without a view interface, or when the named list is of another type, and
  // callers must test it.
  AM_View_Interface* vi = viewInterface();
  return vi ? dynamic_cast<ModulePresetList*>(vi->findPresetList(kListName)) : nullptr;
}

AM_ViewControl* AM_View_PresetBar::browserPane() const {
  if (mBrowserPane.empty() || !mViewMan) return nullptr;
  // The pane found by name is cached; a failed search leaves null and is repeated on the next
  // call. The bar itself is refused as its own pane, since showBrowser(false) would then hide the
  // bar.
  if (!mPane) {
    AM_ViewControl* pane = findInEditor(mBrowserPane.c_str());
    mPane = pane == this ? nullptr : pane;
  }
  return mPane;
}

void AM_View_PresetBar::clientGone(const AM_ViewControl* control) {
  // Drops the cached pointer before it can dangle; browserPane() then searches by name again.
  if (control == mPane) mPane = nullptr;
}

bool AM_View_PresetBar::browserShown() const {
  const AM_ViewControl* pane = browserPane();
  return pane && pane->isVisible(false);
}

bool AM_View_PresetBar::showBrowser(bool show) {
  AM_ViewControl* pane = browserPane();
  if (!pane) return false;
  // The pane's place is drawn again either way: hidden, what lies under it shows unchanged.
  pane->invalidate();
  pane->setVisible(show, kAllLayers, false);
  // The pane's layer shows its own children again.
  pane->send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kLayerSelected,
             pane->getCurrentLayer(), nullptr);
  if (show && pane->getPriority() && mViewMan) {
    // Out of the overlay list and in again: in front of its equals.
    viewParts()->drawing().setOverlay(pane, false);
    viewParts()->drawing().setOverlay(pane, true);
  }
  // The browser's preset lists without a bound list show the main one.
  if (show) {
    // Only preset lists that have none bound are given the main list, so a list bound elsewhere
    // keeps its binding when the browser is opened again.
    forEachControlFrom(pane->firstChildControl(), [](AM_ViewControl* control) {
      if (auto* rows = dynamic_cast<AM_View_PresetSelector*>(control); rows && !rows->list())
        rows->bindList(kListName);
    });
  }
  pane->invalidate();
  invalidate();
  return true;
}

// ---- What the bar shows

bool AM_View_PresetBar::edited() const {
  if (!mViewMan) return false;
  // The engine's mark also holds the edits of an earlier editor or of a restored project.
  AM_View_Interface* vi = viewParts()->values();
  // Either source is enough: an edit count that has moved since the baseline, or the engine's own
  // mark. Resetting the baseline alone therefore does not clear the display while the engine still
  // reports edits.
  return viewParts()->undos().soundEditCount() != mEditsAtLoad || (vi && vi->soundEdited());
}

std::string AM_View_PresetBar::shownName() const {
  const ModulePresetList* presets = list();
  if (!presets) return {};
  // No preset yet ("..."): the sound is the one the engine names "initialize" to hosts, and so
  // does the bar, whichever host or format the editor runs in.
  std::string name = presets->currentPresetName();
  if (name == "...") name = kUnnamed;
  return name + (edited() ? kEditedMark : "");
}

// Compares the drawn text with name plus mark without building a string, as it runs on every tick.
// The length test is needed: without it a drawn "Pads" with the mark would pass for "Pad" with the
// mark, since both the start and the end match.
bool AM_View_PresetBar::showsName(std::string_view name, bool edited) const {
  if (name == "...") name = kUnnamed;
  const std::string_view mark = edited ? kEditedMark : "";
  const std::string_view shown = mShownName;
  return shown.size() == name.size() + mark.size() && shown.starts_with(name) &&
         shown.ends_with(mark);
}

bool AM_View_PresetBar::favourite() const { return favourite(list()); }

bool AM_View_PresetBar::favourite(const ModulePresetList* presets) const {
  if (!presets) return false;
  const PresetListItem* current = presets->findCurrentPresetIndex().first;
  return current && current->data() && current->data()->mark >= 1;
}

// Makes the present edit count the new baseline and remembers the current preset's name and
// extension, which timer() uses to notice a change made elsewhere. Only a load by the list clears
// the engine's edited mark; with byList false that mark stays, so a restored sound that was edited
// still shows as edited.
void AM_View_PresetBar::presetLoaded(bool byList) {
  if (mViewMan) mEditsAtLoad = viewParts()->undos().soundEditCount();
  if (AM_View_Interface* vi = viewInterface(); vi && byList) vi->setSoundEdited(false);
  if (const ModulePresetList* presets = list())
    presets->copyCurrentPreset(mCurrentName, mCurrentExtension);
  invalidate();
}

void AM_View_PresetBar::toggleFavourite() {
  ModulePresetList* presets = list();
  const PresetListItem* current = presets ? presets->findCurrentPresetIndex().first : nullptr;
  if (!current || !current->data()) return;
  // A mark of 1 or more is replaced by -1 and any other by 1, so repeated clicks on an unmarked
  // preset ask for 1, -1, 1 and so on.
  presets->setFavouriteMark({current}, current->data()->mark >= 1 ? -1 : 1);
  invalidate();
}

// ---- Geometry

AM_Rect AM_View_PresetBar::partRect(Part part) const {
  // At 400 by 24 from x 0, the browser button is round(24 * 3.5) = 84 wide and starts at 316, the
  // star covers 292 to 316, the arrows 0 to 24 and 24 to 48, and the name gets the remaining 400 -
  // 72 - 84 = 244 from 48 on. In a bar too narrow for all this the name shrinks to zero width and
  // the other parts overlap.
  const float h = mBounds.height;
  const float browser = std::min(mBounds.width, std::round(h * kBrowserWidth));
  const float right = mBounds.x + mBounds.width;
  switch (part) {
    case Part::kPrevious:
      return {mBounds.x, mBounds.y, h, h};
    case Part::kNext:
      return {mBounds.x + h, mBounds.y, h, h};
    case Part::kFavourite:
      return {right - browser - h, mBounds.y, h, h};
    case Part::kBrowser:
      return {right - browser, mBounds.y, browser, h};
    case Part::kName:
      return {mBounds.x + 2.0f * h, mBounds.y, std::max(0.0f, mBounds.width - 3.0f * h - browser),
              h};
    case Part::kNone:
      break;
  }
  return {};
}

AM_View_PresetBar::Part AM_View_PresetBar::partAt(const AM_Point& point) const {
  // The first match wins, so where parts overlap in a narrow bar the arrows come before the star
  // and the browser button. Right and bottom edges are excluded: with a height of 24, x = 24
  // belongs to the next arrow alone.
  for (Part part : {Part::kPrevious, Part::kNext, Part::kName, Part::kFavourite, Part::kBrowser}) {
    const AM_Rect r = partRect(part);
    if (point.x >= r.x && point.x < r.x + r.width && point.y >= r.y && point.y < r.y + r.height)
      return part;
  }
  return Part::kNone;
}

// ---- Drawing

namespace {

// A five-pointed star inside the square.
std::array<AM_Point, 10> starPoints(const AM_Rect& square) {
  std::array<AM_Point, 10> points{};
  const float cx = square.x + square.width * 0.5f, cy = square.y + square.height * 0.53f;
  const float outer = square.height * 0.36f, inner = outer * 0.42f;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Steps of 36 degrees starting at -90, so point 0 is the top tip; even points lie on the outer
    // radius and odd ones on the inner. In a 24-unit square the radii are 8.64 and about 3.63.
    const float angle = float(i) * 0.62831853f - 1.5707963f;
    const float radius = i % 2 ? inner : outer;
    points[i] = {cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
  }
  return points;
}

// A triangle pointing left or right inside the square.
std::array<AM_Point, 3> arrowPoints(const AM_Rect& square, bool right) {
  const float cx = square.x + square.width * 0.5f, cy = square.y + square.height * 0.5f;
  const float half = square.height * 0.2f;
  // In a 24-unit square at the origin half is 4.8, so the left arrow has its tip at x = 7.2 and
  // its back at 16.8; the right arrow swaps the two.
  const float tip = right ? cx + half : cx - half, back = right ? cx - half : cx + half;
  return {AM_Point{back, cy - half}, AM_Point{tip, cy}, AM_Point{back, cy + half}};
}

}  // namespace

void AM_View_PresetBar::draw(AM_Context* context) {
  if (!context) return;
  AM_ClipScope clip(context, mBounds);
  if (AM_Colour* fill = getColour(kBackground)) {
    context->setPaintColour(fill);
    context->fillRect(mBounds);
  }
  const bool open = browserShown();
  if (AM_Colour* button = getColour(kButton)) {
    context->setPaintColour(button);
    const AM_Rect browser = partRect(Part::kBrowser);
    if (open) context->fillRect(browser);
  }
  if (AM_Colour* border = getColour(kBorder)) {
    context->setPaintColour(border);
    // The half-unit inset keeps the whole 1-unit stroke inside the bounds, as the clip would cut
    // off its outer half otherwise.
    context->strokeRect(
        {mBounds.x + 0.5f, mBounds.y + 0.5f, mBounds.width - 1.0f, mBounds.height - 1.0f}, 1.0f);
    const AM_Rect browser = partRect(Part::kBrowser);
    context->drawLine({browser.x + 0.5f, browser.y}, {browser.x + 0.5f, browser.y + browser.height},
                      1.0f);
  }
  if (AM_Colour* text = getColour(kText)) {
    for (const bool right : {false, true}) {
      const auto arrow = arrowPoints(partRect(right ? Part::kNext : Part::kPrevious), right);
      context->fillPolygonWith(arrow.data(), std::int32_t(arrow.size()), text);
    }
    context->setPaintColour(text);
    context->setFontSize(std::max(8.0f, std::round(mBounds.height * 0.5f)));
    context->drawText(shownName().c_str(), partRect(Part::kName), AM_Context::kAlignCentre, true);
    context->drawText(kBrowserText, partRect(Part::kBrowser), AM_Context::kAlignCentre, true);
    const auto star = starPoints(partRect(Part::kFavourite));
    if (favourite()) {
      context->fillPolygonWith(star.data(), std::int32_t(star.size()),
                               getColour(kMark) ? getColour(kMark) : text);
    } else {
      context->strokePolylineWith(star.data(), std::int32_t(star.size()), 1.0f, true, text);
    }
  }
  // Recorded even when a colour is missing and a part was not painted; otherwise timer() would see
  // a difference on every tick and keep asking for redraws.
  mShownName = shownName();
  mShownFavourite = favourite();
  mShownBrowser = open;
}

// ---- Gestures and ticks

bool AM_View_PresetBar::mouseDown(const AM_Point& point, std::uint32_t /*modifiers*/) {
  const Part part = partAt(point);
  // Handled before the list is fetched, so the browser can be opened and closed without a preset
  // list.
  if (part == Part::kBrowser) {
    showBrowser(!browserShown());
    return false;
  }
  ModulePresetList* presets = list();
  if (!presets) return false;
  switch (part) {
    case Part::kPrevious:
    case Part::kNext:
      // A negative answer means no preset was selected, and then the edit baseline and the
      // engine's mark must stay as they are.
      if ((part == Part::kNext ? presets->selectNextPreset() : presets->selectPreviousPreset()) >=
          0)
        presetLoaded(true);
      break;
    case Part::kFavourite:
      toggleFavourite();
      break;
    default:
      break;
  }
  return false;
}

void AM_View_PresetBar::timer() {
  // Another preset became current without a load of the list (the host's program, a state):
  // the sound is that preset's.
  const ModulePresetList* presets = list();
  if (presets) {
    presets->copyCurrentPreset(mSeenName, mSeenExtension);
    if (mSeenName != mCurrentName || mSeenExtension != mCurrentExtension) presetLoaded(false);
  }
  // Evaluated after presetLoaded may have moved the baseline, so edited() already refers to the
  // new preset. Without a list the bar shows an empty name, so any text still recorded as drawn
  // calls for a redraw.
  const bool nameMoved = presets ? !showsName(mSeenName, edited()) : !mShownName.empty();
  if (nameMoved || favourite(presets) != mShownFavourite || browserShown() != mShownBrowser)
    invalidate();
}

void AM_View_PresetBar::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                void* data) {
  // A load by the main list (its own steps, the browser's choice, a drop), also of the preset
  // that was current: the sound is that preset's again.
  if (code == PresetListMessage::kPresetsChanged && argument == 1 && data &&
      std::strcmp(static_cast<const char*>(data), kListName) == 0)
    presetLoaded(true);
  // The base class receives each message, including the ones handled above.
  AM_ViewControl::receive(sender, code, argument, data);
}

// ---- The setup

void AM_View_PresetBar::outputProperties(std::string* out) {
  if (!out) return;
  AM_ViewControl::outputProperties(out);
  // Written only when a pane is set; takeBrowserPane reads the same property name back.
  if (!mBrowserPane.empty())
    appendPropertyLine(*out, getName(), "BrowserPane", 0, "%s", mBrowserPane.c_str());
}

void AM_View_PresetBar::setProperty(const char* name, std::int32_t id, const char* value) {
  AM_ViewControl::setProperty(name, id, value);
  takeBrowserPane(name, value);
}

void AM_View_PresetBar::readExtraProperty(const char* name, std::int32_t id, const char* value) {
  AM_ViewControl::readExtraProperty(name, id, value);
  takeBrowserPane(name, value);
}

void AM_View_PresetBar::takeBrowserPane(const char* name, const char* value) {
  if (!name || !value || std::strcmp(name, "BrowserPane") != 0) return;
  mBrowserPane = value;
  // The cached pane belongs to the old name and has to go before browserPane() is called below, or
  // the old pane would be hidden instead of the new one.
  mPane = nullptr;
  // The browser starts closed: the setup shows the panel.
  if (AM_ViewControl* pane = browserPane()) pane->setVisible(false, kAllLayers, false);
}
