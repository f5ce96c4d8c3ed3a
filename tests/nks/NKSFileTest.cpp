// NKS preset files: the layout we write as an independent RIFF reader sees it, reading it back
// byte for byte, chunks in any order, version words, refused and broken files, failed writes that
// leave the disk as it was, and hostile files of megabytes.
#include <RIFF.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AM_Exception.h"
#include "NKSTestSupport.h"
#include "NKS_File.h"
#include "ParameterInfo.h"

namespace nks_file_test_cpp {
namespace {

namespace fs = std::filesystem;
using trx_test::as;
using trx_test::readFile;
using trx_test::TempFolder;
using trx_test::thrown;
using trx_test::writeFile;
using Info = SoundInfoChunkProperty;

namespace {

// Builds the bytes from the lowest up, so the result is little-endian on any machine: word(1)
// gives 01 00 00 00. RIFF sizes and the version words before the chunk bodies both use it.
std::string word(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[std::size_t(i)] = char(value >> (8 * i));
  return bytes;
}

// riffOf writes the header and the pad itself, so body holds neither. For the NKS chunks the tests
// put the version word at the start of body.
struct RawChunk {
  std::string id;
  std::string body;
  // Lets a case claim a wrong length; body still decides how many bytes are written and whether a
  // pad follows.
  std::optional<std::uint32_t> size = {};  // a size field other than the body's length
};

// A RIFF file as bytes, with pad bytes after odd bodies.
std::string riffOf(const std::string& form, const std::vector<RawChunk>& chunks,
                   std::optional<std::uint32_t> riffSize = {}) {
  // The form type is part of the counted content: a file with one empty chunk has the RIFF size 4
  // + 8 = 12 and is 20 bytes long.
  std::string content = form;
  for (const RawChunk& chunk : chunks) {
    content += chunk.id + word(chunk.size.value_or(std::uint32_t(chunk.body.size()))) + chunk.body;
    // RIFF chunks start at even offsets. The pad counts in the RIFF size but not in the chunk's
    // own, so a body of 3 bytes has the size 3 and takes 8 + 3 + 1 = 12 bytes.
    if (chunk.body.size() % 2) content += '\0';
  }
  return "RIFF" + word(riffSize.value_or(std::uint32_t(content.size()))) + content;
}

// Complete data that the writer accepts; the failure cases start from it and spoil one part. Other
// tests rely on its details: one mode, one controller page, and 13 as the id of the second slot.
NKS_Data sampleData() {
  // Static, so that the addresses handed out through the layout stay valid after the function has
  // returned.
  static ParameterInfo cutoff, resonance;
  cutoff.publishedIndex = 12;
  resonance.publishedIndex = 13;
  NKS_Data data;
  data.setSoundInfoString(&Info::name, "Warm Pad");
  data.setSoundInfoString(&Info::vendor, "Qorv");
  data.setSoundInfoString(&Info::deviceType, "INST");
  data.setSoundInfoString(&Info::author, "Ann");
  // Fifty bytes are too many for MessagePack's one-byte string header, which ends at 31, but would
  // fit its str 8 form. The layout test needs such a string to show that this form is not used.
  data.setSoundInfoString(&Info::comment, std::string(50, 'c'));
  data.addBankChain("Trommelux");
  data.addType("Synth Pad", "Basic");
  data.addMode("Analog");
  std::vector<AM_ControllerLayoutPage> layout(1);
  layout[0].name = "Main";
  layout[0].sections = {{"Filter", {{"Cutoff", &cutoff}, {"Resonance", &resonance}}}};
  data.controllerAssignments() = ControllerAssignmentChunk::buildPages(layout);
  data.pluginInfo().setIntValue(&PluginInfoChunkProperty::VST_magic, 0x4b715478);
  // The text has 39 bytes, so with its version word the PCHK body has 43. That odd length makes
  // sure the layout test sees a pad, whatever the packed chunks come to.
  const std::string state = "#pgm=Warm Pad\n#AM=Trommelux\nAttack=0.5\n";
  data.setPluginState(state.data(), std::uint32_t(state.size()));
  return data;
}

// The chunks must be added before the write, which throws when the RIFF object lacks one of them.
void writeNks(NKS_Data& data, const fs::path& path) {
  const auto riff = NKS_File::create();
  NKS_File::addMissingChunks(riff.get());
  NKS_File(*riff, data).write(path);
}

// When reading throws, the partly filled data is lost. A test that looks at what was read before
// the error calls NKS_File::readFile with an object of its own.
NKS_Data readNks(const fs::path& path) {
  NKS_Data data;
  NKS_File::readFile(path, data);
  return data;
}

// Gives the MessagePack bytes without the version word, so a chunk body is word(version) +
// packed(chunk), four bytes longer than this string.
std::string packed(const MsgPackChunk& chunk) {
  MsgPackStream stream;
  chunk.pack(stream);
  return trx_test::bytesOf(stream);
}

// The content of two data objects as the file would hold it.
void expectSameData(const NKS_Data& a, const NKS_Data& b) {
  // Packed bytes also differ when entries change their order, which comparing single values would
  // miss.
  EXPECT_EQ(packed(a.soundInfo()), packed(b.soundInfo()));
  EXPECT_EQ(packed(a.controllerAssignments()), packed(b.controllerAssignments()));
  EXPECT_EQ(packed(a.pluginInfo()), packed(b.pluginInfo()));
  EXPECT_EQ(std::string(a.pluginState(), a.pluginStateLength()),
            std::string(b.pluginState(), b.pluginStateLength()));
}

}  // namespace

// The file is examined through reportFile and not through NKS_File, so a mistake that our writer
// and reader share cannot cancel itself out.
TEST(NKSFile, AnIndependentReaderSeesFourChunksWithSizesAndPads) {
  TempFolder folder("nks");
  NKS_Data data = sampleData();
  const fs::path path = folder / "Warm Pad.nksf";
  writeNks(data, path);

  const nlohmann::json report = trx_test::reportFile(path);
  EXPECT_EQ(report["magic"], "RIFF");
  EXPECT_EQ(report["form"], "NIKS");
  // A RIFF size leaves out the eight bytes of "RIFF" and of the size field.
  EXPECT_EQ(report["size"], report["length"].get<int>() - 8);
  EXPECT_EQ(report["end"], report["length"]);
  const std::string bodies[3] = {packed(data.soundInfo()), packed(data.controllerAssignments()),
                                 packed(data.pluginInfo())};
  const char* ids[4] = {"NISI", "NICA", "PLID", "PCHK"};
  const auto& chunks = report["chunks"];
  ASSERT_EQ(chunks.size(), 4u);
  bool sawPad = false;
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(ids[i]);
    EXPECT_EQ(chunks[i]["id"], ids[i]);
    EXPECT_EQ(chunks[i]["version"], 1);
    // The version word adds four bytes. Entry 3 is the state, which is stored as it is: 4 + 39 =
    // 43.
    const std::size_t expected = 4 + (i < 3 ? bodies[i].size() : data.pluginStateLength());
    EXPECT_EQ(chunks[i]["size"], expected);
    if (expected % 2) {
      EXPECT_EQ(chunks[i]["pad"], 0);
      sawPad = true;
    }
    if (i < 3) {
      EXPECT_TRUE(chunks[i]["whole"].get<bool>());
      // 0xd9 is MessagePack's str 8 header, which a packer choosing the shortest form would use
      // for the 50-byte comment.
      for (const int header : chunks[i]["headers"]) EXPECT_NE(header, 0xd9);
    }
  }
  EXPECT_TRUE(sawPad) << "the sample should hold an odd body";
  EXPECT_EQ(chunks[0]["value"]["name"], "Warm Pad");
  EXPECT_EQ(chunks[0]["value"]["comment"], std::string(50, 'c'));
  // Page 0, slot 1 is "Resonance", whose publishedIndex 13 becomes the id.
  EXPECT_EQ(chunks[1]["value"]["ni8"][0][1]["id"], 13);
  EXPECT_EQ(chunks[2]["value"]["VST.magic"], 0x4b715478);
  EXPECT_EQ(chunks[3]["state"], "#pgm=Warm Pad\n#AM=Trommelux\nAttack=0.5\n");
}

TEST(NKSFile, ReadingAndWritingReproducesTheFileByteForByte) {
  TempFolder folder("nks");
  NKS_Data data = sampleData();
  writeNks(data, folder / "a.nksf");

  // Declared before file, which is built on this object and must not outlive it.
  const auto riff = NKS_File::open(folder / "a.nksf");
  NKS_Data read;
  NKS_File file(*riff, read);
  file.read();
  expectSameData(read, data);
  file.write(folder / "b.nksf");
  EXPECT_EQ(readFile(folder / "b.nksf"), readFile(folder / "a.nksf"));
  // Written through a new file too, and over the file it was read from.
  writeNks(read, folder / "c.nksf");
  EXPECT_EQ(readFile(folder / "c.nksf"), readFile(folder / "a.nksf"));
  // The target is now the file that riff was opened from. It can no longer serve as the reference,
  // so c.nksf does, which was just shown to equal the first a.nksf.
  file.write(folder / "a.nksf");
  EXPECT_EQ(readFile(folder / "a.nksf"), readFile(folder / "c.nksf"));
  EXPECT_EQ(trx_test::listTree(folder.root()),
            (std::vector<std::string>{"a.nksf", "b.nksf", "c.nksf"}))
      << "no private folder is left behind";
}

TEST(NKSFile, ChunksAreFoundByIdAndOthersIgnored) {
  TempFolder folder("nks");
  NKS_Data data = sampleData();
  const std::string nisi = word(1) + packed(data.soundInfo());
  const std::string nica = word(2) + packed(data.controllerAssignments());
  // This word and the 0xff below bring out sign mistakes: 0x80000081 is negative as a signed
  // 32-bit number, and a byte 0xff read through a signed char would spread to 0xffffffff.
  const std::string plid = word(0x80000081) + packed(data.pluginInfo());
  const std::string pchk = word(0xff) + std::string(data.pluginState(), data.pluginStateLength());
  // A list with a chunk inside. Its first eight bytes are cut off below because riffOf writes the
  // header itself, with the size 16: "INFO" 4, the INAM header 8, "abc" 3 and the pad 1.
  const std::string nested = "LIST" + word(4 + 8 + 3) + "INFOINAM" + word(3) + "abc" + '\0';
  // The order is the reverse of the writer's. The three bytes of "odd" need a pad, so a reader
  // that forgot it would look for PLID one byte too early.
  writeFile(folder / "reversed.nksf", riffOf("NIKS", {{"PCHK", pchk},
                                                      {"abcd", "odd"},
                                                      {"PLID", plid},
                                                      {"LIST", nested.substr(8)},
                                                      {"NICA", nica},
                                                      {"NISI", nisi}}));

  const auto riff = NKS_File::open(folder / "reversed.nksf");
  NKS_Data read;
  NKS_File file(*riff, read);
  file.read();
  expectSameData(read, data);
  // Version words are read as unsigned little-endian words and written back as they were.
  EXPECT_EQ(file.versionWord(NKS_File::kNISI), 1u);
  EXPECT_EQ(file.versionWord(NKS_File::kNICA), 2u);
  EXPECT_EQ(file.versionWord(NKS_File::kPLID), 0x80000081u);
  EXPECT_EQ(file.versionWord(NKS_File::kPCHK), 0xffu);
  file.write(folder / "again.nksf");
  const nlohmann::json report = trx_test::reportFile(folder / "again.nksf");
  std::vector<std::string> ids;
  for (const auto& chunk : report["chunks"]) ids.push_back(chunk["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"PCHK", "abcd", "PLID", "LIST", "NICA", "NISI"}))
      << "the chunks stay where they were";
  // In the kept order PLID is at position 2 and NICA at position 4.
  EXPECT_EQ(report["chunks"][2]["version"], 0x80000081u);
  EXPECT_EQ(report["chunks"][4]["version"], 2);
}

TEST(NKSFile, FormTypeMissingChunksAndShortBodies) {
  TempFolder folder("nks");
  NKS_Data data = sampleData();
  const std::string nisi = word(1) + packed(data.soundInfo());
  const std::string plid = word(1) + packed(data.pluginInfo());

  // A well-formed RIFF file of another form. Opening it works, as the next lines show; reading it
  // and adding chunks to it are refused.
  writeFile(folder / "sound.wav", riffOf("WAVE", {{"fmt ", "0123456789abcdef"}}));
  EXPECT_EQ(thrown([&] { readNks(folder / "sound.wav"); }), as<FormatException>("Not a NKS file"));
  const auto wave = NKS_File::open(folder / "sound.wav");
  EXPECT_EQ(thrown([&] { NKS_File::addMissingChunks(wave.get()); }),
            as<FormatException>("Not a NKS file"));
  EXPECT_EQ(thrown([&] { NKS_File::addMissingChunks(nullptr); }),
            as<NullPointerException>("NULL pointer reference to RIFF::File object"));

  // A new file gets the four chunks in order, once.
  const auto riff = NKS_File::create();
  NKS_File::addMissingChunks(riff.get());
  NKS_File::addMissingChunks(riff.get());
  std::vector<std::string> ids;
  // libgig keeps the position of this walk in the file object, so no second walk over it may start
  // inside the loop.
  for (RIFF::Chunk* chunk = riff->GetFirstSubChunk(); chunk; chunk = riff->GetNextSubChunk())
    ids.push_back(chunk->GetChunkIDString());
  EXPECT_EQ(ids, (std::vector<std::string>{"NISI", "NICA", "PLID", "PCHK"}));

  // Without NICA: the sound information is read, then the error.
  writeFile(folder / "no-nica.nksf",
            riffOf("NIKS", {{"NISI", nisi}, {"PLID", plid}, {"PCHK", word(1)}}));
  // Lives outside the lambda so that it can be inspected after the exception. Reading does not
  // undo what it has filled in, so the object is not unchanged after an error.
  NKS_Data partial;
  EXPECT_EQ(thrown([&] { NKS_File::readFile(folder / "no-nica.nksf", partial); }),
            as<FormatException>("Broken NKS file (missing NICA chunk)"));
  EXPECT_EQ(partial.soundInfo().getStringValue(&Info::name), "Warm Pad");
  // Writing needs the chunk as well.
  const auto noNica = NKS_File::open(folder / "no-nica.nksf");
  // Writing does not add the chunk by itself; that is left to addMissingChunks.
  EXPECT_EQ(thrown([&] { NKS_File(*noNica, data).write(folder / "out.nksf"); }),
            as<FormatException>("Broken NKS file (missing NICA chunk)"));

  const std::string nica = word(1) + packed(data.controllerAssignments());
  struct Case {
    const char* what;
    std::vector<RawChunk> chunks;
    // Empty means that the read must succeed.
    std::string error;
  } cases[] = {
      {"state of four bytes",
       {{"NISI", nisi}, {"NICA", nica}, {"PLID", plid}, {"PCHK", word(7)}},
       ""},
      {"state shorter than its version",
       {{"NISI", nisi}, {"NICA", nica}, {"PLID", plid}, {"PCHK", "abc"}},
       as<FormatException>("Broken NKS file (PCHK shorter than its version word)")},
      {"empty sound information",
       {{"NISI", ""}, {"NICA", nica}, {"PLID", plid}, {"PCHK", word(1)}},
       as<FormatException>("Broken NKS file (NISI shorter than its version word)")},
      {"no PCHK",
       {{"NISI", nisi}, {"NICA", nica}, {"PLID", plid}},
       as<FormatException>("Broken NKS file (missing PCHK chunk)")},
      {"no NISI",
       {{"NICA", nica}, {"PLID", plid}, {"PCHK", word(1)}},
       as<FormatException>("Broken NKS file (missing NISI chunk)")},
  };
  for (const Case& c : cases) {
    writeFile(folder / "case.nksf", riffOf("NIKS", c.chunks));
    NKS_Data read;
    EXPECT_EQ(thrown([&] { NKS_File::readFile(folder / "case.nksf", read); }), c.error) << c.what;
    if (c.error.empty()) {
      // The body is the version word 7 alone, which leaves 4 - 4 = 0 bytes of state and is valid.
      EXPECT_EQ(read.pluginStateLength(), 0u) << c.what;
    }
  }
}

TEST(NKSFile, AFailedWriteLeavesTheDiskAsItWas) {
  TempFolder folder("nks");
  const fs::path path = folder / "keep.nksf";
  writeFile(path, "old content");
  struct Case {
    const char* what;
    // Spoils one part of otherwise complete data, so the expected error belongs to that part.
    std::function<void(NKS_Data&)> spoil;
    std::string error;
  } cases[] = {
      {"no vendor",
       [](NKS_Data& d) {
         d.soundInfo() = SoundInfoChunk();
         d.setSoundInfoString(&Info::name, "x");
       },
       as<ValueNotSetException>("Error! doValidateState missing required property \"vendor\"\n\n")},
      // NKS hosts find the plug-in that loads a file by its id.
      {"no plug-in id", [](NKS_Data& d) { d.pluginInfo() = PluginInfoChunk(); },
       as<ValueNotSetException>("the PLID chunk has no plug-in id (\"VST.magic\")")},
      {"no controller pages (this product's engine has none)",
       [](NKS_Data& d) { d.controllerAssignments() = ControllerAssignmentChunk(); },
       as<ValueNotSetException>("no pages!")},
      {"a state too large", [](NKS_Data& d) { d.allocPluginState(NKS_File::kMaxStateSize); },
       as<AM_Exception>("the plug-in state is larger than 67108864 bytes")},
      // What the reader refuses is not written either.
      {"4097 modes",
       [](NKS_Data& d) {
         for (int i = 0; i < 4097; ++i) d.addMode("Mode " + std::to_string(i));
       },
       as<IndexOutOfBoundsException>("more than 4096 entries under \"modes\"")},
      {"4097 types", [](NKS_Data& d) { d.soundInfo().types().resize(4097, {"Synth Pad"}); },
       as<IndexOutOfBoundsException>("more than 4096 entries under \"types\"")},
      {"4097 bank-chain entries",
       [](NKS_Data& d) { d.soundInfo().bankChain().resize(4097, "Trommelux"); },
       as<IndexOutOfBoundsException>("more than 4096 entries under \"bankchain\"")},
      {"1025 controller pages",
       [](NKS_Data& d) {
         auto& pages = d.controllerAssignments().pages();
         // The fill value is an element of the vector being grown, which the standard library
         // allows for resize, as for push_back below.
         pages.resize(1025, pages.front());
       },
       as<IndexOutOfBoundsException>("more than 1024 controller pages")},
      {"a page of nine slots",
       [](NKS_Data& d) {
         auto& page = d.controllerAssignments().pages().front();
         // buildPages fills a page up to eight slots, so this copy is the ninth.
         page.push_back(page.back());
       },
       as<IndexOutOfBoundsException>("a page of 9 slots, only 8 params exist")},
  };
  for (const Case& c : cases) {
    // Built anew for each case, or the damage of one would still be there in the next.
    NKS_Data data = sampleData();
    c.spoil(data);
    EXPECT_EQ(thrown([&] { writeNks(data, path); }), c.error) << c.what;
    EXPECT_EQ(readFile(path), "old content") << c.what;
    EXPECT_EQ(trx_test::listTree(folder.root()), (std::vector<std::string>{"keep.nksf"})) << c.what;
  }

  NKS_Data data = sampleData();
  // The parent folder does not exist. The text of the error is left open, but the write must not
  // create the folder.
  EXPECT_NE(thrown([&] { writeNks(data, folder / "missing" / "x.nksf"); }), "");
  EXPECT_FALSE(fs::exists(folder / "missing"));

  // A path the RIFF library cannot create (the file inside the private folder gets too long):
  // its error arrives as an AM_Exception, and nothing is left behind.
  fs::path deep = folder.root();
  while (deep.string().size() < 3850) deep /= std::string(200, 'd');
  fs::create_directories(deep);
  // The target path has 4090 - 10 characters, a slash and ".nksf", 4086 in all, which is below the
  // 4096 of PATH_MAX on Linux. The loop stops at 3850 to 4050 characters, so the name has 35 to
  // 235, within the usual limit of 255. The target itself is therefore valid, and the longer path
  // inside the private folder is what fails.
  const std::string name = std::string(4090 - deep.string().size() - 10, 'n') + ".nksf";
  const std::string error = thrown([&] { writeNks(data, deep / name); });
  // rfind with position 0 matches at the start alone, so this compares a prefix; the rest of the
  // message comes from the library.
  EXPECT_EQ(error.rfind(as<AM_Exception>("RIFF::Exception: "), 0), 0u) << error;
  EXPECT_TRUE(fs::is_empty(deep));
}

// The largest lists the reader takes are written and read back whole.
TEST(NKSFile, TheLargestListsTheReaderTakesRoundTrip) {
  TempFolder folder("nks");
  NKS_Data data = sampleData();
  // sampleData already holds one mode, so 4095 more reach the limit of 4096 exactly.
  for (int i = 1; i < 4096; ++i) data.addMode("Mode " + std::to_string(i));
  auto& pages = data.controllerAssignments().pages();
  pages.resize(1024, pages.front());
  ASSERT_EQ(thrown([&] { writeNks(data, folder / "full.nksf"); }), "");
  const NKS_Data back = readNks(folder / "full.nksf");
  EXPECT_EQ(back.soundInfo().modes().size(), 4096u);
  EXPECT_EQ(back.controllerAssignments().pages().size(), 1024u);
}

// Saving over an existing file keeps what the user set up: its mode, and a link at its path
// stays a link whose file gets the bytes. A new file gets what the umask allows.
TEST(NKSFile, SavingKeepsTheModeAndTheLinkOfTheFile) {
  TempFolder folder("nks");
  NKS_Data data = sampleData();
  const fs::perms kPrivate = fs::perms::owner_read | fs::perms::owner_write;
  const fs::perms kGroup = kPrivate | fs::perms::group_read | fs::perms::group_write;
  const fs::perms kShared = kPrivate | fs::perms::group_read | fs::perms::others_read;
  for (const fs::perms mode : {kPrivate, kGroup}) {
    const fs::path path = folder / "existing.nksf";
    writeFile(path, "old");
    // Set by hand because the mode of a created file depends on the umask. 0660 is the telling
    // case: a file newly created under the common umask 022 would lack group write.
    fs::permissions(path, mode);
    writeNks(data, path);
    EXPECT_EQ(fs::status(path).permissions(), mode);
    expectSameData(readNks(path), data);
    fs::remove(path);
  }
  const fs::path library = folder / "library";
  writeFile(library / "Warm Pad.nksf", "old");
  fs::permissions(library / "Warm Pad.nksf", kPrivate);
  const fs::path link = folder / "Warm Pad.nksf";
  // The target is relative to the link's folder. It is read back as the same text, so a link
  // replaced by a file or by a link with a full path would show.
  fs::create_symlink("library/Warm Pad.nksf", link);
  writeNks(data, link);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "library/Warm Pad.nksf");
  EXPECT_EQ(fs::status(library / "Warm Pad.nksf").permissions(), kPrivate);
  expectSameData(readNks(library / "Warm Pad.nksf"), data);

  // New files get 0666 without the bits of the umask: 022 gives 0644, 077 gives 0600 and 007 gives
  // 0660.
  const struct {
    mode_t umask;
    fs::perms mode;
  } fresh[] = {{022, kShared}, {077, kPrivate}, {007, kGroup}};
  for (const auto& f : fresh) {
    // to_string prints decimal, so the octal 022, 077 and 007 turn into the 18, 63 and 7 of the
    // listing below.
    const fs::path path = folder / ("new-" + std::to_string(f.umask) + ".nksf");
    // The umask belongs to the whole process. The ASSERT stands after the line that restores it,
    // since a failed ASSERT leaves the function and later tests would run with the changed umask.
    const mode_t previous = ::umask(f.umask);
    const std::string error = thrown([&] { writeNks(data, path); });
    ::umask(previous);
    ASSERT_EQ(error, "") << f.umask;
    EXPECT_EQ(fs::status(path).permissions(), f.mode) << f.umask;
  }
  EXPECT_EQ(trx_test::listTree(folder.root()),
            (std::vector<std::string>{"Warm Pad.nksf", "library", "library/Warm Pad.nksf",
                                      "new-18.nksf", "new-63.nksf", "new-7.nksf"}));
}

// Hostile files of megabytes: each is refused with the message given, at once (libgig alone would
// walk some of them forever) and without loading what their size fields claim.
TEST(NKSFile, HostileFilesAreRefusedWithAClearError) {
  TempFolder folder("nks");
  NKS_Data data = sampleData();
  const std::string nisi = word(1) + packed(data.soundInfo());
  const std::string nica = word(1) + packed(data.controllerAssignments());
  const std::string plid = word(1) + packed(data.pluginInfo());
  const std::string megabyte(1 << 20, 'x');
  const std::string good = riffOf(
      "NIKS", {{"NISI", nisi}, {"NICA", nica}, {"PLID", plid}, {"PCHK", word(1) + megabyte}});
  std::string manyChunks;
  // 131072 headers of eight bytes without a body make exactly one megabyte.
  for (int i = 0; i < 131072; ++i) manyChunks += "abcd" + word(0);
  std::string deepLists = "INAM" + word(0);
  // Wraps from the inside out, adding 12 bytes a turn. The innermost chunk has 8 bytes, so the
  // first list has the size 8 + 4 = 12 and the finished string has 8 + 9 * 12 = 116 bytes.
  for (int i = 0; i < 9; ++i)
    deepLists = "LIST" + word(std::uint32_t(deepLists.size() + 4)) + "INFO" + deepLists;
  const auto broken = [](const char* what) {
    return as<FormatException>(std::string("Broken NKS file (") + what + ")");
  };
  const std::string notNks = as<FormatException>("Not a NKS file");
  // Entry 6 gets its bytes by index after the table, so a case inserted before it must move that
  // index as well.
  struct Case {
    const char* what;
    // Some inputs sit right at a border. 0xfffffffc plus the eight header bytes is 4 in 32-bit
    // arithmetic, which would seem to fit. "abcde" is three bytes short of a chunk header, and
    // eleven bytes are one short of "RIFF", size and form type.
    std::string bytes;
    std::string error;
  } cases[] = {
      {"RIFF size beyond the file", riffOf("NIKS", {{"PCHK", megabyte}}, 0xfffffff0u),
       broken("its RIFF size does not match its length")},
      {"RIFF size short of the file", riffOf("NIKS", {{"PCHK", megabyte}}, 100),
       broken("its RIFF size does not match its length")},
      {"a megabyte after the RIFF", good + megabyte,
       broken("its RIFF size does not match its length")},
      {"chunk size beyond the file",
       riffOf("NIKS", {{"NISI", nisi}, {"PCHK", megabyte, 0xfffffff0u}}),
       broken("a chunk runs past its end")},
      {"chunk size that wraps", riffOf("NIKS", {{"NISI", nisi}, {"PCHK", megabyte, 0xfffffffcu}}),
       broken("a chunk runs past its end")},
      {"a header cut short", "RIFF" + word(9) + "NIKS" + "abcde",
       broken("a chunk header is cut short")},
      {"131072 empty chunks", riffOf("NIKS", {}) + "", broken("too many chunks")},
      {"lists nested nine deep", riffOf("NIKS", {{"NISI", nisi}, {"LIST", deepLists.substr(8)}}),
       broken("lists nested too deep")},
      {"a list without its type", riffOf("NIKS", {{"LIST", "ab"}}),
       broken("a list without its type")},
      {"sound information above a megabyte",
       riffOf("NIKS",
              {{"NISI", word(1) + megabyte}, {"NICA", nica}, {"PLID", plid}, {"PCHK", word(1)}}),
       broken("NISI larger than 1048576 bytes")},
      {"a megabyte of junk", megabyte, notNks},
      {"big-endian RIFF", "RIFX" + good.substr(4), notNks},
      {"eleven bytes", good.substr(0, 11), notNks},
  };
  // The many chunks are real chunks of the file.
  cases[6].bytes = "RIFF" + word(std::uint32_t(4 + manyChunks.size())) + "NIKS" + manyChunks;
  for (const Case& c : cases) {
    writeFile(folder / "hostile.nksf", c.bytes);
    NKS_Data read;
    EXPECT_EQ(thrown([&] { NKS_File::readFile(folder / "hostile.nksf", read); }), c.error)
        << c.what;
  }
  writeFile(folder / "good.nksf", good);
  // The counterpart to the refusals: a megabyte is too much for NISI but fine for the state.
  EXPECT_EQ(readNks(folder / "good.nksf").pluginStateLength(), megabyte.size());

  // Not regular files, a missing one, and one larger than any NKS file (sparse).
  ASSERT_EQ(::mkfifo((folder / "fifo.nksf").c_str(), 0600), 0);
  fs::create_directory(folder / "folder.nksf");
  writeFile(folder / "huge.nksf", good);
  // Growing the file also breaks the match with its RIFF size, so the message expected below shows
  // that the length limit is checked first.
  fs::resize_file(folder / "huge.nksf", NKS_File::kMaxFileSize + 1);
  // A plain open of a FIFO for reading waits for a writer, so the kind of file must be known
  // before it is opened, or the test would hang here.
  for (const char* name : {"fifo.nksf", "folder.nksf", "missing.nksf"})
    EXPECT_EQ(thrown([&] { readNks(folder / name); }),
              as<AM_Exception>("can't open '" + (folder / name).string() + "': not a file"))
        << name;
  EXPECT_EQ(thrown([&] { readNks(folder / "huge.nksf"); }), broken("larger than 256 MB"));

  // A file that changes after it was checked: what cannot be read is an error, not garbage.
  writeFile(folder / "shrinks.nksf", good);
  const auto riff = NKS_File::open(folder / "shrinks.nksf");
  NKS_Data read;
  NKS_File file(*riff, read);
  // The first 20 bytes are the RIFF header of 12 and the NISI header of 8. The chunk found at
  // opening is still known, but its body is gone.
  fs::resize_file(folder / "shrinks.nksf", 20);
  EXPECT_EQ(thrown([&] { file.read(); }), broken("NISI cannot be read"));
}

}  // namespace
}  // namespace nks_file_test_cpp
