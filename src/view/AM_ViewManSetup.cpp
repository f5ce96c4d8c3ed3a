// The reader of GUI description texts and the loading of their files.
//
// A text is read line by line with the setup line tokenizer; each line is one keyword with
// name='value' attributes:
//
//   CONTROL type='Knob' name='K1' bounds='10.00 20.00 48.00 48.00' parent='root'
//   layerMask='ffffffff' PROPERTY control='K1' name='colours' id='0' value='red' PARAMETER
//   control='K1' port='Value' module='Filt' parameter='Cut'
//
// The reader never stops early: a faulty line is skipped (or logged) and the next one is read.
// Files come from the data folder and from user theme folders, so they are outside input: the
// line record keeps 32 tokens, 1023 bytes, 16 numbers of 127 characters and drops the rest;
// INCLUDE and THEME nest at most kMaxIncludeDepth deep, never re-enter a file being read and
// read each file once per load (AM_ViewSetupLoad); INCLUDE names stay inside the Scripts folder,
// symbolic links resolved; controls nest at most kMaxControlDepth deep; and every control lookup by
// name goes through the view manager's name index, so a large or unordered file is read in linear
// time.
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

#include "AM_ColourSetup.h"
#include "AM_DebugLog.h"
#include "AM_FileView.h"
#include "AM_GraphicSetup.h"
#include "AM_RootView.h"
#include "AM_ViewMan.h"
#include "SetupLine.h"

namespace {

constexpr char kPlaceholder[] = "*placeholder*";

// Replaces every "*placeholder*" by the parent name, the search going on behind each inserted
// name (so a name that itself holds the placeholder cannot make it run without end). False when
// the text holds none.
bool replacePlaceholders(std::string& text, const char* parentName) {
  const std::size_t keyLength = sizeof kPlaceholder - 1;
  std::size_t at = text.find(kPlaceholder);
  if (at == std::string::npos) return false;
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  while (at != std::string::npos) {
    out.append(text, from, at - from);
    out += parentName;
    from = at + keyLength;
    at = text.find(kPlaceholder, from);
  }
  out.append(text, from, std::string::npos);
  text.swap(out);
  return true;
}

// The same file however it is named, for the re-entry test.
std::filesystem::path canonicalOrSame(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path : canonical;
}

// Right and bottom edges must be whole numbers; the sum is taken in single precision in this
// order, and anything but exactly 0 (NaN included) is reported.
bool crazyBounds(float x, float y, float w, float h) {
  float sum = std::floor(x) - x;
  sum += std::floor(y);
  sum -= y;
  sum += std::ceil(x + w) - std::floor(x);
  sum -= w;
  sum += std::ceil(y + h) - std::floor(y);
  sum -= h;
  return !(sum == 0.0f);
}

std::int32_t setupDepthOf(const AM_ViewControl* control) {
  std::int32_t depth = 0;
  for (; control; control = control->parentControl()) ++depth;
  return depth;
}

}  // namespace

void AM_ViewMan::resetCursors() {
  mLastControl = mRoot;
  mLastContainer = mRoot;
}

void AM_ViewMan::setCursors(AM_ViewControl* control) {
  mLastControl = control;
  AM_ViewControl* container = control;
  while (container && !container->isContainer()) container = container->parentControl();
  mLastContainer = container ? container : mRoot;
}

void AM_ViewMan::parseSetup(const char* text, std::int32_t length, bool editable) {
  resetCursors();
  if (!text || length <= 0) return;
  AM_ViewSetupLoad::Scope scope(mSetupLoad);
  SetupLine line;
  std::int32_t position = 0;
  while (position < length) {
    line.reset();
    line.tokenize(position, text, length);
    parseLine(line, editable);
  }
}

void AM_ViewMan::parseLine(SetupLine& line, bool editable) {
  const char* keyword = line.token(0);
  if (!keyword) return;
  if (keyword[0] == '.') broadcastDotLine(line, line.tokenCount());
  const auto first = static_cast<unsigned char>(keyword[0]);
  if (first <= 64 || first >= 128) return;
  if (std::strcmp(keyword, "PROPERTY") == 0) {
    readPropertyLine(line);
  } else if (std::strcmp(keyword, "PARAMETER") == 0) {
    readParameterLine(line);
  } else if (std::strcmp(keyword, "CONTROL") == 0) {
    readControlLine(line, editable);
  } else if (std::strcmp(keyword, "GR_PROPERTY") == 0 || std::strcmp(keyword, "GRAPHIC") == 0) {
    readGraphicSetupLine(*this, line, !editable, mSkins.variant());
  } else if (std::strcmp(keyword, "DEFAULT") == 0) {
    readDefaultLine(line);
  } else if (std::strcmp(keyword, "V_PROPERTY") == 0) {
    readViewPropertyLine(line);
  } else if (std::strcmp(keyword, "COLOUR") == 0 || std::strcmp(keyword, "COL_ELEMENT") == 0) {
    readColourSetupLine(*this, line, !editable);
  } else if (std::strcmp(keyword, "LISTENER") == 0) {
    readListenerLine(line);
  } else if (std::strcmp(keyword, "INCLUDE") == 0) {
    readIncludeLine(line);
  } else if (std::strcmp(keyword, "ALTERNATIVE") == 0) {
    readAlternativeLine(line);
  } else if (std::strcmp(keyword, "THEME") == 0) {
    readThemeLine(line);
  }
}

AM_ViewControl* AM_ViewMan::findForProperty(const char* name) {
  if (mLastControl && std::strcmp(mLastControl->getName(), name) == 0) return mLastControl;
  if (AM_ViewControl* found = AM_ViewControl::findControlByName(mLastContainer, name)) return found;
  return AM_ViewControl::findControlByName(mRoot, name);
}

void AM_ViewMan::readPropertyLine(SetupLine& line) {
  std::int32_t count = 0;
  const char* controlName = line.getAttribute(SetupLine::kPropertyControl, count);
  if (!controlName) return;
  AM_ViewControl* control = findForProperty(controlName);
  if (!control) return;
  setCursors(control);
  const char* name = line.getAttribute(SetupLine::kPropertyName, count);
  line.getAttribute(SetupLine::kPropertyId, count);
  const std::int32_t id = line.ints()[0];
  const char* value = line.getAttribute(SetupLine::kPropertyValue, count);
  control->setProperty(name, id, value);
}

void AM_ViewMan::readParameterLine(SetupLine& line) {
  std::int32_t count = 0;
  const char* controlName = line.getAttribute(SetupLine::kParameterControl, count);
  if (!controlName) return;
  AM_ViewControl* control = mLastControl && std::strcmp(mLastControl->getName(), controlName) == 0
                                ? mLastControl
                                : AM_ViewControl::findControlByName(mRoot, controlName);
  if (!control) return;
  control->connectParameter(line.getAttribute(SetupLine::kParameterPort, count),
                            line.getAttribute(SetupLine::kParameterModule, count),
                            line.getAttribute(SetupLine::kParameterParameter, count),
                            line.getAttribute(SetupLine::kParameterValueString, count));
}

void AM_ViewMan::readControlLine(SetupLine& line, bool editable) {
  std::int32_t count = 0;
  const char* type = line.getAttribute(SetupLine::kControlType, count);
  if (!type) return;
  const char* name = line.getAttribute(SetupLine::kControlName, count);
  const bool hasBounds = line.getAttribute(SetupLine::kControlBounds, count) != nullptr;
  const float* n = line.floats();
  const AM_Rect bounds{n[0], n[1], n[2], n[3]};
  if (hasBounds && crazyBounds(bounds.x, bounds.y, bounds.width, bounds.height)) {
    AM_STD::debugPrintf("Crazy Bounds - %s", name ? name : "");
    AM_STD::debugPrintf("%s: %f %f %f %f", "Bounds", double(bounds.x), double(bounds.y),
                        double(bounds.width), double(bounds.height));
  }
  AM_ViewControl* control = createControl(type, hasBounds ? &bounds : nullptr);
  if (!control) return;
  mSetupLoad.controlRead();
  if (editable) {
    control->setFlags(control->getFlags() | AM_ViewControl::kFlagEditable);
  } else {
    control->setMarks(false, true, false);
    control->setFlags(control->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  if (name) control->setName(name);
  const bool hasMask = line.getAttribute(SetupLine::kControlLayerMask, count) != nullptr;
  const std::uint32_t mask = hasMask ? line.hexValues()[0] : AM_ViewControl::kAllLayers;

  const char* parentName = line.getAttribute(SetupLine::kControlParent, count);
  AM_ViewControl* parent = nullptr;
  if (parentName) {
    for (AM_ViewControl* up = mLastControl; up && !parent; up = up->parentControl())
      if (std::strcmp(up->getName(), parentName) == 0) parent = up;
    if (!parent) parent = AM_ViewControl::findControlByName(mRoot, parentName);
  }
  if (!parent) {
    AM_STD::debugPrintf("CONSISTENCY ERROR: Control %s wants parent %s, but couldn't find it",
                        control->getName(), parentName ? parentName : "(null)");
    parent = mRoot;
  }
  if (!parent) {
    delete control;
    return;
  }
  if (parent->getViewMan() != this)
    AM_STD::debugPrintf("NOT SAME VIEWMAN - newParent->getViewMan() != this");
  // Each level costs stack in every walk of the tree; a description that nests deeper than any
  // panel does is refused here rather than exhausting it later.
  if (setupDepthOf(parent) >= kMaxControlDepth) {
    AM_STD::debugPrintf("CONTROL %s would nest deeper than %d levels and is left out",
                        control->getName(), kMaxControlDepth);
    delete control;
    return;
  }
  parent->addChild(control, mask, true);
  mLastControl = control;
  if (parent->isContainer()) mLastContainer = parent;
}

void AM_ViewMan::readDefaultLine(SetupLine& line) {
  std::int32_t count = 0;
  const char* type = line.getAttribute(SetupLine::kDefaultType, count);
  if (!type) {
    AM_STD::debugPrintf("type NULL");
    return;
  }
  const char* property = line.getAttribute(SetupLine::kDefaultProperty, count);
  if (!property) {
    AM_STD::debugPrintf("property NULL");
    return;
  }
  const char* value = line.getAttribute(SetupLine::kDefaultValue, count);
  if (!value) {
    AM_STD::debugPrintf("value NULL");
    return;
  }
  line.getAttribute(SetupLine::kDefaultId, count);
  setPreference(type, property, value, line.ints()[0], 2, false);
}

void AM_ViewMan::readViewPropertyLine(SetupLine& line) {
  std::int32_t count = 0;
  const char* name = line.getAttribute(SetupLine::kVPropertyName, count);
  line.getAttribute(SetupLine::kVPropertyId, count);
  const std::int32_t id = line.ints()[0];
  readViewProperty(name, id, line.getAttribute(SetupLine::kVPropertyValue, count));
}

void AM_ViewMan::readListenerLine(SetupLine& line) {
  std::int32_t count = 0;
  AM_ViewControl* listener = AM_ViewControl::findControlByName(
      mRoot, line.getAttribute(SetupLine::kListenerControl, count));
  AM_ViewControl* source = AM_ViewControl::findControlByName(
      mRoot, line.getAttribute(SetupLine::kListenerListenTo, count));
  if (!listener || !source) return;
  const char* port = line.getAttribute(SetupLine::kListenerPort, count);
  const std::int32_t index = port ? listener->getPortIndexByName(port) : -1;
  const char* extPort = line.getAttribute(SetupLine::kListenerExtPort, count);
  ParameterPort* target = extPort ? source->getPortByName(extPort) : nullptr;
  if (index >= 0 && target) listener->listenToPort(index, target);
}

void AM_ViewMan::readIncludeLine(SetupLine& line) {
  std::int32_t count = 0;
  if (const char* fileName = line.getAttribute(SetupLine::kIncludeFilename, count))
    loadScript(fileName);
}

void AM_ViewMan::readAlternativeLine(SetupLine& line) {
  std::int32_t count = 0;
  const char* fileName = line.getAttribute(SetupLine::kAlternativeFilename, count);
  const char* name = line.getAttribute(SetupLine::kAlternativeName, count);
  if (fileName && name) addAlternative(fileName, name, 0, 0);
}

void AM_ViewMan::readThemeLine(SetupLine& line) {
  std::int32_t count = 0;
  const char* name = line.getAttribute(SetupLine::kThemeName, count);
  if (!name) return;
  const AM_ViewAlternative* alternative = findAlternative(name);
  if (!alternative) {
    AM_STD::debugPrintf("Script doesn't exist, can't load Theme");
    return;
  }
  mSkins.setVariant(alternative->skinVariant);
  // Copies: loading may add alternatives, which moves the list.
  const std::filesystem::path path = alternative->path;
  if (mSkins.variant() != 0)
    loadSetup(path, 0, nullptr);
  else
    loadScript(path.string().c_str());
}

void AM_ViewMan::loadSetup(const std::filesystem::path& pathIn, std::int32_t editable,
                           const char* parentName) {
  mDrawing.resetOverlaySuspensions();
  std::filesystem::path path = pathIn;
  if (path.empty() && editable == -1) {
    const std::optional<std::filesystem::path> main = getPath(kPathMainSetup);
    editable = 1;
    if (!main) {
      AM_STD::debugPrintf("ERROR(AM_ViewMan::loadSetup): view setup path invalid.");
      createFallbackPane("Installation Issue: No GUI resources", false);
      return;
    }
    path = *main;
  }
  // INCLUDE and THEME load files from inside a parse: bounded, and never the same file twice.
  const std::filesystem::path canonical = canonicalOrSame(path);
  if (mSetupLoad.isBeingRead(canonical)) {
    AM_STD::debugPrintf("%s is being read already and is not loaded again", path.string().c_str());
    return;
  }
  if (mSetupLoad.atDepthLimit()) {
    AM_STD::debugPrintf("%s is not loaded: setups nest at most %d deep", path.string().c_str(),
                        kMaxIncludeDepth);
    return;
  }
  // The file the editor (or a caller) loads chooses where a design-mode save writes the tree:
  // the shallowest file of the load that defines a control, never a file below it, whose
  // controls the next load would show twice (readControlLine).
  const bool outermost = mSetupLoad.outermost();
  AM_ViewSetupLoad::Scope scope(mSetupLoad);
  if (!mSetupLoad.markRead(canonical, path)) return;
  AM_STD::debugPrintf("LOADING %s", path.string().c_str());
  resetCursors();
  const AM_FileView file = path.empty() ? AM_FileView() : AM_FileView::open(path);
  const AM_ViewSetupLoad::SaveTargetChoice choice =
      mSetupLoad.chooseSaveTarget(path, !parentName && outermost);
  if (!file || file.size() == 0) {
    AM_STD::debugPrintf("ALERT Installation Issue: No GUI resources");
    createFallbackPane("Installation Issue: No GUI resources", false);
    return;
  }
  std::string text;
  try {
    text.assign(file.data(), std::size_t(file.size()));
  } catch (const std::bad_alloc&) {
    createFallbackPane("Installation Issue: GUI Script empty", false);
    return;
  }
  if (parentName) {
    if (!replacePlaceholders(text, parentName)) {
      AM_STD::debugPrintf("'*placeholder*' not found but parent set in loadSetup!");
      return;
    }
  } else if (mSetupLoad.noFileOpen() || alternativeOfFile(path)) {
    // A part included by a skin (the panel under a theme's palette) is not the setup shown.
    mSetupLoad.setCurrentSetup(path);
  }
  mSetupLoad.enterFile(canonical, parentName ? std::filesystem::path() : path);
  parseSetup(text.c_str(), std::int32_t(std::min<std::size_t>(text.size(), 0x7FFFFFFF)),
             editable != 0);
  mSetupLoad.leaveFile();
  if (mRootView) mRootView->setVisible(true, AM_ViewControl::kAllLayers, false);
}

void AM_ViewMan::parseSetupWithPlaceholder(const char* text, bool editable,
                                           const char* parentName) {
  if (!text) return;
  std::string copy(text);
  if (parentName && !replacePlaceholders(copy, parentName)) {
    AM_STD::debugPrintf("'*placeholder*' not found but parent set in loadSetup!");
    return;
  }
  parseSetup(copy.c_str(), std::int32_t(std::min<std::size_t>(copy.size(), 0x7FFFFFFF)), editable);
}

void AM_ViewMan::injectSetup(bool editable, const char* parentName) {
  const std::optional<std::filesystem::path> inject = getPath(kPathInject);
  if (!inject) {
    AM_STD::debugPrintf("ERROR(AM_ViewMan::injectSetup): could not load inject file.");
    return;
  }
  loadSetup(*inject, editable ? 1 : 0, parentName);
}
