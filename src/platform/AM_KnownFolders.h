#pragma once
// The shell's known folders on Linux: the XDG user folders. HOME and the XDG_* variables are
// honoured; "Public Documents" (the all-users domain) maps to a system-wide folder.
#include <filesystem>
#include <map>
#include <optional>

namespace AM_Platform {

enum class KnownFolder { Documents, PublicDocuments, Desktop, Downloads };

class KnownFolders {
 public:
  virtual ~KnownFolders() = default;
  // [any] The folder's path, or nothing when it cannot be told (no HOME). The folder is not
  // created and may not exist.
  virtual std::optional<std::filesystem::path> find(KnownFolder folder) = 0;
};

// Reads HOME, XDG_CONFIG_HOME (only an absolute one) and the user-dirs.dirs file on every call,
// so that a changed environment (a test's temporary HOME) is seen at once.
class XdgKnownFolders final : public KnownFolders {
 public:
  std::optional<std::filesystem::path> find(KnownFolder folder) override;
  // Where shared documents of all users live on this system.
  static std::filesystem::path publicDocumentsFolder();
};

// Test fake: answers from a table.
class FakeKnownFolders final : public KnownFolders {
 public:
  std::optional<std::filesystem::path> find(KnownFolder folder) override;
  void set(KnownFolder folder, std::filesystem::path path) { mFolders[folder] = std::move(path); }

 private:
  std::map<KnownFolder, std::filesystem::path> mFolders;
};

// [any] The provider in use.
KnownFolders& knownFolders();
// [any] Installs a provider (not owned); null restores the XDG one.
void installKnownFolders(KnownFolders* provider);

}  // namespace AM_Platform
