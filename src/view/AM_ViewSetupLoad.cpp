// The bounds of one load of GUI description files and the choice of its save target.
#include "AM_ViewSetupLoad.h"

#include <limits>

#include "AM_DebugLog.h"

// Holds the state of one load in nested guards and a stack of open files. The outermost Scope
// clears the set of files read, while inner ones only raise the depth. enterFile and leaveFile
// push and pop two parallel vectors, and controlRead uses their size as the file's depth to move
// the save target while a SaveTargetChoice guard keeps the choice open.
AM_ViewSetupLoad::Scope::Scope(AM_ViewSetupLoad& load) : mLoad(load) {
  if (mLoad.mDepth++ == 0) {
    mLoad.mReadInLoad.clear();
    mLoad.mRereadRefused = false;
  }
}

AM_ViewSetupLoad::SaveTargetChoice::SaveTargetChoice(AM_ViewSetupLoad& load, bool choose)
    : mLoad(load), mBefore(load.mChoosingSaveTarget) {
  if (choose) mLoad.mChoosingSaveTarget = true;
}

bool AM_ViewSetupLoad::isBeingRead(const std::filesystem::path& canonical) const {
  for (const std::filesystem::path& reading : mFiles)
    if (reading == canonical) return true;
  return false;
}

bool AM_ViewSetupLoad::markRead(const std::filesystem::path& canonical,
                                const std::filesystem::path& shown) {
  if (mReadInLoad.insert(canonical).second) return true;
  if (!mRereadRefused)
    AM_STD::debugPrintf(
        "%s was read already in this load: a load reads each file once, this "
        "and later repeats are left out",
        shown.string().c_str());
  mRereadRefused = true;
  return false;
}

void AM_ViewSetupLoad::enterFile(const std::filesystem::path& canonical,
                                 const std::filesystem::path& named) {
  mFiles.push_back(canonical);
  mNamedFiles.push_back(named);
}

void AM_ViewSetupLoad::leaveFile() {
  if (mFiles.empty()) return;
  mFiles.pop_back();
  mNamedFiles.pop_back();
}

AM_ViewSetupLoad::SaveTargetChoice AM_ViewSetupLoad::chooseSaveTarget(
    const std::filesystem::path& path, bool choose) {
  if (choose) {
    mSaveTarget = path;
    // The largest value lets the first control win at whatever depth: read in a file at depth 3 it
    // sets 3, a later one at depth 1 moves the target there, and one at depth 2 then changes
    // nothing.
    mSaveTargetDepth = std::numeric_limits<std::size_t>::max();
  }
  return SaveTargetChoice(*this, choose);
}

void AM_ViewSetupLoad::controlRead() {
  if (mChoosingSaveTarget && !mNamedFiles.empty() && !mNamedFiles.back().empty() &&
      mNamedFiles.size() < mSaveTargetDepth) {
    mSaveTargetDepth = mNamedFiles.size();
    mSaveTarget = mNamedFiles.back();
  }
}
