// The preset tagger and the tag filter as a musician sees them, drawn by trommelux-gui in both
// themes' palettes against committed pictures at scale 1 and 2: a preset made current in the
// selector, its categories in the grouped tagger with one sub-group active and a specific tag
// set, its character tags in the simple tagger, and the tag filter with a sub-category opened,
// one of its tags chosen (the selected-tags row) and a character tag on.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "GuiDriverTestSupport.h"

namespace preset_tagging_picture_test_cpp {
namespace {

namespace fs = std::filesystem;

// AGG only: the tag filter lays its buttons out by their texts' widths, which the memory context
// does not measure, so the clicks below land where AGG puts the buttons.
const trx_gui_test::GoldenCase kAgg{"agg", 60, 240};

class PresetTaggingPicture : public trx_gui_test::DriverFolderTest {
 protected:
  PresetTaggingPicture() : DriverFolderTest("tagging-picture") {
    fs::create_directories(mFolder / "data/Scripts");
    std::ofstream(mFolder / "data/Scripts/Trommelux_Presets.tags")
        << "Favourites: 4\nCharacter:\n'Warm, Cold, Bright, Dark, Soft, Hard'\nCategories:\n"
           "'Bass: Sub, Acid, Fat,\n Lead: Mono/Solo, Sync, Saw,\n Pad: Airy, Choir'\n"
           "Features:\n'Arp/Arpeggio, Chord'\n";
    fs::copy_file(fs::path(trx_test::testPath("TRX_DATA_FOLDER")) / "Scripts/Trommelux.nksmap",
                  mFolder / "data/Scripts/Trommelux.nksmap");
  }
  fs::path local() const { return mFolder / "root/plugins/Trommelux.data/Presets/Trommelux"; }
  // Every run starts from a fresh library holding one untagged preset: the clicks set tags.
  trx_test::CommandResult run(const std::string& context, const std::string& theme,
                              const std::string& script) {
    fs::remove_all(mFolder / "root");
    fs::create_directories(local() / "Bass");
    std::ofstream(local() / "Bass" / "Round Sub.qvp", std::ios::binary)
        << "#AM=Trommelux\n#cm=main\n";
    return trx_gui_test::runThemedOnEngine(mFolder, context, theme, "preset-tagging", "420x300",
                                           "tag.script", script);
  }
};

TEST_F(PresetTaggingPicture, TaggersAndTagFilterDrawAsTheirGoldenPictures) {
  // Round Sub made current; in the category tagger Lead activated and Mono set, in the character
  // tagger Warm and Dark; in the tag filter Lead opened, Mono chosen from its row and Bright set.
  const std::string script =
      "waitlibrary\nselector Sel\nfolder \\Local\\Bass\ntick\nclick 50 12\ntick\n"
      "click 50 118\ntick\nclick 150 98\ntick\nclick 50 219\nclick 150 238\n"
      "click 253 29\ntick 2\nclick 250 63\ntick 2\nclick 287 197\ntick 2\ntree " +
      (mFolder / "tree").string() + "\npng " + (mFolder / "tag-1.png").string() +
      "\nscale 2\ntick\npng " + (mFolder / "tag-2.png").string() + "\n";
  for (const char* theme : {"Dark", "Light"}) {
    SCOPED_TRACE(theme);
    const auto result = run(kAgg.context, theme, script);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The filter's own buttons took the presses as clicks: Lead's row is open and the chosen tag
    // stands in the selected-tags row with its delete button.
    const std::string tree = trx_test::readFileText(mFolder / "tree");
    for (const char* text : {"text='Mono'", "text='Lead:Mono'", "text='X'"})
      EXPECT_NE(tree.find(text), std::string::npos) << text << "\n" << tree;
    std::string golden = std::string("preset-tagging-agg-") + theme;
    for (char& ch : golden) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    trx_gui_test::expectGoldenAtBothScales(mFolder, "tag", golden, kAgg);
  }
}

}  // namespace
}  // namespace preset_tagging_picture_test_cpp
