/*
 * Shows a preset's name in a small control and turns clicks, menu choices and file drops into
 * saving, loading, copying and pasting the settings behind it. Connecting the name port decides
 * which preset list the control stands for: the main list "Presets", a module's own list or a
 * tuning list. From then on mListName is the key with which lists and states are looked up again
 * at each use, and the pane and the other browser controls are found by name in the same way.
 * Menus are built here with command ids that performEditMenuCommand decodes later, so an item's
 * data is checked again when it is chosen. Values arrive through setParameterValue, which fills
 * mShownName, and leave through setPresetName and chooseFormat.
 */
#include "AM_View_PresetSaver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "AM_ClipScope.h"
#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_ControlBackdrop.h"
#include "AM_DebugLog.h"
#include "AM_FilesystemSupport.h"
#include "AM_Graphic.h"
#include "AM_IViewParts.h"
#include "AM_Modifiers.h"
#include "AM_PresetFileTypes.h"
#include "AM_PresetFormat.h"
#include "AM_PropertyLine.h"
#include "AM_RootView.h"
#include "AM_TextUtils.h"
#include "AM_UndoObject.h"
#include "AM_ViewMenuItem.h"
#include "AM_ViewPresetList.h"
#include "AM_View_ITextControl.h"
#include "AM_View_Interface.h"
#include "AM_View_PresetManager.h"
#include "AM_View_PresetSelector.h"
#include "ModulePresetList.h"
#include "ParameterInfo.h"
#include "PresetFileReaders.h"
#include "PresetSaveTarget.h"
#include "ProcessDescription.h"

namespace {

// The order is the slot number: draw takes slot 0 for the background, 1 for the border and 2 for
// the text. Reordering the names would swap the colours.
const char kSaverColourNames[5][32] = {"Background", "Border", "Text", "BackgroundHilite",
                                       "TextHilite"};
// Slot 0 is the graphic that draw paints under the backdrop.
const char kSaverGraphicNames[2][32] = {"PresetSaverBackground", "PresetSaverForeGround"};
const std::uint32_t kPresetNameTypes[] = {k_chunkText};
const std::uint32_t kFormatTypes[] = {k_int};
const std::uint32_t kLockableTypes[] = {k_chunk, k_chunkArray};
// Each entry gives the port number, its name, the length of its type array and the array itself.
// The length must follow the array: 2 for the lockable port, which takes a chunk or a chunk array.
const ParameterPortDescription kSaverPorts[] = {{0, "MPreset", 1, kPresetNameTypes},
                                                {1, "Format", 1, kFormatTypes},
                                                {2, "Lockable", 2, kLockableTypes}};

// These must equal the port numbers in kSaverPorts, since the code below addresses the ports by
// these constants alone.
constexpr std::int32_t kPresetNamePort = 0;
constexpr std::int32_t kFormatPort = 1;
constexpr std::int32_t kLockablePort = 2;

// The process-wide preset clipboard: one module's settings at a time, made by the first copy and
// kept for the process's life (editors come and go; the copy stays pasteable).
struct PresetClipboard {
  // The type name derived from the copied list's name; canPaste compares it with the type name of
  // the saver that wants to paste.
  std::string moduleTypeName;
  std::string presetName;
  // Held as a string with its own length, so a state with NUL bytes is kept whole here, unlike on
  // the system clipboard.
  std::string state;
};
// Returns the owner by reference: it is null until the first copy, which fills it through this
// reference. Readers must test for null first.
std::unique_ptr<PresetClipboard>& presetClipboard() {
  static std::unique_ptr<PresetClipboard> clipboard;
  return clipboard;
}

// A parameter's maximum as a text capacity in bytes (with the NUL); 0 for none.
std::size_t textCapacity(const ParameterInfo* parameter) {
  // The finite test comes before the conversion because turning NaN or infinity into an integer is
  // undefined. A maximum of 64.0 gives 64 bytes, which is 63 for text and one for the NUL; 0.5
  // gives 0, and 100000 is held to 65536.
  if (!parameter || !std::isfinite(parameter->maxValue) || parameter->maxValue < 1.0f) return 0;
  return std::size_t(std::min(parameter->maxValue, 65536.0f));
}

std::string stemOf(const std::filesystem::path& path) { return path.stem().string(); }

}  // namespace

// The traits refer to the port, colour and graphic arrays above, so those need static storage and
// must be defined before this object.
const AM_ControlTraits AM_View_PresetSaver::kTraits{.typeName = "PresetSaver",
                                                    .designMenuOrder = 240,
                                                    .defaultWidth = 26,
                                                    .defaultHeight = 12,
                                                    .caption = AM_CaptionPlacement::kCentredBelow,
                                                    .ports = kSaverPorts,
                                                    .colourSlots = kSaverColourNames,
                                                    .graphicSlots = kSaverGraphicNames};

AM_View_PresetSaver::AM_View_PresetSaver(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_ViewControl(viewMan, bounds) {
  setup(kTraits);
  usePropertyTable(mProperties);
  // The table entries hold the addresses of this object's own members, so a property change shows
  // in the members without further code.
  mProperties[0] = AM_View_Property::makeBool("openBrowserOption", &mOpenBrowserOption, true);
  mProperties[1] = AM_View_Property::makeBool("canCopyPaste", &mCanCopyPaste, true);
  mProperties[2] = AM_View_Property::makeBool("canSave", &mCanSave, true);
}

// Looks the pane up by name on each call instead of keeping a pointer, so a pane that has gone
// gives null and not a dangling pointer.
AM_ViewControl* AM_View_PresetSaver::clientPane() const {
  return mClientPaneName.empty() ? nullptr : findInEditor(mClientPaneName.c_str());
}

// Keeps the name alone; null clears it, after which clientPane returns null.
void AM_View_PresetSaver::setClientPane(AM_ViewControl* pane) {
  mClientPaneName = pane ? pane->getName() : "";
}

void AM_View_PresetSaver::outputProperties(std::string* out) {
  if (!out) return;
  AM_ViewControl::outputProperties(out);
  // The line is written when the named pane can be found now; a stored name without a pane leaves
  // no line.
  if (AM_ViewControl* pane = clientPane())
    appendPropertyLine(*out, getName(), "clientpane", 1, "%s", pane->getName());
}

void AM_View_PresetSaver::readExtraProperty(const char* name, std::int32_t id, const char* value) {
  AM_ViewControl::readExtraProperty(name, id, value);
  // The pane may be described after the saver: it is looked up by name when a click needs it.
  if (name && std::strcmp(name, "clientpane") == 0) mClientPaneName = value ? value : "";
}

// The label is optional: when the editor has no text control of this name, nothing happens.
void AM_View_PresetSaver::updatePresetTypeLabel() {
  if (auto* label = dynamic_cast<AM_View_ITextControl*>(findInEditor("_PresetType")))
    label->setControlText(mListName.c_str());
}

// --- binding --------------------------------------------------------------------------------

const ParameterInfo* AM_View_PresetSaver::boundParameter(std::int32_t port) const {
  // Checks the range first, so that callers may ask for any port number; null means out of range
  // or unbound. The cast is there because getParamInfo is not a const method.
  return port >= 0 && port < getNumPorts()
             ? const_cast<AM_View_PresetSaver*>(this)->getParamInfo(port)
             : nullptr;
}

// Compares addresses, not names: the parameter must be the very object the view interface finds
// under the main name. Null, or no view interface, gives false.
bool AM_View_PresetSaver::isMainNameParameter(const ParameterInfo* parameter) const {
  AM_View_Interface* vi = viewInterface();
  return parameter && vi && vi->findParameter(kMainNameModule, kMainNameParameter) == parameter;
}

// listKind alone is not enough: a module parameter whose long name happens to be "Presets" also
// yields the main kind. The second test keeps such a saver out of the main list's click handling.
bool AM_View_PresetSaver::standsForMainList() const {
  const ParameterInfo* name = boundParameter(kPresetNamePort);
  return listKind() == AM_ViewPresetList::kKindMain && (!name || isMainNameParameter(name));
}

std::string AM_View_PresetSaver::presetNameOfFileText(std::string_view text) {
  // The main list writes the name with its file's extension; the saver shows the preset's name.
  for (int format = AM_Presets::kFormatQvp; format <= AM_Presets::kFormatTfx; ++format) {
    // The first extension that fits is removed, and one at most. With a four-character extension,
    // a nine-character text is cut to five characters.
    const std::string_view extension = AM_Presets::extensionOfFormat(format);
    // The strict size test keeps a text that consists of the extension alone, which would
    // otherwise become an empty name.
    if (text.size() > extension.size() && text.ends_with(extension))
      return std::string(text.substr(0, text.size() - extension.size()));
  }
  // A text without a known extension is already a plain name and comes back unchanged.
  return std::string(text);
}

// An unbound saver counts as the main list whatever mListName holds. For a bound one the name
// "Presets" is tested before the "Tuning" test, which is the same comparison connectParameterPort
// makes.
std::int32_t AM_View_PresetSaver::listKind() const {
  const ParameterInfo* name = boundParameter(kPresetNamePort);
  if (!name || mListName == "Presets") return AM_ViewPresetList::kKindMain;
  return std::strcmp(name->longName, "Tuning") == 0 ? AM_ViewPresetList::kKindTuning
                                                    : AM_ViewPresetList::kKindModule;
}

// Null without a view interface or when it has no list of this name; callers that need the folder
// and item functions cast the result to ModulePresetList and get null for another kind.
AM_ViewPresetList* AM_View_PresetSaver::presetList() const {
  AM_View_Interface* vi = viewInterface();
  return vi ? vi->findPresetList(mListName.c_str()) : nullptr;
}

// Binding the name port first settles the list name and module type, then lets the base class make
// the connection. Without a view interface, or with a null parameter, the connection is passed on
// but the list stays as it was.
void AM_View_PresetSaver::connectParameterPort(std::int32_t port, const ParameterInfo* parameter) {
  AM_View_Interface* vi = viewInterface();
  if (port == kPresetNamePort && parameter && vi) {
    if (isMainNameParameter(parameter)) {
      // The engine's current preset name is the main list's: no module list of its own.
      mListName = "Presets";
      mModuleType.clear();
    } else if (std::strcmp(parameter->longName, "Tuning") != 0) {
      mListName = parameter->longName;
      mModuleType = parameter->shortName;
      // The list is created when no list of that name exists yet, so savers bound to parameters
      // with the same long name share one list. The clamp at 0 avoids converting a negative
      // maximum to an unsigned number.
      if (!vi->findPresetList(mListName.c_str()))
        vi->createPresetList(mListName.c_str(), mModuleType.c_str(), AM_ViewPresetList::kKindModule,
                             std::uint64_t(std::max(parameter->maxValue, 0.0f)));
    } else {
      std::string tuningName;
      // The tuning list's name comes back through the first argument and serves as both list name
      // and module type; it need not be the parameter's long name.
      vi->ensureTuningPresetList(tuningName, parameter);
      mListName = tuningName;
      mModuleType = tuningName;
      // The parameter is handed over because the name port is connected further down;
      // boundParameter could still return the earlier binding here.
      bindTuningTable(parameter);
    }
    // Follows the branches because the label shows mListName, which each of them has just set.
    updatePresetTypeLabel();
  }
  AM_ViewControl::connectParameterPort(port, parameter);
}

// Finds the tuning table of the module that owns the given tuning parameter and binds it to the
// lockable port, which makes showModuleMenu add the parameter's entries.
void AM_View_PresetSaver::bindTuningTable(const ParameterInfo* tuning) {
  AM_View_Interface* vi = viewInterface();
  if (!vi || !tuning) return;
  const AM_ModuleDescription* module = vi->getModuleInfo(tuning->moduleID);
  // The bounded length copes with an idText that fills its array without a closing NUL. An unknown
  // module gives an empty name, and then no lookup is made.
  const std::string moduleName =
      module ? std::string(module->idText, strnlen(module->idText, sizeof module->idText)) : "";
  const ParameterInfo* table =
      moduleName.empty() ? nullptr : vi->findParameter(moduleName.c_str(), "MTunT");
  if (!table) {
    AM_STD::debugPrintf("NO TUNINGTBALE FOUND - %s", moduleName.c_str());
    return;
  }
  // Bound, the port is written back as a PARAMETER line of the control.
  connectParameterPort(kLockablePort, table);
}

void AM_View_PresetSaver::setParameterValue(std::int32_t port, void* value) {
  if (port == kPresetNamePort && value && boundParameter(port)) {
    const std::size_t capacity = textCapacity(boundParameter(port));
    const char* text = static_cast<const char*>(value);
    // Reads at most the parameter's capacity, so a text without a NUL is not read past its end. A
    // capacity of 0 gives an empty name.
    const std::string_view received(text, strnlen(text, capacity));
    // The main list's text carries a file extension, which is removed for display; a module's or
    // tuning's name is shown as received.
    mShownName = isMainNameParameter(boundParameter(port)) ? presetNameOfFileText(received)
                                                           : std::string(received);
    invalidate();
  } else if (port == kFormatPort && value) {
    // The value arrives as a float and loses its fraction: 3.0 becomes 3. It is stored even when
    // the format is not offered, but then it is not passed to the view interface.
    mFormatValue = std::int32_t(*static_cast<const float*>(value));
    if (AM_View_Interface* vi = viewInterface()) {
      if (PresetSaveTarget::offeredFormat(mFormatValue))
        vi->setPresetFormat(mFormatValue);
      else
        AM_STD::debugPrintf("preset format %d not taken: the editor saves no NKS presets",
                            mFormatValue);
    }
  }
  // The base class gets each value, including those the branches above did not take.
  AM_ViewControl::setParameterValue(port, value);
}

// Writes a name to the bound name parameter and tells whether it was written. It returns false for
// the main list's parameter, for an unbound port and for a parameter without text capacity; in
// those cases nothing changes.
bool AM_View_PresetSaver::setPresetName(const std::string& name) {
  const ParameterInfo* parameter = boundParameter(kPresetNamePort);
  // The main list writes its own name with the file's extension at every load and save, which a
  // restored session reads back; the bare name would lose the extension.
  if (isMainNameParameter(parameter)) return false;
  const std::size_t capacity = textCapacity(parameter);
  // This also covers the unbound port, because textCapacity gives 0 for null.
  if (capacity == 0) return false;
  // Below the capacity, whole characters only: a cut inside a character is no text.
  const std::string cut = name.size() >= capacity ? AM_STD::truncateUtf8(name, capacity) : name;
  // The buffer has the parameter's full capacity and is filled with zeros, so whatever the copy
  // leaves free ends the text. With a capacity of 32, a 40-byte name is cut first and at most 31
  // bytes are copied, leaving the last byte as the NUL.
  std::vector<char> buffer(capacity, 0);
  std::memcpy(buffer.data(), cut.data(), std::min(cut.size(), capacity - 1));
  setValue(kPresetNamePort, buffer.data());
  return true;
}

// --- drawing --------------------------------------------------------------------------------

std::string AM_View_PresetSaver::shownValueText() const {
  // Empty for an unbound saver, matching draw, which then draws no text.
  return boundParameter(kPresetNamePort) ? displayedName() : std::string();
}

void AM_View_PresetSaver::draw(AM_Context* context) {
  if (!context) return;
  // Limits the drawing below to the control's bounds for the rest of this method.
  AM_ClipScope clip(context, mBounds);
  if (AM_Graphic* background = getGraphic(0)) background->paint(context, mBounds, 1.0f);
  // Painted after the graphic, so the backdrop's colours lie over it where both are set.
  paintBackdrop(context, mBounds, getColour(0), getColour(1), 1.0f);
  if (AM_Colour* text = getColour(2); text && boundParameter(kPresetNamePort)) {
    context->setFontSize(mFontSize);
    context->setPaintColour(text);
    // A copy, so the vertical offset moves the text without shifting the control's own bounds.
    AM_Rect textRect = mBounds;
    textRect.y += mVerticalOffset;
    context->drawText(displayedName().c_str(), textRect, mTextAlignment, mTextFlags != 0);
  }
}

// --- the preset clipboard -------------------------------------------------------------------

void AM_View_PresetSaver::copy(std::int32_t /*command*/) {
  // Fills the process-wide clipboard for a later paste. The view interface is checked first, so a
  // failed copy leaves the earlier contents in place.
  AM_STD::debugPrintf("void AM_View_PresetSaver::copy()");
  AM_View_Interface* vi = viewInterface();
  if (!vi) return;
  std::unique_ptr<PresetClipboard>& clipboard = presetClipboard();
  // The object is made once and then overwritten, so a new copy replaces the previous one whatever
  // module it came from.
  if (!clipboard) clipboard = std::make_unique<PresetClipboard>();
  clipboard->moduleTypeName = presetModuleTypeName(mListName);
  clipboard->presetName = mShownName;
  clipboard->state = vi->getStateInfo(mListName.c_str());
}

bool AM_View_PresetSaver::canPaste() const {
  const std::unique_ptr<PresetClipboard>& clipboard = presetClipboard();
  // Settings fit when both list names lead to the same module type name; the lists themselves may
  // differ.
  return clipboard && clipboard->moduleTypeName == presetModuleTypeName(mListName);
}

void AM_View_PresetSaver::paste(std::int32_t /*command*/) {
  // canPaste also proves that the clipboard exists, which the dereference below relies on.
  if (!canPaste() || !mViewMan) return;
  AM_View_Interface* vi = viewParts()->values();
  if (!vi) return;
  const PresetClipboard& clipboard = *presetClipboard();
  // Must be created before the state changes and ended after, so that it spans the change. When
  // end() returns false the object is deleted here; otherwise release() hands it to the undo list.
  auto undo = std::make_unique<AM_ViewControl_StateUndo>(viewParts(), this);
  vi->setStateInfo(clipboard.state.data(), std::int32_t(clipboard.state.size()), mListName.c_str());
  if (undo->end()) viewParts()->undos().pushUndo(undo.release());
  // The copied name follows the state so that the saver names what it now holds. For the main list
  // setPresetName refuses, and the state is pasted without a name.
  setPresetName(clipboard.presetName);
  vi->refreshAllParameters();
}

// --- the system clipboard -------------------------------------------------------------------

std::optional<AM_View_PresetSaver::ClipboardState> AM_View_PresetSaver::parseClipboardText(
    std::string_view text) {
  // Expects the header, the name up to the first line end, and then the state. A text shorter than
  // the header compares unequal and is refused as well.
  if (text.substr(0, kClipboardHeader.size()) != kClipboardHeader) return std::nullopt;
  text.remove_prefix(kClipboardHeader.size());
  const std::size_t lineEnd = text.find('\n');
  if (lineEnd == std::string_view::npos) return std::nullopt;
  std::string_view name = text.substr(0, lineEnd);
  // Accepts a name line ended by CR LF: the CR would otherwise become part of the name.
  if (!name.empty() && name.back() == '\r') name.remove_suffix(1);
  ClipboardState result;
  // A grapheme is a few code points at most: the normalising cut sees a bounded start only.
  result.name = AM_STD::truncateUtf8(name.substr(0, 4 * kMaxClipboardName), kMaxClipboardName + 1);
  // Everything after the first line end belongs to the state, including its own line breaks. It is
  // copied, so the result does not depend on the caller's text.
  result.state = text.substr(lineEnd + 1);
  // The shape every preset text has; the engine's reader checks the rest as it does for files.
  if (result.state.empty() || result.state.size() > PresetFileReaders::kMaxStateSize)
    return std::nullopt;
  // A state from which no product can be read is refused here, before anything reaches the view
  // interface.
  if (readPresetIdentity(result.state).product.empty()) return std::nullopt;
  return result;
}

// Writes the layout parseClipboardText reads: header, name, one line end, state. The name may be
// empty, for instance when the file parameter is not found; the state may not.
void AM_View_PresetSaver::copyStateToSystemClipboard() {
  AM_View_Interface* vi = viewInterface();
  if (!vi) return;
  std::string name;
  if (const ParameterInfo* file = vi->findParameter("PCore", "PFile"))
    if (const char* text = static_cast<const char*>(vi->getParameterValuePointer(file->ParamID)))
      name.assign(text, strnlen(text, std::min(textCapacity(file), kMaxClipboardName)));
  AM_STD::debugPrintf("AM_View_Interface::getPresetnameFromState %s", name.c_str());
  // Drops the extension from the last dot on: "Lead.abc" becomes "Lead". A name of four bytes or
  // fewer, or one whose only dot comes first, stays whole so that it cannot end up empty.
  if (name.size() > 4)
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
      name.resize(dot);
  const std::string state = vi->getStateInfo(kClipboardProduct);
  // Clipboard text ends at a NUL: a state with raw bytes would come back cut, so none is copied.
  if (state.empty() || state.find('\0') != std::string::npos) {
    AM_STD::debugPrintf("menuCommand_CopyPresetToClipBoard -> the state is no text");
    return;
  }
  const std::string text = std::string(kClipboardHeader) + name + "\n" + state;
  viewParts()->session().copyToClipboard(text.c_str());
}

// Nothing is changed until the text has been parsed, so an empty clipboard or foreign text leaves
// the current settings alone and returns false.
bool AM_View_PresetSaver::loadStateFromSystemClipboard() {
  AM_View_Interface* vi = viewInterface();
  if (!vi) return false;
  std::string text;
  if (!viewParts()->session().pasteFromClipboard(text) || text.empty()) {
    AM_STD::debugPrintf("menuCommand_LoadPresetFromClipBoard -> clipboard is empty?");
    return false;
  }
  const std::optional<ClipboardState> parsed = parseClipboardText(text);
  if (!parsed) {
    AM_STD::debugPrintf("menuCommand_LoadPresetFromClipBoard -> no preset on the clipboard");
    return false;
  }
  vi->setStateInfo(parsed->state.data(), std::int32_t(parsed->state.size()), kClipboardProduct);
  vi->presentPresetChanged();
  return true;
}

// --- menus ----------------------------------------------------------------------------------

const ParameterInfo* AM_View_PresetSaver::formatParameter() {
  // A format port bound by the editor's description wins. Otherwise the engine's format parameter
  // is bound on first need, and later calls find it through this line.
  if (const ParameterInfo* bound = boundParameter(kFormatPort)) return bound;
  AM_View_Interface* vi = viewInterface();
  const ParameterInfo* format = vi ? vi->findParameter("PCore", "PForm") : nullptr;
  if (format) connectParameterPort(kFormatPort, format);
  // Reads the port again instead of returning the parameter found, so the caller sees a format
  // only if the port is really bound.
  return boundParameter(kFormatPort);
}

bool AM_View_PresetSaver::showFormatMenu(const AM_Point& point) {
  const ParameterInfo* format = formatParameter();
  AM_View_Interface* vi = viewParts()->values();
  if (!format || !vi) return false;
  AM_IViewParts& v = *viewParts();
  v.menus().beginMenu(this, point, 0);
  const std::int32_t minimum = std::int32_t(format->minValue);
  const std::int32_t maximum = std::int32_t(format->maxValue);
  // The parameter's range sets the entries, and the second condition stops after 256 values should
  // the range be very wide.
  for (std::int32_t value = minimum; value <= maximum && value - minimum < 256; ++value) {
    char text[32] = {};
    const float asFloat = float(value);
    vi->getParameterValueText(format->ParamID, &asFloat, text);
    // No view interface of this program writes NKS presets: neither the NKS code nor a value
    // named as NKS is offered.
    if (!PresetSaveTarget::offeredFormat(value) || std::strcmp(text, "nksf") == 0 ||
        std::strcmp(text, "nksfx") == 0)
      continue;
    // The command carries the distance from the minimum, not the entry's place in the menu, so
    // skipped values do no harm. With a minimum of 2, value 4 is sent as kFirstFormat + 2, and
    // chooseFormat adds the 2 back.
    v.menus().addMenuItem(0, commandId(kFirstFormat + value - minimum), text, 0,
                          AM_ViewMenuItem::checkedIf(value == vi->getPresetFormat()), 0);
  }
  // The tag entries appear when the editor has a tag pane. One entry at a time is shown, for
  // opening or for closing, depending on whether the pane is visible.
  if (AM_ViewControl* tagPane = findControlByName(v.tree().getRoot(), "TagPane")) {
    v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
    if (!tagPane->isVisible(false)) {
      AM_ViewPresetList* list = presetList();
      // Tagging needs a list whose database is ready; until then the entry is shown but disabled.
      const bool ready = list && list->databaseState() == AM_ViewPresetList::kDatabaseReady;
      v.menus().addMenuItem(0, commandId(kTagThisPatch), "Tag this Patch", 0,
                            ready ? 0 : AM_ViewMenuItem::kDisabled, 0);
    } else {
      v.menus().addMenuItem(0, commandId(kCloseTags), "Close Tags", 0, 0, 0);
    }
  }
  // The clipboard entries read and write the state of kClipboardProduct, so they are offered in
  // the process of that name alone.
  if (std::strcmp(v.session().getProcessDescription().productName, kClipboardProduct) == 0) {
    v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
    v.menus().addMenuItem(0, commandId(kCopyToSystemClipboard),
                          "Copy current settings to clipboard", 0, 0, 0);
    v.menus().addMenuItem(0, commandId(kLoadFromSystemClipboard), "Load settings from clipboard", 0,
                          0, 0);
  }
  return v.menus().showMenu();
}

bool AM_View_PresetSaver::showModuleMenu(const AM_Point& point) {
  AM_IViewParts& v = *viewParts();
  v.menus().beginMenu(this, point, 0);
  if (mCanCopyPaste) {
    v.menus().addMenuItem(0, commandId(kCopy), "Copy", 0, 0, 0);
    // Paste stays in the menu when the clipboard is empty or holds another module type, but is
    // disabled.
    v.menus().addMenuItem(0, commandId(kPaste), "Paste", 0,
                          canPaste() ? 0 : AM_ViewMenuItem::kDisabled, 0);
  }
  if (listKind() != AM_ViewPresetList::kKindTuning && mCanSave)
    if (const ParameterInfo* name = boundParameter(kPresetNamePort))
      v.menus().addMenuItem(0, commandId(kSaveSettings),
                            AM_STD::format("Save %s Settings", name->longName).c_str(), 0, 0, 0);
  if (!mListName.empty())
    v.menus().addMenuItem(0, commandId(kShowInFolder), "Show in Explorer", 0, 0, 0);
  if (auto* list = dynamic_cast<ModulePresetList*>(presetList())) {
    // The refresh must come before the entries are built: each entry stores the address of a list
    // item, and a refill afterwards could leave those addresses stale.
    list->refreshPresetList(true);
    if (!list->items().empty()) {
      v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
      // The entries share one command and differ in their data, the item's address, which
      // performEditMenuCommand checks against the list before use.
      for (const PresetListItem& item : list->items())
        v.menus().addMenuItem(0, commandId(kLoadItem), item.shownName().c_str(), 0, 0,
                              AM_ViewMenuItem::dataOf(&item));
    }
  }
  if (boundParameter(kLockablePort)) {
    v.menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
    buildParameterMenu(0);
  }
  return v.menus().showMenu();
}

// A main-list saver answers a context click with the format menu, Alt clicks with quick saving and
// stepping, and a plain click with the save dialog. Another saver opens the browser or, on a
// context click or where there is no browser, its module menu.
bool AM_View_PresetSaver::mouseDown(const AM_Point& point, std::uint32_t modifiers) {
  if (!mViewMan) return false;
  const bool contextClick = modifierHeld(modifiers, AM_Modifier::kContextClick);
  if (standsForMainList()) {
    // Without a format parameter the context click is not taken here and continues like an
    // ordinary click.
    if (contextClick && formatParameter()) return showFormatMenu(point);
    AM_ViewPresetList* list = presetList();
    if (list && modifierHeld(modifiers, AM_Modifier::kAlt)) {
      // The current preset is saved before the selection moves on; the other way round, the save
      // would take the neighbour's name. Stepping happens even when the database is not ready and
      // nothing was saved. Control goes back and has precedence over Shift, which goes forward.
      if (list->databaseState() == AM_ViewPresetList::kDatabaseReady)
        list->savePreset(list->currentPresetName());
      if (modifierHeld(modifiers, AM_Modifier::kControl))
        list->selectPreviousPreset();
      else if (modifierHeld(modifiers, AM_Modifier::kShift))
        list->selectNextPreset();
    } else if (!modifierHeld(modifiers, AM_Modifier::kAlt)) {
      openMainSaveDialog();
    }
    return true;
  }
  // The browser needs the option and a folder control in this editor; if either is absent, a plain
  // click gets the module menu instead.
  if (!contextClick && mOpenBrowserOption && findInEditor("_PresetFolders")) {
    openBrowser();
    return true;
  }
  return showModuleMenu(point);
}

void AM_View_PresetSaver::openMainSaveDialog() {
  AM_View_Interface* vi = viewParts()->values();
  auto* list = vi ? dynamic_cast<ModulePresetList*>(vi->findPresetList("Presets")) : nullptr;
  // The dialog stays closed until the list's database is ready.
  if (!list || list->databaseState() != AM_ViewPresetList::kDatabaseReady) return;
  // The name limit is clamped to 0 to 1024 while still 64 bits wide, so the conversion to 32 bits
  // cannot overflow: 5000 becomes 1024.
  viewParts()->session().openSavePresetDialog(
      "Presets", list->proposeSaveName(list->currentPresetName()).c_str(),
      std::int32_t(std::clamp<std::int64_t>(list->maxNameLength(), 0, 1024)));
}

// Opens the save dialog for the module's list, found under the bound parameter's long name. The
// length limit passed on is the parameter's capacity, which counts the NUL.
void AM_View_PresetSaver::saveModuleSettings() {
  const ParameterInfo* parameter = boundParameter(kPresetNamePort);
  AM_View_Interface* vi = viewParts()->values();
  if (!parameter || !vi) return;
  auto* list = dynamic_cast<ModulePresetList*>(vi->findPresetList(parameter->longName));
  if (!list) return;
  viewParts()->session().openSavePresetDialog(parameter->longName,
                                              list->proposeSaveName(mShownName).c_str(),
                                              std::int32_t(textCapacity(parameter)));
}

// Points the folder and preset controls at this saver's list, then shows or hides the client pane.
// Each control is optional, and without a pane the lists still change.
void AM_View_PresetSaver::openBrowser() {
  AM_ViewControl* root = viewParts()->tree().getRoot();
  const ParameterInfo* parameter = boundParameter(kPresetNamePort);
  // A tuning list goes by the name the view interface gave it, so the parameter's long name would
  // not find it.
  const std::string name = listKind() == AM_ViewPresetList::kKindTuning || !parameter
                               ? mListName
                               : std::string(parameter->longName);
  if (auto* folders =
          dynamic_cast<AM_View_PresetManager*>(findControlByName(root, "_PresetFolders"))) {
    // The name has to be set before attaching, since attaching looks the list up by that name.
    folders->setModuleName(name);
    folders->attachToPresetList();
    folders->invalidate();
  }
  bool wasAttached = false;
  if (auto* selector =
          dynamic_cast<AM_View_PresetSelector*>(findControlByName(root, "_ModulePresets"))) {
    // Must be read before attachSaver, which makes this saver the attached one; afterwards a first
    // click could not be told from a second.
    wasAttached = selector->attachedSaver() == this;
    selector->attachSaver(name, this);
  }
  updatePresetTypeLabel();
  if (AM_ViewControl* pane = clientPane()) {
    // A second click on the saver whose presets are on show closes the pane; another saver's
    // click switches the lists and keeps it open.
    if (!pane->isVisible(false))
      pane->setVisible(true, AM_ViewControl::kAllLayers, false);
    else if (wasAttached)
      pane->setVisible(false, AM_ViewControl::kAllLayers, false);
    root->invalidate();
  }
}

void AM_View_PresetSaver::revealPresetFolder() {
  auto* list = dynamic_cast<ModulePresetList*>(presetList());
  if (mListName.empty() || !list) return;
  // The preset last loaded, when the list holds it; else the module's preset folder.
  if (!mShownName.empty()) {
    // The search runs through the whole list, so among items with the same name the last one is
    // taken.
    const PresetListItem* found = nullptr;
    for (const PresetListItem& item : list->items())
      if (item.data() && item.data()->name == mShownName) found = &item;
    // With an error code the file checks report trouble as "not there" instead of throwing, and
    // the search falls back to the folders.
    std::error_code error;
    if (found && std::filesystem::exists(found->fullPath(), error)) {
      AM_STD::revealInExplorer(found->fullPath());
      return;
    }
  }
  // The first of the list's folders that exists on disk is shown; if none does, nothing happens.
  for (const PresetFileFolder* folder : list->domainFileFolders()) {
    std::error_code error;
    if (std::filesystem::is_directory(folder->fileSystemPath(), error)) {
      AM_STD::revealInExplorer(folder->fileSystemPath());
      return;
    }
  }
}

// Takes the offset from the first format command and turns it into a format by adding the
// parameter's minimum: offset 2 with a minimum of 2 gives format 4. Without a bound parameter the
// offset itself is the format.
void AM_View_PresetSaver::chooseFormat(std::int32_t offset) {
  AM_STD::debugPrintf("menuCommand_FirstFormat -> %d", offset);
  std::int32_t format = offset;
  const ParameterInfo* parameter = boundParameter(kFormatPort);
  if (parameter) format += std::int32_t(parameter->minValue);
  // Checked before anything is written, so a refused format changes neither the parameter nor the
  // view interface.
  if (!PresetSaveTarget::offeredFormat(format)) {
    AM_STD::debugPrintf("preset format %d not taken: the editor saves no NKS presets", format);
    return;
  }
  if (parameter) {
    float value = float(format);
    setValue(kFormatPort, &value);
    AM_STD::debugPrintf("menuCommand_FirstFormat ParameterValueSet -> %f", double(value));
  }
  // The view interface is told even without a bound parameter; its format is what the menu
  // compares with to set the check mark.
  if (AM_View_Interface* vi = viewParts()->values()) vi->setPresetFormat(format);
}

bool AM_View_PresetSaver::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                 std::int32_t chosen, const AM_ViewMenuItem* item) {
  // Entries this control did not add as its own commands, such as those of the parameter menu, go
  // to the base class, as does a menu closed without a choice.
  if (ownerTag != 0 || !item || chosen == 0 ||
      !AM_MenuCommand::isKind(item->value, AM_MenuCommand::kOwn) || !mViewMan)
    return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  const std::int32_t command = AM_MenuCommand::decode(item->value).argument;
  switch (command) {
    case kLoadItem:
      if (auto* list = dynamic_cast<ModulePresetList*>(presetList())) {
        const auto* chosenItem = item->dataPointer<const PresetListItem>();
        const auto& items = list->items();
        // The item must still be one of the list's: the list may have refilled since.
        const bool listed = std::any_of(items.begin(), items.end(),
                                        [&](const PresetListItem& i) { return &i == chosenItem; });
        if (listed && chosenItem->data()) {
          // Copied before loading, so the name does not depend on the item surviving whatever the
          // load does to the list.
          const std::string name = chosenItem->data()->name;
          if (list->loadPresetItem(*chosenItem)) setPresetName(name);
        }
      }
      return true;
    case kSaveSettings:
      saveModuleSettings();
      return true;
    case kShowInFolder:
      revealPresetFolder();
      return true;
    case kTagThisPatch:
    case kCloseTags:
      // One branch serves both commands: the pane becomes visible for kTagThisPatch and hidden for
      // kCloseTags.
      if (AM_ViewControl* tagPane = findInEditor("TagPane")) {
        tagPane->setVisible(command == kTagThisPatch, AM_ViewControl::kAllLayers, false);
        viewParts()->tree().getRoot()->invalidate();
      }
      return true;
    case kCopy:
      copy(kCopy);
      return true;
    case kPaste:
      paste(kPaste);
      return true;
    case kCopyToSystemClipboard:
      copyStateToSystemClipboard();
      return true;
    case kLoadFromSystemClipboard:
      loadStateFromSystemClipboard();
      return true;
    default:
      // Format commands are open-ended from kFirstFormat upwards, so they are caught here by range
      // instead of by a case each; lower unknown numbers go to the base class.
      if (command >= kFirstFormat) {
        chooseFormat(command - kFirstFormat);
        return true;
      }
      return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  }
}

// --- drops ----------------------------------------------------------------------------------

const AM_Clipboard::Item* AM_View_PresetSaver::droppedPresets(
    const AM_DragDrop::Session& session) const {
  // Both dragOver and drop ask here, so what was announced during the drag and what is loaded
  // follow the same rules. The item returned belongs to the session.
  auto* list = dynamic_cast<ModulePresetList*>(presetList());
  if (!list) return nullptr;
  const AM_Clipboard::Item* item =
      session.findItem(AM_Clipboard::Item::kFiles, list->dragDataType());
  // One real file is needed: several files, or files merely promised by the source, are refused.
  if (!item || item->promised || item->files.size() != 1) return nullptr;
  // A module preset must also name its module's short type, and it must match this saver's. A
  // source that gives no type is refused; other subtypes need no such match.
  if (item->subtype == AM_Clipboard::kModulePreset) {
    const auto* type = item->userData<std::string>("ShortModuleType");
    if (!type || *type != presetModuleShortTypeName(mModuleType)) return nullptr;
  }
  return item;
}

std::int32_t AM_View_PresetSaver::dragOver(AM_DragDrop::Session& session) {
  // Clears the answer left from an earlier position before this one is filled in.
  session.resetResponse();
  const AM_Clipboard::Item* item = droppedPresets(session);
  if (!item || AM_DragDrop::selectDropEffect(session, AM_DragDrop::kEffectCopy) !=
                   AM_DragDrop::kEffectCopy) {
    session.response.text = "Not Allowed";
    return 0;
  }
  switch (item->subtype) {
    case AM_Clipboard::kModulePreset:
      session.response.text = "Load " + mListName + " Preset %1";
      break;
    case AM_Clipboard::kTuning:
      session.response.text = "Load Tune File %1";
      break;
    default:
      session.response.text = "Load Preset %1";
      break;
  }
  // The file name without its extension goes along as the detail to the texts above, which contain
  // a %1.
  session.response.detail = stemOf(item->files.front());
  session.response.kind = 1;
  return 1;
}

// Looks the item up again instead of relying on the last dragOver. Returns this control when the
// preset was loaded, and null when the drop was refused or loading failed.
void* AM_View_PresetSaver::drop(AM_DragDrop::Session& session) {
  const AM_Clipboard::Item* item = droppedPresets(session);
  auto* list = dynamic_cast<ModulePresetList*>(presetList());
  if (!item || !list) return nullptr;
  // Copied, so the path stays valid for the name below whatever happens to the session's item
  // during loading.
  const std::filesystem::path path = item->files.front();
  if (!list->loadPresetFromPath(path)) return nullptr;
  const std::size_t capacity = textCapacity(boundParameter(kPresetNamePort));
  std::string name = stemOf(path);
  // A capacity of 0 means there is no bound text parameter, so the name is left uncut;
  // setPresetName then refuses it.
  if (capacity > 0 && name.size() >= capacity) name = AM_STD::truncateUtf8(name, capacity);
  setPresetName(name);
  return this;
}
