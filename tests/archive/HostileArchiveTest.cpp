// Crafted archives, made with Python's zipfile: names that would leave the destination, declared
// sizes that lie, and zip bombs. The reader must refuse them, and unpacking with the real tool
// (a separate process) must write nothing outside its destination and no partial file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include "AM_FileArchiveZip.h"
#include "ArchiveTestSupport.h"
#include "LogCapture.h"
#include "TestPaths.h"
#include "ThreadCpuClock.h"

// The largest single request to operator new while a test watches: what a reader allocated on
// the word of an archive's directory. Plain malloc and free underneath.
namespace {
std::atomic<bool> gWatchNew{false};
std::atomic<std::size_t> gLargestNew{0};
}  // namespace

void* operator new(std::size_t size) {
  if (gWatchNew.load(std::memory_order_relaxed)) {
    std::size_t seen = gLargestNew.load();
    while (size > seen && !gLargestNew.compare_exchange_weak(seen, size)) {
    }
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace hostile_archive_test_cpp {
namespace {

namespace fs = std::filesystem;
using namespace AM_FileArchive;
using trx_test::TempFolder;

namespace {

// mode "sized": one deflated entry NAME of REAL bytes (a repeating pattern) whose declared
// uncompressed size is patched to DECLARED in the local and the central header.
// mode "zeros": one deflated entry NAME of REAL zero bytes, streamed (a zip bomb).
const char* const kCraftScript = R"(
import sys, struct, zipfile
out, mode, name, real = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
info = zipfile.ZipInfo(name)
info.compress_type = zipfile.ZIP_DEFLATED
with zipfile.ZipFile(out, 'w') as z:
    if mode == 'zeros':
        chunk = bytes(1 << 20)
        with z.open(info, 'w') as f:
            left = real
            while left > 0:
                f.write(chunk[:min(left, len(chunk))])
                left -= len(chunk)
    else:
        z.writestr(info, bytes((i * 7 + 3) & 0xff for i in range(real)))
if mode == 'sized':
    declared = int(sys.argv[5])
    data = bytearray(open(out, 'rb').read())
    local = data.find(b'PK\x03\x04')
    central = data.find(b'PK\x01\x02')
    struct.pack_into('<I', data, local + 22, declared)
    struct.pack_into('<I', data, central + 24, declared)
    open(out, 'wb').write(bytes(data))
)";

// An archive of COUNT entries part0.bin, part1.bin, ... whose central directory entries all point
// at the local header of one deflated stream of REAL zero bytes: each entry unpacks the whole
// stream. Made from a zip of Python's zipfile by rewriting its central directory.
const char* const kSharedStreamScript = R"(
import sys, struct, zipfile
out, real, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
info = zipfile.ZipInfo('stream.bin')
info.compress_type = zipfile.ZIP_DEFLATED
with zipfile.ZipFile(out, 'w') as z:
    with z.open(info, 'w') as f:
        chunk, left = bytes(1 << 20), real
        while left > 0:
            f.write(chunk[:min(left, len(chunk))])
            left -= len(chunk)
data = open(out, 'rb').read()
central = data.find(b'PK\x01\x02')
fixed = data[central:central + 46]
entries = b''
for i in range(count):
    name = ('part%d.bin' % i).encode()
    entries += fixed[:28] + struct.pack('<HHH', len(name), 0, 0) + fixed[34:46] + name
end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count, count, len(entries), central, 0)
open(out, 'wb').write(data[:central] + entries + end)
)";

// COUNT entries f0.bin, f1.bin, ... of 1 KB each whose declared sizes are patched to DECLARED.
const char* const kManyDeclaredScript = R"(
import sys, struct, zipfile
out, count, declared = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with zipfile.ZipFile(out, 'w') as z:
    for i in range(count):
        info = zipfile.ZipInfo('f%d.bin' % i)
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, bytes(1024))
data = bytearray(open(out, 'rb').read())
for signature, at in ((b'PK\x03\x04', 22), (b'PK\x01\x02', 24)):
    position = data.find(signature)
    while position >= 0:
        struct.pack_into('<I', data, position + at, declared)
        position = data.find(signature, position + 4)
open(out, 'wb').write(bytes(data))
)";

void craft(const fs::path& zip, const std::string& mode, const std::string& name,
           std::uint64_t real, std::uint64_t declared = 0) {
  const auto result = trx_test::runPython(
      kCraftScript, {zip.string(), mode, name, std::to_string(real), std::to_string(declared)});
  ASSERT_EQ(result.exitCode, 0) << result.output;
}

// Unpacks with the real tool into sandbox/dest; answers its result.
trx_test::CommandResult unpackWithTool(const fs::path& zip, const fs::path& destination) {
  return trx_test::runCommand(
      {trx_test::testPath("TRX_SOUNDSET_TOOL"), "unpack", zip.string(), destination.string()});
}

class HostileArchiveTest : public testing::Test {
 protected:
  TempFolder mTemp{"hostile"};
  trx_test::LogCapture mLog;
};

TEST_F(HostileArchiveTest, NamesThatLeaveTheDestinationAreNeverListedOrWritten) {
  const fs::path outsideAbsolute =
      fs::temp_directory_path() / ("trx-slip-" + std::to_string(::getpid()));
  fs::remove(outsideAbsolute);
  // A leaf name of this run's own: a stray "x" left in the temporary folder by anything else must
  // not read as an escape.
  const std::string x = "trx-slip-leaf-" + std::to_string(::getpid());
  std::vector<std::pair<std::string, std::string>> entries = {
      {"../" + x, "escaped"},         {outsideAbsolute.string(), "escaped"},
      {"a\\..\\..\\" + x, "escaped"}, {"C:/" + x, "escaped"},
      {"C:\\" + x, "escaped"},        {"good/../../" + x, "escaped"},
  };
  // Thousands of hostile names and one near the format's name limit: listing stays linear.
  for (int i = 0; i < 3000; ++i) entries.push_back({"../y" + std::to_string(i), "e"});
  std::string deep;
  while (deep.size() < 60000) deep += "../";
  entries.push_back({deep + x, "escaped"});
  const std::string goodBytes(2 * 1024 * 1024, 'g');
  entries.push_back({"good/ok.txt", goodBytes});
  const fs::path zip = mTemp / "evil.zip";
  trx_test::makeZip(zip, entries);

  ZIP::Reader reader;
  const auto start = trx_test::ThreadCpuClock::now();
  ASSERT_TRUE(reader.open(zip, false, keepEverything()));
  EXPECT_LT(trx_test::ThreadCpuClock::now() - start, std::chrono::seconds(20));
  ASSERT_EQ(reader.entries().size(), 1u);  // only the good entry is listed
  EXPECT_EQ(reader.entries()[0].name, "good/ok.txt");
  EXPECT_TRUE(mLog.contains("ERROR: entry ../" + x + " of zip archive"));
  EXPECT_TRUE(mLog.contains("ERROR: entry a\\..\\..\\" + x + " of zip archive"));
  EXPECT_FALSE(reader.readEntry("../" + x));
  EXPECT_FALSE(reader.readEntry(outsideAbsolute.string()));

  const fs::path sandbox = mTemp / "sandbox";
  fs::create_directories(sandbox);
  const auto result = unpackWithTool(zip, sandbox / "dest");
  // Every refused name is counted, and the unpack is no success.
  EXPECT_EQ(result.exitCode, 1) << result.output.substr(0, 2000);
  EXPECT_NE(result.output.find("unpacked 1 files into " + (sandbox / "dest").string() +
                               ", 3007 errors\n"),
            std::string::npos)
      << result.output.substr(result.output.size() -
                              std::min<std::size_t>(2000, result.output.size()));
  EXPECT_EQ(trx_test::listTree(sandbox),
            (std::vector<std::string>{"dest", "dest/good", "dest/good/ok.txt"}));
  EXPECT_EQ(trx_test::readFile(sandbox / "dest/good/ok.txt"), goodBytes);
  EXPECT_FALSE(fs::exists(outsideAbsolute));
  EXPECT_FALSE(fs::exists(mTemp / x));
  EXPECT_FALSE(fs::exists(mTemp.root().parent_path() / x));
}

// A name whose bytes look like UTF-8 to the zip library (an overlong sequence) but are not: listed
// nowhere, while the rest of the archive still is. (A name flagged as UTF-8 whose bytes are not
// makes the library refuse the whole archive.)
TEST_F(HostileArchiveTest, NamesThatAreNotUtf8AreLeftOut) {
  const fs::path zip = mTemp / "bytes.zip";
  trx_test::makeZip(zip, {{"zzbc.txt", "bad"}, {"good.txt", "good"}});
  const auto patch = trx_test::runPython(R"(
import sys
data = open(sys.argv[1], 'rb').read().replace(b'zzbc', b'\xc1\x9dbc')
open(sys.argv[1], 'wb').write(data)
)",
                                         {zip.string()});
  ASSERT_EQ(patch.exitCode, 0) << patch.output;
  ZIP::Reader reader;
  ASSERT_TRUE(reader.open(zip, false, keepEverything())) << mLog.text();
  ASSERT_EQ(reader.entries().size(), 1u);
  EXPECT_EQ(reader.entries()[0].name, "good.txt");
  EXPECT_TRUE(mLog.contains("is not a safe relative name; left out."));
}

TEST_F(HostileArchiveTest, FourGigabytesDeclaredIsRefusedBeforeAnythingIsRead) {
  const fs::path zip = mTemp / "big.zip";
  craft(zip, "sized", "big.bin", 10, 0xFFFFFFF0ull);
  ZIP::Reader reader;
  ASSERT_TRUE(reader.open(zip, false, keepEverything()));
  ASSERT_EQ(reader.entries().size(), 1u);
  EXPECT_EQ(reader.entries()[0].size, 0xFFFFFFF0ull);
  EXPECT_FALSE(reader.readEntry("big.bin"));
  EXPECT_TRUE(mLog.contains("declares 4294967280 bytes, more than the 1073741824"));
  fs::create_directories(mTemp / "out");
  EXPECT_FALSE(reader.extractEntry("big.bin", mTemp / "out/big.bin"));
  EXPECT_TRUE(trx_test::listTree(mTemp / "out").empty());
}

// The declared size is below the cap but wrong either way: the real bytes decide, and the entry
// is refused without a partial file, whether it is read whole or streamed.
TEST_F(HostileArchiveTest, DeclaredSizesThatLieAreCaught) {
  const struct {
    const char* name;
    std::uint64_t real;
    std::uint64_t declared;
    std::string message;
  } cases[] = {
      // the header promises 900 MB (more than one view holds), the stream holds 3 MB
      {"shorter", 3u << 20, 900u << 20, "Decompressed lenght is 3145728 but expected 943718400."},
      // the same lie below the size of a view
      {"shorter-view", 3u << 20, 200u << 20,
       "Decompressed lenght is 3145728 but expected 209715200."},
      // the stream runs on past its declared size; the line names the size, not what was read
      {"longer", 3u << 20, 1u << 20, "Decompressed data runs past the expected 1048576 bytes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path zip = mTemp / (std::string(c.name) + ".zip");
    craft(zip, "sized", "lie.bin", c.real, c.declared);
    ZIP::Reader reader;
    ASSERT_TRUE(reader.open(zip, false, keepEverything()));
    mLog.clear();
    EXPECT_FALSE(reader.readEntry("lie.bin"));
    const fs::path out = mTemp / (std::string(c.name) + "-out");
    fs::create_directories(out);
    EXPECT_FALSE(reader.extractEntry("lie.bin", out / "lie.bin"));
    EXPECT_TRUE(mLog.contains("ERROR: while loading file lie.bin in zip archive `" + zip.string() +
                              "'. " + c.message))
        << mLog.text();
    EXPECT_TRUE(trx_test::listTree(out).empty());
  }
}

// A directory that lists 200 MB for an entry of a few hundred stored bytes: the read is refused
// without room for the 200 MB ever being taken (a tiny archive must cost little).
TEST_F(HostileArchiveTest, ASizeListedFarBeyondTheStoredBytesTakesNoRoomForIt) {
  const fs::path zip = mTemp / "listed.zip";
  craft(zip, "sized", "lie.bin", 1000, 200u << 20);
  ASSERT_LT(fs::file_size(zip), 4096u);
  ZIP::Reader reader;
  ASSERT_TRUE(reader.open(zip, false, keepEverything()));
  gLargestNew = 0;
  gWatchNew = true;
  const bool read = reader.readEntry("lie.bin").has_value();
  gWatchNew = false;
  EXPECT_FALSE(read);
  EXPECT_TRUE(mLog.contains("Decompressed lenght is 1000 but expected 209715200.")) << mLog.text();
  EXPECT_LT(gLargestNew.load(), std::size_t(8u << 20));
}

// Four entries that share one 64 MB stream would unpack to four times its size: the archive is
// refused as a whole, with a line naming two of them, and nothing is expanded.
TEST_F(HostileArchiveTest, EntriesThatShareTheirDataAreRefused) {
  const fs::path zip = mTemp / "shared.zip";
  const auto made = trx_test::runPython(kSharedStreamScript, {zip.string(), "67108864", "4"});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  ZIP::Reader reader;
  EXPECT_FALSE(reader.open(zip, false, keepEverything()));
  EXPECT_TRUE(reader.entries().empty());
  EXPECT_TRUE(mLog.contains("ERROR: zip archive `" + zip.string() +
                            "' is refused - entries part0.bin and part1.bin share their data."))
      << mLog.text();

  const fs::path sandbox = mTemp / "sandbox";
  fs::create_directories(sandbox);
  const auto result = unpackWithTool(zip, sandbox / "dest");
  EXPECT_EQ(result.exitCode, 2) << result.output;
  EXPECT_NE(result.output.find("could not be opened - entries part0.bin and part1.bin share "
                               "their data"),
            std::string::npos)
      << result.output;
  EXPECT_TRUE(trx_test::listTree(sandbox).empty());
}

// Every entry below the size limit of one entry, the sum far above what one archive may unpack
// to: refused before anything is written, like an archive that does not fit the free space.
TEST_F(HostileArchiveTest, TheTotalUnpackedSizeIsCheckedBeforeWriting) {
  const fs::path zip = mTemp / "many.zip";
  const auto made =
      trx_test::runPython(kManyDeclaredScript, {zip.string(), "20", std::to_string(1000u << 20)});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  const fs::path sandbox = mTemp / "sandbox";
  fs::create_directories(sandbox);
  const auto result = unpackWithTool(zip, sandbox / "dest");
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_NE(result.output.find("error: nothing unpacked: the entries of " + zip.string() +
                               " unpack to more than the 17179869184 bytes an archive may hold"),
            std::string::npos)
      << result.output;
  EXPECT_TRUE(trx_test::listTree(sandbox).empty());

  ZIP::Reader reader;
  ASSERT_TRUE(reader.open(zip, false, keepEverything()));
  const std::uint64_t declared = 20ull * (1000u << 20);
  const std::uint64_t available = fs::space(mTemp.root()).available;
  ASSERT_GT(available, 2ull << 30);
  const struct {
    const char* what;
    std::uint64_t most, reserve;
    const char* refusal;  // "" when it fits
  } cases[] = {
      {"the limit", kMaxArchiveBytes, 0, "unpack to more than the 17179869184 bytes"},
      // Fits when the disk has room for 20 GB; otherwise the free space refuses it.
      {"just enough", declared, 0, available > declared ? "" : "need 20971520000 bytes, but "},
      {"one byte short", declared - 1, 0, "unpack to more than the 20971519999 bytes"},
      // A reserve that leaves 1 GB for the archive's 20 GB: the free space does not suffice.
      {"the free space", UINT64_MAX, available - (1ull << 30), "need 20971520000 bytes, but "},
  };
  for (const auto& c : cases) {
    const auto refused = checkUnpackRoom(reader, sandbox / "dest" / "deeper", c.most, c.reserve);
    if (*c.refusal) {
      ASSERT_TRUE(refused) << c.what;
      EXPECT_NE(refused->find(c.refusal), std::string::npos) << c.what << ": " << *refused;
    } else {
      EXPECT_FALSE(refused) << c.what << ": " << refused.value_or("");
    }
  }
}

// 1.1 GB of zeros in about a megabyte: refused by its declared size, and again when the header
// claims 1 MB, where reading stops one byte past the claim.
TEST_F(HostileArchiveTest, ZipBombsAreRefusedQuickly) {
  const std::uint64_t bombBytes = 1100ull << 20;
  const fs::path honest = mTemp / "bomb.zip";
  craft(honest, "zeros", "bomb.bin", bombBytes);
  EXPECT_LT(fs::file_size(honest), 8u << 20);
  const fs::path lying = mTemp / "bomb-lie.zip";
  craft(lying, "zeros", "bomb.bin", bombBytes);
  {  // patch the declared size of the second one to 1 MB
    const auto result = trx_test::runPython(R"(
import sys, struct
data = bytearray(open(sys.argv[1], 'rb').read())
struct.pack_into('<I', data, data.find(b'PK\x03\x04') + 22, 1 << 20)
struct.pack_into('<I', data, data.find(b'PK\x01\x02') + 24, 1 << 20)
open(sys.argv[1], 'wb').write(bytes(data))
)",
                                            {lying.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
  }
  for (const fs::path& zip : {honest, lying}) {
    SCOPED_TRACE(zip.filename().string());
    ZIP::Reader reader;
    ASSERT_TRUE(reader.open(zip, false, keepEverything()));
    const auto start = trx_test::ThreadCpuClock::now();
    EXPECT_FALSE(reader.readEntry("bomb.bin"));
    EXPECT_LT(trx_test::ThreadCpuClock::now() - start, std::chrono::seconds(10));
    const fs::path sandbox = mTemp / ("sandbox-" + zip.stem().string());
    fs::create_directories(sandbox);
    const auto result = unpackWithTool(zip, sandbox / "dest");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_EQ(trx_test::listTree(sandbox), std::vector<std::string>{"dest"});
  }
}

}  // namespace

}  // namespace
}  // namespace hostile_archive_test_cpp
