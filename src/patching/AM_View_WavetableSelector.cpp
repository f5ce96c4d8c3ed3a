/*
 * Shows the loaded wavetable in two text lines and lets the user pick another from a pop-up or
 * step through the library by listener ports. The library is a WaveTableTree shared between
 * selectors, scanned on first use and replaced on a forced rescan, so node pointers must not
 * outlive a rescan. A choice sets mCurrentPath, becomes a WavetableFileRecord with a
 * library-relative path and goes out on the file port; setParameterValue() takes the opposite way
 * and rebuilds the path from an incoming record. The timer watches the status port and rereads the
 * record when progress reaches 1. Drawing derives both lines from the record and the path each
 * time.
 */
#include "AM_View_WavetableSelector.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstring>

#include "AM_Colour.h"
#include "AM_Context.h"
#include "AM_DebugLog.h"
#include "AM_FilesystemSupport.h"
#include "AM_FolderService.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"
#include "WaveTableTree.h"

namespace fs = std::filesystem;

namespace wavetable_selector_cpp {
namespace {

const std::uint32_t kRecordTypes[] = {k_chunk};
const std::uint32_t kStatusTypes[] = {k_meter};
const std::uint32_t kStepTypes[] = {k_int};
const ParameterPortDescription kSelectorPorts[] = {{0, "Wavetable File", 1, kRecordTypes},
                                                   {1, "Wavetable Status", 1, kStatusTypes}};
// listenerValueChanged() checks these ids against kPrevFolder to kNextTable and uses them as an
// index into its step names, so the order here, the constants and that table must agree.
const ParameterPortDescription kSelectorListeners[] = {{0, "Prev Folder", 1, kStepTypes},
                                                       {1, "Next Folder", 1, kStepTypes},
                                                       {2, "Prev Table", 1, kStepTypes},
                                                       {3, "Next Table", 1, kStepTypes}};
constexpr char kSelectorColours[5][32] = {"Background", "Border", "Text", "BackgroundHilite",
                                          "TextHilite"};
constexpr char kSelectorGraphics[5][32] = {
    "WavetableSelectorBackground", "WavetableSelectorArrowPrevOff", "WavetableSelectorArrowPrevOn",
    "WavetableSelectorArrowNextOff", "WavetableSelectorArrowNextOn"};

// Keeps at most limit bytes, cut on a character boundary.
std::string cutText(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte to be dropped; while it is a UTF-8 continuation byte the cut would
  // split a character, so it moves back. With limit 4, "abcé" (5 bytes) is cut to "abc" because
  // byte 4 is the second half of the é.
  std::size_t end = limit;
  while (end > 0 && (std::uint8_t(text[end]) & 0xC0u) == 0x80u) --end;
  text.resize(end);
  return text;
}

std::string lastComponent(const std::string& path) {
  // A path without a slash is returned whole, and one that ends in a slash gives an empty string.
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether path, taken apart lexically, stays inside folder (no ".." walks out of it).
bool lexicallyInside(const fs::path& path, const fs::path& folder) {
  // Normalising first resolves "..", so "/lib/../x" is compared as "/x" and fails against "/lib".
  const fs::path normal = path.lexically_normal();
  const fs::path base = folder.lexically_normal();
  auto p = normal.begin();
  for (auto b = base.begin(); b != base.end(); ++b, ++p) {
    if (b->empty()) continue;  // a trailing separator
    // Whole components are compared, not characters, so "/lib2/a" does not count as inside "/lib".
    if (p == normal.end() || *p != *b) return false;
  }
  return true;
}

// The bytes of a data-block parameter's value (its maximum); none for a maximum that is no size.
std::size_t blockSize(const ParameterInfo& parameter) {
  const float size = parameter.maxValue;
  // Written as a negated comparison so that NaN is refused as well. The cap of 1 << 24 bytes also
  // keeps the conversion to an integer in range.
  if (!(size >= 1.0f)) return 0;
  return std::size_t(std::min(size, float(1 << 24)));
}

}  // namespace
}  // namespace wavetable_selector_cpp

using namespace wavetable_selector_cpp;

const AM_ControlTraits AM_View_WavetableSelector::kTraits{
    .typeName = "WavetableSelector On-Off",
    .designMenuOrder = 260,
    .defaultWidth = 26,
    .defaultHeight = 12,
    .caption = AM_CaptionPlacement::kCentredBelow,
    .ports = kSelectorPorts,
    .listenerPorts = kSelectorListeners,
    .colourSlots = kSelectorColours,
    .graphicSlots = kSelectorGraphics,
    .inTimerChain = true};

AM_View_WavetableSelector::AM_View_WavetableSelector(AM_ViewMan* viewMan, const AM_Rect& bounds)
    : AM_View_FontControl(viewMan, bounds) {
  setup(kTraits);
}

// Leaves the timer chain while the object is still whole, so that no tick reaches a control that
// is being destroyed.
AM_View_WavetableSelector::~AM_View_WavetableSelector() { setInTimerChain(false); }

// --- the library --------------------------------------------------------------------------------

std::optional<fs::path> AM_View_WavetableSelector::wavetablesFolder() const {
  if (!mViewMan) return std::nullopt;
  const ProductIdentity identity = viewParts()->session().productIdentity();
  return SFindDirectory(15, 0, identity.makerName, identity.productFolderName, "",
                        AM_STD::kMustExist);
}

// Without force it scans just when no shared tree exists yet. A forced scan replaces the tree for
// every user of it, which makes node pointers and references taken earlier invalid.
void AM_View_WavetableSelector::rescanWavetables(bool force) {
  if (WaveTableTree::shared() && !force) return;
  WaveTableTree::Counts counts;
  WaveTableTree::replaceShared(WaveTableTree::scanLibrary(wavetablesFolder(), counts), counts);
}

// Scans the library on first use, so the shared pointer can be dereferenced afterwards. Hold the
// reference no longer than until the next forced rescan.
WaveTableTree& AM_View_WavetableSelector::tree() {
  rescanWavetables(false);
  return *WaveTableTree::shared();
}

// Guards the uses of the path that touch the disk: the file test in updateDisplayTexts() and
// showing the folder in revealCurrentFolder(). The path can come from a received record, so it may
// name something outside the library. It reads the shared tree directly and does not start a scan;
// without one the answer is false.
bool AM_View_WavetableSelector::currentPathInsideLibrary() const {
  if (mCurrentPath.empty()) return false;
  const WaveTableTree* root = WaveTableTree::shared();
  if (!root || root->storedName().empty()) return false;
  const fs::path folder = root->storedName();
  // The cheap test on the text alone comes first and rejects paths that leave the folder by "..",
  // before the file system is asked.
  if (!lexicallyInside(mCurrentPath, folder)) return false;
  // A link inside the folder may still lead out of it.
  std::error_code error;
  const fs::path real = fs::weakly_canonical(mCurrentPath, error);
  const fs::path realFolder = fs::weakly_canonical(folder, error);
  return !error && lexicallyInside(real, realFolder);
}

void AM_View_WavetableSelector::setCurrentPath(std::string path) {
  mCurrentPath = cutText(std::move(path), kMaxPathLength);
}

// --- values -------------------------------------------------------------------------------------

void AM_View_WavetableSelector::setParameterValue(std::int32_t port, void* value) {
  // The base class handles every port first; what follows concerns just the file port and needs a
  // value and a bound parameter.
  AM_View_FontControl::setParameterValue(port, value);
  const ParameterInfo* parameter = getParamInfo(kFilePort);
  if (port != kFilePort || !value || !parameter) return;
  // The block holds the parameter's size, which may be smaller than a record.
  mRecord = WavetableFileRecord::fromBytes(value, blockSize(*parameter));
  const WaveTableTree& root = tree();
  // A formula has no file behind it, so the path is cleared. Otherwise the record holds a path
  // relative to the library, which is joined to the library root again, the reverse of what
  // chooseNode() and stepWavetable() send.
  if (mRecord.kind() == WavetableFileRecord::kFormula)
    setCurrentPath("");
  else
    setCurrentPath(root.storedName() + "/" + std::string(mRecord.text()));
  invalidate();
}

void AM_View_WavetableSelector::setRecordOnPort(const WavetableFileRecord& record) {
  // The record is kept even when no parameter is bound to the port, so the display still follows
  // the choice.
  mRecord = record;
  const ParameterInfo* parameter = getParamInfo(kFilePort);
  if (!parameter) {
    invalidate();
    return;
  }
  // The receiver reads the parameter's whole size, which may differ from the record's.
  mSendBuffer.assign(std::max(blockSize(*parameter), WavetableFileRecord::kSize), 0);
  std::memcpy(mSendBuffer.data(), record.bytes().data(), WavetableFileRecord::kSize);
  setValue(kFilePort, mSendBuffer.data());
  invalidate();
}

void AM_View_WavetableSelector::loadRelativePath(const std::string& relativePath) {
  const fs::path path(relativePath);
  // A name that is not a wavetable file is ignored and the current record stays. The path is not
  // touched here, so callers set mCurrentPath themselves.
  if (!path.has_filename() || !isWavetableFileName(path.filename())) return;
  setRecordOnPort(WavetableFileRecord::forFile(relativePath));
}

// Derives both lines from mRecord and mCurrentPath. The kind of record is decided first, then
// where its data came from, and the disk is consulted last, just for a plain library file.
void AM_View_WavetableSelector::updateDisplayTexts() {
  const std::int32_t kind = mRecord.kind();
  if (kind == WavetableFileRecord::kFormula) {
    const std::string formula(mRecord.text());
    mStatusLine = "<formula>";
    // Twenty characters, not bytes: whole UTF-8 sequences.
    std::size_t characters = 0;
    std::size_t end = 0;
    // Each round takes one lead byte and the continuation bytes after it, so "é" counts as one
    // character although it has two bytes, and the cut falls between characters.
    while (end < formula.size() && characters < 20) {
      ++end;
      while (end < formula.size() && (std::uint8_t(formula[end]) & 0xC0u) == 0x80u) ++end;
      ++characters;
    }
    mFileLine = cutText(formula.substr(0, end) + "...", kMaxLineLength);
    return;
  }
  if (kind == WavetableFileRecord::kNothing) {
    mStatusLine = "Click here to";
    mFileLine = "Browse Wavetables";
    return;
  }
  // A path too short to name a file is replaced by the library's "Factory" folder, so the lower
  // line then reads "Factory".
  if (mCurrentPath.size() < 5)
    if (const std::optional<fs::path> folder = wavetablesFolder())
      setCurrentPath((*folder / "Factory").string());
  mFileLine = cutText(lastComponent(mCurrentPath), kMaxLineLength);
  // These three sources are reported as they stand in the record, without looking for the file on
  // disk.
  switch (mRecord.source()) {
    case WavetableFileRecord::kEmbedded:
      mStatusLine = "Embedded in Preset";
      return;
    case WavetableFileRecord::kNotFound:
      mStatusLine = "File Not Found";
      return;
    case WavetableFileRecord::kPresetFolder:
      mStatusLine = "Preset Diretcory";
      return;
    default:
      break;
  }
  std::error_code error;
  // For a file that exists inside the library, the upper line names its folder: "Basic/Saw.wav"
  // shows "Basic" above "Saw.wav".
  if (currentPathInsideLibrary() && fs::is_regular_file(mCurrentPath, error))
    mStatusLine =
        cutText(lastComponent(fs::path(mCurrentPath).parent_path().string()), kMaxLineLength);
  else
    mStatusLine = "<empty>";
}

void AM_View_WavetableSelector::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                        void* data) {
  // The message is used up here and not passed to the base class. The forced scan renews the
  // shared tree, so one receiver is enough to refresh it for the others.
  if (code == kRescanMessage) {
    rescanWavetables(true);
    invalidate();
    return;
  }
  AM_View_FontControl::receive(sender, code, argument, data);
}

// --- stepping -----------------------------------------------------------------------------------

void AM_View_WavetableSelector::listenerValueChanged(std::int32_t listenerPort, void* value) {
  // The value is truncated, so 0.4 counts as 0. Zero and a null value trigger no step.
  const std::int32_t v = value ? std::int32_t(*static_cast<const float*>(value)) : 0;
  AM_STD::debugPrintf("AM_View_WavetableSelector::listenerValueChanged %d %d", listenerPort, v);
  if (v == 0 || listenerPort < kPrevFolder || listenerPort > kNextTable) return;
  // The undo step is opened before the record changes and closed after stepWavetable(), under the
  // same condition, so the two calls stay paired even when there is no target to step to.
  if (mViewMan && getParamInfo(kFilePort))
    viewParts()->undos().pushParameterUndo(this, kFilePort, "Change Wave Table");
  static const char* const kStepNames[] = {"PREVIOUS FOLDER", "NEXT FOLDER", "PREVIOUS FILE",
                                           "NEXT FILE"};
  AM_STD::debugPrintf("%s", kStepNames[listenerPort]);
  const bool folderStep = listenerPort == kPrevFolder || listenerPort == kNextFolder;
  const bool backwards = listenerPort == kPrevFolder || listenerPort == kPrevTable;
  stepWavetable(folderStep, backwards);
  if (mViewMan && getParamInfo(kFilePort)) viewParts()->undos().commitUndo();
  invalidate();
}

void AM_View_WavetableSelector::stepWavetable(bool folderStep, bool backwards) {
  WaveTableTree& root = tree();
  WaveTableTree* current = findNodeByPath(root, mCurrentPath);
  // A path that is not in the tree, such as after a formula or a removed file, makes stepping
  // start from the root.
  if (!current) current = &root;
  const WaveTableTree* target = stepTarget(root, current, folderStep, backwards);
  if (!target) return;
  // Both calls are needed: loadRelativePath() sends the record but does not set the path, which is
  // the starting point of the next step.
  setCurrentPath(fullPathOf(*target));
  loadRelativePath(relativePathOf(*target));
}

// --- the pop-up ---------------------------------------------------------------------------------

bool AM_View_WavetableSelector::mouseDown(const AM_Point& point, std::uint32_t /*modifiers*/) {
  openPopup(point);
  return true;
}

void AM_View_WavetableSelector::mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) {
  mouseDown(point, modifiers);
}

bool AM_View_WavetableSelector::mouseEntered(const AM_Point& /*point*/) {
  const ParameterInfo* parameter = getParamInfo(kFilePort);
  // A parameter flagged as internal makes the control ignore the pointer; with no parameter bound
  // it still responds.
  return !(parameter && (parameter->flags & k_internal));
}

std::int32_t AM_View_WavetableSelector::addNodeItem(std::int32_t submenu, const WaveTableTree& node,
                                                    bool ticked) {
  // The node is stored before the size is read, so the item carries its position counted from 1.
  // That leaves 0 for items without a node, and menuNode() subtracts the 1 again.
  mMenuNodes.push_back(&node);
  return viewParts()->menus().addMenuItem(submenu, std::uint32_t(kTreeItem), node.getName(), 0,
                                          AM_ViewMenuItem::checkedIf(ticked), mMenuNodes.size());
}

// Mirrors the tree as nested submenus by recursion. Empty folders are left out, and if the menu
// refuses a submenu that branch is skipped while its siblings continue.
void AM_View_WavetableSelector::addTreeItems(std::int32_t submenu, const WaveTableTree& folder,
                                             const WaveTableTree* current) {
  for (const WaveTableTree* child = folder.firstChildNode(); child; child = child->nextNode()) {
    if (child->isFolder()) {
      if (!child->hasChildren()) continue;
      const std::int32_t inner =
          viewParts()->menus().addSubMenu(submenu, child->getName(), 0, true);
      if (inner < 0) continue;
      addTreeItems(inner, *child, current);
    } else {
      addNodeItem(submenu, *child, child == current);
    }
  }
}

void AM_View_WavetableSelector::addLargeFolderItems(const WaveTableTree& start,
                                                    const WaveTableTree* current) {
  // This list holds folders, not files, so the tick goes to the folder that contains the current
  // file.
  const WaveTableTree* currentFolder = current ? current->parentNode() : nullptr;
  // Depth first, each folder followed by the folders inside it, without recursion.
  std::vector<const WaveTableTree*> pending{&start};
  while (!pending.empty()) {
    const WaveTableTree* folder = pending.back();
    pending.pop_back();
    addNodeItem(0, *folder, folder == currentFolder);
    std::vector<const WaveTableTree*> inner;
    for (const WaveTableTree* c = folder->firstChildNode(); c; c = c->nextNode())
      if (c->isFolder() && c->hasChildren()) inner.push_back(c);
    // Pushed in reverse because the last entry is taken first: with subfolders A and B the order
    // on the stack is B, A, so A and everything inside it is listed before B.
    pending.insert(pending.end(), inner.rbegin(), inner.rend());
  }
}

// A small library appears as one nested menu. A large one is split by where the control was
// clicked: the upper half lists folders, the lower half the files of one folder.
void AM_View_WavetableSelector::openPopup(const AM_Point& point) {
  if (!mViewMan) return;
  WaveTableTree& root = tree();
  const WaveTableTree* current = findNodeByPath(root, mCurrentPath);
  if (!current) AM_STD::debugPrintf("current == nullptr");
  mMenuNodes.clear();
  // Read after tree(), which may have built the tree just now. menuNode() compares it later to
  // find out whether the stored pointers still belong to the shared tree.
  mMenuGeneration = WaveTableTree::sharedGeneration();
  viewParts()->menus().beginMenu(this, point, 0);
  const WaveTableTree* start = &root;
  // Skips levels that hold a single entry, so the menu does not open with a lone submenu. The
  // descent can end on a file or an empty folder, which is why the small-library branch below also
  // handles a start without children.
  while (start->firstChildNode() && !start->firstChildNode()->nextNode())
    start = start->firstChildNode();
  if (!WaveTableTree::largeLibrary()) {
    if (start->hasChildren())
      addTreeItems(0, *start, current);
    else
      addNodeItem(0, *start, start == current);
  } else if (point.y < mBounds.y + mBounds.height * 0.5f) {
    addLargeFolderItems(*start, current);
  } else {
    const WaveTableTree* folder = start;
    if (mFolderBrowsing) {
      // The browsed folder is remembered as a path and looked up again, because a rescan may have
      // replaced its node. If it is gone, the start folder is listed instead.
      folder = findNodeByPath(root, mBrowsingPath);
      if (!folder) folder = start;
    } else if (current && current->parentNode()) {
      folder = current->parentNode();
    }
    for (const WaveTableTree* c = folder->firstChildNode(); c; c = c->nextNode())
      if (!c->isFolder()) addNodeItem(0, *c, c == current);
  }
  viewParts()->menus().addMenuItem(0, 0, "-", 0, AM_ViewMenuItem::kSeparator, 0);
  viewParts()->menus().addMenuItem(0, std::uint32_t(kRefreshItem), "Refresh Wavetables", 0, 0, 0);
  viewParts()->menus().addMenuItem(0, std::uint32_t(kShowInExplorerItem), "Show in Explorer", 0, 0,
                                   0);
  // Unloading is offered just when the record holds something.
  if (mRecord.kind() != WavetableFileRecord::kNothing)
    viewParts()->menus().addMenuItem(0, std::uint32_t(kUnloadItem), "Unload Current", 0, 0, 0);
  viewParts()->menus().showMenu();
}

const WaveTableTree* AM_View_WavetableSelector::menuNode(const AM_ViewMenuItem& item) const {
  // A rescan while the menu was open deleted the nodes it was built on.
  if (mMenuGeneration != WaveTableTree::sharedGeneration()) return nullptr;
  // Valid positions run from 1 to the number of stored nodes; 0 marks an item that has no node.
  if (item.dataA == 0 || item.dataA > mMenuNodes.size()) return nullptr;
  return mMenuNodes[std::size_t(item.dataA - 1)];
}

void AM_View_WavetableSelector::chooseNode(const WaveTableTree& node) {
  if (!node.isFolder()) {
    // Picking a file ends folder browsing, so the upper line shows the status again and the next
    // file list follows the current file.
    mFolderBrowsing = false;
    setCurrentPath(fullPathOf(node));
    AM_STD::debugPrintf("before pathChanged() %s", mCurrentPath.c_str());
    const std::string relative = relativePathOf(node);
    AM_STD::debugPrintf("relative File %s", relative.c_str());
    loadRelativePath(relative);
  } else if (WaveTableTree::largeLibrary()) {
    // In a large library a folder is not loaded but remembered: its name takes the upper line and
    // the next click on the lower half lists its files.
    mFolderBrowsing = true;
    mBrowsingPath = cutText(fullPathOf(node), kMaxPathLength);
    mBrowsingName = cutText(node.getName(), kMaxLineLength);
  } else {
    AM_STD::debugPrintf("user chose wavtebale directory... why?");
  }
  invalidate();
}

void AM_View_WavetableSelector::revealCurrentFolder() {
  // The path is checked against the library first, so a path from a received record cannot open a
  // folder elsewhere.
  if (!currentPathInsideLibrary()) return;
  const fs::path parent = fs::path(mCurrentPath).parent_path();
  std::error_code error;
  if (!parent.empty() && fs::is_directory(parent, error)) AM_STD::revealInExplorer(parent);
}

bool AM_View_WavetableSelector::performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                                       std::int32_t chosen,
                                                       const AM_ViewMenuItem* item) {
  // Tag 0 is the control's own pop-up; other tags belong to the design menu and are left to the
  // base control, apart from the kind caught here.
  if (ownerTag != 0) {
    // Design menu items that choose data are the font part's, which this control does not offer.
    if (item && AM_MenuCommand::isKind(item->value, AM_MenuCommand::kChooseData)) return true;
    return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
  }
  if (!item || chosen == 0) return false;
  switch (item->value) {
    case kTreeItem:
      // menuNode() gives null when the library was rescanned while the menu was open. The choice
      // is then dropped but still counts as handled.
      if (const WaveTableTree* node = menuNode(*item)) chooseNode(*node);
      return true;
    case kRefreshItem:
      rescanWavetables(true);
      invalidate();
      return true;
    case kShowInExplorerItem:
      revealCurrentFolder();
      return true;
    case kUnloadItem:
      // The path is cleared along with the record, so that stepping and the menu's tick no longer
      // start from the unloaded file.
      mCurrentPath.clear();
      setRecordOnPort(WavetableFileRecord::unloaded());
      return true;
    default:
      return false;
  }
}

// --- timer, visibility, drawing -----------------------------------------------------------------

void AM_View_WavetableSelector::timer() {
  if (!isVisible(true) || !getParamInfo(kStatusPort)) return;
  const float progress = getValue(kStatusPort);
  // Acts just on a change, so the reload below happens once when progress arrives at 1 and not on
  // each tick that it stays there.
  if (progress == mLastProgress) return;
  mLastProgress = progress;
  AM_STD::debugPrintf("AM_View_WavetableSelector progress %f", double(progress));
  // Once loading is complete, the file port's block is read again, so the lines show the record as
  // it is now.
  if (progress == 1.0f)
    if (void* current = getCurrentValuePtr(kFilePort)) setParameterValue(kFilePort, current);
  invalidate();
}

void AM_View_WavetableSelector::visibilityOwn(bool visible, std::uint32_t layerMask,
                                              bool withSiblings) {
  // Taken before the base class applies the change. Folder browsing ends just when visibility
  // really flips, not on each call.
  const bool before = isVisible(false);
  AM_View_FontControl::visibilityOwn(visible, layerMask, withSiblings);
  if (isVisible(false) != before) mFolderBrowsing = false;
}

// Removes one whole UTF-8 character from the end: "aé" becomes "a". Text that is empty or does not
// end in a valid sequence is left unchanged and gives false, so a loop that shortens text must
// stop on false.
bool AM_View_WavetableSelector::removeLastCharacter(std::string& text) {
  if (text.empty()) return false;
  std::size_t start = text.size() - 1;
  std::size_t steps = 0;
  // Walks back over at most three continuation bytes, since a UTF-8 character has at most four
  // bytes.
  while (start > 0 && steps < 3 && (std::uint8_t(text[start]) & 0xC0u) == 0x80u) {
    --start;
    ++steps;
  }
  utf8proc_int32_t codePoint = 0;
  const utf8proc_ssize_t length =
      utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + start),
                       utf8proc_ssize_t(text.size() - start), &codePoint);
  // The decoded character must reach exactly to the end of the text. A stray continuation byte
  // after an "a" decodes as one byte out of two and is refused.
  if (length <= 0 || std::size_t(length) != text.size() - start) return false;
  text.resize(start);
  return true;
}

void AM_View_WavetableSelector::draw(AM_Context* context) {
  // The font must be selected before the lines are measured below, because their width depends on
  // it.
  selectFont(context);
  paintDisplayBox(context, kBackgroundGraphic, kBackground, kBorder);
  const AM_Rect& b = mBounds;
  AM_Colour* text = getColour(kText);
  if (!text) return;
  // Both lines are rebuilt on each draw, so the shortening below starts from the full text and
  // adapts when the width or scale has changed.
  updateDisplayTexts();
  const float half = b.height * 0.5f;
  const AM_Rect upper{b.x, b.y + vOffset(), b.width, half};
  const AM_Rect lower{b.x, b.y + half + vOffset(), b.width, half};
  // The width is multiplied by the context's scale to compare it with measured text: a control 100
  // wide at scale 2 allows 200.
  const float limit = context->getScale() * b.width;
  const auto tooWide = [&](const std::string& line) {
    return context->measureText(line.c_str()) > limit;
  };
  // A reference, so fitTextToWidth() shortens the member itself. While a folder is being browsed
  // its name stands in for the status line.
  std::string& top = mFolderBrowsing ? mBrowsingName : mStatusLine;
  fitTextToWidth(top, tooWide);
  fitTextToWidth(mFileLine, tooWide);
  setTextPaint(context, text);
  context->drawText(top.c_str(), upper, alignment(), true);
  context->drawText(mFileLine.c_str(), lower, alignment(), true);
}
