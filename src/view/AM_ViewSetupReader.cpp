// The GUI description reader: lines into the tree, files bounded by the load bookkeeping.
#include "AM_ViewSetupReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <system_error>

#include "AM_FileView.h"
#include "AM_Format.h"
#include "AM_ViewControl.h"
#include "SetupLine.h"

namespace {

// Turns setup text into a tree of controls. readFile checks the load bookkeeping, copies the
// file's text, fills in the parent name and hands the text to the host, which usually calls parse;
// parse gives each line to parseLine, which picks a member function from kLineKinds by keyword.
// INCLUDE and THEME lines go to the host and can come back into readFile, so these methods run
// nested while sharing one pair of cursors and one mLoad. Lines name controls that earlier lines
// made, so the order of lines matters.
constexpr char kSetupPlaceholder[] = "*placeholder*";

// The same file however it is named, for the re-entry test.
std::filesystem::path canonicalSetupPath(const std::filesystem::path& path) {
  std::error_code error;
  // weakly_canonical accepts a path whose last parts do not exist, so a missing file still gets a
  // key here and fails later, when it is opened.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path : canonical;
}

// Right and bottom edges must be whole numbers; the sum is taken in single precision in this
// order, and anything but exactly 0 (NaN included) is reported.
bool crazyBounds(float x, float y, float w, float h) {
  // The floor(x) terms cancel, which leaves ceil(x + w) - (x + w), and the same for y. With whole
  // y and h, x = 10.5 and w = 20.5 end at 31 and give 0; w = 20 ends at 30.5 and gives 0.5, which
  // is reported.
  float sum = std::floor(x) - x;
  sum += std::floor(y);
  sum -= y;
  sum += std::ceil(x + w) - std::floor(x);
  sum -= w;
  sum += std::ceil(y + h) - std::floor(y);
  sum -= h;
  return !(sum == 0.0f);
}

// Counts the control itself: null gives 0 and a control without a parent gives 1.
std::int32_t setupDepthOf(const AM_ViewControl* control) {
  std::int32_t depth = 0;
  for (; control; control = control->parentControl()) ++depth;
  return depth;
}

// Clamped because a larger size could turn negative in 32 bits, and parse takes a length of 0 or
// less as no text.
std::int32_t setupTextLength(const std::string& text) {
  return std::int32_t(std::min<std::size_t>(text.size(), 0x7FFFFFFF));
}

}  // namespace

// With the parent name P1, "a*placeholder*b" becomes "aP1b". The text is left untouched when false
// is returned, and parentName must not be null.
bool AM_ViewSetupReader::replacePlaceholders(std::string& text, const char* parentName) {
  const std::size_t keyLength = sizeof kSetupPlaceholder - 1;
  std::size_t at = text.find(kSetupPlaceholder);
  if (at == std::string::npos) return false;
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  while (at != std::string::npos) {
    out.append(text, from, at - from);
    out += parentName;
    from = at + keyLength;
    at = text.find(kSetupPlaceholder, from);
  }
  out.append(text, from, std::string::npos);
  text.swap(out);
  return true;
}

void AM_ViewSetupReader::setCursors(AM_ViewControl* control, AM_ViewControl* root) {
  mLastControl = control;
  AM_ViewControl* container = control;
  while (container && !container->isContainer()) container = container->parentControl();
  mLastContainer = container ? container : root;
}

void AM_ViewSetupReader::parse(Host& host, const char* text, std::int32_t length, bool editable) {
  // Done before the test for empty text, so the cursors of an earlier text never survive a call.
  // They are not restored at the end either: a nested parse leaves them where its own text ended.
  resetCursors(host.setupRoot());
  if (!text || length <= 0) return;
  AM_ViewSetupLoad::Scope scope(mLoad);
  SetupLine line;
  std::int32_t position = 0;
  while (position < length) {
    line.reset();
    // Nothing else in the loop moves position, so its end depends on tokenize advancing it on
    // every call, blank lines included.
    line.tokenize(position, text, length);
    parseLine(host, line, editable);
  }
}

// The line kinds by their first word (and the second spelling some kinds have).
const AM_ViewSetupReader::LineKind AM_ViewSetupReader::kLineKinds[] = {
    {"PROPERTY", nullptr, &AM_ViewSetupReader::readPropertyLine},
    {"PARAMETER", nullptr, &AM_ViewSetupReader::readParameterLine},
    {"CONTROL", nullptr, &AM_ViewSetupReader::readControlLine},
    {"GR_PROPERTY", "GRAPHIC", &AM_ViewSetupReader::readGraphicLine},
    {"DEFAULT", nullptr, &AM_ViewSetupReader::readDefaultLine},
    {"V_PROPERTY", nullptr, &AM_ViewSetupReader::readViewPropertyLine},
    {"COLOUR", "COL_ELEMENT", &AM_ViewSetupReader::readColourLine},
    {"LISTENER", nullptr, &AM_ViewSetupReader::readListenerLine},
    {"INCLUDE", nullptr, &AM_ViewSetupReader::readIncludeLine},
    {"ALTERNATIVE", nullptr, &AM_ViewSetupReader::readAlternativeLine},
    {"THEME", nullptr, &AM_ViewSetupReader::readThemeLine},
};

void AM_ViewSetupReader::parseLine(Host& host, SetupLine& line, bool editable) {
  const char* keyword = line.token(0);
  if (!keyword) return;
  if (keyword[0] == '.') host.broadcastDotLine(line, line.tokenCount());
  const auto first = static_cast<unsigned char>(keyword[0]);
  // Only first characters with codes 65 to 127 go on to the table. A '.' is 46, so a line just
  // broadcast ends here, as does one that starts with a digit or a non-ASCII byte.
  if (first <= 64 || first >= 128) return;
  for (const LineKind& kind : kLineKinds) {
    if (std::strcmp(keyword, kind.keyword) != 0 &&
        !(kind.otherSpelling && std::strcmp(keyword, kind.otherSpelling) == 0))
      continue;
    (this->*kind.read)(host, line, editable);
    // A keyword runs at most one reader. One that matches no entry falls out of the loop and the
    // line is dropped without a report.
    return;
  }
}

void AM_ViewSetupReader::readGraphicLine(Host& host, SetupLine& line, bool editable) {
  host.readGraphicLine(line, !editable);
}

void AM_ViewSetupReader::readColourLine(Host& host, SetupLine& line, bool editable) {
  host.readColourLine(line, !editable);
}

AM_ViewControl* AM_ViewSetupReader::findForProperty(AM_ViewControl* root, const char* name) {
  if (mLastControl && std::strcmp(mLastControl->getName(), name) == 0) return mLastControl;
  if (AM_ViewControl* found = AM_ViewControl::findControlByName(mLastContainer, name)) return found;
  return AM_ViewControl::findControlByName(root, name);
}

void AM_ViewSetupReader::readPropertyLine(Host& host, SetupLine& line, bool) {
  std::int32_t count = 0;
  const char* controlName = line.getAttribute(SetupLine::kPropertyControl, count);
  if (!controlName) return;
  AM_ViewControl* root = host.setupRoot();
  AM_ViewControl* control = findForProperty(root, controlName);
  if (!control) return;
  // Moving the cursors to the control found lets a run of PROPERTY lines for it match at the first
  // test of findForProperty. A name that is not found returns earlier and leaves the cursors
  // alone.
  setCursors(control, root);
  const char* name = line.getAttribute(SetupLine::kPropertyName, count);
  // Called for its effect on the line record: the number is picked up from ints() on the next
  // line, so the two must stay together, ahead of the next getAttribute.
  line.getAttribute(SetupLine::kPropertyId, count);
  const std::int32_t id = line.ints()[0];
  const char* value = line.getAttribute(SetupLine::kPropertyValue, count);
  host.setControlProperty(*control, name, id, value);
}

// Unlike a PROPERTY line, this one does not try the last container's subtree before the whole
// tree, and it does not move the cursors.
void AM_ViewSetupReader::readParameterLine(Host& host, SetupLine& line, bool) {
  std::int32_t count = 0;
  const char* controlName = line.getAttribute(SetupLine::kParameterControl, count);
  if (!controlName) return;
  AM_ViewControl* control = mLastControl && std::strcmp(mLastControl->getName(), controlName) == 0
                                ? mLastControl
                                : AM_ViewControl::findControlByName(host.setupRoot(), controlName);
  if (!control) return;
  const char* port = line.getAttribute(SetupLine::kParameterPort, count);
  const char* module = line.getAttribute(SetupLine::kParameterModule, count);
  const char* parameter = line.getAttribute(SetupLine::kParameterParameter, count);
  const char* valueString = line.getAttribute(SetupLine::kParameterValueString, count);
  host.connectControlParameter(*control, port, module, parameter, valueString);
}

// The new control belongs to this method until addChild hands it to the parent, so each return
// between creation and that call has to delete it.
void AM_ViewSetupReader::readControlLine(Host& host, SetupLine& line, bool editable) {
  std::int32_t count = 0;
  const char* type = line.getAttribute(SetupLine::kControlType, count);
  if (!type) return;
  const char* name = line.getAttribute(SetupLine::kControlName, count);
  const bool hasBounds = line.getAttribute(SetupLine::kControlBounds, count) != nullptr;
  const float* n = line.floats();
  const AM_Rect bounds{n[0], n[1], n[2], n[3]};
  // Odd bounds are only logged; the control is still made with them.
  if (hasBounds && crazyBounds(bounds.x, bounds.y, bounds.width, bounds.height)) {
    host.report(AM_STD::format("Crazy Bounds - %s", name ? name : ""));
    host.report(AM_STD::format("%s: %f %f %f %f", "Bounds", double(bounds.x), double(bounds.y),
                               double(bounds.width), double(bounds.height)));
  }
  AM_ViewControl* control = host.createSetupControl(type, hasBounds ? &bounds : nullptr);
  if (!control) return;
  // Reached only once a control exists, so a line with an unknown type does not move the save
  // target to this file.
  mLoad.controlRead();
  if (editable) {
    control->setFlags(control->getFlags() | AM_ViewControl::kFlagEditable);
  } else {
    control->setMarks(false, true, false);
    control->setFlags(control->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  if (name) control->setName(name);
  const bool hasMask = line.getAttribute(SetupLine::kControlLayerMask, count) != nullptr;
  const std::uint32_t mask = hasMask ? line.hexValues()[0] : AM_ViewControl::kAllLayers;

  AM_ViewControl* root = host.setupRoot();
  const char* parentName = line.getAttribute(SetupLine::kControlParent, count);
  AM_ViewControl* parent = nullptr;
  // The climb starts at the last control itself and takes the nearest match, so a pane being
  // filled wins over another of the same name elsewhere in the tree.
  if (parentName) {
    // Along the cursor's ancestors first: a description names the pane it is filling.
    for (AM_ViewControl* up = mLastControl; up && !parent; up = up->parentControl())
      if (std::strcmp(up->getName(), parentName) == 0) parent = up;
    if (!parent) parent = AM_ViewControl::findControlByName(root, parentName);
  }
  // A CONTROL line with no parent attribute also comes through here: it is reported with "(null)"
  // and its control goes under the root.
  if (!parent) {
    host.report(
        AM_STD::format("CONSISTENCY ERROR: Control %s wants parent %s, but couldn't find it",
                       control->getName(), parentName ? parentName : "(null)"));
    parent = root;
  }
  // Still null only when the host has no root yet, so there is nothing to hang the control on.
  if (!parent) {
    delete control;
    return;
  }
  if (!host.isOwnControl(*parent))
    host.report("NOT SAME VIEWMAN - newParent->getViewMan() != this");
  // Each level costs stack in every walk of the tree; a description that nests deeper than any
  // panel does is refused here rather than exhausting it later.
  if (setupDepthOf(parent) >= kMaxControlDepth) {
    host.report(AM_STD::format("CONTROL %s would nest deeper than %d levels and is left out",
                               control->getName(), kMaxControlDepth));
    delete control;
    return;
  }
  parent->addChild(control, mask, true);
  mLastControl = control;
  // The container becomes the parent, not the new control, even if that is a container itself;
  // setCursors would pick the control. Lines that follow thus search among its siblings first.
  // Under a parent that is no container the old one stays.
  if (parent->isContainer()) mLastContainer = parent;
}

// Type, property and value are each required and tested in turn, so the log names the first one
// missing. The id is not checked.
void AM_ViewSetupReader::readDefaultLine(Host& host, SetupLine& line, bool) {
  std::int32_t count = 0;
  const char* type = line.getAttribute(SetupLine::kDefaultType, count);
  if (!type) {
    host.report("type NULL");
    return;
  }
  const char* property = line.getAttribute(SetupLine::kDefaultProperty, count);
  if (!property) {
    host.report("property NULL");
    return;
  }
  const char* value = line.getAttribute(SetupLine::kDefaultValue, count);
  if (!value) {
    host.report("value NULL");
    return;
  }
  line.getAttribute(SetupLine::kDefaultId, count);
  host.setDefault(type, property, value, line.ints()[0]);
}

// Name and value go to the host unchecked, so either may be null there.
void AM_ViewSetupReader::readViewPropertyLine(Host& host, SetupLine& line, bool) {
  std::int32_t count = 0;
  const char* name = line.getAttribute(SetupLine::kVPropertyName, count);
  line.getAttribute(SetupLine::kVPropertyId, count);
  const std::int32_t id = line.ints()[0];
  host.readViewProperty(name, id, line.getAttribute(SetupLine::kVPropertyValue, count));
}

void AM_ViewSetupReader::readListenerLine(Host& host, SetupLine& line, bool) {
  std::int32_t count = 0;
  AM_ViewControl* root = host.setupRoot();
  AM_ViewControl* listener = AM_ViewControl::findControlByName(
      root, line.getAttribute(SetupLine::kListenerControl, count));
  AM_ViewControl* source = AM_ViewControl::findControlByName(
      root, line.getAttribute(SetupLine::kListenerListenTo, count));
  // Both controls must be in the tree by now: a LISTENER line placed before the CONTROL line of
  // either end connects nothing and is not reported.
  if (!listener || !source) return;
  const char* port = line.getAttribute(SetupLine::kListenerPort, count);
  const char* sourcePort = line.getAttribute(SetupLine::kListenerExtPort, count);
  host.connectListener(*listener, port, *source, sourcePort);
}

void AM_ViewSetupReader::readIncludeLine(Host& host, SetupLine& line, bool) {
  std::int32_t count = 0;
  if (const char* fileName = line.getAttribute(SetupLine::kIncludeFilename, count))
    host.includeScript(fileName);
}

void AM_ViewSetupReader::readAlternativeLine(Host& host, SetupLine& line, bool) {
  std::int32_t count = 0;
  const char* fileName = line.getAttribute(SetupLine::kAlternativeFilename, count);
  const char* name = line.getAttribute(SetupLine::kAlternativeName, count);
  // A line that lacks either attribute is skipped without a report.
  if (fileName && name) host.addAlternative(fileName, name);
}

void AM_ViewSetupReader::readThemeLine(Host& host, SetupLine& line, bool) {
  std::int32_t count = 0;
  const char* name = line.getAttribute(SetupLine::kThemeName, count);
  if (!name) return;
  if (!host.loadTheme(name)) host.report("Script doesn't exist, can't load Theme");
}

bool AM_ViewSetupReader::readFile(Host& host, const std::filesystem::path& path, bool editable,
                                  const char* parentName) {
  // INCLUDE and THEME load files from inside a parse: bounded, and never the same file twice.
  const std::filesystem::path canonical = canonicalSetupPath(path);
  // This test and the next two refusals return before the cursors are reset or the fallback page
  // can show, so a refused INCLUDE leaves the page and the enclosing read as they were.
  if (mLoad.isBeingRead(canonical)) {
    host.report(
        AM_STD::format("%s is being read already and is not loaded again", path.string().c_str()));
    return false;
  }
  // With eight files open a ninth is refused; with seven open one more may be entered.
  if (mLoad.atDepthLimit()) {
    host.report(AM_STD::format("%s is not loaded: setups nest at most %d deep",
                               path.string().c_str(), AM_ViewSetupLoad::kMaxIncludeDepth));
    return false;
  }
  // The file the editor (or a caller) loads chooses where a design-mode save writes the tree:
  // the shallowest file of the load that defines a control, never a file below it, whose
  // controls the next load would show twice (readControlLine).
  const bool outermost = mLoad.outermost();
  AM_ViewSetupLoad::Scope scope(mLoad);
  // Must follow the Scope: the outermost one clears the set of read files and would wipe a mark
  // made earlier. The mark stays even if the file then fails to open, so the same load does not
  // try it again.
  if (!mLoad.markRead(canonical, path)) return false;
  host.report(AM_STD::format("LOADING %s", path.string().c_str()));
  resetCursors(host.setupRoot());
  const AM_FileView file = path.empty() ? AM_FileView() : AM_FileView::open(path);
  // Held in a named local so that the choice stays open through parseFileText, where controlRead
  // needs it. A nested file or one with a parent name passes false and leaves an enclosing choice
  // running.
  const AM_ViewSetupLoad::SaveTargetChoice choice =
      mLoad.chooseSaveTarget(path, !parentName && outermost);
  if (!file || file.size() == 0) {
    host.report("ALERT Installation Issue: No GUI resources");
    host.showFallbackPage("Installation Issue: No GUI resources");
    return false;
  }
  std::string text;
  try {
    // The copy gives replacePlaceholders a text it can change and parseFileText one that ends in
    // NUL.
    text.assign(file.data(), std::size_t(file.size()));
  } catch (const std::bad_alloc&) {
    host.showFallbackPage("Installation Issue: GUI Script empty");
    return false;
  }
  if (parentName) {
    if (!replacePlaceholders(text, parentName)) {
      host.report("'*placeholder*' not found but parent set in loadSetup!");
      return false;
    }
  } else if (mLoad.noFileOpen() || host.isAlternativeFile(path)) {
    // A part included by a skin (the panel under a theme's palette) is not the setup shown.
    mLoad.setCurrentSetup(path);
  }
  // Entered only after the last early return, so no failed file stays on the stack, and after the
  // noFileOpen test, which would otherwise count this file. The empty name makes controlRead pass
  // over a file read under a parent.
  mLoad.enterFile(canonical, parentName ? std::filesystem::path() : path);
  host.parseFileText(text.c_str(), setupTextLength(text), editable);
  // Until this call isBeingRead holds for the file, which is what stops a file that includes
  // itself.
  mLoad.leaveFile();
  return true;
}
