// The editor's skins: which setup "default" names (a project's "GFile" skin, the user's
// "DefaultSkin", the default-skin file), loading scripts of the Scripts folder, recording the
// current skin as the default, and switching the whole GUI to another alternative. The list of
// skins and the default-skin file are AM_ViewSkinList's.
#include <algorithm>
#include <cstring>

#include "AM_AtomicFile.h"
#include "AM_DebugLog.h"
#include "AM_FolderService.h"
#include "AM_Format.h"
#include "AM_RootView.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kNoDefault = "Couldn't make default: Editor opened on default theme...";

}  // namespace

std::string AM_ViewMan::productName() const { return mSkins.productName(); }

std::string AM_ViewMan::defaultSkinFileName() const { return mSkins.defaultFileName(); }

fs::path AM_ViewMan::defaultSkinFile() const { return mSkins.defaultFile(); }

bool AM_ViewMan::readDefaultSkinName(std::string& out) { return mSkins.readDefaultName(out); }

std::int32_t AM_ViewMan::chooseSkin(fs::path& out) {
  // The skin stored with the host project.
  if (mViewInterface)
    if (const ParameterInfo* file = mViewInterface->findParameter("PCore", "GFile")) {
      const auto* text =
          static_cast<const char*>(mViewInterface->getParameterValuePointer(file->ParamID));
      const double capacity = file->maxValue;
      if (text && capacity >= 1.0) {
        const std::string name(text, strnlen(text, std::size_t(std::min(capacity, 4096.0))));
        if (const AM_ViewAlternative* skin = name.empty() ? nullptr : mSkins.find(name)) {
          AM_STD::debugPrintf("!AM_STD::Strcmp( G_File, AScript->name ) %s", name.c_str());
          out = skin->path;
          return skin->skinVariant;
        }
      }
    }
  // The user's default.
  if (const char* preferred = getPreference("AllViews", "DefaultSkin", 0))
    if (const AM_ViewAlternative* skin = mSkins.find(preferred)) {
      out = skin->path;
      AM_STD::debugPrintf("will load %s, because it's set as user preference default skin",
                          out.string().c_str());
      return skin->skinVariant;
    }
  out = std::string(mProcessDescription.productName) + "default.txt";
  return 0;
}

void AM_ViewMan::loadScript(const char* name) {
  if (!name) return;
  AM_STD::debugPrintf("filename %s", name);
  const std::optional<fs::path> scripts = getPath(kPathScripts);
  fs::path target;
  if (std::strcmp(name, "default") == 0) {
    fs::path chosen;
    const std::int32_t variant = chooseSkin(chosen);
    mSkins.setVariant(variant);
    if (variant != 0) {
      target = chosen;  // a theme's own file
    } else if (chosen == defaultSkinFileName()) {
      target = defaultSkinFile();  // the user's copy, else the Scripts folder's
    } else if (!AM_ViewSkinList::staysInsideScripts(chosen) ||
               (scripts && !AM_ViewSkinList::resolvesInsideScripts(*scripts, chosen))) {
      AM_STD::debugPrintf("skin '%s' refused: only names inside the Scripts folder are loaded",
                          chosen.string().c_str());
      return;
    } else if (scripts) {
      target = *scripts / chosen;
    }
    std::int32_t variantUsed = mSkins.variant();
    target = mSkins.usableFile(target, variantUsed);
    mSkins.setVariant(variantUsed);
  } else {
    if (!AM_ViewSkinList::staysInsideScripts(name) ||
        (scripts && !AM_ViewSkinList::resolvesInsideScripts(*scripts, name))) {
      AM_STD::debugPrintf("INCLUDE '%s' refused: only names inside the Scripts folder are loaded",
                          name);
      return;
    }
    if (scripts) target = *scripts / name;
  }
  AM_STD::debugPrintf("loadSetup %s", target.string().c_str());
  loadSetup(target, mDesignOptionA ? 1 : 0, nullptr);
}

void AM_ViewMan::makeCurrentSkinDefault() {
  const std::optional<fs::path> scripts = getPath(kPathScripts);
  if (!scripts) {
    AM_STD::debugPrintf("Not a valid script path, can't make default");
    return;
  }
  // The user's copy of the default-skin file; the data folder's copy stays the installation's.
  // The preference is what the next editor reads first, so it is kept even when the file cannot
  // be written.
  const std::optional<fs::path> user =
      SFindUserSettingsDirectory(productName(), AM_STD::kCreateMissing);
  const fs::path file = user ? *user / defaultSkinFileName() : fs::path();
  auto write = [&](const std::string& line) {
    std::string reason;
    if (!file.empty() && AM_STD::replaceFileContents(file, line, reason)) return true;
    AM_STD::debugPrintf("couldn't write: '%s'", file.string().c_str());
    AM_STD::debugPrintf("%s", reason.c_str());
    return false;
  };
  if (mSkins.variant() != 0) {
    const AM_ViewAlternative* theme = mSkins.ofVariant(mSkins.variant());
    if (!theme) {
      AM_STD::debugPrintf("Not a valid script, can't make default");
      return;
    }
    // The line has no escape for a quote: such a name would not read back.
    if (theme->name.find('\'') != std::string::npos) {
      AM_STD::debugPrintf("The theme name '%s' holds a quote and cannot be made the default",
                          theme->name.c_str());
      return;
    }
    const std::string name = theme->name;
    if (write("THEME name='" + name + "'\n"))
      AM_STD::debugPrintf("new default theme: '%s'", name.c_str());
    setPreferenceQuietly("AllViews", "DefaultSkin", name.c_str(), 0, 1, true);
    return;
  }
  const std::optional<fs::path> main = getPath(kPathMainSetup);
  if (!main || *main == *scripts / mProcessDescription.productName) {
    AM_STD::debugPrintf("%s", kNoDefault);
    return;
  }
  if (*main == file || *main == *scripts / defaultSkinFileName()) return;
  const std::string fileName = main->filename().string();
  if (fileName.find('\'') != std::string::npos) {
    AM_STD::debugPrintf("The setup name '%s' holds a quote and cannot be made the default",
                        fileName.c_str());
    return;
  }
  if (write("INCLUDE filename='" + fileName + "'\n"))
    AM_STD::debugPrintf("new default: '%s'", fileName.c_str());
  for (std::int32_t i = 0; const AM_ViewAlternative* alternative = mSkins.at(i); ++i)
    if (alternative->path == fileName) {
      setPreferenceQuietly("AllViews", "DefaultSkin", alternative->name.c_str(), 0, 1, true);
      break;
    }
}

bool AM_ViewMan::switchToScriptSet(std::int32_t index) {
  // Nothing draws or takes events while the GUI is rebuilt; the image loader reads the
  // graphics the new skin may replace.
  mInput.forgetHoverSilently();
  mAbsolutelyNoDrawing = true;
  stopImageLoaderThread();
  // Copies: loading may add alternatives, which moves the list.
  const AM_ViewAlternative* alternative = getAlternative(index);
  if (!alternative) {
    mAbsolutelyNoDrawing = false;
    return false;
  }
  const fs::path path = alternative->path;
  const std::int32_t variant = alternative->skinVariant;
  createRootView();
  const std::int32_t editable = mDesignOptionA ? 1 : 0;
  mSkins.setVariant(variant);
  if (variant != 0) {
    std::int32_t variantUsed = variant;
    const fs::path file = mSkins.usableFile(path, variantUsed);
    mSkins.setVariant(variantUsed);
    loadSetup(file, editable, nullptr);
  } else if (const std::optional<fs::path> scripts = getPath(kPathScripts)) {
    if (AM_ViewSkinList::resolvesInsideScripts(*scripts, path)) {
      std::int32_t variantUsed = variant;
      const fs::path file = mSkins.usableFile(*scripts / path, variantUsed);
      mSkins.setVariant(variantUsed);
      setPath(kPathMainSetup, file);
      loadSetup(file, editable, nullptr);
    } else {
      AM_STD::debugPrintf("skin '%s' refused: only names inside the Scripts folder are loaded",
                          path.string().c_str());
    }
  }
  // As at start-up: the content at the root's origin, nothing editable.
  if (!mDesignOptionA && mRoot) {
    fitToContent(nullptr);
    mRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    mRoot->setEditable(false);
  }
  if (mRoot)
    mRoot->send(AM_ViewMessage::kGroupControls, AM_ViewMessage::kViewInitialized, 0,
                &mEditorOpenCount);
  // To the log: a plug-in prints nothing to the host's output.
  const std::optional<fs::path> main = getPath(kPathMainSetup);
  AM_STD::debugPrintf("done loading '%s'", main ? main->string().c_str() : "");
  rebuildStateListeners();
  rebuildTimerChain();
  mAbsolutelyNoDrawing = false;
  setScale(getScale());
  scheduleModulatorActivityUpdate(true);
  return redrawAll();
}
