// The checking host's reader of exported names: the real VST2 library, and files that lie about
// where their tables are.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ElfExports.h"
#include "TestPaths.h"

namespace {

// Read once: the library is tens of megabytes in the sanitizer build.
const std::string& realLibrary() {
  // The lambda runs on the first call only, and the string lives to the end of the process, so
  // views and references into it stay valid across tests.
  static const std::string bytes = [] {
    // Opening at the end makes tellg give the file's size, which sizes the string before the seek
    // back to 0 and the single read.
    std::ifstream in(trx_test::testPath("TRX_VST2_LIBRARY"), std::ios::binary | std::ios::ate);
    std::string b(std::size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(b.data(), std::streamsize(b.size()));
    return b;
  }();
  return bytes;
}

// Copied out rather than cast, since the string's buffer promises no alignment for the struct. The
// bytes must hold at least a whole Elf64_Ehdr.
Elf64_Ehdr headerOf(const std::string& bytes) {
  Elf64_Ehdr h;
  std::memcpy(&h, bytes.data(), sizeof h);
  return h;
}

// The offset of the dynamic symbol table's section header.
std::size_t dynsymHeader(const std::string& bytes) {
  const Elf64_Ehdr h = headerOf(bytes);
  for (std::size_t k = 0; k < h.e_shnum; ++k) {
    Elf64_Shdr s;
    std::memcpy(&s, bytes.data() + h.e_shoff + k * sizeof s, sizeof s);
    if (s.sh_type == SHT_DYNSYM) return h.e_shoff + k * sizeof s;
  }
  // 0 can stand for "none": the ELF header lies at offset 0, so no section header can.
  return 0;
}

// Writes exactly sizeof(T) bytes, so callers cast the value to the field's own width; a wider type
// would spill into the next field.
template <class T>
void patch(std::string& bytes, std::size_t offset, const T& value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

TEST(ElfExports, TheVst2LibraryExportsItsEntryPoints) {
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(trx_check::elfExports(realLibrary(), names, error)) << error;
  // Compared as sets, so order and repeats don't matter, but one extra exported name fails the
  // test.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"VSTPluginMain", "main"}));
}

TEST(ElfExports, FilesThatLieAreRefusedWithTheReason) {
  std::string b = realLibrary();  // patched in place by each case and restored after it
  const std::string& real = realLibrary();
  // The 65535-sections case subtracts 4096 from the size, which must not wrap below zero.
  ASSERT_GT(real.size(), 4096u);
  const std::size_t dynsym = dynsymHeader(real);
  ASSERT_NE(dynsym, 0u);
  struct Case {
    const char* what;
    // A function, not a view, so that each patch is made when the loop reaches its case, after the
    // previous one was undone.
    std::function<std::string_view()> bytes;
    const char* error;
  };
  const std::string noise(4 << 20, '\xab');
  const Case cases[] = {
      {"empty", [] { return std::string_view(); }, "not a 64-bit ELF file"},
      {"4 MB of noise", [&] { return std::string_view(noise); }, "not a 64-bit ELF file"},
      {"cut after the header", [&] { return std::string_view(b).substr(0, sizeof(Elf64_Ehdr)); },
       "section table out of the file"},
      {"section table at the end",
       [&] {
         // Leaves 8 bytes, less than one 64-byte section header.
         patch(b, offsetof(Elf64_Ehdr, e_shoff), std::uint64_t(b.size() - 8));
         return std::string_view(b);
       },
       "section table out of the file"},
      {"section table offset near 2^64",
       [&] {
         // This is 2^64 - 17: adding even one 64-byte header wraps round to 47, so a bounds check
         // on the plain sum would let it through.
         patch(b, offsetof(Elf64_Ehdr, e_shoff), ~std::uint64_t(0) - 16);
         return std::string_view(b);
       },
       "section table out of the file"},
      {"65535 sections",
       [&] {
         // 65535 headers of 64 bytes need 4194240 bytes, and the offset leaves 4096.
         patch(b, offsetof(Elf64_Ehdr, e_shnum), std::uint16_t(65535));
         patch(b, offsetof(Elf64_Ehdr, e_shoff), std::uint64_t(b.size() - 4096));
         return std::string_view(b);
       },
       "section table out of the file"},
      {"symbol table of 2^62 bytes",
       [&] {
         patch(b, dynsym + offsetof(Elf64_Shdr, sh_size), std::uint64_t(1) << 62);
         return std::string_view(b);
       },
       "no dynamic symbol table inside the file"},
      {"no sections at all",
       [&] {
         // The table's offset stays good, so the refusal comes from finding no symbol table.
         patch(b, offsetof(Elf64_Ehdr, e_shnum), std::uint16_t(0));
         return std::string_view(b);
       },
       "no dynamic symbol table inside the file"},
      {"string table link out of range",
       [&] {
         patch(b, dynsym + offsetof(Elf64_Shdr, sh_link), std::uint32_t(60000));
         return std::string_view(b);
       },
       "no dynamic symbol table inside the file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    std::string error;
    EXPECT_FALSE(trx_check::elfExports(c.bytes(), names, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_TRUE(names.empty()) << c.what;
    // Only these two headers are restored, so a case that patches bytes elsewhere would leak into
    // those after it.
    std::memcpy(b.data(), real.data(), sizeof(Elf64_Ehdr));
    std::memcpy(b.data() + dynsym, real.data() + dynsym, sizeof(Elf64_Shdr));
  }
}

TEST(ElfExports, NamesOutsideTheStringTableAreSkipped) {
  // The string table cut to one byte: every name but the empty one at 0 lies outside it.
  std::string b = realLibrary();
  const std::size_t dynsym = dynsymHeader(b);
  Elf64_Shdr s;
  std::memcpy(&s, b.data() + dynsym, sizeof s);
  // sh_link is the index of the section holding the symbols' names, so this is the offset of that
  // section's header.
  const std::size_t strtab = headerOf(b).e_shoff + s.sh_link * sizeof(Elf64_Shdr);
  std::vector<std::string> all, cut;
  std::string error;
  // Read before the cut, to show that the names vanish because of it.
  ASSERT_TRUE(trx_check::elfExports(b, all, error));
  patch(b, strtab + offsetof(Elf64_Shdr, sh_size), std::uint64_t(1));
  ASSERT_TRUE(trx_check::elfExports(b, cut, error));
  EXPECT_TRUE(cut.empty());
  EXPECT_FALSE(all.empty());
}

}  // namespace
