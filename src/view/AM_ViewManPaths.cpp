// The view manager's path table, its list of selectable skins and the graphic categories.
#include <cstring>

#include "AM_DebugLog.h"
#include "AM_ViewMan.h"

namespace {

// The position of a name is its number: getPathNameIndex() and getPathName() translate through
// this order, so a reordered table changes the meaning of stored numbers. Entry 0 also serves as
// the answer for unknown input. Both methods repeat the bound 9 and must follow a change of the
// size.
constexpr const char* kPathNames[9] = {"no path", "Shapes",   "Controls", "Panes", "Animations",
                                       "Icons",   "Stickers", "Other",    "Stacks"};

}  // namespace

void AM_ViewMan::setPath(std::int32_t kind, const std::filesystem::path& path) {
  mPaths.set(kind, path);
}

void AM_ViewMan::clearPath(std::int32_t kind) { mPaths.clear(kind); }

std::optional<std::filesystem::path> AM_ViewMan::getPath(std::int32_t kind) const {
  return mPaths.get(kind);
}

std::FILE* AM_ViewMan::openFile(std::int32_t kind, bool write) { return mPaths.open(kind, write); }

bool AM_ViewMan::ensureUserFolder(const std::filesystem::path& base, const char* folder,
                                  std::int32_t kind) {
  return mPaths.ensureFolder(base, folder, kind);
}

// Exact, case-sensitive match: "Panes" gives 3, "panes" gives 0. Null and unknown names also give
// 0, so the result cannot be told from a real "no path".
std::int32_t AM_ViewMan::getPathNameIndex(const char* name) const {
  if (!name) return 0;
  for (std::int32_t i = 0; i < 9; ++i)
    if (std::strcmp(kPathNames[i], name) == 0) return i;
  return 0;
}

// Never returns null: 8 gives "Stacks", while 9 and -1 fall back to "no path".
const char* AM_ViewMan::getPathName(std::int32_t index) const {
  return index >= 0 && index < 9 ? kPathNames[index] : kPathNames[0];
}

std::optional<std::filesystem::path> AM_ViewMan::scriptsFolder() const {
  return getPath(kPathScripts);
}

ProductIdentity AM_ViewMan::productIdentity() const {
  return productIdentityOf(mProcessDescription);
}

// An unset fonts path becomes an empty string, so callers need no optional.
std::string AM_ViewMan::fontsFolder() const {
  const std::optional<std::filesystem::path> fonts = getPath(kPathFonts);
  return fonts ? fonts->string() : std::string();
}

void AM_ViewMan::addAlternative(const std::filesystem::path& path, const char* name,
                                std::int32_t variant, std::int32_t editorSetup) {
  mSkins.add(path, name, variant, editorSetup);
}

const AM_ViewAlternative* AM_ViewMan::findAlternative(const char* name) const {
  return mSkins.find(name);
}

const AM_ViewAlternative* AM_ViewMan::getAlternative(std::int32_t index) const {
  return mSkins.at(index);
}

const AM_ViewAlternative* AM_ViewMan::findAlternativeByFile() const {
  return mSkins.ofFile(getCurrentSetupPath());
}

const AM_ViewAlternative* AM_ViewMan::alternativeOfFile(
    const std::filesystem::path& current) const {
  return mSkins.ofFile(current);
}

// Returns a pointer into the argument, not a copy, so it lives only as long as that text. Both
// separators count on every platform: "a/b\c.txt" gives "c.txt", "skins/" gives an empty string,
// and a text with no separator comes back whole.
const char* AM_ViewMan::fileNameOfPath(const char* path) const {
  if (!path) return nullptr;
  const char* name = path;
  for (const char* at = path; *at; ++at)
    if (*at == '/' || *at == '\\') name = at + 1;
  return name;
}
