// Archive kinds, the folder and zip readers, and the names an archive may carry.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <csignal>
#include <map>

#include "AM_FileArchive.h"
#include "AM_FileArchiveDir.h"
#include "AM_FileArchiveZip.h"
#include "ArchiveTestSupport.h"
#include "FileSizeLimit.h"
#include "LogCapture.h"

namespace file_archive_reader_test_cpp {
namespace {

namespace fs = std::filesystem;
using namespace AM_FileArchive;
using trx_test::TempFolder;

namespace {

// Keeps the reader's own order, so a test can check the sequence of a listing as well as its
// names.
std::vector<std::string> entryNames(const Reader& reader) {
  std::vector<std::string> names;
  for (const auto& entry : reader.entries()) names.push_back(entry.name.string());
  return names;
}

std::uint32_t crcOf(const std::string& bytes) {
  return std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

// Crosses the two rules of classification: what is on disk decides only for folders, and otherwise
// the extension alone counts. The folder Set.zip and the file Set.ZIP differ only in case, so the
// test needs a file system that tells the two apart.
TEST(ArchiveKinds, ClassifyByFolderThenExactExtension) {
  TempFolder temp;
  fs::create_directories(temp / "Set.zip");
  trx_test::writeFile(temp / "Set.ZIP", "x");
  const struct {
    std::string name;
    int kind;
  } cases[] = {
      {"Set.zip", kKindFolder},   // a folder wins over its extension
      {"Set.ZIP", kKindNone},     // the comparison is exact
      {"missing.zip", kKindZip},  // kinds 2-4 need no file
      {"x.qorv-soundset", kKindSoundSet},
      {"x.qorv-locale", kKindLocale},
      {"x.tar.zip", kKindZip},
      {"x.zip.txt", kKindNone},
      {"noextension", kKindNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(classifyPath(temp / c.name), c.kind);
    auto reader = createReader(temp / c.name);
    // Creating a reader depends on the kind and not on the archive being there: missing.zip gets
    // one too. Nothing is opened yet, which is why path and entries must still be empty below.
    EXPECT_EQ(reader != nullptr, c.kind != kKindNone);
    if (reader) {
      EXPECT_TRUE(reader->path().empty());
      EXPECT_TRUE(reader->entries().empty());
      // Kinds 2 to 4 share the other branch: whatever reader they get, it must not be the folder
      // reader.
      EXPECT_EQ(dynamic_cast<DIR::Reader*>(reader.get()) != nullptr, c.kind == kKindFolder);
    }
  }
}

TEST(ArchiveKinds, WritersExistForZipKindsOnly) {
  const struct {
    int kind;
    const char* extension;
  } cases[] = {
      {kKindZip, ".zip"}, {kKindSoundSet, ".qorv-soundset"}, {kKindLocale, ".qorv-locale"}};
  for (const auto& c : cases) {
    auto writer = createWriter(c.kind);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->extension(), c.extension);
  }
  // A folder can be read but not written as an archive, and numbers outside the known kinds answer
  // null instead of falling back to some default writer.
  for (int kind : {int(kKindNone), int(kKindFolder), 5, -1})
    EXPECT_EQ(createWriter(kind), nullptr) << kind;
}

// Slash and backslash both count as separators here, whatever the platform, because an archive may
// have been packed elsewhere. That is why a\..\..\x is refused just like a/../../x, and why drive
// and share prefixes are refused too. A name that resolves to the folder itself, such as a/.., is
// refused as well, since it names nothing inside it.
TEST(EntryNames, OnlyNamesThatStayInsideTheirFolderAreSafe) {
  const struct {
    const char* name;
    bool safe;
  } cases[] = {
      {"Presets/a.qvp", true},
      {"Presets\\a.qvp", true},
      {"a/./b", true},
      {"..a/b..", true},  // dots inside a name are only a name
      {"", false},
      {"/", false},
      {"../x", false},
      {"a/../../x", false},
      {"a\\..\\..\\x", false},
      {"a/..", false},
      {"/etc/x", false},
      {"\\etc\\x", false},
      {"C:/x", false},
      {"C:\\x", false},
      {"C:x", false},
      {"\\\\?\\C:\\x", false},
      {"//server/share", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isSafeEntryName(c.name), c.safe) << c.name;
    // The two functions must agree on each name: confinedTarget gives no path exactly where
    // isSafeEntryName answers false. A change to one rule has to reach both.
    EXPECT_EQ(confinedTarget("/dest", c.name).has_value(), c.safe) << c.name;
  }
  // The explicit length of 10 keeps the bytes after the embedded null. Code that looked at the
  // name as a C string would see only "a" and accept it.
  EXPECT_FALSE(isSafeEntryName(std::string("a\0/../../x", 10)));
  // The target is built from the cleaned name: the backslash becomes a separator and the "." part
  // disappears.
  EXPECT_EQ(*confinedTarget("/dest", "a\\b/./c"), fs::path("/dest/a/b/c"));
}

class FolderReaderTest : public testing::Test {
 protected:
  // secret.txt lies beside MySet, not in it, so a name that climbs one level from the opened
  // folder would reach a real file. The refusals tested below therefore cannot be explained by a
  // file that is merely missing.
  FolderReaderTest() {
    trx_test::writeFile(mTemp / "MySet/config.json", "{}");
    trx_test::writeFile(mTemp / "MySet/Presets/a.qvp", "preset a");
    trx_test::writeFile(mTemp / "secret.txt", "outside");
  }
  TempFolder mTemp;
  trx_test::LogCapture mLog;
};

TEST_F(FolderReaderTest, ListsFoldersBeforeTheirContentsWithSizesAndCrc) {
  DIR::Reader reader;
  ASSERT_TRUE(reader.open(mTemp / "MySet", false, keepEverything()));
  auto names = entryNames(reader);
  EXPECT_EQ(names.size(), 3u);
  // Gives the index of a name, or names.size() when it is absent. With three entries an absent
  // name yields 3, so the check of config.json against 3 is a test of its presence.
  const auto at = [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  // A folder has to come before its contents because extractEntry does not create a missing
  // parent: whoever unpacks in listing order can make the folder first.
  EXPECT_LT(at("Presets"), at("Presets/a.qvp"));
  EXPECT_LT(at("config.json"), 3);
  const auto* file = reader.findEntry("Presets/a.qvp");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->size, 8u);
  // Nothing is packed in a plain folder, so both sizes are the file's length, 8 bytes for "preset
  // a".
  EXPECT_EQ(file->compressedSize, 8u);
  EXPECT_EQ(file->crc, crcOf("preset a"));
  const auto* folder = reader.findEntry("Presets");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->size, 0u);
  // The checksum is optional: a folder has none, which is different from a checksum of 0.
  EXPECT_FALSE(folder->crc.has_value());
}

TEST_F(FolderReaderTest, TopFolderFlagPrefixesEveryName) {
  DIR::Reader reader;
  // The trailing slash matters: std::filesystem gives such a path an empty filename, yet the
  // prefix must still be MySet.
  ASSERT_TRUE(reader.open((mTemp / "MySet").string() + "/", true, keepEverything()));
  const auto names = entryNames(reader);
  // The three entries of the plain listing plus the top folder itself, which comes first.
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], "MySet");
  EXPECT_NE(reader.findEntry("MySet/Presets/a.qvp"), nullptr);
  EXPECT_NE(reader.findEntry("MySet\\Presets\\a.qvp"), nullptr);
}

// A filter answers true for what is to be left out. It is asked for each path by itself, so
// dropping the folder Presets does not drop a.qvp below it; a filter that wants a whole subtree
// gone must match the files in it too.
TEST_F(FolderReaderTest, FilterLeavesOutEntriesButTheWalkStillDescends) {
  DIR::Reader reader;
  ASSERT_TRUE(reader.open(mTemp / "MySet", false,
                          [](const fs::path& path) { return path.filename() == "Presets"; }));
  EXPECT_EQ(reader.findEntry("Presets"), nullptr);
  EXPECT_NE(reader.findEntry("Presets/a.qvp"), nullptr);
  DIR::Reader unfiltered;
  // An empty std::function throws when it is called, and the reader lets that exception through.
  // Callers that want no filtering pass keepEverything() instead.
  EXPECT_THROW(unfiltered.open(mTemp / "MySet", false, Filter()), std::bad_function_call);
}

TEST_F(FolderReaderTest, ReadsOnlyBelowItsBase) {
  DIR::Reader reader;
  ASSERT_TRUE(reader.open(mTemp / "MySet", false, keepEverything()));
  auto view = reader.readEntry("Presets/a.qvp");
  ASSERT_TRUE(view && *view);
  EXPECT_EQ(std::string(view->data(), view->size()), "preset a");
  // Two kinds of failure are kept apart: a name within the base whose file is missing gives a
  // present but empty-handed view, while a name that leads out of the base gives no view at all.
  // Callers must test both the optional and the view before using the data.
  auto missing = reader.readEntry("Presets/none.qvp");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);  // a present view that holds nothing
  EXPECT_FALSE(reader.readEntry("../secret.txt"));
  EXPECT_FALSE(reader.readEntry("/etc/passwd"));
  EXPECT_FALSE(reader.extractEntry("../secret.txt", mTemp / "copy.txt"));
  // The refusal comes before the destination is created, so not even an empty file is left.
  EXPECT_FALSE(fs::exists(mTemp / "copy.txt"));
}

// The two refusals are told apart by the text of lastError, since extractEntry itself only answers
// false. The successful call comes last, to show that earlier failures do not spoil the reader.
TEST_F(FolderReaderTest, ExtractNeverOverwritesAndNeedsTheParentFolder) {
  DIR::Reader reader;
  ASSERT_TRUE(reader.open(mTemp / "MySet", false, keepEverything()));
  trx_test::writeFile(mTemp / "out/existing.qvp", "keep me");
  EXPECT_FALSE(reader.extractEntry("Presets/a.qvp", mTemp / "out/existing.qvp"));
  EXPECT_EQ(trx_test::readFile(mTemp / "out/existing.qvp"), "keep me");
  EXPECT_NE(reader.lastError().find("already exists"), std::string::npos);
  EXPECT_FALSE(reader.extractEntry("Presets/a.qvp", mTemp / "nowhere/a.qvp"));
  EXPECT_NE(reader.lastError().find("does not exist"), std::string::npos);
  EXPECT_TRUE(reader.extractEntry("Presets/a.qvp", mTemp / "out/a.qvp"));
  EXPECT_EQ(trx_test::readFile(mTemp / "out/a.qvp"), "preset a");
  // The exact listing also shows that no temporary or partial file remains beside the results.
  EXPECT_EQ(trx_test::listTree(mTemp / "out"), (std::vector<std::string>{"a.qvp", "existing.qvp"}));
}

class ZipReaderTest : public testing::Test {
 protected:
  TempFolder mTemp;
  trx_test::LogCapture mLog;
};

TEST_F(ZipReaderTest, ListsNamesWithSlashesAndFoldersWithoutTrailingSlash) {
  const fs::path zip = mTemp / "set.zip";
  // The names mix both separators and a folder entry with its trailing slash, to show that the
  // listing normalises them: "Presets/" becomes "Presets" and "Presets\a.qvp" becomes
  // "Presets/a.qvp".
  trx_test::makeZip(zip, {{"Presets/", ""}, {"Presets\\a.qvp", "preset a"}, {"b.txt", "bb"}});
  ZIP::Reader reader;
  // The flag is true here, but the expected names carry no "set" prefix: unlike the folder reader,
  // the zip reader lists names as the archive holds them.
  ASSERT_TRUE(reader.open(zip, true, keepEverything()));
  EXPECT_EQ(entryNames(reader), (std::vector<std::string>{"Presets", "Presets/a.qvp", "b.txt"}));
  const auto* entry = reader.findEntry("Presets\\a.qvp");
  ASSERT_NE(entry, nullptr);
  // Compares pointers, not contents: both spellings must find the same entry, so a lookup has to
  // normalise its argument as the listing did.
  EXPECT_EQ(entry, reader.findEntry("Presets/a.qvp"));
  EXPECT_EQ(entry->size, 8u);
  EXPECT_EQ(entry->crc, crcOf("preset a"));
  EXPECT_EQ(reader.path(), zip);
  auto view = reader.readEntry("Presets/a.qvp");
  ASSERT_TRUE(view);
  EXPECT_EQ(std::string(view->data(), view->size()), "preset a");
  mLog.clear();
  EXPECT_FALSE(reader.readEntry("Presets/none.qvp"));
  EXPECT_EQ(mLog.text(), "");  // an unlisted name answers nothing, without a line
}

TEST_F(ZipReaderTest, OpeningAgainReplacesTheListing) {
  const fs::path first = mTemp / "first.zip";
  const fs::path second = mTemp / "second.zip";
  trx_test::makeZip(first, {{"a.txt", "a"}, {"b.txt", "b"}});
  trx_test::makeZip(second, {{"c.txt", "c"}});
  ZIP::Reader reader;
  ASSERT_TRUE(reader.open(first, false, keepEverything()));
  // The same archive is opened again without a close between. A listing that was appended to
  // instead of replaced would hold 4 entries, not 2.
  ASSERT_TRUE(reader.open(first, false, keepEverything()));
  EXPECT_EQ(reader.entries().size(), 2u);
  ASSERT_TRUE(reader.open(second, false, keepEverything()));
  EXPECT_EQ(entryNames(reader), std::vector<std::string>{"c.txt"});
  EXPECT_EQ(reader.findEntry("a.txt"), nullptr);
  auto view = reader.readEntry("c.txt");
  ASSERT_TRUE(view);
  EXPECT_EQ(std::string(view->data(), view->size()), "c");
  EXPECT_TRUE(reader.close());
  EXPECT_TRUE(reader.path().empty());
  EXPECT_EQ(reader.entries().size(), 1u);  // the listing stays after close
  // The second close has nothing left to close and reports that with false.
  EXPECT_FALSE(reader.close());
  mLog.clear();
  EXPECT_FALSE(reader.readEntry("c.txt"));  // the line still names the archive
  EXPECT_TRUE(mLog.contains("ERROR: Can't open file c.txt in zip archive `" + second.string() +
                            "' - the archive is closed."))
      << mLog.text();
}

// A folder is what its entry says it is, not what its size suggests: empty files stay files,
// from archives of Python's zipfile and Info-ZIP's zip (with and without Zip64 records) and from
// the folder reader.
TEST_F(ZipReaderTest, EmptyFilesAreFilesAndFoldersAreFolders) {
  const fs::path tree = mTemp / "tree";
  trx_test::writeFile(tree / "Presets/a.qvp", "aa");
  trx_test::writeFile(tree / "Presets/empty.qvp", "");
  trx_test::writeFile(tree / "zero.txt", "");
  fs::create_directories(tree / "Empty");
  // Folder entries are written in both styles, "Presets/" and "Empty\", and both must be seen as
  // folders. Their size is 0 just like that of the two empty files, so only the trailing separator
  // of the name tells them apart.
  trx_test::makeZip(mTemp / "python.zip", {{"Presets/", ""},
                                           {"Presets/a.qvp", "aa"},
                                           {"Presets/empty.qvp", ""},
                                           {"zero.txt", ""},
                                           {"Empty\\", ""}});
  trx_test::makeInfoZip(mTemp / "infozip.zip", tree);
  // The -fz option makes zip write Zip64 records even for these tiny files, so that form is
  // covered without a huge archive.
  trx_test::makeInfoZip(mTemp / "zip64.zip", tree, {"-fz"});
  const std::map<std::string, bool> expected = {{"Presets", true},
                                                {"Presets/a.qvp", false},
                                                {"Presets/empty.qvp", false},
                                                {"zero.txt", false},
                                                {"Empty", true}};
  // Takes the base Reader, so the zip and folder readers answer to the same expectations. A failed
  // ASSERT returns from this lambda only, and the remaining sources are still checked.
  const auto check = [&](Reader& reader, const fs::path& source) {
    SCOPED_TRACE(source.filename().string());
    ASSERT_TRUE(reader.open(source, false, keepEverything())) << mLog.text();
    // Sorted by name, because the sources may list the same tree in different orders.
    std::map<std::string, bool> folders;
    for (const auto& entry : reader.entries()) folders[entry.name.string()] = entry.isFolder;
    EXPECT_EQ(folders, expected);
    const auto* empty = reader.findEntry("Presets/empty.qvp");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size, 0u);
    auto view = reader.readEntry("Presets/empty.qvp");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->size(), 0u);
    // Each source gets an output folder of its own, since extractEntry refuses a destination that
    // already exists.
    const fs::path out = mTemp / ("out-" + source.filename().string());
    fs::create_directories(out);
    ASSERT_TRUE(reader.extractEntry("zero.txt", out / "zero.txt")) << reader.lastError();
    EXPECT_TRUE(fs::is_regular_file(out / "zero.txt"));
    EXPECT_EQ(fs::file_size(out / "zero.txt"), 0u);
  };
  for (const char* zip : {"python.zip", "infozip.zip", "zip64.zip"}) {
    ZIP::Reader reader;
    check(reader, mTemp / zip);
  }
  DIR::Reader folder;
  check(folder, tree);
}

// A path named twice in one archive would meet itself when unpacked: the first entry is kept.
TEST_F(ZipReaderTest, APathNamedTwiceKeepsItsFirstEntry) {
  const fs::path zip = mTemp / "twice.zip";
  // Each pair clashes in another way: a file against a folder once the trailing slash is gone, two
  // identical names, and two names that differ only in their separator. Six entries therefore
  // leave three.
  trx_test::makeZip(zip, {{"Presets", "a file"},
                          {"Presets/", ""},
                          {"a.txt", "first"},
                          {"a.txt", "second"},
                          {"b\\c.txt", "c"},
                          {"b/c.txt", "c again"}});
  ZIP::Reader reader;
  ASSERT_TRUE(reader.open(zip, false, keepEverything()));
  EXPECT_EQ(entryNames(reader), (std::vector<std::string>{"Presets", "a.txt", "b/c.txt"}));
  EXPECT_FALSE(reader.findEntry("Presets")->isFolder);
  auto view = reader.readEntry("a.txt");
  ASSERT_TRUE(view);
  EXPECT_EQ(std::string(view->data(), view->size()), "first");
  // The log gives the left-out entry's name as stored, with the slash of "Presets/" that the
  // listing would have dropped.
  for (const char* name : {"Presets/", "a.txt", "b/c.txt"})
    EXPECT_TRUE(mLog.contains(std::string("ERROR: entry ") + name + " of zip archive `" +
                              zip.string() +
                              "' names the same path as an earlier entry; left out."))
        << name << "\n"
        << mLog.text();
}

// Entries larger than one view are read in chunks, never whole; so are they extracted.
TEST_F(ZipReaderTest, LargeEntriesAreStreamedInChunks) {
  const fs::path zip = mTemp / "large.zip";
  // Comes to 273678339 bytes, just past the 256 MiB limit of a view. The script writes whole runs
  // of 16 bytes, so its last block rounds 3 bytes up to 16 and the entry holds 273678352. The
  // checks below therefore use the size from the entry and not this number.
  const std::uint64_t bytes = AM_FileView::kMaxFileSize + 5 * 1024 * 1024 + 3;
  const auto made = trx_test::runPython(R"(
import sys, zipfile
info = zipfile.ZipInfo('large.bin')
info.compress_type = zipfile.ZIP_DEFLATED
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    with z.open(info, 'w') as f:
        left = int(sys.argv[2])
        while left > 0:
            f.write(b'0123456789abcdef' * min(65536, (left + 15) // 16))
            left -= 16 * 65536
)",
                                        {zip.string(), std::to_string(bytes)});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  ZIP::Reader reader;
  ASSERT_TRUE(reader.open(zip, false, keepEverything()));
  const auto* entry = reader.findEntry("large.bin");
  ASSERT_NE(entry, nullptr);
  const std::uint64_t size = entry->size;
  // Stops the test if the entry would fit in one view, as the refusal expected next would then
  // mean nothing.
  ASSERT_GT(size, AM_FileView::kMaxFileSize);
  EXPECT_FALSE(reader.readEntry("large.bin"));
  EXPECT_TRUE(mLog.contains("more than the 268435456 one view may hold; it is read in chunks only"))
      << mLog.text();
  std::uint64_t total = 0;
  std::size_t largestChunk = 0;
  uLong crc = crc32(0, Z_NULL, 0);
  ASSERT_TRUE(reader.readEntryChunks("large.bin", [&](const char* data, std::size_t count) {
    total += count;
    largestChunk = std::max(largestChunk, count);
    // Carries the checksum from chunk to chunk, so a lost, repeated or reordered chunk shows up
    // without the whole entry being kept in memory.
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(count));
    return true;
  }));
  EXPECT_EQ(total, size);
  // With at most 262144 bytes a call, this entry takes at least 1045 calls.
  EXPECT_LE(largestChunk, 256u * 1024);
  EXPECT_EQ(std::uint32_t(crc), entry->crc);
  // A sink that stops ends the read at once, and an unlisted name reads nothing.
  int calls = 0;
  EXPECT_FALSE(reader.readEntryChunks("large.bin", [&](const char*, std::size_t) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(reader.readEntryChunks("none.bin", [](const char*, std::size_t) { return true; }));
}

TEST_F(ZipReaderTest, MissingOrBrokenArchivesDoNotOpen) {
  ZIP::Reader reader;
  EXPECT_FALSE(reader.open(mTemp / "x.qorv-soundset", false, keepEverything()));
  EXPECT_TRUE(mLog.contains("ERROR: Could not open archive"));
  EXPECT_TRUE(reader.path().empty());
  // Three megabytes of one letter hold no zip directory record, so the file exists and can be read
  // but is no archive. The first case, by contrast, has no file at all.
  trx_test::writeFile(mTemp / "junk.zip", std::string(3 * 1024 * 1024, 'J'));
  mLog.clear();
  EXPECT_FALSE(reader.open(mTemp / "junk.zip", false, keepEverything()));
  EXPECT_TRUE(mLog.contains("ERROR: Could not open archive " + (mTemp / "junk.zip").string()));
}

TEST_F(ZipReaderTest, ExtractWritesWholeFilesOnly) {
  const fs::path zip = mTemp / "set.zip";
  // The 17 extra bytes leave a short last piece after any power-of-two block size of 32 or more,
  // so a tail that was dropped or padded would show in the comparison.
  const std::string big(3 * 1024 * 1024 + 17, 'q');
  trx_test::makeZip(zip, {{"big.bin", big}, {"small.txt", "s"}});
  ZIP::Reader reader;
  ASSERT_TRUE(reader.open(zip, false, keepEverything()));
  fs::create_directories(mTemp / "out");
  EXPECT_TRUE(reader.extractEntry("big.bin", mTemp / "out/big.bin"));
  EXPECT_EQ(trx_test::readFile(mTemp / "out/big.bin"), big);
  EXPECT_FALSE(reader.extractEntry("big.bin", mTemp / "out/big.bin"));
  EXPECT_EQ(reader.lastError(),
            "Destination file '" + (mTemp / "out/big.bin").string() + "' already exists.");
  EXPECT_FALSE(reader.extractEntry("none.txt", mTemp / "out/none.txt"));
  EXPECT_EQ(reader.lastError(), "Could not read file 'none.txt' from archive.");
  // Neither the refused second extraction nor the unlisted name may add a file, not even an empty
  // one.
  EXPECT_EQ(trx_test::listTree(mTemp / "out"), std::vector<std::string>{"big.bin"});
}

TEST_F(ZipReaderTest, WriteErrorsAreReportedAndLeaveNoFile) {
  const fs::path zip = mTemp / "set.zip";
  // The entry packs down to very little but unpacks to 3 MiB, so the 1 MiB limit is hit while the
  // output is being written, after part of it is already on disk.
  trx_test::makeZip(zip, {{"big.bin", std::string(3 * 1024 * 1024, 'z')}});
  ZIP::Reader reader;
  ASSERT_TRUE(reader.open(zip, false, keepEverything()));
  fs::create_directories(mTemp / "out");
  // A file-size limit makes the write fail part-way, as a full disk would.
  const bool extracted = trx_test::withFileSizeLimit(
      1024 * 1024, [&] { return reader.extractEntry("big.bin", mTemp / "out/big.bin"); });
  EXPECT_FALSE(extracted);
  EXPECT_NE(reader.lastError().find("write failed"), std::string::npos) << reader.lastError();
  EXPECT_TRUE(mLog.contains("ERROR: Could not extract big.bin"));
  // The part written before the failure must be removed again, otherwise a later extraction to the
  // same name would be refused as already existing.
  EXPECT_TRUE(trx_test::listTree(mTemp / "out").empty());
}

}  // namespace

}  // namespace
}  // namespace file_archive_reader_test_cpp
