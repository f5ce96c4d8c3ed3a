// The editor's start-up: initialize and its named steps, the fit of the editor to the loaded GUI,
// the built-in message page shown when no GUI resources load, and the scan of the user's theme
// folders.
#include <algorithm>
#include <cstring>
#include <system_error>

#include "AM_Context.h"
#include "AM_ControlWalk.h"
#include "AM_DebugLog.h"
#include "AM_FolderService.h"
#include "AM_Format.h"
#include "AM_PreferenceFile.h"
#include "AM_RootView.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"
#include "AM_View_ITextControl.h"
#include "AM_View_Interface.h"
#include "AM_View_Pane.h"
#include "ParameterInfo.h"

namespace {

namespace fs = std::filesystem;

// One entry of the size table, reached in two ways: by position, from the project's scale
// parameter, and by name, from the user's default size preference.
struct UiSize {
  const char* name;
  float scale;
};
// The order is part of the meaning, because applyStartupScale takes the index as the parameter
// value plus 3. Value -3 is therefore 70% and value 10 is 200%. An entry added or removed needs
// the two literal limits of 14 in that function changed too.
constexpr UiSize kUiSizes[14] = {{"70%", 0.7f},  {"80%", 0.8f},  {"90%", 0.9f},  {"100%", 1.0f},
                                 {"110%", 1.1f}, {"120%", 1.2f}, {"130%", 1.3f}, {"140%", 1.4f},
                                 {"150%", 1.5f}, {"160%", 1.6f}, {"170%", 1.7f}, {"180%", 1.8f},
                                 {"190%", 1.9f}, {"200%", 2.0f}};
// A name's position is the number handed to setGraphicsGamma, so "neutral" is 2 and reordering the
// names would change what a stored preference selects.
constexpr const char* kStartupGammaNames[5] = {"brighter", "bright", "neutral", "dark", "darker"};

constexpr const char* kNoResources = "Installation Issue: No GUI resources";

// The message page: a 600 x 400 pane with four labels under the root view.
constexpr const char kFallbackSetup[] =
    "COLOUR name='defaultBackground' rgba='c0c0c0ff'\n"
    "COLOUR name='defaultBorder' rgba='000000ff'\n"
    "COLOUR name='defaultText' rgba='000000ff'\n"
    "CONTROL type='Pane' name='MsgPane' bounds='0.00 0.00 600.00 400.00' parent='root' "
    "layerMask='ffffffff'\n"
    "PROPERTY control='MsgPane' name='colours' id='0' value='defaultBackground'\n"
    "PROPERTY control='MsgPane' name='colours' id='1' value='defaultBorder'\n"
    "PROPERTY control='MsgPane' name='colours' id='2' value='none'\n"
    "PROPERTY control='MsgPane' name='colours' id='3' value='none'\n"
    "PROPERTY control='MsgPane' name='layer' id='0' value='Layer 1'\n"
    "CONTROL type='Label' name='Message3' bounds='000.00 000.00 600.00 100.00' parent='MsgPane' "
    "layerMask='ffffffff'\n"
    "CONTROL type='Label' name='Message' bounds='000.00 100.00 600.00 100.00' parent='MsgPane' "
    "layerMask='ffffffff'\n"
    "CONTROL type='Label' name='Message2' bounds='000.00 200.00 600.00 50.00' parent='MsgPane' "
    "layerMask='ffffffff'\n"
    "CONTROL type='Label' name='Message4' bounds='000.00 250.00 600.00 50.00' parent='MsgPane' "
    "layerMask='ffffffff'\n";
// Kept apart from kFallbackSetup because createFallbackPane parses it later, once MsgPane, which
// it names as its parent, has been built.
constexpr const char kFallbackLink[] =
    "CONTROL type='Button On-Off' name='link' bounds='000.00 250.00 600.00 50.00' "
    "parent='MsgPane' layerMask='ffffffff'\n";
// The help page for missing GUI resources, and what to do when it does not open.
constexpr const char* kHelpAddress = "https://qorv.example/trommelux/help/gui-resources";
constexpr const char* kSupportHint =
    "If the link does not open, please contact Qorv support and tell us what happened.";

}  // namespace

// Returns the pane that the later start-up steps use without a null check, so it has to run before
// loadDesignTools, loadMainSetupForPlaying and announceInitialized.
AM_View_Pane* AM_ViewMan::createEditRootPane(const AM_Rect& editorRect) {
  auto* pane = new AM_View_Pane(this, editorRect);
  pane->setName("editRootControl");
  pane->setFlags(0);
  pane->setColour(nullptr, 0);
  addRootObject(pane, nullptr);
  return pane;
}

// The rectangle goes in as the bounds of the edit root pane. When the main setup is loaded for
// playing, it comes back with the width and height of the loaded content times the scale; on the
// editable path its size stays as the caller gave it.
void AM_ViewMan::initialize(AM_Rect& editorRect) {
  AM_STD::debugPrintf("AM_ViewMan::initialize");
  joinInstanceRecord();
  registerVocabulary();
  loadStartupPreferences();
  createMainPresetList();
  // Gamma and scale are looked up in the preferences, so both follow loadStartupPreferences. The
  // scale must also be settled before the main setup loads, because fitToContent multiplies the
  // editor's size by mScale.
  applyStartupGamma();
  applyStartupScale();
  // Number 0 stands for the product's own images; findUserFolders gives the user's themes the
  // numbers from 1 up.
  if (const std::optional<fs::path> images = getPath(kPathImages))
    setImagePath(*images, 0);
  else
    AM_STD::debugPrintf("ERROR(AM_ViewMan::initialize): image path not set.");
  findUserFolders();
  AM_View_Pane* editRoot = createEditRootPane(editorRect);
  // This step sets mDesignOptionA, which selects the branch for the main setup below, so it cannot
  // move after that test.
  if (mDesignEnabled) loadDesignTools(editRoot);
  resolveSetupPaths();
  createRootView();
  if (mDesignOptionA)
    loadMainSetupEditable();
  else
    loadMainSetupForPlaying(editorRect, editRoot);
  // The read comes before applyStoredPreferences so that values from the file are already stored
  // when they are applied.
  if (getViewManCount() == 1) readPreferenceFile();
  AM_STD::debugPrintf("AM_ViewMan::initialize after loadPreferences %f", elapsedMilliseconds());
  applyStoredPreferences();
  subscribeControlsToPreferences();
  announceInitialized(editRoot);
  updateUndoButtons();
  scheduleModulatorActivityUpdate(true);
  AM_STD::debugPrintf("AM_ViewMan::initialize after scheduleModulatorActivityUpdate %f",
                      elapsedMilliseconds());
  // This is a request and starts nothing. The timer step starts the loader once mDatabaseReady is
  // set too, and startImageLoader clears the flag when the start succeeds. With more than one view
  // manager the flag keeps its value.
  if (getViewManCount() == 1) mImageLoaderWanted = mImageLoaderPreference;
  if (mViewInterface) mViewInterface->warnUnconnectedAutomatables();
  AM_STD::debugPrintf("AM_ViewMan::initialize ended %f", elapsedMilliseconds());
  setEditMode(mDesignOptionA);
}

// Stored preferences are applied before the file is read here; initialize applies them again
// later, after the controls exist.
void AM_ViewMan::loadStartupPreferences() {
  applyStoredPreferences();
  // The first editor of the product reads the preference file.
  if (getInstanceRecordUseCount() == 1) readPreferenceFile();
}

// Builds the list that presetsList finds under "Presets" and that the timer step moves through.
// Without a view interface or the "GFile" parameter no list is made here.
void AM_ViewMan::createMainPresetList() {
  if (!mViewInterface) return;
  if (const ParameterInfo* file = mViewInterface->findParameter("PCore", "GFile")) {
    // The parameter's maximum becomes the list's upper number. A negative double must not be
    // converted to an unsigned integer, so anything not above zero becomes 0.
    const double maximum = file->maxValue;
    mViewInterface->createPresetList("Presets", "main", 0,
                                     maximum > 0.0 ? std::uint64_t(maximum) : 0);
  }
}

// Turns the stored name into its index, for example "dark" into 3. A name that is not in the table
// leaves the gamma as it was.
void AM_ViewMan::applyStartupGamma() {
  if (const char* gamma = getStringPreference("AllViews", "Graphics Gamma", 0, "neutral", 1))
    for (std::int32_t i = 0; i < 5; ++i)
      if (std::strcmp(gamma, kStartupGammaNames[i]) == 0) setGraphicsGamma(i);
}

// The default size preference is consulted when the project has the scale parameter but its value
// is 0. Without the parameter, or with a value outside the table, the current scale stays.
void AM_ViewMan::applyStartupScale() {
  // The project's size ("PCore" "GScale"), else the user's default size; none keeps the scale.
  const ParameterInfo* scaleParameter =
      mViewInterface ? mViewInterface->findParameter("PCore", "GScale") : nullptr;
  // Zero means that no size was found, and the block at the end then changes nothing.
  float scale = 0.0f;
  if (!scaleParameter) {
    AM_STD::debugPrintf("NO GUIScale on init");
  } else if (const float v = mViewInterface->getParameterValue(scaleParameter->ParamID, false);
             v != 0.0f) {
    // Value 2 gives index 5 and so 120%; value -3 gives index 0 and so 70%. A value of exactly 0
    // does not get here, since it means that the project has no size of its own.
    const std::int32_t index = truncToInt(double(v) + 3.0);
    if (index >= 0 && index < 14) {
      scale = kUiSizes[index].scale;
      AM_STD::debugPrintf("GUIScale on init %d -> %f", index, double(scale));
    } else {
      AM_STD::debugPrintf("GUIScale on init %d has no interface size; the scale stays", index);
    }
  } else {
    AM_STD::debugPrintf("NO INITIAL SCALE, try to load default scale");
    // The text has to match a table name exactly: "150%" gives 1.5, while "125%" matches nothing
    // and keeps the current scale.
    if (const char* size = getPreference("AllViews", "DefaultUISize", 0))
      for (std::int32_t i = 0; i < 14; ++i)
        if (std::strcmp(size, kUiSizes[i].name) == 0) {
          scale = kUiSizes[i].scale;
          AM_STD::debugPrintf("GUIScale on init by default ui scalse from prefs %d -> %f", i,
                              double(scale));
        }
  }
  // The scale and its inverse change together, for example 2.0 with 0.5, and the test for a
  // positive value also guards the division. The draw context may not exist, in which case the two
  // members alone are set.
  if (scale > 0.0f) {
    mScale = scale;
    mInverseScale = 1.0f / scale;
    if (AM_Context* context = getDrawContext()) context->setScale(scale, 0.0f, 0.0f);
  }
}

// A path that is already set wins. Without a Scripts folder the kind stays unset, so callers still
// have to test getPath before loading.
void AM_ViewMan::useScriptsFileUnlessSet(std::int32_t kind, const char* fileName) {
  if (getPath(kind)) return;
  if (const std::optional<fs::path> scripts = getPath(kPathScripts))
    setPath(kind, *scripts / fileName);
}

// Switches the editor to design mode and loads the tools' own setup, if a path for it is known,
// before the main setup is loaded.
void AM_ViewMan::loadDesignTools(AM_View_Pane* editRoot) {
  mDesignOptionA = true;
  mEditMode = true;
  useScriptsFileUnlessSet(kPathEditorSetup, "EditorSetup.txt");
  if (const std::optional<fs::path> tools = getPath(kPathEditorSetup))
    loadSetup(*tools, 0, nullptr);
  editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
  // The edit root has no child when no tools were loaded, so the pointer is tested.
  if (AM_ViewControl* first = editRoot->firstChildControl())
    first->setVisible(false, AM_ViewControl::kAllLayers, true);
}

void AM_ViewMan::resolveSetupPaths() {
  // A path kind keeps what the platform set; otherwise the Scripts folder's file.
  useScriptsFileUnlessSet(kPathPreferencesMenu, "PreferencesMenu.txt");
  useScriptsFileUnlessSet(kPathInject, "Inject.txt");
  // The main setup is named after the product: a product called "Demo" would use Demo.txt.
  const std::string mainSetup = std::string(mProcessDescription.productName) + ".txt";
  useScriptsFileUnlessSet(kPathMainSetup, mainSetup.c_str());
}

// Differs from the playing path in passing 1 to loadSetup, in leaving the editor's size alone and
// in showing no message page when no path is set.
void AM_ViewMan::loadMainSetupEditable() {
  if (const std::optional<fs::path> main = getPath(kPathMainSetup)) loadSetup(*main, 1, nullptr);
}

// The message page is built when no main setup path is set. It is not centred, because
// fitToContent then moves the content to the editor's origin and sizes the editor to it, just as
// it does for a loaded setup.
void AM_ViewMan::loadMainSetupForPlaying(AM_Rect& editorRect, AM_View_Pane* editRoot) {
  AM_STD::debugPrintf("AM_ViewMan::initialize before loadSetup %f", elapsedMilliseconds());
  if (const std::optional<fs::path> main = getPath(kPathMainSetup))
    loadSetup(*main, 0, nullptr);
  else
    createFallbackPane(kNoResources, false);
  fitToContent(&editorRect);
  AM_STD::debugPrintf("AM_ViewMan::initialize after loadSetup %f", elapsedMilliseconds());
  editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
  // Editing is switched off before the walk below, so the log names just the controls that still
  // carry the flag afterwards.
  editRoot->setEditable(false);
  // What a setup left editable is named in the log: a playing editor edits nothing.
  forEachControlIn(editRoot, [](AM_ViewControl* control) {
    if (control->getFlags() & AM_ViewControl::kFlagEditable)
      AM_STD::debugPrintf("EDITABLE: %s", control->getName());
  });
}

void AM_ViewMan::subscribeControlsToPreferences() {
  AM_STD::debugPrintf("AM_ViewMan::initialize before collectPreferencesFromControls %f",
                      elapsedMilliseconds());
  if (!mRoot) return;
  // Working storage for this one pass over the tree; it starts empty and is dropped on return.
  std::vector<const AM_ViewPreferenceDescription*> registered;
  mRoot->registerPreferenceListeners(true, registered);
}

void AM_ViewMan::announceInitialized(AM_View_Pane* editRoot) {
  AM_STD::debugPrintf("AM_ViewMan::initialize before AM_Message_ViewInitialized %f",
                      elapsedMilliseconds());
  // The controls are told before the engine side is. The message carries the address of
  // mEditorOpenCount, not a copy of its value.
  editRoot->send(0, AM_ViewMessage::kViewInitialized, 0, &mEditorOpenCount);
  if (mViewInterface) mViewInterface->messageToInterCom("AudioMan", "COM_VIEW_INITIALIZED", "");
  AM_STD::debugPrintf("AM_ViewMan::initialize after AM_Message_ViewInitialized %f",
                      elapsedMilliseconds());
}

// Moves the content to the origin, then sizes the top objects and the editor to it. Content at 20,
// 10 measuring 800 x 600, with an editor at 0, 0, moves by -20, -10; the top objects become 800 x
// 600 and, at scale 1.5, the editor 1200 x 900. With a null rectangle the root's own position is
// the origin. Without content nothing changes, the caller's rectangle included.
void AM_ViewMan::fitToContent(AM_Rect* editorRect) {
  AM_ViewControl* content = mRootView ? mRootView->firstChildControl() : nullptr;
  if (!content || !mRoot) return;
  // The content with its following siblings.
  AM_Rect r;
  content->getBoundsWithChildren(r, false);
  if (AM_ViewControl* next = content->nextControl()) next->getBoundsWithChildren(r, true);
  // Moved to the editor's origin.
  const float originX = editorRect ? editorRect->x : mRoot->bounds().x;
  const float originY = editorRect ? editorRect->y : mRoot->bounds().y;
  content->moveBy(originX - r.x, originY - r.y, true, false);
  // The top objects take the content's size.
  for (AM_ViewControl* top : {mRoot, static_cast<AM_ViewControl*>(mRootView)}) {
    // Starting from the present bounds keeps each object's position; just the size is replaced.
    AM_Rect b = top->bounds();
    b.width = r.width;
    b.height = r.height;
    top->setBoundsDirect(b);
    top->boundsChanged();
  }
  if (editorRect) {
    // Layout sizes are unscaled while the editor's rectangle is scaled, so the factor is applied
    // here and not to the top objects above.
    editorRect->width = r.width * mScale;
    editorRect->height = r.height * mScale;
  }
  mDrawing.emptySlots();
}

// Builds the page from the text above and then fills in its labels by name. A null message is
// shown as "unspecified error".
bool AM_ViewMan::createFallbackPane(const char* message, bool centre) {
  // The size of the array counts the closing null character, which is not part of the setup text,
  // hence the minus one.
  parseSetup(kFallbackSetup, std::int32_t(sizeof kFallbackSetup - 1), false);
  auto text = [&](const char* name) {
    // Gives null both for a name that is not found and for a control without the text interface,
    // so each use below tests the result.
    return dynamic_cast<AM_View_ITextControl*>(AM_ViewControl::findControlByName(mRoot, name));
  };
  if (AM_View_ITextControl* label = text("Message")) {
    label->setControlText(message ? message : "unspecified error");
    label->setControlFontSize(20.0f);
  }
  if (AM_View_ITextControl* label = text("Message2")) {
    label->setControlText("click link below to open FAQ in web browser");
    // The link can be looked up only after this parse. The label pointer is used again afterwards,
    // so the parse must leave the existing controls in place.
    parseSetup(kFallbackLink, std::int32_t(sizeof kFallbackLink - 1), false);
    if (AM_View_ITextControl* link = text("link")) {
      link->setControlAction("_lnk", kHelpAddress);
      AM_STD::debugPrintf("BUTTON!");
      link->setControlFontSize(15.0f);
    }
    label->setControlFontSize(20.0f);
  }
  if (AM_View_ITextControl* label = text("Message4")) {
    label->setControlText(kSupportHint);
    label->setControlFontSize(12.0f);
  }
  if (AM_View_ITextControl* label = text("Message3")) {
    label->setControlText(mProcessDescription.productName);
    label->setControlFontSize(20.0f);
  }
  // Half of the spare room on each side: a root of 1000 x 700 moves the pane by 200, 150. The 600
  // and 400 repeat the size of MsgPane in the setup text and must change with it.
  if (centre && mRoot)
    if (AM_ViewControl* pane = AM_ViewControl::findControlByName(mRoot, "MsgPane"))
      pane->moveBy((mRoot->bounds().width - 600.0f) * 0.5f,
                   (mRoot->bounds().height - 400.0f) * 0.5f, false, false);
  return true;
}

// Collects the theme folders and registers those that hold a setup file. If the user has A and B
// and the shared folder has B and C, the list is A, the user's B, then C. If B has no setup file,
// A gets number 1 and C gets 2.
void AM_ViewMan::findUserFolders() {
  // The user's own themes, then those of the data folder's Support folder (shared by every
  // user); a theme of the user's hides one of the same name there.
  const std::string product = productName();
  // The order decides which theme wins: the user's root comes first, so its folders are already in
  // the list when the shared ones are compared.
  std::vector<fs::path> roots;
  if (const auto user = SFindUserSettingsDirectory(product, AM_STD::kMustExist))
    roots.push_back(*user / "Themes");
  if (const auto shared = SFindDataSupportDirectory(product)) roots.push_back(*shared / "Themes");
  // In name order, so that the numbers do not depend on the file system.
  std::vector<fs::path> folders;
  // Passing an error code keeps these file system calls from throwing on a file system error, so a
  // missing or unreadable folder does not stop the start-up.
  std::error_code error;
  for (const fs::path& themes : roots) {
    std::vector<fs::path> found;
    // A root that cannot be opened sets the error and ends the loop at once, which leaves its list
    // empty.
    for (fs::directory_iterator it(themes, error), end; !error && it != end; it.increment(error))
      if (it->is_directory(error)) found.push_back(it->path());
    error.clear();
    std::sort(found.begin(), found.end());
    for (const fs::path& folder : found)
      if (std::none_of(folders.begin(), folders.end(), [&](const fs::path& taken) {
            // The folder name alone is compared, before any look for a setup file, so a user's
            // folder hides the shared one even while it is still unfilled.
            return taken.filename() == folder.filename();
          }))
        folders.push_back(folder);
  }
  const std::string productFile = product + ".txt";
  std::int32_t number = 1;
  for (const fs::path& folder : folders) {
    const fs::path scripts = folder / "Scripts";
    // Where the theme's setup belongs, ready for the user to fill (not in a read-only folder).
    fs::create_directories(scripts, error);
    const fs::path setup = scripts / productFile;
    // A folder without the product's setup is passed over and uses up no number. This test also
    // covers a Scripts folder that could not be created, whose error is not looked at.
    if (!fs::is_regular_file(setup, error)) continue;
    // This file is looked for in the theme folder itself, beside Scripts and not inside it.
    const bool editorSetup = fs::exists(folder / "EditorSetup.txt", error);
    // The setup and the image folder are registered under the same number, which ties them
    // together; the number goes up only after both.
    addAlternative(setup, folder.filename().string().c_str(), number, editorSetup ? 1 : 0);
    setImagePath(folder / "Images", number);
    ++number;
  }
}
