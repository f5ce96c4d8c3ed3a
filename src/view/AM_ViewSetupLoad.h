#pragma once
// AM_ViewSetupLoad: the bookkeeping of the view manager's reader of GUI description files. One
// load is a file the editor or a caller loads with everything it reads in turn through INCLUDE
// and THEME lines; the bookkeeping bounds it (files nest at most kMaxIncludeDepth deep, a file is
// never entered while it is being read, and each file is read once per load, so a load reads at
// most the bytes on disk however its files include each other) and chooses where a design-mode
// save writes the tree: the shallowest file of the load that defines a control. Files that only
// include others and set colours (the main setup, a theme's palette over the panel) hold no tree
// to write back, and writing the tree into a file deeper than one that defines controls would
// show those twice at the next load.
//
//   AM_ViewSetupLoad::Scope scope(load);           // a parse or a file of the load
//   if (!load.markRead(canonical, path)) return;   // read already in this load
//   load.enterFile(canonical, path);  ...parse, load.controlRead() per control... load.leaveFile();
//
// Thread: [editor].
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <vector>

class AM_ViewSetupLoad {
 public:
  static constexpr std::int32_t kMaxIncludeDepth = 8;

  // The reader's depth in one load, for the life of a parse or a file's load: the outermost
  // scope starts a new load (the files read so far are forgotten).
  class Scope {
   public:
    explicit Scope(AM_ViewSetupLoad& load);
    ~Scope() { --mLoad.mDepth; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    AM_ViewSetupLoad& mLoad;
  };

  // No parse or file load is running.
  bool outermost() const { return mDepth == 0; }
  // The file (canonical) is being read by one of the loads that enclose this one.
  bool isBeingRead(const std::filesystem::path& canonical) const;
  // Another file would nest deeper than kMaxIncludeDepth.
  bool atDepthLimit() const { return std::int32_t(mFiles.size()) >= kMaxIncludeDepth; }
  // No file of the load is being read (what is loaded now is a load's own file).
  bool noFileOpen() const { return mFiles.empty(); }
  // Counts the file as read in this load; false when it was, logged once per load.
  bool markRead(const std::filesystem::path& canonical, const std::filesystem::path& shown);

  // The file being read, canonical, with the path as the load named it (empty for a file read
  // under a parent's name: its tree is not the editor's to save).
  void enterFile(const std::filesystem::path& canonical, const std::filesystem::path& named);
  void leaveFile();

  // A load the editor shows starts choosing its save target: the file itself until a deeper
  // file defines the first control. The choice runs until the returned guard ends.
  class SaveTargetChoice {
   public:
    ~SaveTargetChoice() { mLoad.mChoosingSaveTarget = mBefore; }
    SaveTargetChoice(const SaveTargetChoice&) = delete;
    SaveTargetChoice& operator=(const SaveTargetChoice&) = delete;

   private:
    friend class AM_ViewSetupLoad;
    SaveTargetChoice(AM_ViewSetupLoad& load, bool choose);
    AM_ViewSetupLoad& mLoad;
    bool mBefore;
  };
  // With choose false the guard only keeps the choice of an enclosing load as it is.
  SaveTargetChoice chooseSaveTarget(const std::filesystem::path& path, bool choose);
  // A control was read from the file being read: the save target moves to that file when it is
  // shallower than the target so far.
  void controlRead();
  // Where a design-mode save writes the tree (the save target of the last load it chose).
  const std::filesystem::path& saveTarget() const { return mSaveTarget; }

  // The setup the editor shows (see AM_ViewMan::getCurrentSetupPath).
  const std::filesystem::path& currentSetup() const { return mCurrentSetup; }
  void setCurrentSetup(const std::filesystem::path& path) { mCurrentSetup = path; }

 private:
  std::int32_t mDepth = 0;
  std::set<std::filesystem::path> mReadInLoad;
  bool mRereadRefused = false;
  std::vector<std::filesystem::path> mFiles;       // canonical, outermost first
  std::vector<std::filesystem::path> mNamedFiles;  // parallel: as named, empty under a parent
  std::filesystem::path mSaveTarget;
  std::size_t mSaveTargetDepth = 0;
  bool mChoosingSaveTarget = false;
  std::filesystem::path mCurrentSetup;
};
