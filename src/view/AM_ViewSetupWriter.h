#pragma once
// AM_ViewSetupWriter: the GUI description writer. In design mode the editable GUI is written back
// as a GUI description text over the setup loaded last (saveSetup), and the children of one
// control into a file of their own whose parent is "*placeholder*" (saveSubtree), so that it can
// be loaded under any parent. The lines come from the objects themselves; the writer orders the
// sections:
//
//   banner "Default/Pref Properties"  DEFAULT lines of the setup's own preference values
//   banner "Colours"                  COLOUR / COL_ELEMENT lines
//   banner "Graphics"                 GRAPHIC / GR_PROPERTY lines
//   banner "Controls"                 CONTROL, PARAMETER and own PROPERTY lines, in tree order
//   banner "Properties"               links: prototype PROPERTY lines and LISTENER lines, root
//                                     view first, then in tree order
//   V_PROPERTY name='ObjectInstance'  the control instance counter
//
// Objects loaded without the editable flag (and the built-in colours) are immutable and write
// nothing. A file is handed whole to the file writer given at construction (the view manager
// writes it beside its target and renames it over it): a failed save leaves the old file as it
// was and says so to the caller, in lastError and in the log. What a save ends (the undo history)
// is the caller's.
//
// Thread: [editor].
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class AM_GraphicsRegistry;
class AM_ObjectHost;
class AM_PreferencesView;
class AM_RootView;
class AM_ViewControl;

// What a whole setup is written from, read at the time of the save; any of them may be missing.
struct AM_ViewSetupSources {
  AM_RootView* root = nullptr;                    // the edit root: its children are the tree
  const AM_GraphicsRegistry* graphics = nullptr;  // the colour and graphic lists
  AM_ObjectHost* objects = nullptr;               // reaches the colours and graphics to write
  AM_PreferencesView* preferences = nullptr;      // the setup's own preference values
  std::int32_t instanceCounter = 0;               // the next control instance number
};

class AM_ViewSetupWriter {
 public:
  // Writes one whole file; false with a message in error when it could not.
  using FileWriter = std::function<bool(const std::filesystem::path& path, const std::string& text,
                                        std::string& error)>;

  explicit AM_ViewSetupWriter(FileWriter write);
  AM_ViewSetupWriter(const AM_ViewSetupWriter&) = delete;
  AM_ViewSetupWriter& operator=(const AM_ViewSetupWriter&) = delete;

  // The whole setup's text, sections in the order above.
  static std::string setupText(const AM_ViewSetupSources& sources);
  // The text of a control's children, their parent written as "*placeholder*" (empty without
  // children). The control's name is put back before it returns.
  static std::string subtreeText(AM_ViewControl& control);
  // The file a control's subtree goes to: the setup's path without its ".txt" (or other
  // four-character ending), the control's name and ".txt"; empty when the setup path is too short,
  // the name is not a plain file name (it could place the file outside the setup's folder) or the
  // result is over 511 characters.
  static std::filesystem::path subtreeTarget(const std::filesystem::path& setupTarget,
                                             const char* controlName);

  // Writes the setup to target (the setup loaded last); false for an empty target or a failed
  // write.
  bool saveSetup(const std::filesystem::path& target, const AM_ViewSetupSources& sources);
  // Writes control's subtree beside the setup at setupTarget; false when it has no usable target
  // or the write failed.
  bool saveSubtree(const std::filesystem::path& setupTarget, AM_ViewControl* control);

  // The file the last successful save wrote, and why the last save failed (empty after a success).
  const std::filesystem::path& lastWritten() const { return mLastWritten; }
  const std::string& lastError() const { return mLastError; }

 private:
  bool write(const std::filesystem::path& path, const std::string& text);
  void fail(std::string error);

  FileWriter mWrite;
  std::filesystem::path mLastWritten;
  std::string mLastError;
};
