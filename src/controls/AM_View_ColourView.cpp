/*
 * Edits one colour or gradient through a pointer into the view manager's colour list and passes
 * channel changes on. validateColourChange is the hub: it feeds the followed controls, fills the
 * value info, sends message 56 and, in the main editor, lays the fields out again. mouseDown
 * builds the menu, taking in the colours' replies through receive, and performEditMenuCommand
 * carries out the choice. Renaming runs over two events: the command lends mRenameBuffer to the
 * text entry, and finishRename applies it when the finished message arrives.
 */
#include "AM_View_ColourView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_PropertyLine.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewMessages.h"
#include "AM_View_ControlsRegistrar.h"
#include "AM_View_EditMenus.h"
#include "ParameterInfo.h"

namespace {

const char kColourViewBackground[1][32] = {"Background"};
const std::uint32_t kContinuous[] = {k_float};
// The index doubles as the channel's place in the RGBA arrays of listenerValueChanged and
// validateColourChange, so the order must stay red, green, blue, alpha.
const ParameterPortDescription kListenerPorts[4] = {
    {0, "Red", 1, kContinuous},
    {1, "Green", 1, kContinuous},
    {2, "Blue", 1, kContinuous},
    {3, "Alpha", 1, kContinuous},
};
constexpr std::uint32_t kColourViewSeparator = AM_ViewMenuItem::kSeparator;
constexpr std::int32_t kColourViewDesignOwnerTag = AM_ViewMenuItem::kDesignOwnerTag;
// The colour menu: a colour offered by the colours themselves (slot 0), or the view's own commands.
constexpr std::uint32_t kChooseColour = AM_MenuCommand::encode(AM_MenuCommand::kSetColour, 0);
// Same word as kToggleMainEditor, since both menus number their own commands from 1. Only the
// owner tag tells them apart.
constexpr std::uint32_t kRenameColour = AM_MenuCommand::own(1);
constexpr std::uint32_t kNewGradient = AM_MenuCommand::own(2);
constexpr std::uint32_t kAddGradientElement = AM_MenuCommand::own(3);
constexpr std::uint32_t kDuplicateColour = AM_MenuCommand::own(4);
// The design menu's own command "MainEditor".
constexpr std::uint32_t kToggleMainEditor = AM_MenuCommand::own(1);
constexpr std::int32_t kFieldsPerRow = 5;
constexpr float kFieldSpacing = 18.0f;
constexpr std::int32_t kMaxSkips = 300;

// A colour left out of the setup counts as fixed: the pick menu does not offer it and the main
// editor's wheel steps over it.
bool isImmutable(const AM_Colour* colour) { return !colour->includeInSetup(); }

// Depth first: the colour, its elements, then the colours after it.
void refreshHSVTree(AM_Tree* node) {
  for (; node; node = node->nextSibling()) {
    // A node that is not a colour is passed over, but its children are still visited.
    if (auto* colour = dynamic_cast<AM_Colour*>(node)) colour->updateHSVFromRGB();
    if (node->firstChild()) refreshHSVTree(node->firstChild());
  }
}

}  // namespace

const AM_ControlTraits AM_View_ColourView::kTraits{.typeName = "ColourView",
                                                   .designMenuOrder = 620,
                                                   .defaultWidth = 100,
                                                   .defaultHeight = 100,
                                                   .caption = AM_CaptionPlacement::kCentredBelow,
                                                   .listenerPorts = kListenerPorts,
                                                   .colourSlots = kColourViewBackground,
                                                   .graphicSlots = kColourViewBackground};

AM_View_ColourView::AM_View_ColourView(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
}

AM_View_ColourView::~AM_View_ColourView() {
  // The text entry was given a pointer to mRenameBuffer, which dies with this view, so an entry
  // still running must be aborted first.
  if (mViewMan && viewParts()->textEntry().textEntryOwner() == this)
    viewParts()->textEntry().abortTextInput(false);
}

void AM_View_ColourView::clientGone(const AM_ViewControl* control) {
  // A null argument would otherwise equal the null control of an unbound target and detach that
  // listener.
  if (!control) return;
  if (control == mClient) mClient = nullptr;
  // A followed control that goes without the removal message (not disposed) is let go here.
  for (std::int32_t l = 0; l < getNumListenPorts(); ++l)
    if (ParameterPort* target = listenerTarget(l))
      if (target->control == control) listenToPort(l, nullptr);
}

void AM_View_ColourView::showColourName() {
  setCaptionText(mColour ? mColour->getName() : "no colour");
}

void AM_View_ColourView::announce() {
  // The slot -1 marks an announcement: a receiving colour view keeps its client and slot and takes
  // the colour only if it follows a port or is the main editor.
  if (mColour) send(0, kSelectColour, -1, mColour);
}

void AM_View_ColourView::updateHSV() {
  if (!mColour) return;
  mColour->updateHSVFromRGB();
  if (mColour->firstChild()) refreshHSVTree(mColour->firstChild());
  refreshHSVTree(mColour->nextSibling());
}

void AM_View_ColourView::fillValueInfo() {
  if (!mViewMan || !mColour) return;
  if (AM_InfoRecord* record = viewParts()->tree().getStateRecord(1)) {
    record->object = this;
    std::snprintf(record->tag, sizeof record->tag, "%s", mColour->getName());
    // The clamp keeps a channel above 1 from spilling into the neighbouring byte, and the
    // conversion cuts the fraction. Red 1, green 0.5, blue 0, alpha 1 become FF, 7F, 00, FF, shown
    // as FF7F00FF.
    auto byte = [](float c) { return std::uint32_t(std::clamp(c, 0.0f, 1.0f) * 255.0f); };
    const std::uint32_t rgba = byte(mColour->red()) << 24 | byte(mColour->green()) << 16 |
                               byte(mColour->blue()) << 8 | byte(mColour->alpha());
    std::snprintf(record->text, sizeof record->text, "RGBA: %X", unsigned(rgba));
  }
  viewParts()->tree().setStateRecordFlag(1, 1);
}

void AM_View_ColourView::validateColourChange() {
  if (!mColour) return;
  AM_STD::debugPrintf("validateColourChange()");
  float rgba[4];
  mColour->getRGBAf(rgba);
  // Ports without a target, control or description are skipped. The controls receive pointers into
  // the local array, which are good only during the call.
  for (std::int32_t l = 0; l < 4; ++l)
    if (ParameterPort* target = listenerTarget(l))
      if (target->control && target->description)
        target->control->setParameterValue(target->description->index, &rgba[l]);
  fillValueInfo();
  send(0, kColourChanged, 0, mColour);
  // Laying out on each change keeps the rows in step with the element count, for instance after a
  // gradient element is added.
  if (mMainEditor) layOutFields();
}

// Sizes the view and its parent to the row count, binds one field per row and channel, then
// unbinds and hides the rows left over. Fields are looked up by name on each call, so a clone made
// once is found and reused the next time.
void AM_View_ColourView::layOutFields() {
  AM_ViewControl* parent = parentControl();
  AM_ViewControl* root = mViewMan ? viewParts()->tree().getRoot() : nullptr;
  if (!parent || !root || !mColour) return;
  const float w = mBounds.width;
  // A gradient with more than kMaxRows elements gets fields for the first kMaxRows only.
  const std::int32_t rows = std::min(mColour->elementCount(), kMaxRows);
  // Invalidated before and after the resize, so that both the old and the new area are redrawn.
  parent->invalidate();
  // growBy is given differences, so the wanted size has the present one subtracted and a repeated
  // call with the same row count asks for no change. With a view 100 wide and 3 rows, the parent
  // is to be 256 by 348 and the view 300 high.
  parent->growBy(0.0f, 0.0f, w + 156.0f - parent->bounds().width,
                 float(rows) * w + 48.0f - parent->bounds().height, false);
  parent->invalidate();
  growBy(0.0f, 0.0f, 0.0f, float(rows) * w - mBounds.height, false);

  char name[40];
  // Each lookup leaves the name it tried in the shared buffer, and the cloning below relies on
  // that to name the new field. Rows and fields count from 1 in the names but from 0 in the loops.
  auto field = [&](std::int32_t row, std::int32_t n) {
    std::snprintf(name, sizeof name, "*i*ColSlider_%d_%d", int(row), int(n));
    return findControlByName(root, name);
  };
  // This field is the template for every clone. Without it no row is bound, but the pass that
  // hides surplus rows still runs.
  if (AM_ViewControl* first = field(1, 1)) {
    for (std::int32_t i = 0; i < rows; ++i) {
      AM_Colour* element = mColour->element(i);
      if (!element) {
        AM_STD::debugPrintf("no colour for gradient...");
        break;
      }
      for (std::int32_t j = 0; j < kFieldsPerRow; ++j) {
        AM_ViewControl* f = field(i + 1, j + 1);
        if (!f) {
          // Offsets are measured from the template: rows lie one view width apart and fields 18
          // apart within a row. With a width of 100, the third field of the second row goes 100 +
          // 36 = 136 below it.
          f = first->clone(false, nullptr, 0.0f, float(i) * w + float(j) * kFieldSpacing);
          if (!f) continue;
          f->setName(name);
        }
        // HSV mode moves only the first three fields to the numbers starting at kHue; alpha (3)
        // and location (4) keep theirs in both modes.
        const std::int32_t channel = mHsv && j < 3 ? j + AM_View_EditMenus::kHue : j;
        if (auto* edit = dynamic_cast<AM_View_EditMenus*>(f))
          edit->editColourComponent(this, element, channel);
        f->setLayerMask(1);
        f->setVisible(parent->isVisible(false), kAllLayers, false);
      }
    }
  }
  // Rows beyond the colour's are parked and hidden.
  for (std::int32_t row = rows + 1; row <= kMaxRows; ++row)
    for (std::int32_t n = 1;; ++n) {
      // The search ends at the first missing number, so the fields of a row must be numbered
      // without gaps.
      AM_ViewControl* f = field(row, n);
      if (!f) break;
      // The nulls replace the view and element this field was given while its row was in use.
      if (auto* edit = dynamic_cast<AM_View_EditMenus*>(f))
        edit->editColourComponent(nullptr, nullptr, 0);
      // Row 1 comes here only when the colour reports no elements, and keeps mask 1. Later rows
      // get 4 until the binding loop sets them back to 1.
      f->setLayerMask(row == 1 ? 1 : 4);
      f->setVisible(false, kAllLayers, false);
    }
  if (parent->isVisible(false)) parent->setVisible(true, kAllLayers, false);
}

// --- messages -----------------------------------------------------------------------------------

void AM_View_ColourView::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                 void* data) {
  switch (code) {
    case kColourChanged:
      // The null test matters: a message without data would otherwise match a view that has no
      // colour.
      if (data && data == mColour) invalidate();
      break;
    case kColourMenuAnswer: {
      auto* colour = dynamic_cast<AM_Colour*>(sender);
      if (!colour || !mViewMan) return;
      AM_STD::debugPrintf("Colour: %s", colour->getName());
      // Reply to the question mouseDown sends while its menu is open. Fixed colours and gradient
      // elements stay out of the list.
      if (!isImmutable(colour) && !colour->isElement()) {
        // The entry carries the colour's pointer. It shares its command word with "create new
        // Colour", which carries 0, and performEditMenuCommand tells the two apart by that.
        viewParts()->menus().addMenuItem(0, kChooseColour, colour->getName(), 0, 0,
                                         AM_ViewMenuItem::dataOf(colour));
        AM_STD::debugPrintf("Mutable!");
      }
      return;
    }
    case kSelectColour: {
      // A slot of 0 or more comes from a control asking to have that slot edited. Sender and slot
      // are kept so that a colour chosen later can be sent back.
      if (argument >= 0) {
        mClient = dynamic_cast<AM_ViewControl*>(sender);
        mSlot = argument;
        AM_STD::debugPrintf("%s AM_Message_ColourViewSelectColour for %s colour %d", getName(),
                            mClient ? mClient->getName() : "", int(argument));
      } else if (!followsPort() && !mMainEditor) {
        // Another view's announcement: only followers and the main editor take it.
        return;
      }
      // The cast from void* checks nothing, so the sender must pass a pointer to the AM_Colour
      // itself.
      auto* colour = static_cast<AM_Colour*>(data);
      if (colour) {
        // A main editor that follows a port refuses a fixed colour and keeps its own, which is
        // then shown and published again.
        if (!(isImmutable(colour) && followsPort() && mMainEditor)) mColour = colour;
        showColourName();
        validateColourChange();
        invalidate();
      } else if (argument == 1) {
        mColour = nullptr;
        showColourName();
        invalidate();
      }
      break;
    }
    case AM_ViewMessage::kTextInputFinished:
      // The buffer's address identifies this view's own rename among finished text inputs; a
      // nonzero argument commits it.
      if (data && data == mRenameBuffer) {
        finishRename(argument != 0);
        return;
      }
      break;
    default:
      break;
  }
  AM_ViewControl::receive(sender, code, argument, data);
}

void AM_View_ColourView::finishRename(bool commit) {
  // Cleared first, so a second finished message finds nothing to rename.
  AM_Colour* colour = mRenamed;
  mRenamed = nullptr;
  // If another colour was picked during the entry, the rename is dropped. mRenamed is only
  // compared until it is known to equal mColour, and an empty text keeps the old name.
  if (!commit || !colour || colour != mColour || !mRenameBuffer[0]) return;
  if (std::strchr(mRenameBuffer, '\'')) {
    // The GUI text has no escape for a quote: the saved colour could not be read back.
    AM_STD::debugPrintf("A colour name cannot hold \"'\": %s keeps its name", colour->getName());
    return;
  }
  colour->setName(mRenameBuffer);
  showColourName();
  invalidate();
}

void AM_View_ColourView::listenerValueChanged(std::int32_t listenerPort, void* value) {
  // Copies the colour's four channels, replaces the one that the port stands for and writes them
  // back. The value must point to a float, the type the ports declare.
  if (mColour && value && listenerPort >= 0 && listenerPort < 4) {
    float rgba[4];
    mColour->getRGBAf(rgba);
    rgba[listenerPort] = *static_cast<const float*>(value);
    mColour->setRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
    AM_STD::debugPrintf("changing ColourProperty of %s", getName());
    // Sent directly rather than through validateColourChange, which would push all four channels
    // back into the followed controls, the reporting one included.
    send(0, kColourChanged, 0, mColour);
    fillValueInfo();
  }
  invalidate();
}

// --- mouse and menus ----------------------------------------------------------------------------

bool AM_View_ColourView::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (!mViewMan) return false;
  // A plain click switches between RGB and HSV and opens no menu as long as there is a colour.
  // With no colour it goes on to the menu, as does a click with modifiers or on a follower that is
  // not the main editor.
  if (modifiers == 0 && (!followsPort() || mMainEditor)) {
    mHsv = !mHsv;
    updateHSV();
    validateColourChange();
    if (mColour) {
      announce();
      return false;
    }
  }
  AM_IViewParts& v = *viewParts();
  v.menus().beginMenu(this, point, 0);
  v.menus().addMenuItem(0, kChooseColour, "create new Colour", 0, 0, 0);
  v.menus().addMenuItem(0, kNewGradient, "create new Gradient", 0, 0, 0);
  v.menus().addMenuItem(0, 0, "-", 0, kColourViewSeparator, 0);
  // Long colour names are cut to fit these 64 bytes, which affects only the menu text.
  char text[64];
  if (mColour) {
    std::snprintf(text, sizeof text, "Duplicate %s", mColour->getName());
    v.menus().addMenuItem(0, kDuplicateColour, text, 0, 0, 0);
    std::snprintf(text, sizeof text, "Rename %s", mColour->getName());
    v.menus().addMenuItem(0, kRenameColour, text, 0, 0, 0);
    if (mColour->isGradient())
      v.menus().addMenuItem(0, kAddGradientElement, "add Gradient Element", 0, 0, 0);
  }
  v.menus().addMenuItem(0, 0, "-", 0, kColourViewSeparator, 0);
  // Must stay between beginMenu and showMenu, because the replies append their entries to the menu
  // being built.
  send(AM_ViewMessage::kGroupColours, AM_ViewMessage::kReply, kColourMenuAnswer, nullptr);
  v.menus().showMenu();
  return false;
}

bool AM_View_ColourView::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                std::int32_t chosen, const AM_ViewMenuItem* item) {
  // A menu closed without a choice counts as handled.
  if (chosen == 0 || !item) return true;
  const std::uint32_t word = std::uint32_t(item->value);
  // The owner tag has to be tested along with the word, since "Rename" has the same word under tag
  // 0.
  if (ownerTag == kColourViewDesignOwnerTag && word == kToggleMainEditor) {
    mMainEditor = !mMainEditor;
    return true;
  }
  if (ownerTag != 0 || !mViewMan)
    return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  AM_Colour* chosenColour = nullptr;
  switch (word) {
    case kChooseColour:
      // A null pointer means "create new Colour". Otherwise the entry came from a colour's reply
      // and that colour is taken as it is.
      chosenColour = item->dataPointer<AM_Colour>();
      if (!chosenColour) {
        chosenColour = new AM_Colour(graphicsRegistry(), nullptr);
        if (!viewParts()->graphics().addColour(chosenColour))
          return true;  // refused: the list deleted it
      }
      break;
    case kNewGradient: {
      chosenColour = new AM_Colour(graphicsRegistry(), "GRADIENT");
      chosenColour->setRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
      if (!viewParts()->graphics().addColour(chosenColour)) return true;
      // Made only after the list has accepted the gradient, because a refused one is already
      // deleted and could take no element. The location 1 puts the element at the far end.
      auto* element = new AM_Colour(graphicsRegistry(), nullptr);
      element->setLocation(1.0f);
      element->setElement(true);
      viewParts()->graphics().addElement(chosenColour, element);
      break;
    }
    case kDuplicateColour:
      if (!mColour) return true;
      AM_STD::debugPrintf("DUPLICATED COLOUR");
      chosenColour = new AM_Colour(*mColour, graphicsRegistry());
      AM_STD::debugPrintf("-> %s", chosenColour->getName());
      if (!viewParts()->graphics().addColour(chosenColour)) return true;
      break;
    case kRenameColour:
      if (mColour) {
        mRenamed = mColour;
        // The current name is the starting text and is edited in place; anything past 31
        // characters is cut.
        std::snprintf(mRenameBuffer, sizeof mRenameBuffer, "%s", mColour->getName());
        viewParts()->textEntry().beginTextInput(this, mRenameBuffer, sizeof mRenameBuffer,
                                                mRenameBuffer, false);
      }
      break;
    case kAddGradientElement:
      if (mColour && mColour->isGradient()) {
        auto* element = new AM_Colour(graphicsRegistry(), nullptr);
        AM_STD::debugPrintf("adding colour %s to %s", element->getName(), mColour->getName());
        element->setLocation(1.0f);
        element->setElement(true);
        viewParts()->graphics().addElement(mColour, element);
        // Gives the new element its HSV values before validateColourChange binds fields to it.
        updateHSV();
        validateColourChange();
        invalidate();
      }
      break;
    default:
      break;
  }
  // Stays null for renaming and for adding an element, which keep the edited colour.
  if (chosenColour) {
    mColour = chosenColour;
    showColourName();
    updateHSV();
    validateColourChange();
    invalidate();
    // A follower or the main editor does not announce its choice to the other views.
    if ((word == kChooseColour || word == kNewGradient) && !followsPort() && !mMainEditor)
      announce();
    // The control that last asked for a colour gets the choice, together with the slot it named.
    if ((word == kChooseColour || word == kDuplicateColour) && mClient)
      mClient->receive(this, kColourEdited, mSlot, mColour);
  }
  if (word == kChooseColour) return true;
  AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  return true;
}

bool AM_View_ColourView::buildEditMenu(const AM_Point& point, bool open) {
  if (!mViewMan) return false;
  beginDesignMenu(point, open);
  viewParts()->menus().addMenuItem(0, 0, "-", 0, kColourViewSeparator, 0);
  viewParts()->menus().addMenuItem(0, kToggleMainEditor, "MainEditor", 0,
                                   AM_ViewMenuItem::checkedIf(mMainEditor), 0);
  // With open false the entries are added but the menu is not shown here.
  return open ? viewParts()->menus().showMenu() : true;
}

AM_Colour* AM_View_ColourView::stepColour(AM_Colour* from, bool forward) {
  // Going back means walking from the first sibling until from is reached. In a list A, B, C, back
  // from C gives B; back from A and forward from C both give null, which mouseWheel turns into the
  // head.
  AM_Colour* head = viewParts()->graphics().findColour(nullptr);
  if (!from) return head;
  if (forward) return dynamic_cast<AM_Colour*>(from->nextSibling());
  AM_Tree* previous = nullptr;
  AM_Tree* node = from->parent() ? from->parent()->firstChild() : head;
  for (; node && node != from; node = node->nextSibling()) previous = node;
  return node ? dynamic_cast<AM_Colour*>(previous) : nullptr;
}

bool AM_View_ColourView::mouseWheel(float amount, std::uint32_t /*modifiers*/) {
  if (!mViewMan) return true;
  // Only the sign counts once the amount is cut to a whole number: 3.0 moves one colour, while 0.9
  // moves none but still republishes the current one.
  const std::int32_t steps = std::int32_t(amount);
  if (steps != 0) {
    const bool forward = steps > 0;
    AM_Colour* head = viewParts()->graphics().findColour(nullptr);
    AM_Colour* next = mColour ? stepColour(mColour, forward) : head;
    if (!next) next = head;
    // The main editor passes over fixed colours, at most kMaxSkips of them, which bounds the time
    // one wheel event can take.
    if (mMainEditor)
      for (std::int32_t k = 0; next && isImmutable(next) && k < kMaxSkips; ++k)
        next = stepColour(next, forward);
    if (!next) next = head;
    // Refreshes and publishes the colour being left, before the pointer moves on.
    if (mColour) {
      updateHSV();
      validateColourChange();
    }
    mColour = next;
  }
  showColourName();
  validateColourChange();
  invalidate();
  if (mColour && !followsPort()) announce();
  return true;
}

// --- drawing and description lines --------------------------------------------------------------

void AM_View_ColourView::draw(AM_Context* context) {
  if (!context) return;
  const AM_Rect inner{mBounds.x + 1.0f, mBounds.y + 1.0f, mBounds.width - 2.0f,
                      mBounds.height - 2.0f};
  if (AM_Graphic* graphic = getGraphic(0)) {
    graphic->paint(context, mBounds, 0.0f);
  } else if (inner.width > 0.0f && inner.height > 0.0f) {
    // Black fills the whole area and white two opposite quarters, so that a colour with alpha
    // below 1 lets the pattern show through. A 100 by 100 view has an inner area of 98 and
    // quarters of 49.
    context->setPaintRGBA32(0x000000FF);
    context->fillRect(inner);
    context->setPaintRGBA32(0xFFFFFFFF);
    const float hw = inner.width / 2.0f, hh = inner.height / 2.0f;
    context->fillRect({inner.x, inner.y, hw, hh});
    context->fillRect({inner.x + hw, inner.y + hh, inner.width - hw, inner.height - hh});
  }
  if (AM_Colour* background = getColour(0)) {
    context->setPaintColour(background);
    context->fillRect(inner);
  }
  if (!mColour || inner.width <= 0.0f) return;
  if (!mColour->isGradient()) {
    context->setPaintColour(mColour);
    context->fillRect(inner);
    return;
  }
  // A gradient runs left to right, one column per unit.
  const std::int32_t columns = std::max(1, std::int32_t(inner.width));
  for (std::int32_t i = 0; i < columns; ++i) {
    float rgba[4];
    // Dividing by columns - 1 makes the last column sample exactly 1: with 98 columns, column 97
    // gives 97 / 97. A single column samples 0, which avoids dividing by zero.
    mColour->sampleRGBA(columns > 1 ? float(i) / float(columns - 1) : 0.0f, rgba);
    context->setPaintRGBA(rgba[0], rgba[1], rgba[2], rgba[3]);
    // The columns share the full width, so a fractional rest leaves no gap: 98.5 units make 98
    // columns of about 1.005 each.
    context->fillRect({inner.x + float(i) * inner.width / float(columns), inner.y,
                       inner.width / float(columns), inner.height});
  }
}

void AM_View_ColourView::writeSetupLines(std::string* out) {
  AM_ViewControl::writeSetupLines(out);
  if (!out) return;
  // Saved by name, which is why finishRename refuses a quote.
  if (mColour) appendPropertyLine(*out, getName(), "editColour", 0, "%s", mColour->getName());
  if (mMainEditor) appendPropertyLine(*out, getName(), "MainEditor", 0, "YES");
}

void AM_View_ColourView::setProperty(const char* name, std::int32_t id, const char* value) {
  if (name && std::strcmp(name, "editColour") == 0) {
    // The name is looked up at once, so the colour must already be in the list when this line is
    // read. An empty value clears the edited colour.
    mColour = value && value[0] && mViewMan ? viewParts()->graphics().findColour(value) : nullptr;
    return;
  }
  if (name && std::strcmp(name, "MainEditor") == 0) {
    // The value is not read: the line's presence turns the mode on, and writeSetupLines leaves it
    // out when the mode is off.
    mMainEditor = true;
    return;
  }
  AM_ViewControl::setProperty(name, id, value);
}
