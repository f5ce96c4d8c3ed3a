// The view manager's path table, its list of selectable skins and the graphic categories.
#include <cstring>
#include <system_error>

#include "AM_DebugLog.h"
#include "AM_ViewMan.h"

namespace {

constexpr const char* kPathNames[9] = {"no path", "Shapes",   "Controls", "Panes", "Animations",
                                       "Icons",   "Stickers", "Other",    "Stacks"};

}  // namespace

void AM_ViewMan::setPath(std::int32_t kind, const std::filesystem::path& path) {
  if (kind >= 0 && kind < kPathKinds) mPaths[kind] = path;
}

void AM_ViewMan::clearPath(std::int32_t kind) {
  if (kind >= 0 && kind < kPathKinds) mPaths[kind].clear();
}

std::optional<std::filesystem::path> AM_ViewMan::getPath(std::int32_t kind) const {
  if (kind < 0 || kind >= kPathKinds || mPaths[kind].empty()) return std::nullopt;
  return mPaths[kind];
}

std::FILE* AM_ViewMan::openFile(std::int32_t kind, bool write) {
  const std::optional<std::filesystem::path> path = getPath(kind);
  if (!path) {
    AM_STD::debugPrintf("ERROR(AM_ViewMan::openFile): path(%d) not defined.", kind);
    return nullptr;
  }
  AM_STD::debugPrintf("(AM_ViewMan::openFile) path is '%s'.", path->string().c_str());
  return std::fopen(path->c_str(), write ? "wb+" : "rb");
}

bool AM_ViewMan::ensureUserFolder(const std::filesystem::path& base, const char* folder,
                                  std::int32_t kind) {
  std::filesystem::path path = base;
  if (folder && folder[0]) path /= folder;
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) {
    if (!std::filesystem::create_directories(path, error) || error) {
      AM_STD::debugPrintf("ERROR: could not create %s folder at %s\n", folder ? folder : "",
                          path.string().c_str());
      clearPath(kind);
      return false;
    }
    AM_STD::debugPrintf("created %s folder at %s\n", folder ? folder : "", path.string().c_str());
  }
  setPath(kind, path);
  return true;
}

std::int32_t AM_ViewMan::getPathNameIndex(const char* name) const {
  if (!name) return 0;
  for (std::int32_t i = 0; i < 9; ++i)
    if (std::strcmp(kPathNames[i], name) == 0) return i;
  return 0;
}

const char* AM_ViewMan::getPathName(std::int32_t index) const {
  return index >= 0 && index < 9 ? kPathNames[index] : kPathNames[0];
}

std::optional<std::filesystem::path> AM_ViewMan::scriptsFolder() const {
  return getPath(kPathScripts);
}

ProductIdentity AM_ViewMan::productIdentity() const {
  return productIdentityOf(mProcessDescription);
}

std::string AM_ViewMan::fontsFolder() const {
  const std::optional<std::filesystem::path> fonts = getPath(kPathFonts);
  return fonts ? fonts->string() : std::string();
}

void AM_ViewMan::addAlternative(const std::filesystem::path& path, const char* name,
                                std::int32_t variant, std::int32_t editorSetup) {
  for (const AM_ViewAlternative& alternative : mAlternatives)
    if (alternative.path == path) return;
  mAlternatives.push_back(AM_ViewAlternative{path, name ? name : "", variant, editorSetup});
}

const AM_ViewAlternative* AM_ViewMan::findAlternative(const char* name) const {
  if (!name) return nullptr;
  for (const AM_ViewAlternative& alternative : mAlternatives)
    if (alternative.name == name) return &alternative;
  return nullptr;
}

const AM_ViewAlternative* AM_ViewMan::getAlternative(std::int32_t index) const {
  if (index < 0 || std::size_t(index) >= mAlternatives.size()) return nullptr;
  return &mAlternatives[std::size_t(index)];
}

const AM_ViewAlternative* AM_ViewMan::findAlternativeByFile() const {
  return alternativeOfFile(getCurrentSetupPath());
}

const AM_ViewAlternative* AM_ViewMan::alternativeOfFile(
    const std::filesystem::path& current) const {
  for (const AM_ViewAlternative& alternative : mAlternatives) {
    // An ALTERNATIVE line names a file of the Scripts folder: its file name decides; a user
    // theme is one whole path.
    if (alternative.skinVariant == 0 ? alternative.path.filename() == current.filename()
                                     : alternative.path == current)
      return &alternative;
  }
  return nullptr;
}

const char* AM_ViewMan::fileNameOfPath(const char* path) const {
  if (!path) return nullptr;
  const char* name = path;
  for (const char* at = path; *at; ++at)
    if (*at == '/' || *at == '\\') name = at + 1;
  return name;
}
