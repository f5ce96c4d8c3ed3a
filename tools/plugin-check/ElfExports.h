#pragma once
// The names a 64-bit ELF shared object exports: the defined global and weak symbols of its dynamic
// symbol table. The bytes are the whole file; every offset in them is checked against its size.
#include <string>
#include <string_view>
#include <vector>

namespace trx_check {

// False, with the reason in error, when the bytes are no 64-bit ELF file with a dynamic symbol
// table that lies inside them.
bool elfExports(std::string_view bytes, std::vector<std::string>& names, std::string& error);

}  // namespace trx_check
