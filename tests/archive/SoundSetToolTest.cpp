// trommelux-soundset run as a real process: pack, list, verify, unpack and plan a sound set.
#include <gtest/gtest.h>

#include "AM_FileArchiveZip.h"
#include "ArchiveTestSupport.h"
#include "PresetFileFixtures.h"
#include "TestPaths.h"

namespace sound_set_tool_test_cpp {
namespace {

namespace fs = std::filesystem;
using trx_test::TempFolder;

namespace {

// Takes the arguments by value, because the program's path is put in front of them before the run.
// A test therefore lists just the subcommand and its operands, and tool({}) runs the program with
// no arguments at all.
trx_test::CommandResult tool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), trx_test::testPath("TRX_SOUNDSET_TOOL"));
  return trx_test::runCommand(arguments);
}

// The search is case-sensitive and matches anywhere in the text. Where the end of a name or line
// matters, the piece must carry its own newline, as in "exit 1\n".
bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// GoogleTest builds a new fixture object for each test, so every test starts from its own freshly
// written set and may change mSet without disturbing the others. Archives and output folders go
// beside mSet in mTemp, not inside it, or they would become part of the set being packed.
class SoundSetToolTest : public testing::Test {
 protected:
  // The members at the end of the class are initialised before this body runs, so mSet is already
  // a usable path here.
  SoundSetToolTest() {
    // Nothing has created mSet yet, so writeFile is relied on to make missing parent folders. The
    // version and title written here come back in the list output checked by the round-trip test,
    // so change both places together.
    trx_test::writeFile(mSet / "config.json", R"({"type": "qorv-soundset",
      "manufacturer": "Qorv", "main_product": "Trommelux", "sub_product": "Trommelux",
      "min_product_version": "1.2.3", "title": "Tool Set", "revision": 4})");
    // The body differs from preset to preset: number i holds 10 + i copies of the digit i % 10, so
    // B0 has ten '0' and B13 has twenty-three '3'. If two entries were swapped on the way through
    // an archive, the recursive diff would show it.
    for (int i = 0; i < 40; ++i)
      trx_test::writeFile(
          mSet / "Presets/Trommelux/Bass" / ("B" + std::to_string(i) + ".qvp"),
          trx_test::nativePresetFile(
              "Trommelux", "main",
              "PCore=" + std::string(std::size_t(10 + i), char('0' + i % 10)) + "\n"));
    // An empty file and an empty folder: both must come back as what they are.
    trx_test::writeFile(mSet / "Tunefiles/Empty.tun", "");
    // A folder with files in it can be recreated from their paths. An empty one survives only if
    // the archive has an entry for the folder itself.
    fs::create_directories(mSet / "Presets/Trommelux/Empty");
  }
  // Must stay declared above mSet, whose initialiser uses it; members are initialised in
  // declaration order.
  TempFolder mTemp{"tool"};
  // The space in the name means every command given this path must pass it as a single argument.
  fs::path mSet = mTemp / "Tool Set";
};

// The steps build on one another: the archive made first is listed, verified and unpacked, and the
// unpacked folder is then used for the second unpack. Steps that the later ones need use ASSERT,
// which ends the test at once, while the rest use EXPECT and let it go on.
TEST_F(SoundSetToolTest, PackListVerifyAndUnpackRoundTrip) {
  const fs::path archive = mTemp / "Tool Set.qorv-soundset";
  const auto pack = tool({"pack", mSet.string(), archive.string()});
  ASSERT_EQ(pack.exitCode, 0) << pack.output;
  EXPECT_TRUE(contains(pack.output, "0 errors")) << pack.output;
  // Info-ZIP reads every entry and checks its CRC, so the archive is judged by a program other
  // than the one that wrote it.
  EXPECT_EQ(trx_test::runCommand({"unzip", "-t", archive.string()}).exitCode, 0);

  const auto list = tool({"list", archive.string()});
  ASSERT_EQ(list.exitCode, 0) << list.output;
  EXPECT_TRUE(contains(list.output, "Presets/Trommelux/Bass/B7.qvp")) << list.output;
  // The newline right after the name shows that this is listed as a file; a folder would have a
  // slash before the newline, as in the next check.
  EXPECT_TRUE(contains(list.output, " Tunefiles/Empty.tun\n")) << list.output;
  EXPECT_TRUE(contains(list.output, " Presets/Trommelux/Empty/\n")) << list.output;
  // Info-ZIP agrees: a file entry and a folder entry.
  const auto infoZip = trx_test::runCommand({"unzip", "-Z1", archive.string()});
  EXPECT_TRUE(contains(infoZip.output, "Tunefiles/Empty.tun\n")) << infoZip.output;
  EXPECT_TRUE(contains(infoZip.output, "Presets/Trommelux/Empty/\n")) << infoZip.output;
  EXPECT_TRUE(contains(list.output, "title: Tool Set"));
  // The number in brackets is the version packed one byte per part: 1 * 65536 + 2 * 256 + 3 =
  // 66051.
  EXPECT_TRUE(contains(list.output, "min_product_version: 1.2.3 (66051)"));

  const auto verify = tool({"verify", archive.string()});
  EXPECT_EQ(verify.exitCode, 0) << verify.output;
  EXPECT_TRUE(contains(verify.output, "passed.\n")) << verify.output;

  const fs::path unpacked = mTemp / "unpacked";
  const auto unpack = tool({"unpack", archive.string(), unpacked.string()});
  ASSERT_EQ(unpack.exitCode, 0) << unpack.output;
  // diff -r fails on different contents and also on names found in just one of the trees, so it
  // catches both lost and added entries.
  const auto diff = trx_test::runCommand({"diff", "-r", mSet.string(), unpacked.string()});
  EXPECT_EQ(diff.exitCode, 0) << diff.output;
  EXPECT_TRUE(fs::is_regular_file(unpacked / "Tunefiles/Empty.tun"));
  EXPECT_TRUE(fs::is_directory(unpacked / "Presets/Trommelux/Empty"));

  // Into a folder that is not empty: the question is asked and, without an answer, declined.
  trx_test::writeFile(unpacked / "Presets/Trommelux/Bass/B0.qvp", "changed by the user");
  const auto again = tool({"unpack", archive.string(), unpacked.string()});
  EXPECT_EQ(again.exitCode, 1) << again.output;
  EXPECT_TRUE(contains(again.output, "is not empty. Unpack into it anyway?")) << again.output;
  EXPECT_TRUE(contains(again.output, "nothing unpacked"));
  // B0 was given new contents before the second unpack so that an overwrite would show. With the
  // archived bytes still in it, a rewritten file would look the same as an untouched one.
  EXPECT_EQ(trx_test::readFile(unpacked / "Presets/Trommelux/Bass/B0.qvp"), "changed by the user");

  // An existing archive is never replaced.
  const auto bytes = trx_test::readFile(archive);
  // Packing the same set again may well give the same bytes, so the comparison below is not enough
  // by itself; the exit status shows that the pack was refused.
  const auto repack = tool({"pack", mSet.string(), archive.string()});
  EXPECT_EQ(repack.exitCode, 1) << repack.output;
  EXPECT_EQ(trx_test::readFile(archive), bytes);
}

// The folder an unpack names is made, as unzip -d makes it, whether it is named from the working
// folder or by its path; a file in the way is refused with a line that says so, and nothing is
// written.
TEST_F(SoundSetToolTest, UnpackMakesTheFolderItNames) {
  const fs::path archive = mTemp / "set.zip";
  ASSERT_EQ(tool({"pack", mSet.string(), archive.string()}).exitCode, 0);
  const fs::path work = mTemp / "work";
  fs::create_directories(work);
  trx_test::writeFile(work / "notes.txt", "a file, not a folder");
  // env -C changes the folder for the child process only, so relative names are resolved in work
  // while the test keeps its own working folder. The command is spelled out here because tool()
  // has no way to set one.
  const auto unpackIn = [&](const std::string& folder) {
    return trx_test::runCommand({"env", "-C", work.string(),
                                 trx_test::testPath("TRX_SOUNDSET_TOOL"), "unpack",
                                 archive.string(), folder});
  };
  struct Case {
    std::string folder;  // as typed, from the working folder
    fs::path made;       // where the files land
  };
  // Each case names a folder of its own, since a second unpack into a filled folder would stop at
  // the question. "Outer/Inner" needs two levels made, and "Trailing/" is a path whose last
  // component is empty, so taking its filename gives nothing.
  const Case made[] = {{"NewFolder", work / "NewFolder"},
                       {"./Dotted", work / "Dotted"},
                       {"Trailing/", work / "Trailing"},
                       {"Outer/Inner", work / "Outer" / "Inner"},
                       {(mTemp / "Absolute").string(), mTemp / "Absolute"}};
  for (const Case& c : made) {
    SCOPED_TRACE(c.folder);
    const auto unpack = unpackIn(c.folder);
    EXPECT_EQ(unpack.exitCode, 0) << unpack.output;
    // The summary repeats the folder as it was typed, so the third case expects " files into
    // Trailing/, 0 errors". Where the files really landed is checked separately, by the diff
    // against c.made.
    EXPECT_TRUE(contains(unpack.output, " files into " + c.folder + ", 0 errors")) << unpack.output;
    EXPECT_EQ(trx_test::runCommand({"diff", "-r", mSet.string(), c.made.string()}).exitCode, 0);
  }
  // In the first name the file stands where a parent folder is needed; in the second it is the
  // target itself. Both must fail in the same way.
  for (const std::string folder : {"notes.txt/Sub", "notes.txt"}) {
    SCOPED_TRACE(folder);
    const auto refused = unpackIn(folder);
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_TRUE(contains(refused.output, "error: nothing unpacked: ")) << refused.output;
    EXPECT_TRUE(contains(refused.output, folder)) << refused.output;
  }
  EXPECT_EQ(trx_test::readFile(work / "notes.txt"), "a file, not a folder");
}

// Entries an archive holds but the listing leaves out are named one by one, counted, and make
// the exit status 1: three unsafe names of four, and a name given twice (the first is kept).
TEST_F(SoundSetToolTest, RefusedEntriesAreNamedCountedAndFailTheCommand) {
  // The names climb out in different ways: directly, by an absolute path, which replaces the base
  // when joined with std::filesystem, and after a harmless start. In "a/../../escape.txt" the
  // first ".." cancels "a" and the second leaves the output folder.
  const fs::path slip = mTemp / "slip.zip";
  trx_test::makeZip(slip, {{"../evil.txt", "up"},
                           {"good.txt", "good"},
                           {"/etc/absolute.txt", "absolute"},
                           {"a/../../escape.txt", "escape"}});
  // The two entries differ in content, so the file that lands on disk tells which of them was
  // kept.
  const fs::path twice = mTemp / "twice.zip";
  trx_test::makeZip(twice, {{"Same.txt", "first"}, {"Same.txt", "second"}});
  struct Case {
    const char* what;
    fs::path archive;
    std::vector<std::string> refused;  // names, each on an error line
    const char* list;                  // the listing's last count line
    const char* unpack;                // the unpack's summary
  };
  // Entries kept and refused add up to what the archive holds: 1 + 3 = 4 for the unsafe names and
  // 1 + 1 = 2 for the repeated one.
  const Case cases[] = {
      {"unsafe names",
       slip,
       {"../evil.txt", "/etc/absolute.txt", "a/../../escape.txt"},
       "1 entries, 3 refused\n",
       "unpacked 1 files into "},
      {"a name twice", twice, {"Same.txt"}, "1 entries, 1 refused\n", "unpacked 1 files into "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto list = tool({"list", c.archive.string()});
    EXPECT_EQ(list.exitCode, 1) << list.output;
    EXPECT_TRUE(contains(list.output, c.list)) << list.output;
    // Built from the case's text so that each unpack gets a new folder. The checks after the loop
    // spell out the same names, so rewording a case means changing them too.
    const fs::path folder = mTemp / (std::string("out ") + c.what);
    const auto unpack = tool({"unpack", c.archive.string(), folder.string()});
    EXPECT_EQ(unpack.exitCode, 1) << unpack.output;
    // The error count comes from the list of names, so the first case expects "unpacked 1 files
    // into <folder>, 3 errors".
    EXPECT_TRUE(contains(unpack.output, c.unpack + folder.string() + ", " +
                                            std::to_string(c.refused.size()) + " errors"))
        << unpack.output;
    // list and unpack must print the same line for a refused entry, with the archive's path in it.
    for (const auto& name : c.refused)
      for (const auto* output : {&list.output, &unpack.output})
        EXPECT_TRUE(contains(
            *output, "error: entry " + name + " of '" + c.archive.string() + "' refused - it "))
            << name << "\n"
            << *output;
    // verify words the refusal differently: the entry name is in quotes and the archive is not
    // named, so it has its own check below.
    const auto verify = tool({"verify", c.archive.string()});
    EXPECT_EQ(verify.exitCode, 1) << verify.output;
    for (const auto& name : c.refused)
      EXPECT_TRUE(contains(verify.output, "error: '" + name + "' refused - it ")) << verify.output;
  }
  // Comparing the whole tree also rules out a refused entry that was written inside the folder
  // under a cleaned-up name.
  EXPECT_EQ(trx_test::listTree(mTemp / "out unsafe names"), std::vector<std::string>{"good.txt"});
  EXPECT_EQ(trx_test::readFile(mTemp / "out a name twice/Same.txt"), "first");
  // The output folder lies directly in mTemp, so "../evil.txt", if followed, would have landed
  // here.
  EXPECT_FALSE(fs::exists(mTemp / "evil.txt"));
}

// Hidden files are not packed, and a link is packed only when it leads to a file of the set:
// one that leads outside is refused with a message and its bytes stay out of the archive.
TEST_F(SoundSetToolTest, PackLeavesOutHiddenFilesAndLinksThatLeadOutside) {
  // Three positions are covered: a hidden file at the top, a visible name inside a hidden folder,
  // and a hidden file deep in the set.
  trx_test::writeFile(mSet / ".DS_Store", "finder");
  trx_test::writeFile(mSet / ".git/config", "[core]");
  trx_test::writeFile(mSet / "Presets/Trommelux/.cache", "cache");
  trx_test::writeFile(mTemp / "secret.txt", "not part of the set");
  fs::create_symlink(mTemp / "secret.txt", mSet / "Presets/Trommelux/Bass/Outside.qvp");
  // A relative link target is resolved from the folder that holds the link, so this leads to the
  // B1.qvp beside it and stays within the set.
  fs::create_symlink("B1.qvp", mSet / "Presets/Trommelux/Bass/Alias.qvp");
  // mTemp also contains the set, so a packer that followed this link would come back to the set
  // and to the link again, without end.
  fs::create_symlink(mTemp.root(), mSet / "Documentation");  // a folder outside
  const fs::path archive = mTemp / "links.zip";
  const auto pack = tool({"pack", mSet.string(), archive.string()});
  // The status is 1 although an archive is made: the outside links are left out and reported, and
  // the rest is still packed, as the reader below confirms.
  EXPECT_EQ(pack.exitCode, 1) << pack.output;
  EXPECT_TRUE(contains(pack.output, "error: Presets/Trommelux/Bass/Outside.qvp is a link to " +
                                        (mTemp / "secret.txt").string() +
                                        ", outside the folder; left out"))
      << pack.output;
  EXPECT_TRUE(contains(pack.output, "error: Documentation is a link to " + mTemp.root().string() +
                                        ", outside the folder; left out"))
      << pack.output;
  // Just the two outside links count. The hidden files are dropped without an error, and the inner
  // link is packed normally.
  EXPECT_TRUE(contains(pack.output, "2 errors")) << pack.output;

  AM_FileArchive::ZIP::Reader reader;
  ASSERT_TRUE(reader.open(archive, false, AM_FileArchive::keepEverything()));
  for (const auto& entry : reader.entries()) {
    const std::string name = entry.name.string();
    // Two checks are needed for hidden names: "/." finds them below the top, as in
    // "Presets/Trommelux/.cache", and the first character finds them at the top, as in
    // ".DS_Store".
    EXPECT_EQ(name.find("/."), std::string::npos) << name;
    EXPECT_NE(name.front(), '.') << name;
    EXPECT_NE(name, "Presets/Trommelux/Bass/Outside.qvp");
    EXPECT_NE(name, "Documentation");
  }
  // The link is stored as the bytes of the file it leads to, so the entry has to equal B1.qvp.
  const auto alias = reader.readEntry("Presets/Trommelux/Bass/Alias.qvp");
  ASSERT_TRUE(alias);
  EXPECT_EQ(std::string(alias->data(), alias->size()),
            trx_test::readFile(mSet / "Presets/Trommelux/Bass/B1.qvp"));
  // unzip -p writes the contents of all entries to its output, so one search covers the archive.
  // Searching the raw file would prove nothing, as compressed text does not appear in it as
  // written.
  const auto all = trx_test::runCommand({"unzip", "-p", archive.string()});
  EXPECT_FALSE(contains(all.output, "not part of the set"));
}

// Two packs of different sets to one archive name at the same time: one archive is made, the
// other pack fails with a clear error, and neither replaces the other's file.
TEST_F(SoundSetToolTest, TwoPacksToOneNameLeaveOneWholeArchive) {
  // The two sets can be told apart by folder: Lead exists only in this one and Pad only in mSet.
  // Each gets 40 files of 200000 bytes, 8 MB in all, which gives the two packs work to overlap in.
  const fs::path other = mTemp / "Other Set";
  for (int i = 0; i < 40; ++i)
    trx_test::writeFile(other / "Presets/Trommelux/Lead" / ("L" + std::to_string(i) + ".qvp"),
                        std::string(200000, char('A' + i % 26)));
  for (int i = 0; i < 40; ++i)
    trx_test::writeFile(mSet / "Presets/Trommelux/Pad" / ("P" + std::to_string(i) + ".qvp"),
                        std::string(200000, char('a' + i % 26)));
  // How the two processes overlap differs from run to run, so the race is tried several times.
  // Each round needs a new archive name, because with an archive already there both packs would
  // fail.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const fs::path archive = mTemp / ("race" + std::to_string(round) + ".zip");
    // Both processes are started before either is waited for; waiting inside the first loop would
    // run them one after the other. Standard input is the null device, so a question from the tool
    // could not hang the test.
    const auto race = trx_test::runPython(
        R"(
import subprocess, sys
tool, archive = sys.argv[1], sys.argv[2]
runs = [subprocess.Popen([tool, 'pack', folder, archive], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        for folder in sys.argv[3:]]
for run in runs:
    output = run.communicate()[0].decode()
    print('exit %d' % run.returncode)
    print(output)
)",
        {trx_test::testPath("TRX_SOUNDSET_TOOL"), archive.string(), mSet.string(), other.string()});
    // This is the status of the Python script. Those of the two packs are in its output, as lines
    // of the form "exit N".
    ASSERT_EQ(race.exitCode, 0) << race.output;
    // Counts the places where the piece starts, moving on by one character after each match.
    const auto count = [&](const std::string& piece) {
      std::size_t found = 0;
      for (auto at = race.output.find(piece); at != std::string::npos;
           at = race.output.find(piece, at + 1))
        ++found;
      return found;
    };
    EXPECT_EQ(count("exit 0\n"), 1u) << race.output;
    EXPECT_EQ(count("exit 1\n"), 1u) << race.output;
    // Either message will do, since the losing pack may notice the other one at different moments.
    EXPECT_TRUE(contains(race.output, "appeared while it was packed and is left as it is") ||
                contains(race.output, "could not be created"))
        << race.output;
    // The archive is whole and holds one set, not a mixture.
    EXPECT_EQ(trx_test::runCommand({"unzip", "-tq", archive.string()}).exitCode, 0);
    const auto names = trx_test::runCommand({"unzip", "-Z1", archive.string()}).output;
    // With two bool values, "not equal" means exactly one is true: the test fails if the archive
    // holds both sets and also if it holds neither.
    EXPECT_NE(contains(names, "Presets/Trommelux/Lead/L0.qvp"),
              contains(names, "Presets/Trommelux/Pad/P0.qvp"))
        << names;
    std::vector<std::string> left;
    // rfind with position 0 can match only at the very start, so this is a prefix test. It looks
    // for the hidden folder a pack works in, whose name begins with a dot and the archive's name.
    for (const auto& entry : fs::directory_iterator(mTemp.root()))
      if (entry.path().filename().string().rfind(".race", 0) == 0)
        left.push_back(entry.path().filename().string());
    // front() on an empty vector would be undefined, but the message is evaluated only when the
    // check fails, and then there is at least one name.
    EXPECT_TRUE(left.empty()) << "a temporary folder was left: " << left.front();
  }
}

// Ctrl-C while the archive is written: the tool says "cancelled" and nothing else, and leaves
// neither the archive nor its temporary folder.
TEST_F(SoundSetToolTest, ACancelledPackReportsOnlyThatItWasCancelled) {
  // Random bytes do not compress, so the packer really has 96 MiB to write, which keeps it busy
  // long enough to be interrupted. They are produced 1 MiB at a time to keep the script's memory
  // use small.
  const auto made = trx_test::runPython(R"(
import os, sys
os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
with open(sys.argv[1], 'wb') as f:
    for _ in range(96):
        f.write(os.urandom(1 << 20))
)",
                                        {(mSet / "Wavetables/Noise.wav").string()});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  // The script below waits for a folder matching ".cancelled.zip-*" beside this archive, then 0.3
  // seconds more, and sends SIGINT. If the tool named its temporary folder differently, the wait
  // would last until the pack ended or 60 seconds passed, and the signal could come too late.
  const fs::path archive = mTemp / "cancelled.zip";
  // The writer's private folder appears at create; the writing starts right after the entries
  // are added, which takes no time.
  const auto run = trx_test::runPython(
      R"(
import glob, os, signal, subprocess, sys, time
tool, folder, archive = sys.argv[1:4]
run = subprocess.Popen([tool, 'pack', folder, archive], stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
pattern = os.path.join(os.path.dirname(archive), '.' + os.path.basename(archive) + '-*')
deadline = time.time() + 60
while not glob.glob(pattern) and run.poll() is None and time.time() < deadline:
    time.sleep(0.005)
time.sleep(0.3)
run.send_signal(signal.SIGINT)
output = run.communicate()[0].decode()
print('exit %d' % run.returncode)
print(output)
)",
      {trx_test::testPath("TRX_SOUNDSET_TOOL"), mSet.string(), archive.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Popen reports a process killed by SIGINT as -2, so "exit 1" shows that the tool handled the
  // signal and ended by itself.
  EXPECT_TRUE(contains(run.output, "exit 1\n")) << run.output;
  EXPECT_TRUE(contains(run.output, "cancelled\n")) << run.output;
  EXPECT_FALSE(contains(run.output, "packed")) << run.output;
  EXPECT_FALSE(contains(run.output, "error")) << run.output;
  // Both spellings are looked for because contains() is case-sensitive.
  EXPECT_FALSE(contains(run.output, "ERROR")) << run.output;
  EXPECT_FALSE(fs::exists(archive));
  for (const auto& entry : fs::directory_iterator(mTemp.root()))
    EXPECT_NE(entry.path().filename().string().rfind(".cancelled", 0), 0u) << entry.path();
}

// The description has three faults at once: no manufacturer, a number as the title and a version
// with an empty middle part. All three must be reported in one run, so verify may not stop at the
// first. It is given the folder here, not an archive.
TEST_F(SoundSetToolTest, VerifyReportsABrokenDescription) {
  trx_test::writeFile(mSet / "config.json",
                      R"({"type": "qorv-soundset", "min_product_version": "1..2", "title": 5})");
  const auto verify = tool({"verify", mSet.string()});
  EXPECT_EQ(verify.exitCode, 1) << verify.output;
  for (const char* line : {"error: config: missing key 'manufacturer'.",
                           "error: config: key 'title' is not of type string.",
                           "has not the correct format of 'x', 'x.x' or 'x.x.x'"})
    EXPECT_TRUE(contains(verify.output, line)) << line << "\n" << verify.output;
}

// verify runs the instrument's verify job over the set with the product's plug-in table: the
// presets themselves are judged, not only the description.
TEST_F(SoundSetToolTest, VerifyJudgesThePresetsOfASet) {
  // Like the fixture's description but without sub_product and revision. The last case pairs it
  // with a module file.
  const std::string noSubProduct = R"({"type": "qorv-soundset", "manufacturer": "Qorv",
      "main_product": "Trommelux", "min_product_version": "1.2.3", "title": "Tool Set"})";
  // An empty line stands for the "passed" message, which includes the set's path and so is put
  // together inside the loop.
  const struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // written over the fixture
    int exitCode;
    std::string line;  // a line of the output
  } cases[] = {
      {"passes", {}, 0, ""},  // "verify for path <set> passed."
      {"duplicate name",
       {{"Presets/Trommelux/Lead/x.qvp", trx_test::nativePresetFile("Trommelux")},
        {"Presets/Trommelux/Pad/x.qvp", trx_test::nativePresetFile("Trommelux")}},
       1,
       "error: preset name 'x' is not unique, appears 2 times.\n"},
      {"other product",
       {{"Presets/Trommelux/Lead/Odd.qvp", trx_test::nativePresetFile("Vendrak")}},
       1,
       "error: 'Presets/Trommelux/Lead/Odd.qvp' wrong product name, found: 'Vendrak' expected: "
       "'Trommelux'\n"},
      {"filler bytes",
       {{"Presets/Trommelux/Lead/Noise.qvp", std::string(3000, 'a')}},
       1,
       "error: 'Presets/Trommelux/Lead/Noise.qvp' wrong module name, found: ''"},
      {"modules without sub_product",
       {{"config.json", noSubProduct},
        {"Modules/Filters/F.qvm", trx_test::nativePresetFile("Trommelux", "Filter")}},
       1,
       "error: soundset has no key 'sub_product'.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case works on its own copy of the fixture's set, so files added by one do not affect
    // the next. Without the recursive option only the files at the top would be copied, and the
    // presets would be missing.
    const fs::path set = mTemp / c.name;
    fs::copy(mSet, set, fs::copy_options::recursive);
    for (const auto& [path, bytes] : c.files) trx_test::writeFile(set / path, bytes);
    const auto verify = tool({"verify", set.string()});
    EXPECT_EQ(verify.exitCode, c.exitCode) << verify.output;
    const std::string line =
        c.line.empty() ? "verify for path " + set.string() + " passed.\n" : c.line;
    EXPECT_TRUE(contains(verify.output, line)) << line << "\n" << verify.output;
    // Verifying must not leave a log file beside the set it looked at.
    EXPECT_FALSE(fs::exists(set.string() + ".qorv-soundset-log.txt"));
  }
}

// The two files added first bring in a module and a preset without content, so the plan covers
// more than ordinary presets.
TEST_F(SoundSetToolTest, PlanIsADryRunIntoADataFolder) {
  trx_test::writeFile(mSet / "Modules/Filters/F.qvm",
                      trx_test::nativePresetFile("Trommelux", "Filter"));
  trx_test::writeFile(mSet / "Presets/Trommelux/Bass/Init.qvp", "");
  const fs::path data = mTemp / "plugins" / "Trommelux.data";
  fs::create_directories(data / "Data");
  // Taken after Data is created and before the plan runs, so that any entry the tool adds shows up
  // in the comparison below.
  const auto before = trx_test::listTree(data);
  const auto plan = tool({"plan", mSet.string(), data.string()});
  ASSERT_EQ(plan.exitCode, 0) << plan.output;
  EXPECT_TRUE(contains(plan.output, "new       Presets/Trommelux/Bass/B3.qvp -> " + data.string()))
      << plan.output;
  // 40 presets, the empty Init.qvp, the module and the empty tunefile; six folders, the empty one
  // among them.
  EXPECT_TRUE(contains(plan.output, "new       Presets/Trommelux/Bass/Init.qvp -> "))
      << plan.output;
  // config.json is in the set but not in the count: 40 + 1 + 1 + 1 = 43. Nothing can be differing
  // or identical, because the data folder holds none of these files yet.
  EXPECT_TRUE(contains(plan.output, "to write: 43, differing: 0, identical: 0, new folders: 6"))
      << plan.output;
  EXPECT_TRUE(contains(plan.output, "modules: Filters"));
  EXPECT_EQ(trx_test::listTree(data), before);  // nothing written

  // The parent folder exists but is not itself a data folder, so it is refused with status 2, the
  // one used for wrong arguments, and not 1.
  const auto wrong = tool({"plan", mSet.string(), (mTemp / "plugins").string()});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_TRUE(contains(wrong.output, "is not a Trommelux.data folder"));
}

TEST_F(SoundSetToolTest, UsageAndUnknownArchivesAreRefused) {
  EXPECT_EQ(tool({}).exitCode, 2);
  EXPECT_EQ(tool({"explode", "x"}).exitCode, 2);
  // Neither x.rar nor missing.zip exists, yet the messages differ: the first is turned down for
  // its kind of name, while the second has an accepted name and fails on opening.
  const auto unknown = tool({"list", (mTemp / "x.rar").string()});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_TRUE(contains(unknown.output, "is neither a folder nor"));
  const auto missing = tool({"list", (mTemp / "missing.zip").string()});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_TRUE(contains(missing.output, "could not be opened"));
}

}  // namespace

}  // namespace
}  // namespace sound_set_tool_test_cpp
