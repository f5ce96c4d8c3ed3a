/*
 * Turns a folder of wavetable files into a tree of nodes, then answers questions about such a
 * tree: a node's path, the node at a path, and the file that a step forwards or backwards reaches.
 * A scan recurses: each level lists one folder, completes every sub-folder's node first, then
 * sorts and links what it kept. replaceShared swaps in a finished tree as the process's one shared
 * tree and moves the generation on, and node pointers into the old tree are dead from then on.
 * Building a path and looking one up both use storedName, so they mirror each other.
 */
#include "WaveTableTree.h"

#include <sys/stat.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "AM_DebugLog.h"

namespace fs = std::filesystem;

namespace wave_table_tree_cpp {
namespace {

std::unique_ptr<WaveTableTree> gTree;
std::uint64_t gGeneration = 0;
bool gLargeLibrary = false;

// The folders of the chain being scanned (device and inode), so that a link back up the chain
// is not followed round and round.
struct FolderChain {
  std::vector<std::pair<dev_t, ino_t>> folders;
};

// A kept node with its sort key worked out once, so that sorting compares ready strings and does
// not decompose names in each comparison.
struct SortEntry {
  std::string key;
  // False when the decomposition failed, as for bytes that are not UTF-8; the key is then empty
  // and says nothing about the order.
  bool valid = false;
  std::unique_ptr<WaveTableTree> node;
};

// Must keep the same order as wavetableNameLess, which works from bare names. Two entries without
// a valid key skip the key test and compare by raw name.
bool entryLess(const SortEntry& a, const SortEntry& b) {
  if (a.valid != b.valid) return a.valid;
  if (a.valid && a.key != b.key) return a.key < b.key;
  return a.node->storedName() < b.node->storedName();
}

// Sorts the entries and links them as the node's next children, in one pass (appendChild
// walks the whole child list each time).
void appendSorted(WaveTableTree& node, std::vector<SortEntry>& entries, AM_Tree*& last) {
  // Sorting has to come before the loop: entryLess reads each entry's node, and the loop leaves
  // those pointers null.
  std::sort(entries.begin(), entries.end(), entryLess);
  for (SortEntry& entry : entries) {
    WaveTableTree* child = entry.node.release();
    if (last)
      last->appendSibling(child);
    else
      node.appendChild(child);
    // last belongs to the caller, so a second call carries on behind the nodes of the first; this
    // is how folders come to follow files.
    last = child;
  }
}

SortEntry makeEntry(std::unique_ptr<WaveTableTree> node) {
  SortEntry entry;
  // The key is taken before the move, while node still points at the name.
  entry.key = wavetableSortKey(node->storedName(), entry.valid);
  entry.node = std::move(node);
  return entry;
}

}  // namespace
}  // namespace wave_table_tree_cpp

using namespace wave_table_tree_cpp;

const char* WaveTableTree::getName() const { return mRoot ? "Wavetables" : mName.c_str(); }

// A file called just ".wav" is refused as well, since a leading dot starts a name and not an
// extension.
bool isWavetableFileName(const fs::path& name) {
  const std::string extension = name.extension().string();
  return extension == ".wav" || extension == ".WAV" || extension == ".qvm" || extension == ".QVM";
}

std::string wavetableSortKey(std::string_view name, bool& valid) {
  std::string upper(name);
  // Upper-casing runs before the decomposition and touches ASCII only. A precomposed "é" therefore
  // yields a small e (0x65) plus its accent and sorts after "Z" (0x5A); swapping the two steps
  // would change the order.
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  utf8proc_uint8_t* decomposed = nullptr;
  const utf8proc_ssize_t length = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(upper.data()), utf8proc_ssize_t(upper.size()),
      &decomposed, utf8proc_option_t(UTF8PROC_DECOMPOSE | UTF8PROC_STABLE));
  valid = length >= 0;
  std::string key =
      valid ? std::string(reinterpret_cast<const char*>(decomposed), std::size_t(length))
            : std::string();
  // utf8proc_map allocates the result with malloc; on failure the pointer is null, which free
  // accepts.
  std::free(decomposed);
  return key;
}

bool wavetableNameLess(std::string_view a, std::string_view b) {
  bool validA = false, validB = false;
  const std::string keyA = wavetableSortKey(a, validA);
  const std::string keyB = wavetableSortKey(b, validB);
  if (validA != validB) return validA;
  if (validA && keyA != keyB) return keyA < keyB;
  return a < b;
}

// Adds to counts without clearing them, so a caller wanting the totals of one scan starts from
// zero. Children the node already has stay in front of the new ones.
void WaveTableTree::scanWavetableFolder(WaveTableTree& node, const fs::path& path, bool isRoot,
                                        Counts& counts) {
  FolderChain chain;
  struct stat info {};
  // The top folder goes into the chain first, so a link straight back to it is already skipped on
  // the first level.
  if (::stat(path.c_str(), &info) == 0) chain.folders.emplace_back(info.st_dev, info.st_ino);
  if (isRoot) {
    node.mName = path.string();
    node.mRoot = true;
  }
  node.mFolder = true;
  scanLevel(node, path, counts, 0, &chain);
}

void WaveTableTree::scanLevel(WaveTableTree& node, const fs::path& path, Counts& counts,
                              std::int32_t depth, void* chainPointer) {
  auto& chain = *static_cast<FolderChain*>(chainPointer);
  std::vector<SortEntry> files;
  std::vector<SortEntry> folders;
  std::error_code error;
  // A folder that may not be read gives an empty listing without an error, so it is not logged;
  // other failures set error.
  fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, error);
  if (error) {
    AM_STD::debugPrintf("Wavetables: cannot list %s (%s)", path.c_str(), error.message().c_str());
    return;
  }
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const fs::directory_entry& entry = *it;
    std::error_code typeError;
    if (entry.is_directory(typeError)) {
      struct stat info {};
      // The top folder has depth 0, so with kMaxDepth 128 the deepest folder entered has depth
      // 127. stat follows links and gives the identity of the target.
      if (depth + 1 >= kMaxDepth || ::stat(entry.path().c_str(), &info) != 0) continue;
      const std::pair<dev_t, ino_t> id{info.st_dev, info.st_ino};
      if (std::find(chain.folders.begin(), chain.folders.end(), id) != chain.folders.end())
        continue;
      auto child = std::make_unique<WaveTableTree>(entry.path().filename().string(), true);
      AM_STD::debugPrintf("%s <- %s", child->storedName().c_str(), entry.path().c_str());
      // Popped again after the recursion, so the chain holds ancestors only: two sibling links to
      // one folder are both scanned, a link to an ancestor is not.
      chain.folders.push_back(id);
      scanLevel(*child, entry.path(), counts, depth + 1, chainPointer);
      chain.folders.pop_back();
      // Decided after the recursion, when it is known whether anything was kept below. A dropped
      // folder has added nothing to counts.
      if (child->hasChildren()) folders.push_back(makeEntry(std::move(child)));
    } else if (isWavetableFileName(entry.path().filename())) {
      // The name alone decides here; an entry whose type could not be read also lands in this
      // branch.
      files.push_back(
          makeEntry(std::make_unique<WaveTableTree>(entry.path().filename().string(), false)));
    }
  }
  // A listing that breaks off keeps the entries read so far, which are sorted and linked below.
  if (error)
    AM_STD::debugPrintf("Wavetables: listing %s stopped (%s)", path.c_str(),
                        error.message().c_str());
  AM_Tree* last = nullptr;
  for (AM_Tree* child = node.firstChild(); child; child = child->nextSibling()) last = child;
  counts.files += std::int32_t(files.size());
  counts.folders += std::int32_t(folders.size());
  appendSorted(node, files, last);
  appendSorted(node, folders, last);
}

std::unique_ptr<WaveTableTree> WaveTableTree::scanLibrary(const std::optional<fs::path>& folder,
                                                          Counts& counts) {
  auto root =
      std::make_unique<WaveTableTree>(folder ? folder->string() : std::string(), true, true);
  if (folder) scanWavetableFolder(*root, *folder, true, counts);
  return root;
}

WaveTableTree* WaveTableTree::shared() { return gTree.get(); }

void WaveTableTree::replaceShared(std::unique_ptr<WaveTableTree> tree, const Counts& counts) {
  gTree = std::move(tree);
  ++gGeneration;
  // Exactly 120 folders or 8000 files do not set the flag, 121 or 8001 do. A smaller scan later
  // does not clear it.
  if (counts.folders > kLargeFolderCount || counts.files > kLargeFileCount) gLargeLibrary = true;
}

std::uint64_t WaveTableTree::sharedGeneration() { return gGeneration; }

bool WaveTableTree::largeLibrary() { return gLargeLibrary; }

void WaveTableTree::forgetProcessState() {
  gTree.reset();
  // Moved on rather than set back to 0, so a generation remembered from before does not match
  // again.
  ++gGeneration;
  gLargeLibrary = false;
}

// --- paths ------------------------------------------------------------------------------------

namespace wave_table_tree_cpp {
namespace {

// Climbs from the node to the top, then joins the names in reverse. For Saw.wav in Factory under
// "/w" the result is "/w/Factory/Saw.wav" with the root and "Factory/Saw.wav" without.
std::string joinedPath(const WaveTableTree& node, bool withRoot) {
  std::vector<const WaveTableTree*> chain;
  for (const WaveTableTree* n = &node; n; n = n->parentNode()) chain.push_back(n);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->isRoot()) {
      if (withRoot) out = (*it)->storedName();
      continue;
    }
    if (!out.empty() && out.back() != '/') out += '/';
    out += (*it)->storedName();
  }
  return out;
}

}  // namespace
}  // namespace wave_table_tree_cpp

std::string fullPathOf(const WaveTableTree& node) { return joinedPath(node, true); }

std::string relativePathOf(const WaveTableTree& node) { return joinedPath(node, false); }

WaveTableTree* findNodeByPath(WaveTableTree& root, std::string_view absolutePath) {
  const std::string& base = root.storedName();
  if (absolutePath == base) return &root;
  // Past this test rest holds at least one character, which the front() call below relies on.
  if (absolutePath.size() <= base.size() || absolutePath.compare(0, base.size(), base) != 0)
    return nullptr;
  std::string_view rest = absolutePath.substr(base.size());
  // The match must end at a separator: with base "/w", the path "/wx" leaves "x" and is refused. A
  // base ending in "/" has already used up the separator.
  if (base.empty() || base.back() != '/') {
    if (rest.front() != '/') return nullptr;
    rest.remove_prefix(1);
  }
  WaveTableTree* node = &root;
  while (node) {
    const std::size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    WaveTableTree* child = node->firstChildNode();
    while (child && child->storedName() != name) child = child->nextNode();
    // Without a further slash this was the last name, so the child found, or null, is the answer.
    // A trailing slash would ask for a child with an empty name.
    if (!child || slash == std::string_view::npos) return child;
    node = child;
    rest.remove_prefix(slash + 1);
  }
  return nullptr;
}

// --- stepping ---------------------------------------------------------------------------------

namespace wave_table_tree_cpp {
namespace {

// The node after this one depth first (children, then later siblings, then the parents' later
// siblings), staying inside the root's subtree.
const WaveTableTree* nextInOrder(const WaveTableTree* node, const WaveTableTree* root) {
  if (node->firstChildNode()) return node->firstChildNode();
  while (node && node != root) {
    if (node->nextNode()) return node->nextNode();
    node = node->parentNode();
  }
  return nullptr;
}

}  // namespace
}  // namespace wave_table_tree_cpp

// One walk over the tree gathers every candidate. With A and B in the root and C and D in a
// sub-folder, a folder step from D goes back to B, and a file step forward from D wraps to A.
const WaveTableTree* stepTarget(const WaveTableTree& root, const WaveTableTree* current,
                                bool folderStep, bool backwards) {
  const WaveTableTree* first = nullptr;
  const WaveTableTree* last = nullptr;
  const WaveTableTree* previousFile = nullptr;
  const WaveTableTree* previousFolder = nullptr;
  const WaveTableTree* nextFile = nullptr;
  const WaveTableTree* nextFolder = nullptr;
  // current is dereferenced, so it must be null or a live node, even when it belongs to another
  // tree.
  const WaveTableTree* currentFolder = current ? current->parentNode() : nullptr;
  bool passed = current == nullptr;
  for (const WaveTableTree* node = &root; node; node = nextInOrder(node, &root)) {
    if (node == current) {
      passed = true;
      // Skipping the current node also keeps it out of first and last, so a tree holding only that
      // file gives null.
      continue;
    }
    if (node->isFolder()) continue;
    if (!first) first = node;
    last = node;
    const bool otherFolder = node->parentNode() != currentFolder;
    if (!passed) {
      // Overwritten until the current node is met, which leaves the nearest earlier file; the next
      // candidates below are set once and keep the nearest later one.
      previousFile = node;
      if (otherFolder) previousFolder = node;
    } else {
      if (!nextFile) nextFile = node;
      if (!nextFolder && otherFolder) nextFolder = node;
    }
  }
  // When no other folder has a file on that side, the wrap may land in the current folder again.
  if (folderStep)
    return backwards ? (previousFolder ? previousFolder : last) : (nextFolder ? nextFolder : first);
  return backwards ? (previousFile ? previousFile : last) : (nextFile ? nextFile : first);
}
