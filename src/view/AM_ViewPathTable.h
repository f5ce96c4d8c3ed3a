#pragma once
// AM_ViewPathTable: the view manager's table of the editor's files and folders, one path per kind
// (the Scripts, Images and Fonts folders, the main and editor setups, the preferences menu, the
// inject file). An empty path is no path.
//
// Thread: [editor].
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

class AM_ViewPathTable {
 public:
  static constexpr std::int32_t kKinds = 10;
  static constexpr std::int32_t kScripts = 3;
  static constexpr std::int32_t kImages = 4;
  static constexpr std::int32_t kFonts = 5;
  static constexpr std::int32_t kMainSetup = 6;
  static constexpr std::int32_t kEditorSetup = 7;
  static constexpr std::int32_t kPreferencesMenu = 8;
  static constexpr std::int32_t kInject = 9;

  // Kinds outside 0..kKinds-1 are ignored (set, clear) or have no path (get, open).
  void set(std::int32_t kind, const std::filesystem::path& path);
  void clear(std::int32_t kind);
  std::optional<std::filesystem::path> get(std::int32_t kind) const;
  // Opens the kind's file ("rb", or "wb+" to write); null, logged, without a path.
  std::FILE* open(std::int32_t kind, bool write) const;
  // base / folder (when the name is not empty) becomes the kind's path, created when missing; a
  // failure is logged and clears the kind.
  bool ensureFolder(const std::filesystem::path& base, const char* folder, std::int32_t kind);

 private:
  std::filesystem::path mPaths[kKinds];
};
