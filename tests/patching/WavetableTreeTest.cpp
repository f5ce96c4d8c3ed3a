// The scanned wavetable library on real folders: what is listed and in which order, how paths
// lead to nodes and back, where each of the four steps lands, folders that link back into their
// own chain, the large-library flag, and scans that stay linear in the number of entries.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "ThreadCpuClock.h"
#include "WaveTableTree.h"

namespace wavetable_tree_test_cpp {
namespace {

namespace fs = std::filesystem;

// The tree as indented lines, folders marked with "/".
void dumpInto(const WaveTableTree& node, int depth, std::string& out) {
  for (const WaveTableTree* c = node.firstChildNode(); c; c = c->nextNode()) {
    out +=
        std::string(std::size_t(depth) * 2, ' ') + c->getName() + (c->isFolder() ? "/" : "") + "\n";
    dumpInto(*c, depth + 1, out);
  }
}
std::string dump(const WaveTableTree& root) {
  std::string out;
  dumpInto(root, 0, out);
  return out;
}

struct Library {
  Library() : folder("wavetable-tree") {}
  void file(const std::string& relative) { trx_test::writeFile(folder / relative, "RIFF"); }
  std::unique_ptr<WaveTableTree> scan() {
    counts = {};
    return WaveTableTree::scanLibrary(folder.root(), counts);
  }
  trx_test::TempFolder folder;
  WaveTableTree::Counts counts;
};

TEST(WavetableTree, ListsWavetablesFilesFirstInNameOrderAndDropsFoldersWithoutAny) {
  Library lib;
  for (const char* f :
       {"beta.wav", "Alpha.wav", "ALPHA2.wav", "mixed.Wav", "notes.txt", "wave.qvm", "LOUD.QVM",
        "noext", "Pads/soft.WAV", "Pads/Deep/low.wav", "Junk/readme.txt", "a Folder/x.wav"})
    lib.file(f);
  fs::create_directories(lib.folder / "Junk/Empty");
  fs::create_directories(lib.folder / "Empty");
  // A folder named like a wavetable is still a folder.
  fs::create_directories(lib.folder / "folder.wav");
  const auto root = lib.scan();
  EXPECT_STREQ(root->getName(), "Wavetables");
  EXPECT_EQ(root->storedName(), lib.folder.root().string());
  EXPECT_EQ(dump(*root),
            "Alpha.wav\nALPHA2.wav\nbeta.wav\nLOUD.QVM\nwave.qvm\n"
            "a Folder/\n  x.wav\n"
            "Pads/\n  soft.WAV\n  Deep/\n    low.wav\n");
  EXPECT_EQ(lib.counts.files, 8);
  EXPECT_EQ(lib.counts.folders, 3);
}

TEST(WavetableTree, NamesCompareCaseBlindDecomposedAndInvalidOnesLast) {
  const std::string eAcute = "\xC3\xA9";       // é, one code point
  const std::string eCombined = "e\xCC\x81";   // e + combining acute
  const std::string invalid = "\xFF\xFE.wav";  // not UTF-8
  const std::string invalid2 = "\xC3.wav";     // a cut sequence
  const struct {
    std::string a, b;
    bool less;
  } cases[] = {
      {"Alpha.wav", "ALPHA2.wav", true},
      {"ALPHA2.wav", "beta.wav", true},
      {"beta.wav", "Alpha.wav", false},
      {"a.wav", "A.wav", false},  // equal but for case: byte order, "A" first
      {"A.wav", "a.wav", true},
      {eCombined + ".wav", eAcute + ".wav", true},  // same letter: bytes decide, both ways apart
      {eAcute + ".wav", "f.wav", false},  // é decomposes to "e" + mark, but stays lower case
      {eAcute + ".wav", "z.wav", false},
      {"zzz.wav", invalid, true},
      {invalid, "zzz.wav", false},
      {invalid2, invalid, true},
      {invalid, invalid2, false},
      {invalid, invalid, false},
      {"", "a", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " < " + c.b);
    EXPECT_EQ(wavetableNameLess(c.a, c.b), c.less);
  }
  // A strict weak order over all of them: sorting any permutation gives one result.
  std::vector<std::string> names;
  for (const auto& c : cases) names.insert(names.end(), {c.a, c.b});
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return wavetableNameLess(a, b); });
  std::reverse(names.begin(), names.end());
  std::sort(names.begin(), names.end(), [](auto& a, auto& b) { return wavetableNameLess(a, b); });
  EXPECT_EQ(names, sorted);
  for (std::size_t i = 1; i < sorted.size(); ++i)
    EXPECT_FALSE(wavetableNameLess(sorted[i], sorted[i - 1])) << i;
}

TEST(WavetableTree, PathsLeadToNodesAndBack) {
  Library lib;
  for (const char* f : {"top.wav", "Pads/soft.wav", "Pads/Deep/low.wav"}) lib.file(f);
  const auto root = lib.scan();
  const std::string base = lib.folder.root().string();
  const struct {
    std::string path;
    const char* relative;  // null: not found
  } cases[] = {
      {base, ""},
      {base + "/top.wav", "top.wav"},
      {base + "/Pads", "Pads"},
      {base + "/Pads/Deep/low.wav", "Pads/Deep/low.wav"},
      {base + "/Pads/Deep/../soft.wav", nullptr},
      {base + "/Pads/missing.wav", nullptr},
      {base + "/", nullptr},
      {base + "x/top.wav", nullptr},
      {"/etc/passwd", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    WaveTableTree* node = findNodeByPath(*root, c.path);
    if (!c.relative) {
      EXPECT_EQ(node, nullptr);
      continue;
    }
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(relativePathOf(*node), c.relative);
    EXPECT_EQ(fullPathOf(*node), c.path);
  }
}

TEST(WavetableTree, StepsGoThroughTheLibraryInMenuOrderAndWrapAround) {
  Library lib;
  for (const char* f : {"r1.wav", "A/a1.wav", "A/a2.wav", "B/b1.wav", "B/C/c1.wav"}) lib.file(f);
  auto root = lib.scan();
  const std::string base = lib.folder.root().string() + "/";
  enum Step { kNextFile, kPrevFile, kNextFolder, kPrevFolder };
  const struct {
    const char* from;  // "" the root: no current file
    Step step;
    const char* to;
  } cases[] = {
      {"r1.wav", kNextFile, "A/a1.wav"},
      {"A/a2.wav", kNextFile, "B/b1.wav"},
      {"B/C/c1.wav", kNextFile, "r1.wav"},
      {"r1.wav", kPrevFile, "B/C/c1.wav"},
      {"A/a2.wav", kPrevFile, "A/a1.wav"},
      {"A/a1.wav", kNextFolder, "B/b1.wav"},
      {"B/b1.wav", kNextFolder, "B/C/c1.wav"},
      {"B/C/c1.wav", kNextFolder, "r1.wav"},
      {"A/a2.wav", kPrevFolder, "r1.wav"},
      {"B/b1.wav", kPrevFolder, "A/a2.wav"},
      {"r1.wav", kPrevFolder, "B/C/c1.wav"},
      {"", kNextFile, "r1.wav"},
      {"", kPrevFile, "B/C/c1.wav"},
      {"", kNextFolder, "r1.wav"},
      {"A", kNextFile, "A/a1.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " step " + std::to_string(int(c.step)));
    const WaveTableTree* current = *c.from ? findNodeByPath(*root, base + c.from)
                                           : static_cast<const WaveTableTree*>(root.get());
    ASSERT_NE(current, nullptr);
    const WaveTableTree* to = stepTarget(*root, current, c.step >= kNextFolder,
                                         c.step == kPrevFile || c.step == kPrevFolder);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(relativePathOf(*to), c.to);
  }
  // An empty library and a library of one file that is the current one: nowhere to go.
  Library empty;
  auto none = empty.scan();
  EXPECT_EQ(stepTarget(*none, none.get(), false, false), nullptr);
  Library one;
  one.file("only.wav");
  auto single = one.scan();
  EXPECT_EQ(stepTarget(*single, single->firstChildNode(), false, false), nullptr);
}

TEST(WavetableTree, AFolderThatLinksBackIntoItsChainIsNotEnteredAgain) {
  Library lib;
  lib.file("Pads/soft.wav");
  lib.file("Other/x.wav");
  fs::create_directory_symlink(lib.folder / "Pads", lib.folder / "Pads/Again");
  fs::create_directory_symlink(lib.folder.root(), lib.folder / "Pads/Up");
  // A link to a folder beside the chain is a folder like any other.
  fs::create_directory_symlink(lib.folder / "Other", lib.folder / "Pads/Side");
  fs::create_symlink(lib.folder / "nowhere", lib.folder / "Pads/dangling.wav");
  const auto root = lib.scan();
  EXPECT_EQ(dump(*root),
            "Other/\n  x.wav\nPads/\n  dangling.wav\n  soft.wav\n  Side/\n    x.wav\n");
}

TEST(WavetableTree, MoreThan120FoldersMarkTheProcessALargeLibraryForGood) {
  WaveTableTree::forgetProcessState();
  for (const int folders : {120, 121}) {
    Library lib;
    for (int i = 0; i < folders; ++i) lib.file("F" + std::to_string(i) + "/w.wav");
    auto root = lib.scan();
    EXPECT_EQ(lib.counts.folders, folders);
    WaveTableTree::replaceShared(std::move(root), lib.counts);
    EXPECT_EQ(WaveTableTree::largeLibrary(), folders > 120) << folders;
  }
  // A later small library does not clear it.
  Library small;
  small.file("a.wav");
  auto root = small.scan();
  WaveTableTree::replaceShared(std::move(root), small.counts);
  EXPECT_TRUE(WaveTableTree::largeLibrary());
  WaveTableTree::forgetProcessState();
}

// Hostile libraries: tens of thousands of files in one folder, and folders nested as deep as
// the disk allows. Four times the entries may cost at most about four times the time (a
// quadratic scan costs sixteen): the scanning thread's processor time, which other work on a
// loaded machine does not stretch.
TEST(WavetableTree, ScanningStaysLinearInTheNumberOfEntries) {
  const auto seconds = [](int files) {
    Library lib;
    for (int i = 0; i < files; ++i) lib.file("Big/" + std::to_string(i * 7919 % files) + ".wav");
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      const auto start = trx_test::ThreadCpuClock::now();
      auto root = lib.scan();
      best = std::min(
          best, std::chrono::duration<double>(trx_test::ThreadCpuClock::now() - start).count());
      EXPECT_EQ(lib.counts.files, files);
    }
    return best;
  };
  const double small = seconds(2000);
  const double large = seconds(8000);
  EXPECT_LT(large, small * 9.0) << small << " s for 2,000 files, " << large << " s for 8,000";

  // A chain deeper than the scan follows, with a file at every level.
  Library deep;
  fs::path at = deep.folder.root();
  for (int level = 0; level < 200; ++level) {
    at /= "d";
    trx_test::writeFile(at / "w.wav", "RIFF");
  }
  auto root = deep.scan();
  int depth = 0;
  for (const WaveTableTree* n = root.get(); n;) {
    const WaveTableTree* inner = nullptr;
    for (const WaveTableTree* c = n->firstChildNode(); c; c = c->nextNode())
      if (c->isFolder()) inner = c;
    if (inner) ++depth;
    n = inner;
  }
  EXPECT_EQ(depth, WaveTableTree::kMaxDepth - 1);
}

}  // namespace
}  // namespace wavetable_tree_test_cpp
