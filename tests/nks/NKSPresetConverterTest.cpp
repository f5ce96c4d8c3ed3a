// The NKS preset converter (a preset's meta block into the sound information) and the
// controller pages built from a controller layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AM_Exception.h"
#include "LogCapture.h"
#include "NKSTestTaxonomy.h"
#include "NKS_PresetConverter.h"
#include "ParameterInfo.h"

namespace nks_preset_converter_test_cpp {
namespace {

using trx_test::LogCapture;
using Info = SoundInfoChunkProperty;
using Slot = ParameterAssignmetChunkProperty;
using Names = std::vector<std::string>;
using Types = std::vector<std::vector<std::string>>;

namespace {

// The device argument of convert; the call with the device type "FX" further down passes 1.
constexpr int kInstrument = 0;
constexpr int kNks10 = 0;
constexpr int kNks15 = 1;

// The added group becomes groups[2], the index that mappingFor uses for its character rules.
trx_test::Taxonomy taxonomy() {
  trx_test::Taxonomy t = trx_test::sampleTaxonomy();
  t.groups.emplace_back("Character", std::vector<std::string>{},
                        std::vector<trx_test::Tag>{{"Warm", {"Cosy"}}});
  return t;
}

// Mixes rules that one NKS version accepts with rules that the other or neither does, so the
// expected lists show the filtering by version. The mapping takes the names unchecked; unknown
// types and modes drop out during the conversion.
NKS_DefaultMapping mappingFor(const trx_test::Taxonomy& t) {
  NKS_DefaultMapping m;
  m.addDefaultType("Synth Misc", "Classic");  // NKS 1.5 only
  m.addDefaultType("Not a type", "");
  m.addDefaultMode("Analog");                                     // NKS 1.5 only
  m.addCategoryType(0, "Bass", "Sub", "Bass", "Synth", t);        // NKS 1.5 only
  m.addCategoryType(0, "Bass", "Sub", "Bass", "Analog Bass", t);  // NKS 1.0 only
  m.addCategoryType(1, "Bass", "Sub", "Bass", "Line", t);
  m.addCategoryType(2, "Bass", "Acid", "Synth Lead", "Other", t);
  m.addCategoryMode("Bass", "Sub", "Deep", t);
  m.addFeatureMode("Arp", "Arpeggiated", &t.groups[1]);
  m.addCharacterMode("Warm", "Dark", &t.groups[2]);
  m.addCharacterMode("Warm", "Cosy", &t.groups[2]);  // not an NKS mode
  return m;
}

// The marker "(none)" keeps a missing entry apart from one that holds an empty string.
std::string entry(const NKS_Data& data, const MsgPackKeyValuePairDefinition& key) {
  const MsgPackKeyValuePair* found = data.soundInfo().findEntry(key);
  return found ? found->stringValue() : "(none)";
}

// Information that passes the checks of convert: no empty field, a device type in capitals and one
// bank.
NKS_PresetInfo info(std::vector<std::string> bankChain = {"Trommelux"}) {
  return {"Warm Pad", "Qorv", "INST", std::move(bankChain)};
}

}  // namespace

TEST(NKSPresetConverter, MetaValues) {
  struct Case {
    const char* key;
    std::string text;
    // Empty when there is no usable value: a missing marker or key, text without quotes, an open
    // quote and '' all give the same answer. An escaped quote does not end the value, and the
    // backslashes stay in it, since unescaping is a separate step.
    std::string value;
  } cases[] = {
      {"Bank:", "#AM=x\n/*@meta\nBank:\t'Factory'\n*/", "Factory"},
      {"Bank:", "@Meta Bank: 'Upper'", "Upper"},
      {"Bank:", "@Meta Bank: 'A' @meta Bank: 'B'", "B"},  // "@meta" is looked for first
      {"Bank:", "Bank: 'Before' @meta", ""},              // keys before the marker do not count
      {"Bank:", "Bank: 'x'", ""},                         // no marker
      {"Bank:", "@meta Bank: \r\n \xc2\xa0'Spaced'", "Spaced"},
      {"Bank:", "@meta Bank: Factory", ""},
      {"Bank:", "@meta Bank: 'Open", ""},
      {"Bank:", "@meta Bank: ''", ""},
      {"Bank:", "@meta Bank:", ""},
      {"Description:", "@meta Description: 'it\\'s \\\\ fine' Usage: 'u'", "it\\'s \\\\ fine"},
      {"Usage:", "@meta Description: 'd' Usage: 'u'", "u"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NKS_PresetConverter::metaValue(c.key, c.text), c.value) << c.text;
}

TEST(NKSPresetConverter, UnescapingAndCategorySplitting) {
  struct Unescape {
    // The pair of backslash and r becomes a line feed, while backslash and t or n stay as they
    // are. Before other characters the backslash drops, and so does one at the end of the text.
    std::string text, result;
  } unescapes[] = {
      {"one\\rtwo", "one\ntwo"},
      {"\\'quoted\\'", "'quoted'"},
      {"a\\\\b", "a\\b"},
      {"tab\\there", "tab\\there"},
      {"line\\n", "line\\n"},
      {"end\\", "end"},
      {"\\q", "q"},
      {"\\\\r", "\n"},  // the pair "\r" goes first; the backslash before the line feed drops
  };
  for (const Unescape& u : unescapes) {
    // unescapeMetaText works in place; the copy keeps the input for the failure message.
    std::string text = u.text;
    NKS_PresetConverter::unescapeMetaText(text);
    EXPECT_EQ(text, u.result) << u.text;
  }
  struct Split {
    std::string value;
    // Commas separate the entries and colons the parts, with the blanks around them removed. Parts
    // after the second are ignored and empty ones skipped, so ":Synth" becomes the category. An
    // escaped comma does not separate, and its backslash is kept.
    std::vector<NKS_NamePair> pairs;
  } splits[] = {
      {"Bass:Synth, Pads", {{"Bass", "Synth"}, {"Pads", ""}}},
      {" Lead : Mono : extra ,, \t", {{"Lead", "Mono"}}},
      {"a\\,b:c", {{"a\\,b", "c"}}},
      {":Synth", {{"Synth", ""}}},
      {"", {}},
  };
  for (const Split& s : splits)
    EXPECT_EQ(NKS_PresetConverter::splitCategories(s.value), s.pairs) << s.value;
}

TEST(NKSPresetConverter, ConvertFillsTheSoundInformation) {
  LogCapture log;
  const trx_test::Taxonomy t = taxonomy();
  const NKS_DefaultMapping mapping = mappingFor(t);
  // Bass:Sub and Low End:Deep are one pair after resolving. "Monophonic" selects the mono rules,
  // "Arp" leads to "Arpeggiated", and "Cosy" resolves to "Warm", which leads to "Dark".
  const std::string text =
      "#AM=Trommelux\n/*@meta\nBank: 'Factory'\nAuthor: 'Ann'\nDescription: 'Warm pad'\n"
      "Usage: 'Mod wheel'\nCategories: 'Bass:Sub, Low End:Deep, Bass:Acid'\n"
      "Features: 'Monophonic, Arp'\nCharacter: 'Cosy'\n*/\nAttack=0.5\n";
  struct Case {
    const char* what;
    int version;
    // Expected in alphabetical order, not in the order of the rules: the default "Synth Misc" was
    // added first but stands last. For NKS 1.0 the defaults fall away and "Analog Bass" is the one
    // type left.
    Types types;
    Names modes;
  } cases[] = {
      // The same pair twice (by alternative names) adds its types once; mono types, since the
      // features name the mono tag; Acid's poly rule is not used on a mono preset.
      {"NKS 1.5",
       kNks15,
       {{"Bass", "Line"}, {"Bass", "Synth"}, {"Synth Misc", "Classic"}},
       {"Analog", "Arpeggiated", "Dark", "Deep"}},
      {"NKS 1.0", kNks10, {{"Bass", "Analog Bass"}}, {"Arpeggiated"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NKS_Data data;
    ASSERT_TRUE(NKS_PresetConverter::convert(&data, info(), mapping, text.data(), text.size(), t,
                                             kInstrument, c.version));
    EXPECT_EQ(entry(data, Info::name), "Warm Pad");
    EXPECT_EQ(entry(data, Info::vendor), "Qorv");
    EXPECT_EQ(entry(data, Info::deviceType), "INST");
    EXPECT_EQ(entry(data, Info::author), "Ann");
    // Description and usage are joined by an empty line.
    EXPECT_EQ(entry(data, Info::comment), "Warm pad\n\nMod wheel");
    // The bank from the meta block goes behind the banks passed in.
    EXPECT_EQ(data.soundInfo().bankChain(), (Names{"Trommelux", "Factory"}));
    EXPECT_EQ(data.soundInfo().types(), c.types);
    EXPECT_EQ(data.soundInfo().modes(), c.modes);
    // The state is the complete preset text, meta block included.
    EXPECT_EQ(std::string(data.pluginState(), data.pluginStateLength()), text);
  }
  EXPECT_TRUE(log.contains("description Warm pad"));
  EXPECT_TRUE(log.contains("usage Mod wheel"));
  EXPECT_FALSE(log.contains("ALERT! NKS Preset Without Categories"));
}

TEST(NKSPresetConverter, ConvertWithoutMetaAndItsComments) {
  LogCapture log;
  const trx_test::Taxonomy t = taxonomy();
  const NKS_DefaultMapping mapping = mappingFor(t);
  NKS_Data plain;
  // No "@meta" marker, so there is no author, comment or bank to add, and the types and modes come
  // from the mapping's defaults.
  const std::string bare = "#AM=Trommelux\nAttack=0.5\n";
  ASSERT_TRUE(NKS_PresetConverter::convert(&plain, info(), mapping, bare.data(), bare.size(), t,
                                           kInstrument, kNks15));
  EXPECT_TRUE(log.contains("ALERT! NKS Preset Without Categories"));
  EXPECT_EQ(plain.soundInfo().bankChain(), (Names{"Trommelux"}));
  EXPECT_EQ(entry(plain, Info::author), "(none)");
  EXPECT_EQ(entry(plain, Info::comment), "(none)");
  EXPECT_EQ(plain.soundInfo().types(), (Types{{"Synth Misc", "Classic"}}));
  EXPECT_EQ(plain.soundInfo().modes(), (Names{"Analog"}));

  // Without any known type the preset is ("Synth Misc") alone.
  NKS_DefaultMapping unknownOnly;
  // The one default is unknown to NKS, so no type is left after filtering. The fallback is a type
  // with a single name, without a second level.
  unknownOnly.addDefaultType("Not a type", "");
  NKS_Data fallback;
  ASSERT_TRUE(NKS_PresetConverter::convert(&fallback, info(), unknownOnly, bare.data(), bare.size(),
                                           t, kInstrument, kNks15));
  EXPECT_EQ(fallback.soundInfo().types(), (Types{{"Synth Misc"}}));
  EXPECT_TRUE(fallback.soundInfo().modes().empty());

  struct Case {
    const char* what;
    // A std::string because one case begins with a zero byte. Its length of 22 is given there,
    // since building it from the literal alone would stop at that byte and leave it empty.
    std::string meta;
    // A description brings its two line feeds even when no usage follows. They are added before
    // carriage returns are converted: the description's last CR then stands before a line feed and
    // stays, while the last CR of a usage stands alone and becomes a line feed.
    std::string comment;
  } cases[] = {
      {"description without usage", "Description: 'Warm pad'", "Warm pad\n\n"},
      {"usage without description", "Usage: 'Mod wheel'", "Mod wheel"},
      {"escapes", "Usage: 'one\\rtwo \\'q\\' a\\\\b'", "one\ntwo 'q' a\\b"},
      // Pairs of CR and LF stay; the description's CR before its two line feeds is such a pair.
      {"carriage returns", "Description: 'a\rb\r\nc\n\rd\r'", "a\nb\r\nc\n\rd\r\n\n"},
      {"lone carriage returns", "Usage: 'x\ry\r'", "x\ny\n"},
      {"meta after a zero byte is not read", std::string("\0Description: 'hidden'", 22), "(none)"},
  };
  for (const Case& c : cases) {
    const std::string text = "#AM=Trommelux\n@meta " + c.meta + "\n";
    NKS_Data data;
    ASSERT_TRUE(NKS_PresetConverter::convert(&data, info(), mapping, text.data(), text.size(), t,
                                             kInstrument, kNks15))
        << c.what;
    EXPECT_EQ(entry(data, Info::comment), c.comment) << c.what;
    // The zero byte ends the search for meta values but does not cut the stored state.
    EXPECT_EQ(data.pluginStateLength(), text.size()) << c.what << ": the state is kept whole";
  }
}

// A refused call must leave no trace, so the information, the preset's own bank included, has to
// be checked before anything is stored in the data.
TEST(NKSPresetConverter, ConvertRefusesIncompleteInformationAndLeavesTheDataUntouched) {
  LogCapture log;
  const trx_test::Taxonomy t = taxonomy();
  const NKS_DefaultMapping mapping = mappingFor(t);
  const std::string withBank = "#AM=x\n@meta Bank: 'Factory'\n";
  struct Case {
    const char* what;
    // Three banks are the limit, and the bank from the preset's text counts: A, B, C and "Factory"
    // make four and are refused, while A, B and "Factory" pass below. A bank in the text does not
    // make up for an empty first one.
    NKS_PresetInfo info;
    std::string text;
  } cases[] = {
      {"device type not in capitals", {"Pad", "Qorv", "Inst", {"Trommelux"}}, "#AM=x\n"},
      {"empty vendor", {"Pad", "", "FX", {"Trommelux"}}, "#AM=x\n"},
      {"empty name", {"", "Qorv", "FX", {"Trommelux"}}, "#AM=x\n"},
      {"no bank chain", {"Pad", "Qorv", "FX", {}}, "#AM=x\n"},
      {"empty first bank", {"Pad", "Qorv", "FX", {""}}, withBank},
      {"four banks with the preset's", {"Pad", "Qorv", "FX", {"A", "B", "C"}}, withBank},
  };
  for (const Case& c : cases) {
    NKS_Data data;
    EXPECT_FALSE(NKS_PresetConverter::convert(&data, c.info, mapping, c.text.data(), c.text.size(),
                                              t, kInstrument, kNks15))
        << c.what;
    EXPECT_TRUE(data.soundInfo().entries().empty()) << c.what;
    EXPECT_TRUE(data.soundInfo().bankChain().empty()) << c.what;
    EXPECT_EQ(data.pluginState(), nullptr) << c.what;
  }
  NKS_Data fx;
  EXPECT_TRUE(NKS_PresetConverter::convert(&fx, {"Pad", "Qorv", "FX", {"A", "B"}}, mapping,
                                           withBank.data(), withBank.size(), t, 1, kNks15));
  EXPECT_EQ(fx.soundInfo().bankChain(), (Names{"A", "B", "Factory"}));
  // A null data pointer is reported by the return value and a log line, not by an exception.
  EXPECT_FALSE(NKS_PresetConverter::convert(nullptr, info(), mapping, "", 0, t, 0, 0));
  EXPECT_TRUE(log.contains("NKS_PresetConverter error, NKS_DATA pointer is NULL)"));
}

TEST(NKSPresetConverter, ControllerPagesFromALayout) {
  LogCapture log;
  // Sized once and not grown afterwards, because the layout keeps pointers to the elements.
  std::vector<ParameterInfo> records(9);
  // The ids start at 100, so an id can't be mistaken for a slot number.
  for (std::size_t i = 0; i < records.size(); ++i)
    records[i].publishedIndex = std::int32_t(100 + i);
  const auto parameter = [&](const char* name, std::size_t i) {
    return AM_ControllerLayoutParameter{name, &records[i]};
  };

  std::vector<AM_ControllerLayoutPage> layout(2);
  layout[0].name = "Main";
  layout[0].sections = {
      {"Osc", {parameter("Pitch", 0), parameter("Shape", 1), parameter("Level", 2)}},
      {"Filter", {parameter("Cutoff", 3), parameter("Reso", 4)}}};
  layout[1].name = "More";
  layout[1].sections = {{"Env", {{"Gap", nullptr}, parameter("Attack", 5)}}};
  const ControllerAssignmentChunk chunk = ControllerAssignmentChunk::buildPages(layout);
  ASSERT_EQ(chunk.pages().size(), 2u);
  const auto& main = chunk.pages()[0];
  // The five parameters of the page are filled up to eight slots, and the loop below indexes all
  // eight.
  ASSERT_EQ(main.size(), 8u);
  const char* names[8] = {"Pitch", "Shape",      "Level",      "Cutoff",
                          "Reso",  "unassigned", "unassigned", "unassigned"};
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(main[i].getStringValue(&Slot::name), names[i]);
    const bool assigned = i < 5;
    // An assigned slot has four entries: name, id, autoname and vflag. The first slot of a
    // section, here 0 and 3, has the section's name as a fifth. An unassigned slot has its name
    // alone.
    EXPECT_EQ(main[i].entries().size(), assigned ? (i == 0 || i == 3 ? 5u : 4u) : 1u);
    if (assigned) {
      EXPECT_EQ(main[i].findEntry(Slot::id)->intValue(), std::int32_t(100 + i));
      EXPECT_FALSE(main[i].findEntry(Slot::autoname)->boolValue());
      EXPECT_FALSE(main[i].findEntry(Slot::vflag)->boolValue());
    }
  }
  EXPECT_EQ(main[0].getStringValue(&Slot::section), "Osc");
  EXPECT_EQ(main[3].getStringValue(&Slot::section), "Filter");
  // A slot without a record is "unset" and does not carry its section's name.
  const auto& more = chunk.pages()[1];
  EXPECT_EQ(more[0].getStringValue(&Slot::name), "unset");
  EXPECT_EQ(more[0].findEntry(Slot::section), nullptr);
  EXPECT_EQ(more[0].findEntry(Slot::id), nullptr);
  // The section's name moves on to the first slot that has a record, here slot 1, so that "Env" is
  // not lost with the gap.
  EXPECT_EQ(more[1].getStringValue(&Slot::section), "Env");
  EXPECT_TRUE(log.contains("added Pitch to section Osc on page Main"));
  EXPECT_TRUE(log.contains("added empty controller slot section Env on page More"));

  std::vector<AM_ControllerLayoutPage> crowded(1);
  crowded[0].sections.resize(1);
  for (std::size_t i = 0; i < 9; ++i)
    crowded[0].sections[0].parameters.push_back(parameter("P", i));
  // Caught by its exact type so that the text can be compared; an exception of another type leaves
  // the test body and fails it as well. Indices 0 to 7 are valid, so the ninth parameter is
  // reported as index 8.
  try {
    ControllerAssignmentChunk::buildPages(crowded);
    ADD_FAILURE() << "nine parameters on a page";
  } catch (const IndexOutOfBoundsException& e) {
    EXPECT_STREQ(e.what(), "Error: index 8 out of bounds, only 8 params exist");
  }
  EXPECT_TRUE(log.contains("Too many param on page 0, param 8"));
}

}  // namespace
}  // namespace nks_preset_converter_test_cpp
