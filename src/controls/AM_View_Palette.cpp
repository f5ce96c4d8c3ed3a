/*
 * Draws the first tied client's shown entries as a row or column of square cells and reports
 * clicks on them back to that client. Each drawing copies the entries anew before painting, and a
 * click is tested against the cells of the latest copy. The palette never changes an entry's state
 * itself: it hands the client the inverse of the copied one.
 */
#include "AM_View_Palette.h"

#include <algorithm>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_View_ControlsRegistrar.h"

namespace {

const char kPaletteColourNames[4][32] = {"Background", "Border", "Highlite", "Text"};
const char kPaletteGraphicNames[3][32] = {"PaletteBackground", "PaletteMin", "PaletteMax"};
constexpr float kLabelSize = 8.0f;
}  // namespace

iPaletteClient::~iPaletteClient() {
  // Without this the palette's client slots would still point at the destroyed client.
  if (AM_View_Palette* owner = palette()) owner->connectClient(this, false);
}

const AM_ControlTraits AM_View_Palette::kTraits{.typeName = "Palette",
                                                .designMenuOrder = 330,
                                                .defaultWidth = 24,
                                                .defaultHeight = 103,
                                                .caption = AM_CaptionPlacement::kCentredBelow,
                                                .colourSlots = kPaletteColourNames,
                                                .graphicSlots = kPaletteGraphicNames};

AM_View_Palette::AM_View_Palette(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ClientTiesControl(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  mProperties[0] = AM_View_Property::makeBool("Vertical", &mVertical, true);
}

AM_View_Palette::~AM_View_Palette() = default;

// --- cells --------------------------------------------------------------------------------------

void AM_View_Palette::rebuildEntries() {
  if (iPaletteClient* shown = mClients[0]) {
    mEntryCount = 0;
    // Each cell takes the strip's cross size as its side: bounds 24 wide and Vertical on give 24
    // by 24 cells at offsets 0, 24, 48 from the top.
    AM_Rect cell = mBounds;
    if (mVertical)
      cell.height = mBounds.width;
    else
      cell.width = mBounds.height;
    const PaletteEntry* entries = shown->getPaletteEntries();
    // A null array counts as empty. Hidden entries take no cell, so a cell's index can differ from
    // the entry's place in the client's array.
    for (const PaletteEntry* e = entries; e && e->identifier != 0; ++e) {
      if (!e->shown) continue;
      mEntries[mEntryCount] = {*e, cell};
      // The count is raised before the test, so the sixteenth entry is kept and nothing is written
      // beyond the array.
      if (++mEntryCount == kMaxEntries) break;
      if (mVertical)
        cell.y += mBounds.width;
      else
        cell.x += mBounds.height;
    }
  }
  invalidate();
}

bool AM_View_Palette::mouseDown(const AM_Point& point, std::uint32_t) {
  iPaletteClient* shown = mClients[0];
  if (!shown) return false;
  for (std::int32_t i = 0; i < mEntryCount; ++i) {
    const Cell& c = mEntries[i];
    if (rectContainsPoint(c.cell, point) &&
        (c.entry.kind == PaletteEntry::kToggle || c.entry.kind == PaletteEntry::kGroup))
      shown->paletteEntryClicked(c.entry.identifier, !c.entry.on);
  }
  return true;
}

void AM_View_Palette::draw(AM_Context* context) {
  if (!context) return;
  rebuildEntries();
  if (AM_Graphic* background = getGraphic(0)) background->paint(context, mBounds, 1.0f);
  paintBackdrop(context, mBounds, getColour(0), getColour(1), 1.0f);
  AM_Colour* highlite = getColour(2);
  AM_Colour* text = getColour(3);
  for (std::int32_t i = 0; i < mEntryCount; ++i) {
    const Cell& c = mEntries[i];
    if (c.entry.on && highlite) {
      context->setPaintColour(highlite);
      context->fillRect(c.cell);
    }
    if (text) {
      context->setPaintColour(text);
      context->setFontSize(kLabelSize);
      char label[33] = {};
      std::memcpy(label, c.entry.label, sizeof c.entry.label);  // a full label has no end mark
      context->drawText(label, c.cell, AM_Context::kAlignCentre, true);
    }
  }
}
