#pragma once
// AM_ViewSkinList: the editor's selectable skins and the one it shows. A skin is an ALTERNATIVE
// line of a GUI description (variant 0, a file of the Scripts folder named relative to it) or a
// user theme folder (variant 1..n, the absolute path of its setup). The list also knows the
// default-skin file: named after the product directly followed by "default.txt"
// ("Trommeluxdefault.txt"), the user's copy in their settings folder when there is one, else the
// Scripts folder's; it holds one line, "THEME name='<theme>'" for a user theme or
// "INCLUDE filename='<setup>'" for a setup of the Scripts folder.
//
// Names of the Scripts folder are outside input (descriptions, projects, preference files): a
// name that leaves the folder, also through a symbolic link, is refused by its callers through
// staysInsideScripts and resolvesInsideScripts.
//
// Thread: [editor].
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class AM_ViewPathTable;
struct ProcessDescription;

// One selectable skin: an ALTERNATIVE line of a setup (variant 0, a path relative to the Scripts
// folder) or a user theme folder (variant 1..n, an absolute path).
struct AM_ViewAlternative {
  std::filesystem::path path;
  std::string name;
  std::int32_t skinVariant = 0;
  std::int32_t hasEditorSetup = 0;
};

class AM_ViewSkinList {
 public:
  // The table gives the Scripts folder and the description the product name, both read at use.
  AM_ViewSkinList(const AM_ViewPathTable& paths, const ProcessDescription& description);
  AM_ViewSkinList(const AM_ViewSkinList&) = delete;
  AM_ViewSkinList& operator=(const AM_ViewSkinList&) = delete;

  // Appends a skin unless one with an equal path is listed (a null name is empty).
  void add(const std::filesystem::path& path, const char* name, std::int32_t variant,
           std::int32_t editorSetup);
  // The first skin of that name (null for a null name, or none).
  const AM_ViewAlternative* find(const char* name) const;
  const AM_ViewAlternative* find(const std::string& name) const { return find(name.c_str()); }
  const AM_ViewAlternative* at(std::int32_t index) const;
  std::int32_t count() const { return std::int32_t(mSkins.size()); }
  // The skin whose file that is: a Scripts skin by its file name, a user theme by its whole path.
  const AM_ViewAlternative* ofFile(const std::filesystem::path& file) const;
  // The first listed skin of that variant (null when none).
  const AM_ViewAlternative* ofVariant(std::int32_t variant) const;

  // The variant of the skin the editor shows (0: the Scripts folder's).
  std::int32_t variant() const { return mVariant; }
  void setVariant(std::int32_t variant) { mVariant = variant; }

  // The description's product name (at most its field's length).
  std::string productName() const;
  std::string defaultFileName() const { return productName() + "default.txt"; }
  // The user's copy of the default-skin file when it exists, else the Scripts folder's (empty
  // without a Scripts folder).
  std::filesystem::path defaultFile() const;
  // The name of the skin the default-skin file selects; false when it selects none.
  bool readDefaultName(std::string& out) const;
  // The file to load for a skin: the target when it can be loaded; else (the file went missing)
  // the default-skin file, or when the setup it names is missing too, the first Scripts skin that
  // is there, with the variant set to 0; the target itself when there is nothing to fall back to.
  std::filesystem::path usableFile(const std::filesystem::path& target,
                                   std::int32_t& variant) const;

  // A relative name without "..", root or drive: it cannot leave the folder by its text.
  static bool staysInsideScripts(const std::filesystem::path& relative);
  // The name joined to the folder still lies inside it once symbolic links are resolved.
  static bool resolvesInsideScripts(const std::filesystem::path& scripts,
                                    const std::filesystem::path& relative);

 private:
  const AM_ViewPathTable& mPaths;
  const ProcessDescription& mDescription;
  std::vector<AM_ViewAlternative> mSkins;
  std::int32_t mVariant = 0;
};
