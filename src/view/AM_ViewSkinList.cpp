// The editor's skin list, its default-skin file and the fall-back for a skin whose file is gone.
#include "AM_ViewSkinList.h"

#include <cstring>
#include <optional>
#include <system_error>

#include "AM_DebugLog.h"
#include "AM_FileView.h"
#include "AM_FolderService.h"
#include "AM_ViewPathTable.h"
#include "ProcessDescription.h"
#include "SetupLine.h"

namespace {

namespace fs = std::filesystem;

bool isLoadableSkinFile(const fs::path& file) {
  std::error_code error;
  return !file.empty() && fs::is_regular_file(file, error) && fs::file_size(file, error) > 0 &&
         !error;
}

}  // namespace

AM_ViewSkinList::AM_ViewSkinList(const AM_ViewPathTable& paths,
                                 const ProcessDescription& description)
    : mPaths(paths), mDescription(description) {}

void AM_ViewSkinList::add(const fs::path& path, const char* name, std::int32_t variant,
                          std::int32_t editorSetup) {
  for (const AM_ViewAlternative& skin : mSkins)
    if (skin.path == path) return;
  mSkins.push_back(AM_ViewAlternative{path, name ? name : "", variant, editorSetup});
}

const AM_ViewAlternative* AM_ViewSkinList::find(const char* name) const {
  if (!name) return nullptr;
  for (const AM_ViewAlternative& skin : mSkins)
    if (skin.name == name) return &skin;
  return nullptr;
}

const AM_ViewAlternative* AM_ViewSkinList::at(std::int32_t index) const {
  if (index < 0 || std::size_t(index) >= mSkins.size()) return nullptr;
  return &mSkins[std::size_t(index)];
}

const AM_ViewAlternative* AM_ViewSkinList::ofFile(const fs::path& file) const {
  for (const AM_ViewAlternative& skin : mSkins) {
    // An ALTERNATIVE line names a file of the Scripts folder: its file name decides; a user
    // theme is one whole path.
    if (skin.skinVariant == 0 ? skin.path.filename() == file.filename() : skin.path == file)
      return &skin;
  }
  return nullptr;
}

const AM_ViewAlternative* AM_ViewSkinList::ofVariant(std::int32_t variant) const {
  for (const AM_ViewAlternative& skin : mSkins)
    if (skin.skinVariant == variant) return &skin;
  return nullptr;
}

std::string AM_ViewSkinList::productName() const {
  return std::string(mDescription.productName,
                     strnlen(mDescription.productName, sizeof mDescription.productName));
}

fs::path AM_ViewSkinList::defaultFile() const {
  // The user's own choice ("make default") lies in their settings folder: the data folder may be
  // shared by every user of the machine, or not writable at all.
  if (const auto user = SFindUserSettingsDirectory(productName(), AM_STD::kMustExist)) {
    const fs::path own = *user / defaultFileName();
    std::error_code error;
    if (fs::is_regular_file(own, error)) return own;
  }
  const std::optional<fs::path> scripts = mPaths.get(AM_ViewPathTable::kScripts);
  return scripts ? *scripts / defaultFileName() : fs::path();
}

bool AM_ViewSkinList::readDefaultName(std::string& out) const {
  const fs::path file = defaultFile();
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
  for (const AM_ViewAlternative& skin : mSkins)
    if (theme ? skin.name == value : skin.path.string() == value) {
      out = skin.name;
      return true;
    }
  return false;
}

fs::path AM_ViewSkinList::usableFile(const fs::path& target, std::int32_t& variant) const {
  const std::optional<fs::path> scripts = mPaths.get(AM_ViewPathTable::kScripts);
  const fs::path fallback = defaultFile();
  // The default-skin file is usable when the setup it names (when that is a listed skin of the
  // Scripts folder) is there too.
  auto fallbackUsable = [&] {
    if (!isLoadableSkinFile(fallback)) return false;
    std::string named;
    if (readDefaultName(named))
      for (const AM_ViewAlternative& skin : mSkins)
        if (skin.name == named && skin.skinVariant == 0)
          return isLoadableSkinFile(*scripts / skin.path);
    return true;
  };
  const bool isFallback = target == fallback;
  if (!scripts || (isFallback ? fallbackUsable() : isLoadableSkinFile(target))) return target;
  variant = 0;
  if (!isFallback && fallbackUsable()) {
    AM_STD::debugPrintf("skin '%s' is missing: loading the default look %s",
                        target.string().c_str(), fallback.string().c_str());
    return fallback;
  }
  for (const AM_ViewAlternative& skin : mSkins)
    if (skin.skinVariant == 0 && resolvesInsideScripts(*scripts, skin.path) &&
        isLoadableSkinFile(*scripts / skin.path)) {
      AM_STD::debugPrintf("skin '%s' is missing: loading the default look %s",
                          target.string().c_str(), skin.path.string().c_str());
      return *scripts / skin.path;
    }
  return target;  // nothing to fall back to: the message page says so
}

bool AM_ViewSkinList::staysInsideScripts(const fs::path& relative) {
  if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
    return false;
  for (const fs::path& part : relative)
    if (part == "..") return false;
  return true;
}

bool AM_ViewSkinList::resolvesInsideScripts(const fs::path& scripts, const fs::path& relative) {
  if (!staysInsideScripts(relative)) return false;
  std::error_code error;
  const fs::path folder = fs::weakly_canonical(scripts, error);
  if (error) return false;
  const fs::path file = fs::weakly_canonical(scripts / relative, error);
  if (error) return false;
  const fs::path inside = file.lexically_relative(folder);
  return !inside.empty() && inside != "." && staysInsideScripts(inside);
}
