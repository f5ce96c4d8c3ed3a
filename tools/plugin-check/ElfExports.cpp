/*
 * Reads the exported names straight from the file's bytes, without loading the library. It checks
 * the header, copies out the section table, and follows the first dynamic symbol section's link to
 * the string table that holds the names. Names are appended, so what the caller's vector already
 * held stays.
 */
#include "ElfExports.h"

#include <elf.h>

#include <cstring>

namespace trx_check {

bool elfExports(std::string_view bytes, std::vector<std::string>& names, std::string& error) {
  // Subtracts only once offset is known to lie in the file, so nothing wraps: in 100 bytes, offset
  // 90 with size 20 fails because 20 > 10.
  auto fits = [&](std::uint64_t offset, std::uint64_t size) {
    return offset <= bytes.size() && size <= bytes.size() - offset;
  };
  Elf64_Ehdr header;
  if (!fits(0, sizeof header) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0 ||
      bytes[EI_CLASS] != ELFCLASS64) {
    error = "not a 64-bit ELF file";
    return false;
  }
  std::memcpy(&header, bytes.data(), sizeof header);
  if (header.e_shentsize != sizeof(Elf64_Shdr) ||
      !fits(header.e_shoff, std::uint64_t(header.e_shnum) * sizeof(Elf64_Shdr))) {
    error = "section table out of the file";
    return false;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  // No sections: no table to copy (an empty vector has no buffer to copy into).
  if (!sections.empty())
    std::memcpy(sections.data(), bytes.data() + header.e_shoff,
                sections.size() * sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& s : sections) {
    if (s.sh_type != SHT_DYNSYM) continue;
    if (s.sh_link >= sections.size()) break;
    const Elf64_Shdr& strings = sections[s.sh_link];
    if (!fits(s.sh_offset, s.sh_size) || !fits(strings.sh_offset, strings.sh_size)) break;
    for (std::uint64_t k = 0; k + sizeof(Elf64_Sym) <= s.sh_size; k += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      std::memcpy(&sym, bytes.data() + s.sh_offset + k, sizeof sym);
      const int bind = ELF64_ST_BIND(sym.st_info);
      if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK) ||
          sym.st_name >= strings.sh_size)
        continue;
      const char* name = bytes.data() + strings.sh_offset + sym.st_name;
      // A name with no terminator ends at the string table's end instead of running on.
      names.emplace_back(name, ::strnlen(name, strings.sh_size - sym.st_name));
    }
    return true;
  }
  error = "no dynamic symbol table inside the file";
  return false;
}

}  // namespace trx_check
