/*
 * Turns the live control tree and its registries into GUI description text and passes it on to be
 * stored. The text builders append to one string, mostly by asking the objects for their own
 * lines, so the order of the appends is the order of the file. The save methods settle the target
 * first, build the complete text next and only then call the file writer. The outcome stays in the
 * writer's state until a later save replaces it.
 */
#include "AM_ViewSetupWriter.h"

#include <cstring>

#include "AM_Colour.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_GraphicSetup.h"
#include "AM_GraphicsRegistry.h"
#include "AM_Object.h"
#include "AM_PreferencesView.h"
#include "AM_RootView.h"
#include "AM_ViewControl.h"
#include "AM_ViewMessages.h"
#include "PreferenceRecord.h"

namespace {

constexpr const char* kSetupWriterSupportNote =
    "Contact us - I'll have our support team assigned to you";

// The title has to bring its own leading line feed and border stars. Nothing ends the last line,
// so whatever follows must start with its own line feeds, as the DEFAULT lines do.
void setupWriterBanner(std::string& out, const char* title) {
  out += "\n\n/********************************************************";
  out += "\n*                                                       *";
  out += title;
  out += "\n*                                                       *";
  out += "\n********************************************************/";
}

constexpr const char* kSetupDefaultsTitle = "\n*\t\t\t\t\t   Default/Pref Properties           *";
constexpr const char* kSetupColoursTitle = "\n*\t\t\t\t\t   Colours                           *";
constexpr const char* kSetupGraphicsTitle = "\n*\t\t\t\t\t Graphics                            *";
constexpr const char* kSetupControlsTitle = "\n*\t\t\t\t\t Controls                            *";
// One blank shorter than kSetupControlsTitle, so sharing one constant would change the written
// text.
constexpr const char* kSubtreeControlsTitle = "\n*\t\t\t\t\t Controls                           *";
constexpr const char* kSetupPropertiesTitle = "\n*\t\t\t\t\tProperties                           *";

// The null and empty tests come first because the string calls need a real string. "K1" passes;
// "..", "a/b" and "a\b" do not.
bool isPlainSubtreeFileName(const char* name) {
  return name && name[0] && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
         !std::strchr(name, '/') && !std::strchr(name, '\\');
}

// The links of every control that was loaded editable (and is not kept only for undo), in tree
// order like the CONTROL lines: the object host's order, in which a broadcast would reach them,
// changes with design edits (a deleted control that an undo brings back joins it at the end), and
// a second save must not reorder the file.
void writeLinksInTreeOrder(AM_ViewControl* first, std::string& out) {
  // Siblings are walked by the loop and only children recurse, so stack depth follows nesting, not
  // the number of controls.
  for (AM_ViewControl* node = first; node; node = node->nextControl()) {
    // As for the controls' lines: an immutable control and everything in it are not written.
    if (!node->isMutable()) continue;
    const std::uint32_t flags = node->getFlags();
    if ((flags & AM_ViewControl::kFlagEditable) && !(flags & AM_ViewControl::kFlagDisposed))
      node->outputProperties(&out);
    // Outside the flag test on purpose: a mutable control that writes no links itself can still
    // hold children that do.
    if (AM_ViewControl* child = node->firstChildControl()) writeLinksInTreeOrder(child, out);
  }
}

}  // namespace

AM_ViewSetupWriter::AM_ViewSetupWriter(FileWriter write) : mWrite(std::move(write)) {}

std::string AM_ViewSetupWriter::setupText(const AM_ViewSetupSources& sources) {
  std::string text;
  // The setup's own preference values (DEFAULT lines made them).
  if (sources.preferences) {
    std::int32_t count = 0;
    for (PreferenceRecord* r = sources.preferences->volatileList(); r; r = r->next)
      if (!PreferenceRecord::isPersistedKind(r->kind)) {
        // The old count is tested, so the banner appears once, before the first value, and not at
        // all when every record is of a persisted kind.
        if (count++ == 0) setupWriterBanner(text, kSetupDefaultsTitle);
        text += AM_STD::format("\n\nDEFAULT type='%s' property='%s' id='%d' value='%s'", r->section,
                               r->key, r->id, r->value);
      }
    if (count > 0) AM_STD::debugPrintf("%d preferences written", count);
  }
  // Every colour and graphic that is not immutable, the first of each list included.
  AM_Object writer;
  if (sources.graphics && sources.graphics->firstColour() && sources.objects) {
    setupWriterBanner(text, kSetupColoursTitle);
    // The string's address travels with the message, so receivers must append before the call
    // returns to land under this banner.
    sources.objects->broadcast(&writer, AM_ViewMessage::kGroupColours,
                               AM_GuiObject::kMessageWriteSetup, 0, &text);
  }
  if (sources.graphics && sources.graphics->firstGraphic() && sources.objects) {
    setupWriterBanner(text, kSetupGraphicsTitle);
    text += writeGraphicSetupText(*sources.objects);
  }
  AM_RootView* root = sources.root;
  // Without a root or without children both sections are left out, the root's own links included.
  if (AM_ViewControl* first = root ? root->firstChildControl() : nullptr) {
    setupWriterBanner(text, kSetupControlsTitle);
    first->writeSetupTree(&text);
    setupWriterBanner(text, kSetupPropertiesTitle);
    // The root view's own links first (written whether it was loaded editable or not).
    root->outputProperties(&text);
    writeLinksInTreeOrder(first, text);
  }
  // Unconditional: with default sources this line, with value 0, is the whole text.
  text += AM_STD::format("\n\nV_PROPERTY name='ObjectInstance' id='0' value='%d'",
                         sources.instanceCounter);
  return text;
}

std::string AM_ViewSetupWriter::subtreeText(AM_ViewControl& control) {
  std::string text;
  if (AM_ViewControl* first = control.firstChildControl()) {
    char name[32];
    // The name is copied before setName replaces it. strncpy adds no terminator when it fills all
    // 31 bytes, so the next line sets one.
    std::strncpy(name, control.getName(), sizeof name - 1);
    name[sizeof name - 1] = 0;
    // The placeholder must be in place before the first line is written and stay until the links
    // are done, since both passes run under it.
    control.setName("*placeholder*");
    setupWriterBanner(text, kSubtreeControlsTitle);
    first->writeSetupTree(&text);
    setupWriterBanner(text, kSetupPropertiesTitle);
    first->writeSetupLinksTree(&text);
    control.setName(name);
  }
  return text;
}

std::filesystem::path AM_ViewSetupWriter::subtreeTarget(const std::filesystem::path& setupTarget,
                                                        const char* controlName) {
  const std::string base = setupTarget.string();
  // The length test keeps the unsigned subtraction below from wrapping. "Main.txt" with control
  // "K1" gives "MainK1.txt"; the ending is cut by length, not checked.
  if (base.size() < 4 || !isPlainSubtreeFileName(controlName)) return {};
  std::string target = base.substr(0, base.size() - 4) + controlName + ".txt";
  if (target.size() > 511) return {};
  return target;
}

bool AM_ViewSetupWriter::saveSetup(const std::filesystem::path& target,
                                   const AM_ViewSetupSources& sources) {
  AM_STD::debugPrintf("saving to %s", target.string().c_str());
  // Tested before setupText runs, so no object is asked for lines that have nowhere to go.
  if (target.empty()) {
    fail("no setup was loaded to save over");
    return false;
  }
  return write(target, setupText(sources));
}

bool AM_ViewSetupWriter::saveSubtree(const std::filesystem::path& setupTarget,
                                     AM_ViewControl* control) {
  if (!control) return false;
  const std::filesystem::path target = subtreeTarget(setupTarget, control->getName());
  if (target.empty()) {
    fail("no file name for that control's subtree");
    return false;
  }
  AM_STD::debugPrintf("saving to %s", target.string().c_str());
  return write(target, subtreeText(*control));
}

bool AM_ViewSetupWriter::write(const std::filesystem::path& path, const std::string& text) {
  std::string error;
  // An empty std::function throws when called, so it is tested first; error then stays empty and
  // the general message below is used.
  if (!mWrite || !mWrite(path, text, error)) {
    AM_STD::debugPrintf("%s", error.c_str());
    fail(error.empty() ? "the file could not be written" : error);
    return false;
  }
  // Reached only on success, so after a failure lastWritten still names the previous good file.
  mLastWritten = path;
  mLastError.clear();
  return true;
}

// Logs only the fixed note; the reason is kept for lastError, and write logs its own detail before
// calling.
void AM_ViewSetupWriter::fail(std::string error) {
  AM_STD::debugPrintf("%s", kSetupWriterSupportNote);
  mLastError = std::move(error);
}
