// Crafted archives, made with Python's zipfile: names that would leave the destination, declared
// sizes that lie, and zip bombs. The reader must refuse them, and unpacking with the real tool
// (a separate process) must write nothing outside its destination and no partial file.
#include <gtest/gtest.h>

#include <chrono>

#include "AM_FileArchiveZip.h"
#include "ArchiveTestSupport.h"
#include "LogCapture.h"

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

void craft(const fs::path& zip, const std::string& mode, const std::string& name,
           std::uint64_t real, std::uint64_t declared = 0) {
  const auto result = trx_test::runPython(
      kCraftScript, {zip.string(), mode, name, std::to_string(real), std::to_string(declared)});
  ASSERT_EQ(result.exitCode, 0) << result.output;
}

// Unpacks with the real tool into sandbox/dest; answers its result.
trx_test::CommandResult unpackWithTool(const fs::path& zip, const fs::path& destination) {
  return trx_test::runCommand({TRX_SOUNDSET_TOOL, "unpack", zip.string(), destination.string()});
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
  // A leaf name of this run's own: a stray "x" left in the temporary folder by anything else must not
  // read as an escape.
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
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(reader.open(zip, false, keepEverything()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  ASSERT_EQ(reader.entries().size(), 1u);  // only the good entry is listed
  EXPECT_EQ(reader.entries()[0].name, "good/ok.txt");
  EXPECT_TRUE(mLog.contains("ERROR: entry ../" + x + " of zip archive"));
  EXPECT_TRUE(mLog.contains("ERROR: entry a\\..\\..\\" + x + " of zip archive"));
  EXPECT_FALSE(reader.readEntry("../" + x));
  EXPECT_FALSE(reader.readEntry(outsideAbsolute.string()));

  const fs::path sandbox = mTemp / "sandbox";
  fs::create_directories(sandbox);
  const auto result = unpackWithTool(zip, sandbox / "dest");
  EXPECT_EQ(result.exitCode, 0) << result.output;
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
// is refused without a partial file.
TEST_F(HostileArchiveTest, DeclaredSizesThatLieAreCaught) {
  const struct {
    const char* name;
    std::uint64_t real;
    std::uint64_t declared;
  } cases[] = {
      {"shorter", 3u << 20, 900u << 20},  // the header promises 900 MB, the stream holds 3 MB
      {"longer", 3u << 20, 1u << 20},     // the stream runs on past its declared size
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path zip = mTemp / (std::string(c.name) + ".zip");
    craft(zip, "sized", "lie.bin", c.real, c.declared);
    ZIP::Reader reader;
    ASSERT_TRUE(reader.open(zip, false, keepEverything()));
    mLog.clear();
    EXPECT_FALSE(reader.readEntry("lie.bin"));
    EXPECT_TRUE(mLog.contains("ERROR: while loading file lie.bin in zip archive")) << mLog.text();
    const fs::path out = mTemp / (std::string(c.name) + "-out");
    fs::create_directories(out);
    EXPECT_FALSE(reader.extractEntry("lie.bin", out / "lie.bin"));
    EXPECT_TRUE(trx_test::listTree(out).empty());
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
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(reader.readEntry("bomb.bin"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    const fs::path sandbox = mTemp / ("sandbox-" + zip.stem().string());
    fs::create_directories(sandbox);
    const auto result = unpackWithTool(zip, sandbox / "dest");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_EQ(trx_test::listTree(sandbox), std::vector<std::string>{"dest"});
  }
}

}  // namespace
