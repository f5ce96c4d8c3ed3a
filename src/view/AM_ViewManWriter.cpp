// The GUI description writer: in design mode the editable GUI is written back as a GUI
// description text (saveSetup) over the setup loaded last, and the children of one control into
// a file of their own whose parent is "*placeholder*" (saveSubtree), so that it can be loaded
// under any parent. The lines come from the objects themselves; this file orders the sections:
//
//   banner "Default/Pref Properties"  DEFAULT lines of the setup's own preference values
//   banner "Colours"                  COLOUR / COL_ELEMENT lines
//   banner "Graphics"                 GRAPHIC / GR_PROPERTY lines
//   banner "Controls"                 CONTROL, PARAMETER and own PROPERTY lines, in tree order
//   banner "Properties"               links: prototype PROPERTY lines and LISTENER lines, root
//                                     view first, then in tree order
//   V_PROPERTY name='ObjectInstance'  the control instance counter
//
// Objects loaded without the editable flag (and the built-in colours) are immutable and write
// nothing. A file is written whole beside its target and renamed over it: a failed save leaves
// the old file and the undo history as they were, and says so to the caller and in the log.
#include <cstring>

#include "AM_AtomicFile.h"
#include "AM_Colour.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_GraphicSetup.h"
#include "AM_PreferencesView.h"
#include "AM_RootView.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"
#include "PreferenceRecord.h"

namespace {

constexpr const char* kContactSupport = "Contact us - I'll have our support team assigned to you";

void banner(std::string& out, const char* title) {
  out += "\n\n/********************************************************";
  out += "\n*                                                       *";
  out += title;
  out += "\n*                                                       *";
  out += "\n********************************************************/";
}

constexpr const char* kDefaultsTitle = "\n*\t\t\t\t\t   Default/Pref Properties           *";
constexpr const char* kColoursTitle = "\n*\t\t\t\t\t   Colours                           *";
constexpr const char* kGraphicsTitle = "\n*\t\t\t\t\t Graphics                            *";
constexpr const char* kControlsTitle = "\n*\t\t\t\t\t Controls                            *";
constexpr const char* kSubtreeControlsTitle = "\n*\t\t\t\t\t Controls                           *";
constexpr const char* kPropertiesTitle = "\n*\t\t\t\t\tProperties                           *";

// A subtree file is named after its control: a name that is not a plain file name component
// could place it outside the setup's folder.
bool isPlainFileName(const char* name) {
  return name && name[0] && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
         !std::strchr(name, '/') && !std::strchr(name, '\\');
}

// The links of every control that was loaded editable (and is not kept only for undo), in tree
// order like the CONTROL lines: the object host's order, in which a broadcast would reach them,
// changes with design edits (a deleted control that an undo brings back joins it at the end), and
// a second save must not reorder the file.
void writeLinksInTreeOrder(AM_ViewControl* first, std::string& out) {
  for (AM_ViewControl* node = first; node; node = node->nextControl()) {
    const std::uint32_t flags = node->getFlags();
    if ((flags & AM_ViewControl::kFlagEditable) && !(flags & AM_ViewControl::kFlagDisposed))
      node->outputProperties(&out);
    if (AM_ViewControl* child = node->firstChildControl()) writeLinksInTreeOrder(child, out);
  }
}

}  // namespace

bool AM_ViewMan::writeSetupFile(const std::filesystem::path& path, const std::string& text,
                                std::string& error) {
  return AM_STD::replaceFileContents(path, text, error);
}

bool AM_ViewMan::saveSetup() {
  // Controls kept only for undo announce themselves first.
  if (mRootView)
    mRootView->send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kAnnounceDisposal, 0, nullptr);
  const std::filesystem::path path = mSetupLoad.saveTarget();
  AM_STD::debugPrintf("saving to %s", path.string().c_str());
  if (path.empty()) {
    AM_STD::debugPrintf("%s", kContactSupport);
    return false;
  }
  std::string text;
  // The setup's own preference values (DEFAULT lines made them).
  if (AM_PreferencesView* store = preferenceStore()) {
    std::int32_t count = 0;
    for (PreferenceRecord* r = store->volatileList(); r; r = r->next)
      if (!PreferenceRecord::isPersistedKind(r->kind)) {
        if (count++ == 0) banner(text, kDefaultsTitle);
        text += AM_STD::format("\n\nDEFAULT type='%s' property='%s' id='%d' value='%s'", r->section,
                               r->key, r->id, r->value);
      }
    if (count > 0) AM_STD::debugPrintf("%d preferences written", count);
  }
  // Every colour and graphic that is not immutable, the first of each list included.
  AM_Object writer;
  if (mGraphics && mGraphics->firstColour() && mObjectHost) {
    banner(text, kColoursTitle);
    mObjectHost->broadcast(&writer, AM_ViewMessage::kGroupColours, AM_GuiObject::kMessageWriteSetup,
                           0, &text);
  }
  if (getGraphics() && mObjectHost) {
    banner(text, kGraphicsTitle);
    text += writeGraphicSetupText(*mObjectHost);
  }
  if (AM_ViewControl* first = mRootView ? mRootView->firstChildControl() : nullptr) {
    banner(text, kControlsTitle);
    first->writeSetupTree(&text);
    banner(text, kPropertiesTitle);
    // The root view's own links first (written whether it was loaded editable or not).
    mRootView->outputProperties(&text);
    writeLinksInTreeOrder(first, text);
  }
  text +=
      AM_STD::format("\n\nV_PROPERTY name='ObjectInstance' id='0' value='%d'", mInstanceCounter);
  std::string error;
  if (!writeSetupFile(path, text, error)) {
    AM_STD::debugPrintf("%s", error.c_str());
    AM_STD::debugPrintf("%s", kContactSupport);
    return false;
  }
  // Saving ends undo.
  if (!mUndo.empty()) flushUndoHistory();
  rebuildTimerChain();
  return true;
}

bool AM_ViewMan::saveSubtree(AM_ViewControl* control) {
  if (!control) return false;
  std::string base = mSetupLoad.saveTarget().string();
  if (base.size() < 4 || !isPlainFileName(control->getName())) {
    AM_STD::debugPrintf("%s", kContactSupport);
    return false;
  }
  const std::string target = base.substr(0, base.size() - 4) + control->getName() + ".txt";
  if (target.size() > 511) {
    AM_STD::debugPrintf("%s", kContactSupport);
    return false;
  }
  AM_STD::debugPrintf("saving to %s", target.c_str());
  std::string text;
  if (AM_ViewControl* first = control->firstChildControl()) {
    char name[32];
    std::strncpy(name, control->getName(), sizeof name - 1);
    name[sizeof name - 1] = 0;
    control->setName("*placeholder*");
    banner(text, kSubtreeControlsTitle);
    first->writeSetupTree(&text);
    banner(text, kPropertiesTitle);
    first->writeSetupLinksTree(&text);
    control->setName(name);
  }
  std::string error;
  if (!writeSetupFile(target, text, error)) {
    AM_STD::debugPrintf("%s", error.c_str());
    AM_STD::debugPrintf("%s", kContactSupport);
    return false;
  }
  return true;
}
