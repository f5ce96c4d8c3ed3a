// The preset details pane as a musician sees it, drawn by trommelux-gui in both themes' palettes
// against committed pictures at scale 1 and 2: a preset loaded from the selector beside it, with
// author, bank, a wrapped description and tags in the three sections, over a taxonomy that
// displays its category groups ("Bass:Sub") and over one that does not (the alternative names).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "GuiDriverTestSupport.h"

namespace preset_details_picture_test_cpp {
namespace {

namespace fs = std::filesystem;

using Case = trx_gui_test::GoldenCase;

// A driver line that sets a core meta text as the engine does when a preset loads.
std::string metaLine(const char* parameter, const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char ch : text + std::string(1, '\0')) {
    hex += digits[ch >> 4];
    hex += digits[ch & 15];
  }
  return std::string("chunk PCore:") + parameter + " " + hex + "\n";
}
const Case kCases[] = {{"memory", 0, 0}, {"agg", 60, 240}};

class PresetDetailsPicture : public trx_gui_test::DriverFolderTest,
                             public testing::WithParamInterface<bool> {
 protected:
  PresetDetailsPicture() : DriverFolderTest("details-picture") {
    fs::create_directories(mFolder / "data/Scripts");
    const std::string categories = GetParam() ? "Categories:\n" : "CategoriesHidden:\n";
    std::ofstream(mFolder / "data/Scripts/Trommelux_Presets.tags")
        << "Favourites: 4\nCharacter:\n'Warm, Cold, Bright'\n"
        << categories
        << "'Bass: Sub/Low End, Acid,\n Lead: Mono/Solo'\nFeatures:\n'Arp/Arpeggio'\n";
    fs::copy_file(fs::path(trx_test::testPath("TRX_DATA_FOLDER")) / "Scripts/Trommelux.nksmap",
                  mFolder / "data/Scripts/Trommelux.nksmap");
    fs::create_directories(local() / "Bass");
    std::ofstream(local() / "Bass" / "Round Sub.qvp", std::ios::binary)
        << "/*@Meta\n\nAuthor:\n'Ann'\n\nBank:\n'Lows'\n\nDescription:\n'A round sub bass for "
           "slow lines; the filter opens with the velocity.'\n\nCategories:\n'Bass:Sub, "
           "Lead:Mono'\n\nFeatures:\n'Arp'\n\nCharacter:\n'Warm, Bright'\n\n*/\n#AM=Trommelux\n"
           "#cm=main\n";
  }
  fs::path local() const { return mFolder / "root/plugins/Trommelux.data/Presets/Trommelux"; }
  trx_test::CommandResult run(const std::string& context, const std::string& theme,
                              const std::string& script) {
    return trx_gui_test::runThemedOnEngine(mFolder, context, theme, "preset-details", "380x300",
                                           "insp.script", script);
  }
};

TEST_P(PresetDetailsPicture, ALoadedPresetDrawsAsItsGoldenPicture) {
  const std::string script =
      "waitlibrary\nselector Sel\nfolder \\Local\\Bass\ntick\nclick 60 12\ntick\n" +
      metaLine("MetaA", "Ann") + metaLine("MetaB", "Lows") +
      metaLine("MetaD", "A round sub bass for slow lines; the filter opens with the velocity.") +
      metaLine("MetaCat", "Bass:Sub, Lead:Mono") + metaLine("MetaF", "Arp") +
      metaLine("MetaCha", "Warm, Bright") + "tick 4\npng " + (mFolder / "insp-1.png").string() +
      "\nscale 2\ntick\npng " + (mFolder / "insp-2.png").string() + "\n";
  const std::string grouped = GetParam() ? "grouped" : "flat";
  for (const char* theme : {"Dark", "Light"}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(theme) + " " + c.context);
      const auto result = run(c.context, theme, script);
      ASSERT_EQ(result.exitCode, 0) << result.output;
      std::string golden = "preset-details-" + grouped + "-" + c.context + "-" + theme;
      for (char& ch : golden) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      trx_gui_test::expectGoldenAtBothScales(mFolder, "insp", golden, c);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(GroupedDisplay, PresetDetailsPicture, testing::Bool());

}  // namespace
}  // namespace preset_details_picture_test_cpp
