/*
 * Shows one graphic of the view's drawing list, fitted into the control over a grey background,
 * and edits its six colour adjustments. Clicks, keys, listener ports and the menu all choose the
 * graphic through setCurrentGraphic, which sends its effective adjustments to the linked controls
 * and shows its name. A change made in a linked control returns through listenerValueChanged, is
 * stored in the graphic and makes it reload. The remembered graphic may vanish from the list, so
 * the code reads it through currentGraphic. Copied adjustments live in a clipboard shared by all
 * these views.
 */
#include "AM_CompositeView.h"

#include <cmath>
#include <cstring>

#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_Modifiers.h"
#include "AM_PngGraphic.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_Slider.h"

namespace {

const std::uint32_t kCompositeStepTypes[] = {k_int};
const std::uint32_t kCompositeValueTypes[] = {k_float};
// The leading number of a port is what listenerValueChanged receives and switches on, and the
// adjustment ports follow the order of kAdjustmentRanges. Moving a port means changing both.
const ParameterPortDescription kCompositeListenPorts[AM_CompositeView::kListenPortCount] = {
    {0, "Prev Graphic", 1, kCompositeStepTypes}, {1, "Next Graphic", 1, kCompositeStepTypes},
    {2, "Background", 1, kCompositeValueTypes},  {3, "Value", 1, kCompositeValueTypes},
    {4, "Exposure", 1, kCompositeValueTypes},    {5, "Offset", 1, kCompositeValueTypes},
    {6, "Gamma", 1, kCompositeValueTypes},       {7, "Hue", 1, kCompositeValueTypes},
    {8, "Saturation", 1, kCompositeValueTypes},  {9, "Brightness", 1, kCompositeValueTypes},
};
constexpr char kCompositeColourNames[3][32] = {"CompositeViewBackground", "Text", "Highlight"};
constexpr char kCompositeGraphicNames[2][32] = {"Alpha", "Shape"};

constexpr std::int32_t kCompositeKeyPrevious = 28;
constexpr std::int32_t kCompositeKeyNext = 29;
// The menu: a graphic of the list (data: the graphic), or one of the view's own commands.
constexpr std::uint32_t kCompositeChooseGraphic =
    AM_MenuCommand::encode(AM_MenuCommand::kSetGraphic, 0);
// mouseDown wraps these numbers with AM_MenuCommand::own, and performEditMenuCommand finds them
// again as the decoded command's argument.
constexpr std::int32_t kCompositeCopyAdjustments = 1;
constexpr std::int32_t kCompositePasteAdjustments = 2;
constexpr std::int32_t kCompositeResetAdjustments = 3;
constexpr std::int32_t kCompositeCopyGraphic = 4;
constexpr std::int32_t kCompositeEditCopied = 5;

// The clipboard every composite view of the process shares (editor thread only).
float sCompositeClipboard[AM_Graphic::kAdjustmentCount] = {};
// Kept apart from the values because a copy may consist of zeros only, which is still something to
// paste.
bool sCompositeClipboardFilled = false;

}  // namespace

// Row k belongs to listener port kFirstAdjustment + k, from Exposure to Brightness.
// updateLinkedControls gives the first three numbers to a linked slider as minimum, maximum and
// default.
const std::array<AM_CompositeView::AdjustmentRange, 6> AM_CompositeView::kAdjustmentRanges{{
    {-12.0f, 12.0f, 0.0f, 0.01f},
    {-50.0f, 50.0f, 0.0f, 1.0f},
    {-2.0f, 2.0f, 0.0f, 0.01f},
    {0.0f, 360.0f, 0.0f, 1.0f},
    {-100.0f, 100.0f, 0.0f, 1.0f},
    {-100.0f, 100.0f, 0.0f, 1.0f},
}};

const AM_ControlTraits AM_CompositeView::kTraits{.typeName = "CompositeView",
                                                 .designMenuOrder = 340,
                                                 .defaultWidth = 128,
                                                 .defaultHeight = 128,
                                                 .listenerPorts = kCompositeListenPorts,
                                                 .colourSlots = kCompositeColourNames,
                                                 .graphicSlots = kCompositeGraphicNames};

AM_CompositeView::AM_CompositeView(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
}

AM_CompositeView::~AM_CompositeView() = default;

bool AM_CompositeView::hasCopiedAdjustments() { return sCompositeClipboardFilled; }

float AM_CompositeView::copiedAdjustment(std::int32_t k) {
  // An index out of range reads as 0, as does an empty clipboard; hasCopiedAdjustments tells an
  // empty one from copied zeros.
  return k >= 0 && k < AM_Graphic::kAdjustmentCount ? sCompositeClipboard[k] : 0.0f;
}

void AM_CompositeView::clearCopiedAdjustments() {
  std::memset(sCompositeClipboard, 0, sizeof sCompositeClipboard);
  sCompositeClipboardFilled = false;
}

// Gives the remembered graphic only while the drawing list still holds it, and null otherwise. Use
// this instead of mCurrent, which can outlive its graphic, for instance after a skin switch.
AM_Graphic* AM_CompositeView::currentGraphic() const {
  if (!mCurrent || !mViewMan) return nullptr;
  AM_Graphic* first = viewParts()->drawing().getGraphics();
  return first && first->listsGraphic(mCurrent) ? mCurrent : nullptr;
}

// Null is allowed: the caption is then emptied and the linked controls go to their defaults.
void AM_CompositeView::setCurrentGraphic(AM_Graphic* graphic) {
  mCurrent = graphic;
  currentChanged();
}

// Steps with wrap-around. In a list A, B, C, forward from C gives A and backward from A gives C.
// Without a current graphic, forward starts at the first and backward at the last; an empty list
// gives null.
void AM_CompositeView::stepGraphic(bool forward) {
  if (!mViewMan) return;
  AM_Graphic* first = viewParts()->drawing().getGraphics();
  AM_Graphic* current = currentGraphic();
  AM_Graphic* next = nullptr;
  if (forward) {
    next = current ? current->nextGraphic() : nullptr;
    if (!next) next = first;
  } else {
    next = current ? dynamic_cast<AM_Graphic*>(current->previousSibling()) : nullptr;
    // There is no direct way to the last graphic here, so the loop walks the whole list and next
    // keeps the last one met.
    if (!next)
      for (AM_Graphic* g = first; g; g = g->nextGraphic()) next = g;
  }
  setCurrentGraphic(next);
}

void AM_CompositeView::currentChanged() {
  updateLinkedControls();
  showGraphicName();
  invalidate();
}

void AM_CompositeView::updateLinkedControls() {
  AM_Graphic* graphic = currentGraphic();
  for (std::int32_t k = 0; k < AM_Graphic::kAdjustmentCount; ++k) {
    // Ports with nothing linked are passed over, so a design may link just some of the
    // adjustments.
    const ParameterPort* link = listenerTarget(kFirstAdjustment + k);
    if (!link || !link->control || !link->description) continue;
    const AdjustmentRange& range = kAdjustmentRanges[std::size_t(k)];
    // The range is set before the value is sent, so the slider takes the value within the right
    // limits and not those it had before.
    if (auto* slider = dynamic_cast<AM_View_Slider*>(link->control))
      slider->setRange(range.minimum, range.maximum, range.defaultValue);
    // The control shows the effective value, the graphic's own part plus that of its parents: an
    // own exposure of 0.5 under a parent with 1 shows as 1.5.
    float value = graphic ? AM_PngGraphic::sumAdjustment(graphic, k) : range.defaultValue;
    // The linked control tells its listeners, this view among them: its own change must not come
    // back as the user's (it would store the effective value as the graphic's own).
    mUpdatingLinks = true;
    link->control->setParameterValue(link->description->index, &value);
    // The guard covers only what the control reports during the call above. It must be down again
    // afterwards, or the user's own changes would be ignored too.
    mUpdatingLinks = false;
  }
}

void AM_CompositeView::showGraphicName() {
  AM_Graphic* graphic = currentGraphic();
  setCaptionText(graphic ? graphic->getName() : "");
  if (AM_ViewControl* child = firstChildControl()) child->invalidate();
}

// The graphic must not be null; the callers test it. Setting an adjustment is followed by this
// call, and paste and reset make it once after all six values, so the graphic reloads once and not
// six times.
void AM_CompositeView::adjustmentsChanged(AM_Graphic* graphic) {
  graphic->reload(false);
  graphic->graphicChanged();
}

void AM_CompositeView::listenerValueChanged(std::int32_t listenerPort, void* value) {
  const float v = value ? *static_cast<const float*>(value) : 0.0f;
  AM_STD::debugPrintf("AM_CompositeView::listenerValueChanged %d %f", int(listenerPort), double(v));
  // While updateLinkedControls is sending values, everything that comes back is dropped here,
  // before it can reach the graphic.
  if (listenerPort < 0 || listenerPort >= kListenPortCount || mUpdatingLinks) return;
  switch (listenerPort) {
    case kPrevGraphic:
      // Only a value other than 0 steps, so a button that sends 1 when pressed and 0 when released
      // moves one graphic and not two.
      if (v != 0.0f) {
        AM_STD::debugPrintf("PREVIOUS Graphic");
        stepGraphic(false);
      }
      break;
    case kNextGraphic:
      if (v != 0.0f) {
        AM_STD::debugPrintf("NEXT Graphic");
        stepGraphic(true);
      }
      break;
    case kBackground:
      mBackground = v;
      break;
    case kValue:
      mPaintValue = v;
      break;
    default:
      if (AM_Graphic* graphic = currentGraphic()) {
        // The port number becomes the adjustment's index: the first adjustment port, Exposure,
        // gives 0.
        graphic->setAdjustment(listenerPort - kFirstAdjustment, v);
        adjustmentsChanged(graphic);
      }
      break;
  }
  invalidate();
}

void AM_CompositeView::mouseDoubleClick(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
  stepGraphic(true);
}

bool AM_CompositeView::handleKey(std::int32_t key, std::uint32_t /*modifiers*/) {
  // Other keys are reported as not handled.
  if (key != kCompositeKeyPrevious && key != kCompositeKeyNext) return false;
  stepGraphic(key == kCompositeKeyNext);
  return true;
}

bool AM_CompositeView::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (!mViewMan) return false;
  if (!modifierHeld(modifiers, AM_Modifier::kContextClick)) {
    stepGraphic(true);
    return false;
  }
  AM_IViewParts& v = *viewParts();
  v.menus().beginMenu(this, point, 0);
  // The commands that work on a graphic are offered only when there is a current one; the list of
  // graphics below is offered either way, so a first choice is possible.
  if (AM_Graphic* graphic = currentGraphic()) {
    const bool adjusted = AM_PngGraphic::hasAnyAdjustment(graphic);
    // Copy and Reset need an adjusted graphic, while Paste depends only on the clipboard.
    const std::uint32_t unlessAdjusted = adjusted ? 0 : AM_ViewMenuItem::kDisabled;
    v.menus().addMenuItem(0, AM_MenuCommand::own(kCompositeCopyGraphic), "Copy Graphic", 0, 0, 0);
    v.menus().addMenuItem(0, AM_MenuCommand::own(kCompositeEditCopied), "Edit Copied", 0, 0, 0);
    v.menus().addMenuItem(0, AM_MenuCommand::own(kCompositeCopyAdjustments), "Copy Adjustments", 0,
                          unlessAdjusted, 0);
    v.menus().addMenuItem(0, AM_MenuCommand::own(kCompositePasteAdjustments), "Paste Adjustments",
                          0, sCompositeClipboardFilled ? 0 : AM_ViewMenuItem::kDisabled, 0);
    v.menus().addMenuItem(0, AM_MenuCommand::own(kCompositeResetAdjustments), "Reset Adjustments",
                          0, unlessAdjusted, 0);
    v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  }
  for (AM_Graphic* g = v.drawing().getGraphics(); g; g = g->nextGraphic())
    v.menus().addMenuItem(0, kCompositeChooseGraphic, g->getName(), 0, 0,
                          AM_ViewMenuItem::dataOf(g));
  v.menus().showMenu();
  return false;
}

void AM_CompositeView::copyAdjustments() {
  AM_Graphic* graphic = currentGraphic();
  if (!graphic) return;
  for (std::int32_t k = 0; k < AM_Graphic::kAdjustmentCount; ++k)
    sCompositeClipboard[k] = AM_PngGraphic::sumAdjustment(graphic, k);
  sCompositeClipboardFilled = true;
}

void AM_CompositeView::pasteAdjustments() {
  AM_Graphic* graphic = currentGraphic();
  if (!graphic || !sCompositeClipboardFilled) return;
  // The clipboard holds effective values: the graphic's own part is what its parents leave.
  AM_Graphic* parent = graphic->parentGraphic();
  // With a copied exposure of 1.5 and parents that add up to 0.5, the graphic's own part becomes
  // 1.0, and its sum is 1.5 again.
  for (std::int32_t k = 0; k < AM_Graphic::kAdjustmentCount; ++k)
    graphic->setAdjustment(k, sCompositeClipboard[k] - AM_PngGraphic::sumAdjustment(parent, k));
  adjustmentsChanged(graphic);
  // The values were set directly and not through the ports, so the linked controls have to be
  // told.
  updateLinkedControls();
}

void AM_CompositeView::resetAdjustments() {
  AM_Graphic* graphic = currentGraphic();
  if (!graphic) return;
  // Clears only the graphic's own part. What its parents contribute remains, and the linked
  // controls then show that and not necessarily 0.
  for (std::int32_t k = 0; k < AM_Graphic::kAdjustmentCount; ++k) graphic->setAdjustment(k, 0.0f);
  adjustmentsChanged(graphic);
  updateLinkedControls();
}

bool AM_CompositeView::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                              std::int32_t chosen, const AM_ViewMenuItem* item) {
  // Owner tag 0 is the one mouseDown gives to beginMenu. Menus with another tag, such as the
  // design menu, go to the base, as does a call without a chosen item.
  if (ownerTag != 0 || !item || chosen == 0 || !mViewMan)
    return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  const AM_MenuCommand command = AM_MenuCommand::decode(item->value);
  if (command.kind == AM_MenuCommand::kSetGraphic) {
    auto* graphic = item->dataPointer<AM_Graphic>();
    // The menu's graphic may have gone with a skin switch while the menu was open.
    AM_Graphic* first = viewParts()->drawing().getGraphics();
    // The pointer is looked up in the list before getName uses it. A graphic that has gone still
    // counts as handled, and the current one stays.
    if (!first || !first->listsGraphic(graphic)) return true;
    AM_STD::debugPrintf("setting EditGraphic: %s", graphic->getName());
    setCurrentGraphic(graphic);
    return true;
  }
  if (command.kind != AM_MenuCommand::kOwn)
    return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  switch (command.argument) {
    case kCompositeCopyAdjustments:
      copyAdjustments();
      break;
    case kCompositePasteAdjustments:
      pasteAdjustments();
      break;
    case kCompositeResetAdjustments:
      resetAdjustments();
      break;
    case kCompositeCopyGraphic:
      // The name is kept, not the pointer, so Edit Copied looks the graphic up afresh. When no
      // graphic has that name, the current one stays.
      if (AM_Graphic* graphic = currentGraphic())
        viewParts()->drawing().setCopiedGraphicName(graphic->getName());
      break;
    case kCompositeEditCopied:
      if (viewParts()->drawing().copiedGraphicName()[0])
        if (AM_Graphic* copied =
                viewParts()->graphics().findGraphic(viewParts()->drawing().copiedGraphicName()))
          setCurrentGraphic(copied);
      break;
    default:
      break;
  }
  invalidate();
  return true;
}

// Shrinks but never enlarges, keeping the proportions, and centres the result. In a 128 by 128
// view at 0, 0, a 256 by 64 graphic becomes 128 by 32 at y 48.
AM_Rect AM_CompositeView::fittedRect(float graphicWidth, float graphicHeight) const {
  float w = graphicWidth, h = graphicHeight;
  if (w > mBounds.width && w > 0.0f) {
    h = h * mBounds.width / w;
    w = mBounds.width;
  }
  // Tests the height already scaled by the step above: 256 by 512 in a 128 by 128 view is first
  // 128 by 256, then 64 by 128.
  if (h > mBounds.height && h > 0.0f) {
    w = w * mBounds.height / h;
    h = mBounds.height;
  }
  // Size and position are rounded to whole units, so the graphic's edges do not fall between them.
  w = std::floor(w + 0.5f);
  h = std::floor(h + 0.5f);
  return {std::round((mBounds.width - w) / 2.0f + mBounds.x),
          std::round((mBounds.height - h) / 2.0f + mBounds.y), w, h};
}

void AM_CompositeView::draw(AM_Context* context) {
  if (!context) return;
  // One value serves for red, green and blue, so the Background port sets a grey. It is painted
  // first and stays as the whole picture when there is no graphic.
  context->setPaintRGBA(mBackground, mBackground, mBackground, 1.0f);
  context->fillRect(mBounds);
  AM_Graphic* graphic = currentGraphic();
  if (!graphic) return;
  const float gw = graphic->getWidth(), gh = graphic->getHeight();
  // A vector shape that was never given a size has none of its own: it fills the view.
  if (!(gw > 0.0f) || !(gh > 0.0f)) {
    graphic->paint(context, mBounds, mPaintValue);
    return;
  }
  graphic->paint(context, fittedRect(gw, gh), mPaintValue);
}
