#pragma once
// Test support: the description lines of a file of the fuzz corpus of GUI descriptions
// (fuzz/corpus/gui_setup, TRX_GUI_SETUP_CORPUS in the test's environment), for the tests that read
// the fuzzer's hostile lines as the editor does.
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "TestPaths.h"

namespace trx_test {

// The file's text without its first byte, which picks the editable mode for the fuzzer; nullopt
// when the file cannot be read.
inline std::optional<std::string> guiSetupCorpusLines(const std::string& file) {
  std::ifstream in(testPath("TRX_GUI_SETUP_CORPUS") + "/" + file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str().substr(1);
}

}  // namespace trx_test
