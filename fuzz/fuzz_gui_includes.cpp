// Fuzzes GUI descriptions that include each other: the input is cut at NUL bytes into up to four
// files of a Scripts folder ("a.txt" ... "d.txt", with "l.txt" a link to "b.txt" and "out" a link
// to a folder outside it), "a.txt" is loaded as an editor loads its main setup (editable or not
// by the first byte), saved in design mode and loaded again. The includes must end, read each
// file at most once per load, never leave the folder, and the save must reach only "a.txt".
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "AM_StandardControls.h"
#include "EditorBench.h"
#include "FuzzFolder.h"
#include "ViewTestSupport.h"

namespace {

namespace fs = std::filesystem;

const fs::path& scriptsFolder() {
  static const fs::path scripts = [] {
    const fs::path folder = fuzzFolder() / "Scripts";
    fs::create_directories(folder);
    fs::create_directories(fuzzFolder() / "outside");
    std::error_code ignored;
    fs::create_symlink("b.txt", folder / "l.txt", ignored);
    fs::create_directory_symlink(fuzzFolder() / "outside", folder / "out", ignored);
    return folder;
  }();
  return scripts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool editable = data[0] & 1;
  const fs::path& scripts = scriptsFolder();
  const char* names[] = {"a.txt", "b.txt", "c.txt", "d.txt"};
  std::size_t from = 1;
  for (const char* name : names) {
    std::size_t to = from;
    while (to < size && data[to] != 0) ++to;
    writeFuzzFile(scripts / name, data + std::min(from, size), to > from ? to - from : 0);
    from = to + 1;
  }
  writeFuzzFile(
      fuzzFolder() / "outside" / "x.txt",
      reinterpret_cast<const std::uint8_t*>("CONTROL type='Knob' name='Out' parent='root'\n"), 45);
  registerStandardControlTypes();
  {
    view_test::Editor editor(800, 600);
    editor.viewMan->setPath(AM_ViewMan::kPathScripts, scripts);
    editor.viewMan->setDesignEnabled(true);
    editor.viewMan->loadSetup(scripts / "a.txt", editable ? 1 : 0, nullptr);
    if (AM_ViewControl::findControlByName(editor.viewMan->getRoot(), "Out")) __builtin_trap();
    editor.viewMan->saveSetup();
  }
  view_test::Editor again(800, 600);
  again.viewMan->setPath(AM_ViewMan::kPathScripts, scripts);
  again.viewMan->loadSetup(scripts / "a.txt", 1, nullptr);
  return 0;
}
