/*
 * Builds the editor's modal message boxes from GUI description texts and takes them from
 * construction to dismissal. Each layout joins one shared box pane description with its own block
 * of parts at start-up, and the options objects point at the finished texts. A box only stores its
 * texts when constructed; init reads the layout into the blocker pane and finds the controls by
 * name, and show and hide then work on the pointers init left. In the simple box, confirm and
 * abort set mDone, which isDone reports. hideOverlayPanes stands apart from the boxes and leaves
 * its memory to the caller.
 */
#include "AM_View_ModalMessageBox.h"

#include <cstdio>

#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_ViewControl.h"
#include "AM_ViewMan.h"
#include "AM_View_ITextControl.h"

namespace {

// init finds the blocker by this name and also passes it as the parent for the layout's box pane.
// It has to match the name of the pane that getModalBlocker makes, otherwise init logs an error
// and returns false.
constexpr const char* kBlocker = "ModalMessageBlockerPane";
// The same name is written out in boxPaneSetup and in the parent entries of the parts. If it
// changed here alone, init would neither remove an earlier box pane nor find the new one.
constexpr const char* kBoxPane = "ModalMessageBoxPane";

// The box pane every layout starts with, but for its place and its fill and frame colours;
// its parts follow it.
std::string boxPaneSetup(const char* bounds, const char* fill, const char* frame,
                         const char* parts) {
  // The fill becomes colour 0 and the frame colour 1 of the pane. The parts come after the pane's
  // own lines because they name it as their parent. They are passed as an argument for %s, so a
  // percent sign inside them is copied and not read as a format.
  return AM_STD::format(
      "CONTROL type='Pane' name='ModalMessageBoxPane' bounds='%s' parent='*placeholder*' "
      "layerMask='1'\n"
      "PROPERTY control='ModalMessageBoxPane' name='colours' id='0' value='%s'\n"
      "PROPERTY control='ModalMessageBoxPane' name='colours' id='1' value='%s'\n"
      "PROPERTY control='ModalMessageBoxPane' name='Radius' id='0' value='12.00'\n"
      "PROPERTY control='ModalMessageBoxPane' name='BlendMode' id='0' value='normal'\n"
      "PROPERTY control='ModalMessageBoxPane' name='isAboveOverlays' id='0' value='NO'\n"
      "%s",
      bounds, fill, frame, parts);
}

// The box layouts' parts. Captions of buttons are labels inside their button.
const char kOneButtonParts[] =
    "CONTROL type='Pane' name='Pane 5891' bounds='0 0 290 34' parent='ModalMessageBoxPane' "
    "layerMask='ffffffff'\n"
    "PROPERTY control='Pane 5891' name='colours' id='0' value='orange'\n"
    "PROPERTY control='Pane 5891' name='Radius' id='0' value='12.00'\n"
    "CONTROL type='Label' name='ModalMessageHeadlineLabel' bounds='10 2 270 30' "
    "parent='ModalMessageBoxPane' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageHeadlineLabel' name='colours' id='1' value='white'\n"
    "PROPERTY control='ModalMessageHeadlineLabel' name='labeltext' id='0' value='headline'\n"
    "PROPERTY control='ModalMessageHeadlineLabel' name='FontSize' id='0' value='18.00'\n"
    "CONTROL type='Label' name='ModalMessageMessageLabel' bounds='15 56 265 115' "
    "parent='ModalMessageBoxPane' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='colours' id='1' value='white'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='labeltext' id='0' "
    "value='this is an important message'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='FontSize' id='0' value='12.00'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='FontAlignment' id='0' value='0'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='FontVAlignment' id='0' value='0'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='fitTextToRect' id='0' value='yes'\n"
    "CONTROL type='Button On-Off' name='ModalMessageConfirmButton' bounds='75 180 140 30' "
    "parent='ModalMessageBoxPane' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageConfirmButton' name='colours' id='0' value='greyA0'\n"
    "PROPERTY control='ModalMessageConfirmButton' name='colours' id='2' value='none'\n"
    "PROPERTY control='ModalMessageConfirmButton' name='ActionID' id='1' value='6D6D4343'\n"
    "CONTROL type='Label' name='ModalMessageConfirmLabel' bounds='22 5 96 20' "
    "parent='ModalMessageConfirmButton' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='colours' id='1' value='trans white'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='labeltext' id='0' value='OK'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='parentLabel' id='0' value='yes'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='clickThrough' id='0' value='YES'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='FontSize' id='0' value='14.00'\n";

const char kTwoButtonParts[] =
    "CONTROL type='Pane' name='Pane 5891' bounds='0 0 290 40' parent='ModalMessageBoxPane' "
    "layerMask='ffffffff'\n"
    "PROPERTY control='Pane 5891' name='colours' id='0' value='orange'\n"
    "PROPERTY control='Pane 5891' name='Radius' id='0' value='12.00'\n"
    "CONTROL type='Label' name='ModalMessageHeadlineLabel' bounds='10 5 270 30' "
    "parent='ModalMessageBoxPane' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageHeadlineLabel' name='colours' id='1' value='white'\n"
    "PROPERTY control='ModalMessageHeadlineLabel' name='labeltext' id='0' value='headline'\n"
    "PROPERTY control='ModalMessageHeadlineLabel' name='FontSize' id='0' value='18.00'\n"
    "CONTROL type='Label' name='ModalMessageMessageLabel' bounds='15 51 260 110' "
    "parent='ModalMessageBoxPane' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='colours' id='1' value='orange'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='labeltext' id='0' "
    "value='this is an important message'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='FontSize' id='0' value='12.00'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='FontAlignment' id='0' value='0'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='FontVAlignment' id='0' value='0'\n"
    "CONTROL type='Button On-Off' name='ModalMessageAbortButton' bounds='10 180 160 30' "
    "parent='ModalMessageBoxPane' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageAbortButton' name='colours' id='0' value='orange'\n"
    "PROPERTY control='ModalMessageAbortButton' name='colours' id='2' value='none'\n"
    "PROPERTY control='ModalMessageAbortButton' name='ActionID' id='1' value='6D6D4143'\n"
    "CONTROL type='Label' name='ModalMessageAbortLabel' bounds='5 5 150 20' "
    "parent='ModalMessageAbortButton' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageAbortLabel' name='colours' id='1' value='orange'\n"
    "PROPERTY control='ModalMessageAbortLabel' name='labeltext' id='0' value='Cancel'\n"
    "PROPERTY control='ModalMessageAbortLabel' name='parentLabel' id='0' value='yes'\n"
    "PROPERTY control='ModalMessageAbortLabel' name='clickThrough' id='0' value='YES'\n"
    "PROPERTY control='ModalMessageAbortLabel' name='FontSize' id='0' value='14.00'\n"
    "CONTROL type='Button On-Off' name='ModalMessageConfirmButton' bounds='180 180 100 30' "
    "parent='ModalMessageBoxPane' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageConfirmButton' name='colours' id='0' value='greyA0'\n"
    "PROPERTY control='ModalMessageConfirmButton' name='colours' id='2' value='none'\n"
    "PROPERTY control='ModalMessageConfirmButton' name='ActionID' id='1' value='6D6D4343'\n"
    "CONTROL type='Label' name='ModalMessageConfirmLabel' bounds='2 5 96 20' "
    "parent='ModalMessageConfirmButton' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='colours' id='1' value='trans white'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='labeltext' id='0' value='Yes'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='parentLabel' id='0' value='yes'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='clickThrough' id='0' value='YES'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='FontSize' id='0' value='14.00'\n";

// Unlike the other two layouts this one has no coloured strip behind the headline and takes the
// skin's default colours. The buttons cover 19 to 105, 115 to 193 and 202 to 284 of the 298 wide
// box, so a wider caption needs the neighbours moved. The middle button's ActionID, 6D 6D 44 43,
// is "mmDC", disagree.
const char kThreeButtonParts[] =
    "CONTROL type='Label' name='ModalMessageHeadlineLabel' bounds='10 7 277 26' "
    "parent='ModalMessageBoxPane' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageHeadlineLabel' name='colours' id='1' value='defaultText'\n"
    "PROPERTY control='ModalMessageHeadlineLabel' name='labeltext' id='0' value='headline'\n"
    "CONTROL type='Label' name='ModalMessageMessageLabel' bounds='10 46 277 98' "
    "parent='ModalMessageBoxPane' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='colours' id='1' value='defaultText'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='labeltext' id='0' "
    "value='this is an important message'\n"
    "PROPERTY control='ModalMessageMessageLabel' name='fitTextToRect' id='0' value='yes'\n"
    "CONTROL type='Button On-Off' name='ModalMessageAbortButton' bounds='19 164 86 40' "
    "parent='ModalMessageBoxPane' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageAbortButton' name='colours' id='0' value='defaultBackground'\n"
    "PROPERTY control='ModalMessageAbortButton' name='colours' id='1' value='defaultBorder'\n"
    "PROPERTY control='ModalMessageAbortButton' name='colours' id='2' value='none'\n"
    "PROPERTY control='ModalMessageAbortButton' name='ActionID' id='1' value='6D6D4143'\n"
    "CONTROL type='Label' name='ModalMessageAbortLabel' bounds='6 7 74 25' "
    "parent='ModalMessageAbortButton' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageAbortLabel' name='colours' id='1' value='defaultText'\n"
    "PROPERTY control='ModalMessageAbortLabel' name='labeltext' id='0' value='Abort'\n"
    "PROPERTY control='ModalMessageAbortLabel' name='parentLabel' id='0' value='yes'\n"
    "PROPERTY control='ModalMessageAbortLabel' name='clickThrough' id='0' value='YES'\n"
    "CONTROL type='Button On-Off' name='ModalMessageDisagreeButton' bounds='115 164 78 41' "
    "parent='ModalMessageBoxPane' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageDisagreeButton' name='colours' id='0' "
    "value='defaultBackground'\n"
    "PROPERTY control='ModalMessageDisagreeButton' name='colours' id='1' value='defaultBorder'\n"
    "PROPERTY control='ModalMessageDisagreeButton' name='colours' id='2' value='none'\n"
    "PROPERTY control='ModalMessageDisagreeButton' name='ActionID' id='1' value='6D6D4443'\n"
    "CONTROL type='Label' name='ModalMessageDisagreeLabel' bounds='4 6 70 28' "
    "parent='ModalMessageDisagreeButton' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageDisagreeLabel' name='colours' id='1' value='defaultText'\n"
    "PROPERTY control='ModalMessageDisagreeLabel' name='labeltext' id='0' value='No'\n"
    "PROPERTY control='ModalMessageDisagreeLabel' name='parentLabel' id='0' value='yes'\n"
    "PROPERTY control='ModalMessageDisagreeLabel' name='clickThrough' id='0' value='YES'\n"
    "CONTROL type='Button On-Off' name='ModalMessageConfirmButton' bounds='202 163 82 42' "
    "parent='ModalMessageBoxPane' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageConfirmButton' name='colours' id='0' "
    "value='defaultBackground'\n"
    "PROPERTY control='ModalMessageConfirmButton' name='colours' id='1' value='defaultBorder'\n"
    "PROPERTY control='ModalMessageConfirmButton' name='colours' id='2' value='none'\n"
    "PROPERTY control='ModalMessageConfirmButton' name='ActionID' id='1' value='6D6D4343'\n"
    "CONTROL type='Label' name='ModalMessageConfirmLabel' bounds='4 5 76 33' "
    "parent='ModalMessageConfirmButton' layerMask='ffffffff'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='colours' id='1' value='defaultText'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='labeltext' id='0' value='Yes'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='parentLabel' id='0' value='yes'\n"
    "PROPERTY control='ModalMessageConfirmLabel' name='clickThrough' id='0' value='YES'\n";

// Made before any box opens (options below point into them).
const std::string kOneButtonSetup =
    boxPaneSetup("168 98 290 220", "grey40", "none", kOneButtonParts);
// The bounds are x, y, width and height. The position, 96 77 here, lasts only until show centres
// the box; the size, 290 by 220, is what counts and must hold the parts.
const std::string kTwoButtonSetup =
    boxPaneSetup("96 77 290 220", "grey40", "none", kTwoButtonParts);
// Slightly larger than the others, 298 by 226, and the one layout whose box pane is given a frame
// colour.
const std::string kThreeButtonSetup =
    boxPaneSetup("342 153 298 226", "defaultBackground", "defaultBorder", kThreeButtonParts);

// A null control is passed over, so show can go through its parts even when init failed to find
// some of them.
void showOne(AM_ViewControl* control) {
  if (control) control->setVisible(true, AM_ViewControl::kAllLayers, false);
}

}  // namespace

// The flags say whether the layout has an abort and a disagree button, and have to agree with its
// text. A flag set for a button that the text lacks makes init fail; a button in the text without
// its flag gets no caption from init. The pointer is taken from a string defined above in this
// same source file, and statics of one source file are initialised in order of definition, so
// these lines must stay below the strings.
const ModalMessageBoxOptions ModalMessageBoxOptions::kOneButton{0, 0, kOneButtonSetup.c_str()};
// Abort but no disagree: init looks up the abort button and its label and leaves the disagree
// pointers null.
const ModalMessageBoxOptions ModalMessageBoxOptions::kTwoButtons{1, 0, kTwoButtonSetup.c_str()};
// The one layout in which init and show handle both optional buttons.
const ModalMessageBoxOptions ModalMessageBoxOptions::kThreeButtons{1, 1, kThreeButtonSetup.c_str()};

// --- the base -----------------------------------------------------------------------------------

AM_IViewParts* AM_View_BaseModalMessageBox::viewParts() const { return mViewMan; }

// Touches no controls; that is left to init, which needs the virtual text getters of the finished
// object. The options and the view manager are kept as plain pointers and not deleted by the box,
// so both must outlive it.
AM_View_BaseModalMessageBox::AM_View_BaseModalMessageBox(std::string headline, std::string message,
                                                         std::string confirmText,
                                                         const ModalMessageBoxOptions* options,
                                                         AM_ViewMan* viewMan)
    : mOptions(options),
      mHeadline(std::move(headline)),
      mMessage(std::move(message)),
      mConfirmText(std::move(confirmText)),
      mViewMan(viewMan) {}

// A missing part sets failed and leaves it set, while a found one does not clear it. One flag can
// therefore be handed through a whole series of lookups and tested once at the end.
AM_ViewControl* AM_View_BaseModalMessageBox::findPart(const char* name, const std::string* text,
                                                      bool& failed) {
  // The search starts at the root of the editor and not at the box pane, so a control elsewhere
  // with the same name could be found instead. Part names have to be unique in the whole editor.
  AM_ViewControl* control = AM_ViewControl::findControlByName(mViewMan->getRoot(), name);
  if (!control) {
    AM_STD::debugPrintf("Error! AM_View_BaseModalMessageBox::init can't find %s", name);
    failed = true;
    return nullptr;
  }
  // A control that is found but does not implement the text interface keeps its text, and this
  // does not count as a failure.
  if (text)
    if (auto* label = dynamic_cast<AM_View_ITextControl*>(control))
      label->setControlText(text->c_str());
  return control;
}

// Must run before show, which does nothing until both panes are known. On false, the pointers to
// parts that were found stay set, so a false result does not mean that nothing was built.
bool AM_View_BaseModalMessageBox::init() {
  if (!mViewMan || !mOptions || !mViewMan->getRoot()) return false;
  // Lookups go on after a failure, so that one run logs the name of each part that is missing and
  // not just the first.
  bool failed = false;
  // Called for its effect, which is that the blocker pane exists; the pane itself is then fetched
  // by name.
  mViewMan->getModalBlocker();
  mBlockerPane = AM_ViewControl::findControlByName(mViewMan->getRoot(), kBlocker);
  if (mBlockerPane) {
    // The old box has to go before the new layout is read. Both use the same control names, and
    // with two sets in the tree a lookup could return a control of the earlier box.
    if (AM_ViewControl* old = AM_ViewControl::findControlByName(mViewMan->getRoot(), kBoxPane))
      mViewMan->deleteSubtree(old);
    // The box pane's parent is written as *placeholder* in the layout; giving the blocker's name
    // here is what places the box inside the blocker.
    mViewMan->parseSetupWithPlaceholder(mOptions->setupText, false, kBlocker);
  } else {
    AM_STD::debugPrintf("Error! AM_View_BaseModalMessageBox::init can't find %s", kBlocker);
    failed = true;
  }
  // The getters return strings by value and findPart takes pointers to them, so they are held in
  // locals. Being virtual, the getters let a derived box change a caption by overriding one,
  // without a new layout.
  const std::string abortText = getAbortText(), confirmText = getConfirmText(),
                    disagreeText = getDisagreeText(), headline = getHeadline(),
                    message = getMessage();
  mBoxPane = findPart(kBoxPane, nullptr, failed);
  // Guarded by the flag because a lookup of a button that the layout does not have would count as
  // a failure. With kOneButton this whole block is skipped.
  if (mOptions->hasAbortButton) {
    mAbortButton = findPart("ModalMessageAbortButton", nullptr, failed);
    mAbortLabel = findPart("ModalMessageAbortLabel", &abortText, failed);
  }
  mConfirmButton = findPart("ModalMessageConfirmButton", nullptr, failed);
  if (mOptions->hasDisagreeButton) {
    mDisagreeButton = findPart("ModalMessageDisagreeButton", nullptr, failed);
    mDisagreeLabel = findPart("ModalMessageDisagreeLabel", &disagreeText, failed);
  }
  mConfirmLabel = findPart("ModalMessageConfirmLabel", &confirmText, failed);
  mHeadlineLabel = findPart("ModalMessageHeadlineLabel", &headline, failed);
  mMessageLabel = findPart("ModalMessageMessageLabel", &message, failed);
  if (!mMessageLabel) return false;
  // True when the blocker and the parts this layout calls for were found, whether or not their
  // captions could be set.
  return !failed;
}

void AM_View_BaseModalMessageBox::show() {
  // init sets mBoxPane after it has checked mOptions, so a box that gets past this line has its
  // options and they can be read below without a test.
  if (!mBlockerPane || !mBoxPane || !mViewMan) return;
  // Centred in the blocker, whatever the layout says.
  const AM_Rect& blocker = mBlockerPane->bounds();
  const AM_Rect& box = mBoxPane->bounds();
  // Half the blocker's size less half the box's, from the blocker's corner. A 290 by 220 box in a
  // blocker at 0 0 of 1000 by 800 goes to x = 500 - 145 = 355 and y = 400 - 110 = 290.
  mBoxPane->moveTo({blocker.x + blocker.width * 0.5f - box.width * 0.5f,
                    blocker.y + blocker.height * 0.5f - box.height * 0.5f},
                   false);
  showOne(mBoxPane);
  for (AM_ViewControl* control : {mConfirmButton, mConfirmLabel, mHeadlineLabel, mMessageLabel})
    showOne(control);
  // Without the flag these pointers are still null. The test keeps show in step with the lookups
  // in init.
  if (mOptions->hasAbortButton) {
    showOne(mAbortButton);
    showOne(mAbortLabel);
  }
  if (mOptions->hasDisagreeButton) {
    showOne(mDisagreeLabel);
    showOne(mDisagreeButton);
  }
  showOne(mBlockerPane);
  // Taking the blocker out and putting it in again enters it afresh, even if it was in the overlay
  // list already. A blocker with priority 0 is not handled as an overlay, so the list is left
  // alone.
  if (mBlockerPane->getPriority()) {
    mViewMan->setOverlay(mBlockerPane, false);
    mViewMan->setOverlay(mBlockerPane, true);
  }
}

// The box pane is not deleted here. One that is still in the blocker is removed by the init of the
// next box.
void AM_View_BaseModalMessageBox::hide() {
  if (!mBlockerPane || !mViewMan) return;
  mBlockerPane->setVisible(false, AM_ViewControl::kAllLayers, false);
  if (mBlockerPane->getPriority()) mViewMan->setOverlay(mBlockerPane, false);
}

// --- the boxes
// ------------------------------------------------------------------------------------

AM_View_SimpleMessageBox::AM_View_SimpleMessageBox(AM_ViewMan* viewMan, std::string headline,
                                                   std::string message)
    : AM_View_BaseModalMessageBox(std::move(headline), std::move(message), "OK",
                                  &ModalMessageBoxOptions::kOneButton, viewMan) {}

// Only marks the box as done. Hiding the panes is the work of close, which the view manager calls
// after passing on the command.
void AM_View_SimpleMessageBox::onConfirmButtonClicked() {
  AM_STD::debugPrintf("onConfirmButtonClicked");
  mDone = 1;
}

// This layout has no abort button, but an abort can still arrive as a command, and then it ends
// the box just as confirm does.
void AM_View_SimpleMessageBox::onAbortButtonClicked() {
  AM_STD::debugPrintf("onAbortButtonClicked");
  mDone = 1;
}

// There is no disagree button in the one-button layout, so this leaves mDone alone and the box
// stays open.
void AM_View_SimpleMessageBox::onDisagreeButtonClicked() {
  AM_STD::debugPrintf("onDisagreeButtonClicked");
}

// The sample count is part of the wording and not taken from the setting, so a change of the
// default has to be made here too.
const char AM_View_BaseLatencyEmergencyMessageBox::kMessage[] =
    "'Base Latency' was reset to the default setting of '16 samples' due to your host sending "
    "irregular buffer sizes.\n\nFor more information refer to the manual section Configuration "
    "> Audio > Base Latency\n";

// The array is turned into a string for the base, so the box holds its own copy of the text.
AM_View_BaseLatencyEmergencyMessageBox::AM_View_BaseLatencyEmergencyMessageBox(AM_ViewMan* viewMan)
    : AM_View_SimpleMessageBox(viewMan, "Base Latency Reset", kMessage) {}

namespace {

// A free function, so that the constructor below can call it for a base argument, before any part
// of the object exists.
std::string wavetableMissingText(const char* fileName) {
  char text[1024];
  // snprintf stops at the buffer's size and still ends the text with a zero. An overlong file name
  // therefore costs the end of the message and does not overrun the buffer. A null name gives
  // empty quotes.
  std::snprintf(text, sizeof text,
                "Wavetable file '%s' could not be found in preset or wavetable directory. Maybe "
                "it was moved or renamed.\nPlease check wavetable settings.",
                fileName ? fileName : "");
  // The return type makes a string from the buffer, so nothing points at the local array
  // afterwards.
  return text;
}

}  // namespace

AM_View_WavetableFileMissingMessageBox::AM_View_WavetableFileMissingMessageBox(AM_ViewMan* viewMan,
                                                                               const char* fileName)
    : AM_View_SimpleMessageBox(viewMan, "File Missing", wavetableMissingText(fileName)) {}

// --- overlay panes
// --------------------------------------------------------------------------------

void hideOverlayPanes(std::uint8_t (&memory)[3], bool hide, AM_ViewMan* viewMan) {
  // The position in this table is the index into memory: 0 GeneralLinkOVL, 1 PresetBrowserOVL, 2
  // TagPane. Reordering it between a hide and the matching show would bring back the wrong panes.
  static const char* const kPanes[3] = {"GeneralLinkOVL", "PresetBrowserOVL", "TagPane"};
  AM_ViewControl* root = viewMan ? viewMan->getRoot() : nullptr;
  for (std::int32_t i = 0; i < 3; ++i) {
    AM_ViewControl* pane = AM_ViewControl::findControlByName(root, kPanes[i]);
    // A pane that is absent keeps whatever mark it had, and the remaining ones are still handled.
    if (!pane) continue;
    // Only a pane that this call really hides is marked. If just PresetBrowserOVL is visible,
    // memory goes from {0,0,0} to {0,1,0}. A second hide finds it hidden already and leaves the
    // mark as it is. The caller has to zero memory before the first hide, as nothing here clears
    // it then.
    if (hide && pane->isVisible(false)) {
      pane->setVisible(false, AM_ViewControl::kAllLayers, false);
      memory[i] = 1;
    } else if (!hide && !pane->isVisible(false) && memory[i]) {
      // Showing the pane uses up its mark, so {0,1,0} returns to {0,0,0} and a further call with
      // hide false does not show it again.
      pane->setVisible(true, AM_ViewControl::kAllLayers, false);
      memory[i] = 0;
    }
  }
}
