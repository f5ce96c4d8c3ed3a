/*
 * Finds the user's folders from the user-dirs.dirs file, falling back to a fixed English name
 * under the home folder when the file gives no usable entry. No result is cached, so each such
 * lookup reads the file again. Callers reach the provider through a slot that installKnownFolders
 * can redirect.
 */
#include "AM_KnownFolders.h"

#include <fstream>
#include <string>

#include "AM_ServiceSlot.h"
#include "AM_XdgBaseDirs.h"

namespace AM_Platform {

namespace {

// Looks up one entry (e.g. XDG_DESKTOP_DIR) in user-dirs.dirs. Lines look like
// XDG_DESKTOP_DIR="$HOME/Desktop"; only "$HOME/..." and absolute paths are valid there.
std::optional<std::filesystem::path> userDirsEntry(const std::filesystem::path& home,
                                                   const std::string& key) {
  const auto configHome = xdgConfigHome().value_or(home / ".config");
  std::ifstream in(configHome / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    // The "=" is part of the match, so a longer key that merely begins with this one does not
    // count, nor does a line starting with "#".
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) {
      // With home /home/me, "$HOME/Desktop" leaves "/Desktop", then "Desktop". The slashes must
      // go, since joining an absolute path onto home would drop home and give "/Desktop".
      std::string rest = value.substr(5);
      while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
      if (rest.empty()) return home;  // XDG's way of saying "disabled"
      return home / rest;
    }
    // Any other value is passed over and the search goes on to later lines.
    if (!value.empty() && value.front() == '/') return std::filesystem::path(value);
  }
  return std::nullopt;
}

}  // namespace

std::filesystem::path XdgKnownFolders::publicDocumentsFolder() { return "/usr/local/share"; }

std::optional<std::filesystem::path> XdgKnownFolders::find(KnownFolder folder) {
  // Answered before the home lookup, so it works without HOME.
  if (folder == KnownFolder::PublicDocuments) return publicDocumentsFolder();
  const auto home = homeFolder();
  if (!home) return std::nullopt;
  const char* key = "XDG_DOCUMENTS_DIR";
  const char* fallback = "Documents";
  if (folder == KnownFolder::Desktop) {
    key = "XDG_DESKTOP_DIR";
    fallback = "Desktop";
  } else if (folder == KnownFolder::Downloads) {
    key = "XDG_DOWNLOAD_DIR";
    fallback = "Downloads";
  }
  if (auto p = userDirsEntry(*home, key)) return p;
  return *home / fallback;
}

std::optional<std::filesystem::path> FakeKnownFolders::find(KnownFolder folder) {
  const auto it = mFolders.find(folder);
  if (it == mFolders.end()) return std::nullopt;
  return it->second;
}

namespace {
// Never destroyed: the log's destination choice may run during static teardown.
ServiceSlot<KnownFolders, &madeOnFirstUse<XdgKnownFolders>> gKnownFolders;
}  // namespace

KnownFolders& knownFolders() { return gKnownFolders.get(); }

void installKnownFolders(KnownFolders* provider) { gKnownFolders.install(provider); }

}  // namespace AM_Platform
