#pragma once
// WaveTableTree: the scanned "Wavetables" folder that every wavetable selector of the process
// browses. A node is a folder or a wavetable file; the root's name is the folder's absolute path
// (getName answers "Wavetables"), every other node's name is its file or folder name. A folder's
// children are its files, then its sub-folders, each sorted with wavetableNameLess. Only files
// whose extension is exactly ".wav", ".WAV", ".qvm" or ".QVM" are kept, and folders that end up
// without a wavetable anywhere below are dropped.
//
//   WaveTableTree::Counts counts;
//   std::unique_ptr<WaveTableTree> tree = WaveTableTree::scanLibrary(folder, counts);
//   const WaveTableTree* next = stepTarget(*tree, findNodeByPath(*tree, current), false, false);
//   std::string text = relativePathOf(*next);  // "Factory/Saw.wav"
//
// One tree is shared by the process (shared(), replaceShared()); a scan that finds more than
// 120 folders or more than 8000 files sets the process's large-library flag, which stays set.
// Selectors keep no node pointers between calls: they find their node by path each time.
//
// Outside input: folder and file names are whatever the disk holds (any bytes, not always UTF-8);
// a folder reached again through a symbolic link on its own chain is not entered twice, and
// nesting deeper than kMaxDepth is not followed. Scanning is linear in the entries it reads.
//
// Thread: [editor]; the shared tree and the flag are used without a lock, from the editor thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "AM_Object.h"

class WaveTableTree : public AM_Tree {
 public:
  static constexpr std::int32_t kLargeFolderCount = 120;
  static constexpr std::int32_t kLargeFileCount = 8000;
  static constexpr std::int32_t kMaxDepth = 128;

  struct Counts {
    std::int32_t folders = 0;
    std::int32_t files = 0;
  };

  WaveTableTree(std::string name, bool folder, bool root = false)
      : mName(std::move(name)), mFolder(folder), mRoot(root) {}

  // "Wavetables" for the root, else the node's own name.
  const char* getName() const override;
  // The stored name: the root's absolute folder path, else the file or folder name.
  const std::string& storedName() const { return mName; }
  bool isFolder() const { return mFolder; }
  bool isRoot() const { return mRoot; }
  bool hasChildren() const { return firstChild() != nullptr; }
  WaveTableTree* firstChildNode() const { return static_cast<WaveTableTree*>(firstChild()); }
  WaveTableTree* nextNode() const { return static_cast<WaveTableTree*>(nextSibling()); }
  WaveTableTree* parentNode() const { return static_cast<WaveTableTree*>(parent()); }

  // Fills a folder node from the folder at path (step 1-3 of a scan); adds this level's kept
  // files and folders to counts.
  static void scanWavetableFolder(WaveTableTree& node, const std::filesystem::path& path,
                                  bool isRoot, Counts& counts);
  // A new root for the folder (an empty root named "" without one), scanned.
  static std::unique_ptr<WaveTableTree> scanLibrary(
      const std::optional<std::filesystem::path>& folder, Counts& counts);

  // The process's tree (null before the first scan), and its replacement. Replacing sets the
  // large-library flag when the counts call for it.
  static WaveTableTree* shared();
  static void replaceShared(std::unique_ptr<WaveTableTree> tree, const Counts& counts);
  // Changes with every replacement: a menu built on an older tree holds stale nodes.
  static std::uint64_t sharedGeneration();
  static bool largeLibrary();
  // Drops the tree and clears the flag: for tests, which stand for fresh processes.
  static void forgetProcessState();

 private:
  static void scanLevel(WaveTableTree& node, const std::filesystem::path& path, Counts& counts,
                        std::int32_t depth, void* chain);

  std::string mName;
  bool mFolder = false;
  bool mRoot = false;
};

// Whether the name's extension is exactly ".wav", ".WAV", ".qvm" or ".QVM".
bool isWavetableFileName(const std::filesystem::path& name);

// The order of names: ASCII letters upper-cased, decomposed to Unicode NFD, then byte order;
// names equal so far keep their own byte order. A name that is not valid UTF-8 sorts after every
// valid one, among its kind by its bytes. A strict weak order on any bytes.
bool wavetableNameLess(std::string_view a, std::string_view b);
// The key the order compares first ("" for an invalid name, which sorts by its flag instead).
std::string wavetableSortKey(std::string_view name, bool& valid);

// The node's path: the root's absolute folder path and the names below it, joined with "/".
std::string fullPathOf(const WaveTableTree& node);
// The same without the root ("" for the root itself).
std::string relativePathOf(const WaveTableTree& node);
// The node whose full path equals the path; null when none.
WaveTableTree* findNodeByPath(WaveTableTree& root, std::string_view absolutePath);

// The file a step lands on from current (null or not in the tree: from before the first file).
// Files before and after the current node in tree order: the next or previous file, or for a
// folder step the nearest one in another folder; past either end the step wraps to the first or
// last file. Null when the tree has no other file to go to.
const WaveTableTree* stepTarget(const WaveTableTree& root, const WaveTableTree* current,
                                bool folderStep, bool backwards);
