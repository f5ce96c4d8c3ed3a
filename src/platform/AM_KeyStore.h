#pragma once
// The key store: string values under key paths ("Software\QORV\Trommelux", value "DataPath"),
// one store per scope, where a Windows build keeps them in the registry.
//
// Linux keeps each scope in small text files:
//   current user:  $XDG_CONFIG_HOME/QORV/registry.ini (XDG_CONFIG_HOME defaults to ~/.config)
//   local machine: QORV/registry.ini in each folder of $XDG_CONFIG_DIRS (default /etc/xdg); a
//                  value is taken from the first folder that has it, and written to the first
//                  folder
// The file holds sections named by key path and "name=value" lines:
//   [Software\QORV\Trommelux]
//   DataPath=/home/me/Music/Trommelux.data
// Blanks and tabs around a name and its value are not part of them ("DataPath = /x" is read).
// Values are UTF-8; a backslash, line feed, carriage return or NUL in a value is written as
// "\\", "\n", "\r" or "\0", and a blank or tab at either end of a value with a backslash
// before it. Key paths and value names match without regard to ASCII case, as the registry's do.
// Lines the store does not understand are kept as they are when it writes. Only a regular file
// is read (a pipe at the path is refused, never waited on).
//
// A write reads the file, changes one line and replaces the file atomically (temporary file,
// then rename), so a reader never sees a half-written store. Writers take turns through the lock
// file "registry.ini.lock" beside it, across threads and processes alike, so that no write
// undoes another's.
//
// Thread: [any]. The store keeps no cache.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Platform {

enum class KeyScope { CurrentUser, LocalMachine };

class KeyStore {
 public:
  virtual ~KeyStore() = default;
  // [any] The value, or nothing when the file, the key or the value is missing or unreadable.
  virtual std::optional<std::string> readString(KeyScope scope, std::string_view keyPath,
                                                std::string_view valueName) = 0;
  // [any] Creates the key when needed and sets the value. False (with the reason in whyNot when
  // given) when the store cannot be written, another writer keeps it locked for more than
  // kWriteLockTimeout, or a name holds a character the file cannot keep (line breaks, NUL, "]" in
  // a key path, "=" in a value name, a blank or tab at either end of a name).
  virtual bool writeString(KeyScope scope, std::string_view keyPath, std::string_view valueName,
                           std::string_view value, std::string* whyNot = nullptr) = 0;
};

// The file-backed store. The default roots are read from the environment on every call, so that
// a test's temporary HOME or XDG_CONFIG_HOME is seen at once; a test may also give roots.
class FileKeyStore final : public KeyStore {
 public:
  // The longest a write waits for another writer.
  static constexpr std::chrono::seconds kWriteLockTimeout{10};

  FileKeyStore() = default;
  FileKeyStore(std::filesystem::path userRoot, std::filesystem::path machineRoot);

  std::optional<std::string> readString(KeyScope scope, std::string_view keyPath,
                                        std::string_view valueName) override;
  bool writeString(KeyScope scope, std::string_view keyPath, std::string_view valueName,
                   std::string_view value, std::string* whyNot = nullptr) override;

  // [any] The store file that a write of the scope goes to; nothing when the user scope has
  // neither XDG_CONFIG_HOME nor HOME.
  std::optional<std::filesystem::path> storeFile(KeyScope scope) const;
  // [any] The store files a read of the scope looks in, most important first.
  std::vector<std::filesystem::path> storeFiles(KeyScope scope) const;

  // Text of a value as the file keeps it, and back.
  static std::string escapeValue(std::string_view value);
  static std::string unescapeValue(std::string_view text);

 private:
  std::optional<std::filesystem::path> mUserRoot;
  std::optional<std::filesystem::path> mMachineRoot;
  std::mutex mWriteMutex;
};

// [any] The store in use.
KeyStore& keyStore();
// [any] Installs a store (not owned; it must outlive its use); null restores the file store with
// the default roots.
void installKeyStore(KeyStore* store);

}  // namespace AM_Platform
