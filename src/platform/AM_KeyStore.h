#pragma once
// The key store: string values under key paths ("Software\QORV\Trommelux", value "DataPath"),
// one store per scope, where a Windows build keeps them in the registry.
//
// Linux keeps each scope in one small text file:
//   current user:  $XDG_CONFIG_HOME/QORV/registry.ini (XDG_CONFIG_HOME defaults to ~/.config)
//   local machine: /etc/xdg/QORV/registry.ini
// The file holds sections named by key path and "name=value" lines:
//   [Software\QORV\Trommelux]
//   DataPath=/home/me/Music/Trommelux.data
// Values are UTF-8; a backslash, line feed, carriage return or NUL in a value is written as
// "\\", "\n", "\r" or "\0". Key paths and value names match without regard to ASCII case, as the
// registry's do. Lines the store does not understand are kept as they are when it writes.
// A write replaces the file atomically (temporary file, then rename), so a reader never sees a
// half-written store.
//
// Thread: [any]. Writes of one process are serialised; the store keeps no cache.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace AM_Platform {

enum class KeyScope { CurrentUser, LocalMachine };

class KeyStore {
 public:
  virtual ~KeyStore() = default;
  // [any] The value, or nothing when the file, the key or the value is missing or unreadable.
  virtual std::optional<std::string> readString(KeyScope scope, std::string_view keyPath,
                                                std::string_view valueName) = 0;
  // [any] Creates the key when needed and sets the value. False (with the reason in whyNot when
  // given) when the store cannot be written or a name holds a character the file cannot keep
  // (line breaks, NUL, "]" in a key path, "=" in a value name).
  virtual bool writeString(KeyScope scope, std::string_view keyPath, std::string_view valueName,
                           std::string_view value, std::string* whyNot = nullptr) = 0;
};

// The file-backed store. The default roots are read from the environment on every call, so that
// a test's temporary HOME or XDG_CONFIG_HOME is seen at once; a test may also give roots.
class FileKeyStore final : public KeyStore {
 public:
  FileKeyStore() = default;
  FileKeyStore(std::filesystem::path userRoot, std::filesystem::path machineRoot);

  std::optional<std::string> readString(KeyScope scope, std::string_view keyPath,
                                        std::string_view valueName) override;
  bool writeString(KeyScope scope, std::string_view keyPath, std::string_view valueName,
                   std::string_view value, std::string* whyNot = nullptr) override;

  // [any] The store file of a scope; nothing when the user scope has neither XDG_CONFIG_HOME nor
  // HOME.
  std::optional<std::filesystem::path> storeFile(KeyScope scope) const;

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
