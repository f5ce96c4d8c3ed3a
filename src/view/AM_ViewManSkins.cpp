// The editor's skins: which setup "default" names (a project's "GFile" skin, the user's
// "DefaultSkin", the default-skin file), loading scripts of the Scripts folder, recording the
// current skin as the default, and switching the whole GUI to another alternative.
//
// The default-skin file lies in the Scripts folder and is named after the product directly
// followed by "default.txt" ("Trommeluxdefault.txt"); it holds one line, "THEME name='<theme>'"
// for a user theme or "INCLUDE filename='<setup>'" for a setup of the Scripts folder.
#include <cstring>
#include <system_error>

#include "AM_AtomicFile.h"
#include "AM_DebugLog.h"
#include "AM_FileView.h"
#include "AM_FolderService.h"
#include "AM_Format.h"
#include "AM_RootView.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"
#include "AM_View_Interface.h"
#include "ParameterInfo.h"
#include "SetupLine.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kNoDefault = "Couldn't make default: Editor opened on default theme...";

// A name of a GUI description that stays inside the Scripts folder (no absolute path, no "..").
bool staysInsideScripts(const fs::path& relative) {
  if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
    return false;
  for (const fs::path& part : relative)
    if (part == "..") return false;
  return true;
}

// Whether a name joined to the Scripts folder still lies inside it once symbolic links are
// resolved: a link inside the folder may point anywhere (the folder itself may be a link).
bool resolvesInsideScripts(const fs::path& scripts, const fs::path& relative) {
  if (!staysInsideScripts(relative)) return false;
  std::error_code error;
  const fs::path folder = fs::weakly_canonical(scripts, error);
  if (error) return false;
  const fs::path file = fs::weakly_canonical(scripts / relative, error);
  if (error) return false;
  const fs::path inside = file.lexically_relative(folder);
  return !inside.empty() && inside != "." && staysInsideScripts(inside);
}

bool isLoadableFile(const fs::path& file) {
  std::error_code error;
  return !file.empty() && fs::is_regular_file(file, error) && fs::file_size(file, error) > 0 &&
         !error;
}

// A skin whose file went missing (a theme removed, a project naming a skin this installation
// lacks) gives way to the default look instead of the message page: the default-skin file, or,
// when the setup that file names is missing too, the first listed skin of the Scripts folder
// that is there.
fs::path usableSkin(AM_ViewMan& viewMan, const fs::path& target, const fs::path& fallback,
                    std::int32_t& variant) {
  const std::optional<fs::path> scripts = viewMan.getPath(AM_ViewMan::kPathScripts);
  // The default-skin file is usable when the setup it names (when that is a listed skin of the
  // Scripts folder) is there too.
  auto fallbackUsable = [&] {
    if (!isLoadableFile(fallback)) return false;
    std::string named;
    if (viewMan.readDefaultSkinName(named))
      for (std::int32_t i = 0; i < viewMan.alternativeCount(); ++i)
        if (const AM_ViewAlternative& alternative = *viewMan.getAlternative(i);
            alternative.name == named && alternative.skinVariant == 0)
          return isLoadableFile(*scripts / alternative.path);
    return true;
  };
  const bool isFallback = target == fallback;
  if (!scripts || (isFallback ? fallbackUsable() : isLoadableFile(target))) return target;
  variant = 0;
  if (!isFallback && fallbackUsable()) {
    AM_STD::debugPrintf("skin '%s' is missing: loading the default look %s",
                        target.string().c_str(), fallback.string().c_str());
    return fallback;
  }
  for (std::int32_t i = 0; i < viewMan.alternativeCount(); ++i)
    if (const AM_ViewAlternative& alternative = *viewMan.getAlternative(i);
        alternative.skinVariant == 0 && resolvesInsideScripts(*scripts, alternative.path) &&
        isLoadableFile(*scripts / alternative.path)) {
      AM_STD::debugPrintf("skin '%s' is missing: loading the default look %s",
                          target.string().c_str(), alternative.path.string().c_str());
      return *scripts / alternative.path;
    }
  return target;  // nothing to fall back to: the message page says so
}

}  // namespace

std::string AM_ViewMan::productName() const {
  return std::string(
      mProcessDescription.productName,
      strnlen(mProcessDescription.productName, sizeof mProcessDescription.productName));
}

std::string AM_ViewMan::defaultSkinFileName() const { return productName() + "default.txt"; }

fs::path AM_ViewMan::defaultSkinFile() const {
  // The user's own choice ("make default") lies in their settings folder: the data folder may be
  // shared by every user of the machine, or not writable at all.
  if (const auto user = SFindUserSettingsDirectory(productName(), AM_STD::kMustExist)) {
    const fs::path own = *user / defaultSkinFileName();
    std::error_code error;
    if (fs::is_regular_file(own, error)) return own;
  }
  const std::optional<fs::path> scripts = getPath(kPathScripts);
  return scripts ? *scripts / defaultSkinFileName() : fs::path();
}

std::int32_t AM_ViewMan::chooseSkin(fs::path& out) {
  // The skin stored with the host project.
  if (mViewInterface)
    if (const ParameterInfo* file = mViewInterface->findParameter("PCore", "GFile")) {
      const auto* text =
          static_cast<const char*>(mViewInterface->getParameterValuePointer(file->ParamID));
      const double capacity = file->maxValue;
      if (text && capacity >= 1.0) {
        const std::string name(text, strnlen(text, std::size_t(std::min(capacity, 4096.0))));
        for (const AM_ViewAlternative& alternative : mAlternatives)
          if (!name.empty() && alternative.name == name) {
            AM_STD::debugPrintf("!AM_STD::Strcmp( G_File, AScript->name ) %s", name.c_str());
            out = alternative.path;
            return alternative.skinVariant;
          }
      }
    }
  // The user's default.
  if (const char* preferred = getPreference("AllViews", "DefaultSkin", 0);
      preferred && !mAlternatives.empty())
    for (const AM_ViewAlternative& alternative : mAlternatives)
      if (alternative.name == preferred) {
        out = alternative.path;
        AM_STD::debugPrintf("will load %s, because it's set as user preference default skin",
                            out.string().c_str());
        return alternative.skinVariant;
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
    mSkinVariant = variant;
    if (variant != 0) {
      target = chosen;  // a theme's own file
    } else if (chosen == defaultSkinFileName()) {
      target = defaultSkinFile();  // the user's copy, else the Scripts folder's
    } else if (!staysInsideScripts(chosen) ||
               (scripts && !resolvesInsideScripts(*scripts, chosen))) {
      AM_STD::debugPrintf("skin '%s' refused: only names inside the Scripts folder are loaded",
                          chosen.string().c_str());
      return;
    } else if (scripts) {
      target = *scripts / chosen;
    }
    target = usableSkin(*this, target, defaultSkinFile(), mSkinVariant);
  } else {
    if (!staysInsideScripts(name) || (scripts && !resolvesInsideScripts(*scripts, name))) {
      AM_STD::debugPrintf("INCLUDE '%s' refused: only names inside the Scripts folder are loaded",
                          name);
      return;
    }
    if (scripts) target = *scripts / name;
  }
  AM_STD::debugPrintf("loadSetup %s", target.string().c_str());
  loadSetup(target, mDesignOptionA ? 1 : 0, nullptr);
}

bool AM_ViewMan::readDefaultSkinName(std::string& out) {
  const fs::path file = defaultSkinFile();
  std::error_code error;
  if (file.empty() || !fs::is_regular_file(file, error)) return false;
  const AM_FileView view = AM_FileView::open(file);
  if (!view || view.size() == 0) return false;
  // The first line, read as a GUI description line (quotes keep blanks in names).
  std::int32_t length = 0;
  while (length < std::int32_t(view.size()) && length < 255 && view.data()[length] != '\n' &&
         view.data()[length] != '\r')
    ++length;
  SetupLine line;
  std::int32_t position = 0;
  line.tokenize(position, view.data(), length);
  const bool theme = line.token(0) && std::strcmp(line.token(0), "THEME") == 0;
  const char* value = nullptr;
  for (std::int32_t i = 1; i + 1 < line.tokenCount() && !value; ++i)
    if (std::strcmp(line.token(i), theme ? "name" : "filename") == 0) value = line.token(i + 1);
  if (!value) return false;
  for (const AM_ViewAlternative& alternative : mAlternatives)
    if (theme ? alternative.name == value : alternative.path.string() == value) {
      out = alternative.name;
      return true;
    }
  return false;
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
  if (mSkinVariant != 0) {
    const AM_ViewAlternative* theme = nullptr;
    for (const AM_ViewAlternative& alternative : mAlternatives)
      if (alternative.skinVariant == mSkinVariant && !theme) theme = &alternative;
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
  for (const AM_ViewAlternative& alternative : mAlternatives)
    if (alternative.path == fileName) {
      setPreferenceQuietly("AllViews", "DefaultSkin", alternative.name.c_str(), 0, 1, true);
      break;
    }
}

bool AM_ViewMan::switchToScriptSet(std::int32_t index) {
  // Nothing draws or takes events while the GUI is rebuilt; the image loader reads the
  // graphics the new skin may replace.
  mHoverControl = nullptr;
  mHoverX = mHoverY = -1.0f;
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
  mSkinVariant = variant;
  if (variant != 0) {
    loadSetup(usableSkin(*this, path, defaultSkinFile(), mSkinVariant), editable, nullptr);
  } else if (const std::optional<fs::path> scripts = getPath(kPathScripts)) {
    if (resolvesInsideScripts(*scripts, path)) {
      const fs::path file = usableSkin(*this, *scripts / path, defaultSkinFile(), mSkinVariant);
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
