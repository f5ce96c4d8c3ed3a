// What a file is and whether a preset fits the running product and module: the type table over
// real files, the compatibility table of sibling products, the identity lines, module type
// names, the registry of preset type names and the header of favourites files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "AM_FavouritesFile.h"
#include "AM_PresetFileTypes.h"
#include "LogCapture.h"
#include "PresetTestSupport.h"

namespace preset_file_types_test_cpp {
namespace {

namespace fs = std::filesystem;

namespace {

class PresetFileTypesTest : public trx_test::PresetFolderTest {};

// Every line ends with a line feed, including the one with the module. That matters because a
// "#cm=" line without an end counts as no module; tests of that case write their bytes by hand.
std::string preset(const std::string& product, const std::string& module) {
  return "/*@Meta\n\nAuthor:\n'A'\n*/\n#AM=" + product + "\n#cm=" + module + "\nPCore=1\n";
}

// Only the sub product varies while the main product stays Trommelux, so a differing result
// between two such files comes from sub_product.
std::string favourites(const std::string& subProduct) {
  return R"({"file_type": "favourites", "main_product": "Trommelux", "manufacturer": "Qorv",
             "sub_product": ")" +
         subProduct + R"(", "tag-category-fav": {"Favourite 1": []}})";
}

TEST_F(PresetFileTypesTest, TypeOfAFileByItsExtensionAndWhatItSaysOfItself) {
  struct Case {
    const char* name;
    std::string bytes;  // empty name of bytes: a folder
    int type;
    const char* product;
    const char* module;
  };
  // The extension alone settles zip, tun, wav, midi and sound set files; their bytes may be empty
  // or nonsense. A .qvp file is typed by its module line: "main", "Tuning" or another module,
  // whose number is cut, so ENV1 gives ENV. A .qvp of another product keeps its type, but a host
  // preset or favourites file of another product gives kNothing.
  const Case cases[] = {
      {"Folder", "", AM_Clipboard::kFolder, "", ""},
      {"set.zip", "not even zip", AM_Clipboard::kZip, "", ""},
      {"Main.qvp", preset("Trommelux", "main"), AM_Clipboard::kMainPreset, "Trommelux", "main"},
      {"Upper.QVP", preset("Trommelux", "main"), AM_Clipboard::kMainPreset, "Trommelux", "main"},
      {"Other.qvp", preset("Tarvo2", "main"), AM_Clipboard::kMainPreset, "Tarvo2", "main"},
      {"Env.qvp", preset("Trommelux", "ENV1"), AM_Clipboard::kModulePreset, "Trommelux", "ENV"},
      {"Tune.qvp", preset("Trommelux", "Tuning"), AM_Clipboard::kTuning, "Trommelux", "Tuning"},
      {"NoModule.qvp", "#AM=Trommelux\n", AM_Clipboard::kNothing, "", ""},
      {"Unended.qvp", "#AM=Trommelux\n#cm=main", AM_Clipboard::kNothing, "", ""},
      {"scale.tun", "", AM_Clipboard::kTuning, "", ""},
      {"hit.wav", "", AM_Clipboard::kWavFile, "", ""},
      {"song.mid", "", AM_Clipboard::kMidiFile, "", ""},
      {"song.MIDI", "", AM_Clipboard::kMidiFile, "", ""},
      {"pack.qorv-soundset", "", AM_Clipboard::kSoundSet, "", ""},
      {"Host.fxp", "CcnK" + preset("Trommelux", "main"), AM_Clipboard::kHostPreset, "Trommelux",
       "main"},
      {"Host.vstpreset", preset("Trommelux", "main"), AM_Clipboard::kHostPreset, "Trommelux",
       "main"},
      {"Foreign.fxp", preset("Tarvo2", "main"), AM_Clipboard::kNothing, "", ""},
      {"Module.tfx", preset("Trommelux", "LFO"), AM_Clipboard::kNothing, "", ""},
      {"Mine.qorv-fav", favourites("Trommelux"), AM_Clipboard::kFavouritesFile, "", ""},
      {"Theirs.qorv-fav", favourites("Tarvo2"), AM_Clipboard::kNothing, "", ""},
      {"Broken.qorv-fav", "{\"sub_product\": ", AM_Clipboard::kNothing, "", ""},
      {"notes.txt", "#cm=main\n", AM_Clipboard::kNothing, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder() / c.name;
    // The name decides, not the empty bytes: rows such as scale.tun have no bytes either and must
    // become empty files.
    if (std::string(c.name) == "Folder")
      fs::create_directory(path);
    else
      write(c.name, c.bytes);
    const AM_Parser::TypeScanResult result = determinteTypeFromFile(path, "Trommelux");
    EXPECT_EQ(result.type, c.type);
    // Product and module are not checked for kNothing, so the empty strings in those rows promise
    // nothing about the result.
    if (c.type != AM_Clipboard::kNothing) {
      EXPECT_EQ(result.product, c.product);
      EXPECT_EQ(result.module, c.module);
    }
  }
  // Created after the loop, just before the call whose message is wanted.
  trx_test::LogCapture log;
  EXPECT_EQ(determinteTypeFromFile(folder() / "gone.qvp", "Trommelux").type, 0);
  EXPECT_TRUE(log.contains("Error(determinteTypeFromFile): can't find file path:" +
                           (folder() / "gone.qvp").string()));
}

TEST_F(PresetFileTypesTest, CompatibilityOfPresetsWithTheRunningProductAndModule) {
  // The file's own product and module are inside bytes; the fields product and module are those of
  // the running side. Nothing is written to disk in this test, and the file name serves for its
  // extension.
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    const char* product;
    const char* module;
    bool acceptNks, acceptHost;
    int code;
    const char* text;
  };
  // Fitting is one-way: Tarvolina goes into Tarvo2 but not the reverse. The text names what the
  // file holds: the product when the product is refused, the module when only the module differs,
  // and "product:module" when a module preset comes from another product. A .bak suffix does not
  // hide the format, so the backup row is refused for its product and not as an unknown file.
  const Case cases[] = {
      {"own main preset", "a.qvp", preset("Trommelux", "main"), "Trommelux", "main", false, true,
       kPresetFits, ""},
      {"Tarvolina into Tarvo2", "a.qvp", preset("Tarvolina", "main"), "Tarvo2", "main", false, true,
       kPresetFits, ""},
      {"Tarvolina into TarvoKX", "a.qvp", preset("Tarvolina", "main"), "TarvoKX", "main", false,
       true, kPresetFits, ""},
      {"Tarvo2 into Tarvolina", "a.qvp", preset("Tarvo2", "main"), "Tarvolina", "main", false, true,
       kPresetOfOtherProduct, "Tarvo2"},
      {"Trommelux into Vendrak", "a.qvp", preset("Trommelux", "main"), "Vendrak", "main", false,
       true, kPresetFits, ""},
      {"spelt with a blank", "a.qvp", preset("Amber Crumb", "main"), "AmberCrumb", "main", false,
       true, kPresetFits, ""},
      {"Tarvify module, same module", "a.qvp", preset("Tarvify", "LFO 1"), "Tarvo2", "LFO 2", false,
       true, kPresetFits, ""},
      {"Tarvify module, other module", "a.qvp", preset("Tarvify", "LFO 1"), "Tarvo2", "ENV1", false,
       true, kPresetOfOtherModule, "Tarvify:LFO"},
      {"module of a product without a row", "a.qvp", preset("Zed", "LFO"), "Trommelux", "LFO",
       false, true, kPresetOfOtherModule, "Zed:LFO"},
      {"both envelopes are one type", "a.qvp", preset("Trommelux", "AmpEnv"), "Trommelux", "ModEnv",
       false, true, kPresetFits, ""},
      {"main preset on a module", "a.qvp", preset("Trommelux", "main"), "Trommelux", "LFO", false,
       true, kPresetOfOtherModule, "main"},
      {"module preset on main", "a.qvp", preset("Trommelux", "LFO"), "Trommelux", "main", false,
       true, kPresetOfOtherModule, "LFO"},
      {"backup of a preset", "a.qvp.bak", preset("Tarvo2", "main"), "Tarvolina", "main", false,
       true, kPresetOfOtherProduct, "Tarvo2"},
      {"host preset accepted", "a.fxp", preset("Trommelux", "main"), "Trommelux", "main", false,
       true, kPresetFits, ""},
      {"host preset of another product", "a.fxp", preset("Kremavit", "main"), "Trommelux", "main",
       false, true, kPresetOfOtherProduct, "Kremavit"},
      {"host presets not accepted", "a.vstpreset", preset("Trommelux", "main"), "Trommelux", "main",
       false, false, kUnknownFileFormat, ""},
      {"NKS accepted", "a.nksf", preset("Trommelux", "main"), "Trommelux", "main", true, false,
       kPresetFits, ""},
      {"NKS not accepted", "a.nksfx", preset("Trommelux", "main"), "Trommelux", "main", false, true,
       kUnknownFileFormat, ""},
      {"tuning on the tuning module", "a.tun", "! scale", "Trommelux", "Tuning 1", false, true,
       kPresetFits, ""},
      {"tuning elsewhere", "a.tun", "! scale", "Trommelux", "LFO", false, true,
       kPresetOfOtherModule, "Tuning"},
      {"a sample for Wirn", "a.WAV", "RIFF", "Wirn", "main", false, true, kAcceptedOtherFile, ""},
      {"a sample for Trommelux", "a.wav", "RIFF", "Trommelux", "main", false, true,
       kUnknownFileFormat, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The two flags gate the format before the content counts: a .vstpreset with matching product
    // and module is still an unknown format when host presets are not accepted. Module numbers do
    // not count, so "LFO 1" fits "LFO 2", and AmpEnv fits ModEnv because both shorten to Env.
    const PresetCompatibility fit =
        scanPresetCompatibility(c.file, c.bytes, c.product, c.module, c.acceptNks, c.acceptHost);
    EXPECT_EQ(fit.code, c.code);
    EXPECT_EQ(fit.text, c.text);
  }
}

TEST_F(PresetFileTypesTest, FileCompatibilityReadsTheFileAndRefusesWhatItCannotRead) {
  // Tarvolina is not the running product in this test, so the file fits only if its content is
  // really read and looked up in the compatibility table.
  write("Main.qvp", preset("Tarvolina", "main"));
  write("Empty.qvp", "");
  const struct {
    // An empty file gives the same code as a missing one, so callers cannot tell the two apart by
    // it.
    const char* file;
    int code;
  } cases[] = {{"Main.qvp", kPresetFits},
               {"Empty.qvp", kFileInaccessible},
               {"Missing.qvp", kFileInaccessible}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(checkPresetFileCompatibility(folder() / c.file, "TarvoKX", "main").code, c.code);
  }
}

TEST_F(PresetFileTypesTest, IdentityLinesAndModuleTypeNames) {
  // The order of the two lines is free, and a carriage return is dropped. "M=" at the start of a
  // line also names the product. Of two product lines the first counts, and blanks are taken out,
  // so "Amber Crumb" gives AmberCrumb. An unended "#cm=main" gives neither value.
  const struct {
    const char* text;
    const char* module;
    const char* product;
  } identities[] = {
      {"#cm=LFO 2\r\n#AM=Trommelux\n", "LFO", "Trommelux"},
      {"x\nM=Vendrak\n#cm=main\n", "main", "Vendrak"},
      {"#AM=Amber Crumb\n#AM=Other\n#cm=main\n", "main", "AmberCrumb"},
      {"#cm=main", "", ""},
      {"", "", ""},
  };
  for (const auto& c : identities) {
    SCOPED_TRACE(c.text);
    const PresetIdentity identity = readPresetIdentity(c.text);
    EXPECT_EQ(identity.module, c.module);
    EXPECT_EQ(identity.product, c.product);
  }
  // Both functions cut a slash with what follows it and a trailing number, even with a blank after
  // it. They part over envelopes: "Amp Envelope 1" has the type "Envelope" but the short type "Amp
  // Envelope", whereas AmpEnv stays as it is and shortens to Env. The short type is therefore not
  // always the shorter text.
  const struct {
    const char* name;
    const char* type;
    const char* shortType;
  } names[] = {
      {"LFO 2", "LFO", "LFO"},
      {"Amp Envelope 1", "Envelope", "Amp Envelope"},
      {"Mod Envelope/x", "Envelope", "Mod Envelope"},
      {"AmpEnv", "AmpEnv", "Env"},
      {"ModEnv 12 ", "ModEnv", "Env"},
      {"Osc/1", "Osc", "Osc"},
      {"", "", ""},
  };
  for (const auto& c : names) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(presetModuleTypeName(c.name), c.type);
    EXPECT_EQ(presetModuleShortTypeName(c.name), c.shortType);
  }
  // Unlike the type names, this keeps the number, so it still tells one module from another of the
  // same type.
  EXPECT_EQ(moduleNameBeforeSlash("Osc 1/Main"), "Osc 1");
}

TEST_F(PresetFileTypesTest, NativePresetNamesAndTheTypeNameRegistry) {
  // The extension must be in lower case here, although the type scan above accepts Upper.QVP as a
  // main preset. The two checks are not interchangeable. A name starting with "._" is refused
  // whatever its extension.
  const struct {
    const char* path;
    bool native;
  } cases[] = {{"a/Deep.qvp", true},
               {"a/Deep.QVP", false},
               {"a/._Deep.qvp", false},
               {"a/Deep.fxp", false},
               {"._", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(isNativePresetFile(c.path), c.native);
  }
  // Looks at the file name only, without regard to the extension or the directory before it.
  EXPECT_FALSE(isNotAppleDoubleFile("x/._y.txt"));
  // Both calls give the same folder name, so the lookup shows which type keeps it. Nothing here
  // takes a registration back, hence a folder name that real presets are unlikely to use.
  registerPresetTypeName("LFO", "LFO Presets Test");
  registerPresetTypeName("Env", "LFO Presets Test");
  EXPECT_EQ(presetTypeNameOfFolder("LFO Presets Test"), "LFO") << "the first registration wins";
  EXPECT_FALSE(presetTypeNameOfFolder("Nothing Registered"));
}

TEST_F(PresetFileTypesTest, FavouritesFileHeaderAndMarkNames) {
  write("a.qorv-fav",
        R"({"manufacturer": "Qorv", "main_product": "Trommelux", "sub_product": "Trommelux",
            "tag-category-fav": {"Junk": [], "Favourite 99": [], "Favourite 100": [],
            "Favourite": [], "Favourite   7x": [], "Favourite 0": [], "Other": []}})");
  const FavouritesFileInfo info = readFavouritesFileInfo(folder() / "a.qorv-fav");
  EXPECT_FALSE(info.error);
  EXPECT_EQ(info.manufacturer, "Qorv");
  EXPECT_EQ(info.subProduct, "Trommelux");
  // Members in the order of their names.
  EXPECT_EQ(info.marks, (std::vector<int>{-1, 7, -1, -1, 99, 0, -1}));

  // The reason is searched for as a part of the message, so wording around it may change. A bare
  // null is reported as lacking its first member, not as a document of the wrong kind, unlike the
  // list.
  const struct {
    const char* name;
    const char* bytes;
    const char* reason;
  } broken[] = {
      {"no manufacturer", R"({"main_product": "T", "sub_product": "T"})", "no member manufacturer"},
      {"a number for a name", R"({"manufacturer": 1})", "member manufacturer is no text"},
      {"a list", "[1, 2]", "the document is no object"},
      {"null", "null", "no member manufacturer"},
      {"cut off", R"({"manufacturer": "Q)", "parse error"},
  };
  for (const auto& c : broken) {
    SCOPED_TRACE(c.name);
    write("b.qorv-fav", c.bytes);
    const FavouritesFileInfo bad = readFavouritesFileInfo(folder() / "b.qorv-fav");
    // Must stop the test when there is no error, since the lines below dereference it.
    ASSERT_TRUE(bad.error);
    EXPECT_TRUE(bad.error->starts_with("Error scanning favourites file " +
                                       (folder() / "b.qorv-fav").string() + " - "))
        << *bad.error;
    EXPECT_NE(bad.error->find(c.reason), std::string::npos) << *bad.error;
  }
}

// Hostile files: 8 MB without a line end after "#cm=", and a favourites file with a member
// nested a million levels deep. Expected: both are read in one pass without exhausting the
// stack: the first has no module and so no type, the second's header is read.
TEST_F(PresetFileTypesTest, MegabytesOfHostileFilesGiveNothingOrAnError) {
  // The same case as Unended.qvp in the type table, at 8388608 bytes: the search for the line end
  // runs to the end of the file and finds none.
  write("Long.qvp", "#AM=Trommelux\n#cm=" + std::string(8 * 1024 * 1024, 'x'));
  EXPECT_EQ(determinteTypeFromFile(folder() / "Long.qvp", "Trommelux").type, 0);
  std::string nested = R"({"manufacturer": "Q", "main_product": "T", "sub_product": "T", "x": )";
  // As many brackets are closed as opened, so the document is valid JSON and only its depth is
  // unusual. A parser that recursed once per level would risk running out of stack here.
  nested += std::string(1000000, '[') + std::string(1000000, ']') + "}";
  write("Deep.qorv-fav", nested);
  const FavouritesFileInfo info = readFavouritesFileInfo(folder() / "Deep.qorv-fav");
  EXPECT_EQ(info.subProduct, "T");
  EXPECT_FALSE(info.error) << "a deep member that is not read does no harm";
}

// The typing of a favourites file reads its header only: what follows the three names (here
// not even JSON) is not read. The whole reading keeps the member names of the marks and passes
// over their entries, and refuses a file larger than any library's marks before reading it.
TEST_F(PresetFileTypesTest, FavouritesFileTypingReadsTheHeaderAlone) {
  // Ends right after the key of the marks, so each file below supplies its own value and closing
  // brace.
  const std::string header =
      R"({"file_type": "favourites", "main_product": "Trommelux", "manufacturer": "Qorv",
          "sub_product": "Trommelux", "tag-category-fav": )";
  // 1048576 characters stand where the value of the marks should begin. Typing succeeds because
  // the three names come before them; the whole reading runs into them and fails.
  write("Typed.qorv-fav", header + std::string(1 << 20, '@'));
  EXPECT_EQ(determinteTypeFromFile(folder() / "Typed.qorv-fav", "Trommelux").type,
            AM_Clipboard::kFavouritesFile);
  EXPECT_TRUE(readFavouritesFileInfo(folder() / "Typed.qorv-fav").error) << "read whole: broken";

  std::string entries;
  for (int i = 0; i < 20000; ++i)
    entries +=
        R"({"db_path": "/Local", "extension": ".qvp", "name": "P)" + std::to_string(i) + "\"},";
  // Every entry ends with a comma, so the empty object after them keeps the list valid. The marks
  // again follow the sorted names: "Favourite 1", "Favourite 2", "Junk" give 1, 2, 0, whatever the
  // order in the file.
  write("Large.qorv-fav",
        header + R"({"Junk": [], "Favourite 2": [)" + entries + R"({}], "Favourite 1": []}})");
  const FavouritesFileInfo info = readFavouritesFileInfo(folder() / "Large.qorv-fav");
  EXPECT_FALSE(info.error);
  EXPECT_EQ(info.marks, (std::vector<int>{1, 2, 0}));

  // The text of x alone fills the limit, so with the header the file is over it. The JSON is well
  // formed, which leaves the size as the only ground for refusal.
  write("Huge.qorv-fav",
        header + "{}, \"x\": \"" + std::string(std::size_t(kMaxFavouritesFileBytes), 'x') + "\"}");
  const FavouritesFileInfo huge = readFavouritesFileInfo(folder() / "Huge.qorv-fav");
  ASSERT_TRUE(huge.error);
  // The number in the message is the limit, 16 * 1024 * 1024 = 16777216, so changing
  // kMaxFavouritesFileBytes means changing this text too.
  EXPECT_NE(huge.error->find("bytes; at most 16777216 are read"), std::string::npos) << *huge.error;
  // The size limit holds for typing as well: the header is the same as in Typed.qorv-fav, which
  // was recognised, yet this file gets no type.
  EXPECT_EQ(determinteTypeFromFile(folder() / "Huge.qorv-fav", "Trommelux").type,
            AM_Clipboard::kNothing);
}

}  // namespace

}  // namespace
}  // namespace preset_file_types_test_cpp
