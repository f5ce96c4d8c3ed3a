#pragma once
// AM_ViewOpener: how the editor opens what a button or a command names: a web address in the
// desktop's browser, a folder in its file manager. The texts come from GUI descriptions and
// themes (which users can write), so only http:// and https:// addresses and existing folders
// are opened; anything else is logged and refused. Opening runs the desktop's helper programs
// from an argument vector (no shell).
//
//   AM_ViewOpener::instance().openAddress("https://example.org/manual");
//   AM_ViewOpener::install(&recorder);   // tests: a recorder instead of the desktop
//
// Thread: [editor] for the editor's calls; install before any editor opens.
#include <filesystem>
#include <string>

class AM_ViewOpener {
 public:
  virtual ~AM_ViewOpener() = default;
  // An http:// or https:// address in the browser; false (logged) for any other text.
  bool openAddress(const std::string& address);
  // An existing folder in the file manager; false (logged) otherwise.
  bool openFolder(const std::filesystem::path& folder);
  // A regular file whose name ends in ".pdf" (a manual) in the desktop's viewer; false (logged)
  // for anything else, so a folder's "guide.pdf.exe" is never run.
  bool openDocument(const std::filesystem::path& file);

  // The opener in use: the desktop's, or the one installed (not owned; null restores it).
  static AM_ViewOpener& instance();
  static void install(AM_ViewOpener* opener);

 protected:
  // What actually opens an address or folder that passed the checks.
  virtual bool launchAddress(const std::string& address);
  virtual bool launchFolder(const std::filesystem::path& folder);
  virtual bool launchDocument(const std::filesystem::path& file);
};
