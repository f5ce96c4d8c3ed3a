// trommelux-default-state: makes the instrument's built-in default state text
// (DefaultStateMaker.h) and writes it as the C++ source src/product/Trommelux_DefaultState.cpp.
//
//   trommelux-default-state [output.cpp]     (standard output without an argument)
//
// The text has the layout the instrument's presets share with its sister products:
// "#AM=Vendrak" and the sections of the modules this product does not build (they find no
// module when the text is read). Hidden parameters such as the delay's "Difus" are not written,
// so they keep their defaults.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DefaultStateMaker.h"

namespace {

// The source keeps the text in the engine's layout, without the sections that only repeat
// another module's lines; productLayout makes them again when the text is first asked for.
std::string cppSource(const std::string& text) {
  std::ostringstream out;
  out << "// Made by trommelux-default-state (tools/default-state): do not edit by hand.\n"
         "#include \"Trommelux_AudioMan.h\"\n"
         "#include \"Trommelux_DefaultStateLayout.h\"\n\n"
         "namespace {\n\n"
         "// The text in the engine's layout, in pieces: one literal of this size would be past\n"
         "// what compilers promise.\n"
         "const char* const kPieces[] = {\n";
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = std::min(text.size(), begin + 2000);
    out << "    R\"TRX(" << text.substr(begin, end - begin) << ")TRX\",\n";
    begin = end;
  }
  out << "};\n\n"
         "}  // namespace\n\n"
         "std::string_view Trommelux::defaultStateText() {\n"
         "  static const std::string text = [] {\n"
         "    std::string joined;\n"
         "    for (const char* piece : kPieces) joined += piece;\n"
         "    return TrommeluxDefaults::productLayout(joined);\n"
         "  }();\n"
         "  return text;\n"
         "}\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
  // An option this program does not know must not be taken for the file to write.
  const bool misused = argc > 2 || (argc == 2 && argv[1][0] == '-');
  if (help || misused) {
    (help ? std::cout : std::cerr)
        << "Usage: trommelux-default-state [OUTPUT.cpp]\n"
           "Writes the built-in default state of the instrument as C++ source (standard\n"
           "output without an argument): the product engine loads the values of\n"
           "tools/default-state/DefaultStateValues.h and writes its state, data blocks\n"
           "included. In the repository:\n"
           "  trommelux-default-state src/product/Trommelux_DefaultState.cpp\n";
    return help ? 0 : 2;
  }
  std::string error;
  const std::string text = TrommeluxDefaults::makeDefaultState(error);
  if (text.empty()) {
    std::cerr << "trommelux-default-state: " << error << "\n";
    return 1;
  }
  const std::string stored = TrommeluxDefaults::engineLayout(text, "Vendrak");
  if (TrommeluxDefaults::productLayout(stored) != text) {
    std::cerr << "trommelux-default-state: the text does not come back from the engine's layout\n";
    return 1;
  }
  const std::string source = cppSource(stored);
  if (argc == 2) {
    const std::string temporary = std::string(argv[1]) + ".new";
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << source;
    file.close();
    if (!file || std::rename(temporary.c_str(), argv[1]) != 0) {
      std::remove(temporary.c_str());
      std::cerr << "trommelux-default-state: cannot write " << argv[1] << "\n";
      return 1;
    }
  } else {
    std::cout << source;
  }
  std::cerr << "default state: " << text.size() << " bytes\n";
  return 0;
}
