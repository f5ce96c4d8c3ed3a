// The descriptions the library gives an AAX host: one effect per named definition row with two
// components, six meters, the native ids and the category of its kind; and what a host that
// cannot give descriptors gets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "AAXTestHost.h"
#include "AM_AAX_Descriptions.h"
#include "AM_AAX_Render.h"

namespace aax_descriptions_test_cpp {
namespace {

namespace {

using trx_test::AAXEnvironment;
using trx_test::AAXHost;
using Kind = AAX_FieldDeclaration::Kind;
using Properties = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Four character codes of the test definition row. The native ids below are counted up from the
// first one, and the side-chain test numbers its rows as kTsPr + r.
constexpr std::uint32_t kTsPr = fourCharCode("TsPr");
constexpr std::uint32_t kTsMf = fourCharCode("TsMf");

// Packs four characters with the first in the top byte: "Min " becomes 0x4D696E20. Each one passes
// through uint8_t so that a char above 0x7F is not sign-extended over its neighbours. The text
// must hold at least four characters, since four are read whatever its length.
std::uint32_t code(const char* text) {
  return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
         std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

// The environment is built before the host, whose collection is already filled when its
// constructor returns.
TEST(AAXDescriptions, OneNamedRowMakesOneEffectWithTwoComponentsAndSixMeters) {
  AAXEnvironment env;
  AAXHost host;
  EXPECT_EQ(host.result, AAX_SUCCESS);
  const AAX_Collection& c = host.collection;
  ASSERT_EQ(c.effects().size(), 1u);
  EXPECT_EQ(c.effects()[0].first, "com.Qorv.TestSynth.aax.effect.id");
  EXPECT_EQ(c.manufacturerName(), "Qorv");
  EXPECT_EQ(c.packageNames(), std::vector<std::string>{"TestSynth"});
  EXPECT_EQ(c.packageVersion(), 1u);

  const AAX_EffectDescriptor& e = *c.effects()[0].second;
  EXPECT_EQ(e.names(), std::vector<std::string>{"TestSynth"});
  EXPECT_EQ(e.categories(), std::vector<std::uint32_t>{AAX_CATEGORY_SOFTWARE_GENERATOR});
  // Callbacks are compared by address: row 0 has to carry the callback of index 0.
  EXPECT_EQ(e.procPtr(AAX_PROC_PTR_EFFECT_PARAMETERS), AM_AAX::createCallback(0));

  struct Meter {
    const char* id;
    const char* name;
    std::int32_t type;
  };
  // The expected order is that of declaration. Property 200 is 0 for the three input meters and 1
  // for the three output meters.
  const Meter meters[] = {{"Min ", "Input", 0},  {"MinL", "LeftIn", 0},  {"MinR", "RightIn", 0},
                          {"MdsO", "Output", 1}, {"MdsL", "LeftOut", 1}, {"MdsR", "RightOut", 1}};
  ASSERT_EQ(e.meters().size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    const AAX_MeterDescription& m = e.meters()[k];
    EXPECT_EQ(m.id, code(meters[k].id)) << k;
    EXPECT_EQ(m.name, meters[k].name);
    // The map compares as a list of id and value pairs, so a changed order of the properties fails
    // as well as a changed value.
    EXPECT_EQ(m.properties.properties(), (Properties{{200, meters[k].type}, {201, 0}})) << k;
  }

  // Mono, then stereo: the fields of the render context and the properties in their order.
  struct Component {
    std::int32_t stem;
    std::vector<AAX_CTypeID> meterIds;
    bool stereoProc;
  };
  // The stem is used three times below: as properties 51 and 52 and, times eight, in the native
  // id.
  const Component components[] = {{1, {AAX_fourCharCode("Min "), AAX_fourCharCode("MdsO")}, false},
                                  {0x10002,
                                   {AAX_fourCharCode("MinL"), AAX_fourCharCode("MinR"),
                                    AAX_fourCharCode("MdsL"), AAX_fourCharCode("MdsR")},
                                   true}};
  ASSERT_EQ(e.components().size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    const AAX_ComponentDescriptor& d = e.components()[k];
    const Component& want = components[k];
    std::vector<std::pair<Kind, AAX_CFieldIndex>> fields;
    // Reduced to kind and index, one comparison covers the order of declaration too. That order is
    // not the numeric one: the audio fields 5 and 6 come first and port 0 fifth.
    for (const auto& f : d.fields()) fields.emplace_back(f.kind, f.field);
    EXPECT_EQ(fields, (std::vector<std::pair<Kind, AAX_CFieldIndex>>{{Kind::AudioIn, 5},
                                                                     {Kind::AudioOut, 6},
                                                                     {Kind::BufferLength, 7},
                                                                     {Kind::Meters, 8},
                                                                     {Kind::DataInPort, 0},
                                                                     {Kind::MidiNode, 1},
                                                                     {Kind::MidiNode, 2},
                                                                     {Kind::MidiNode, 3},
                                                                     {Kind::PrivateData, 4}}))
        << k;
    // field() looks up by field index, not by position: index 8 is the meter field, though it is
    // declared fourth.
    EXPECT_EQ(d.field(8)->meterIds, want.meterIds);
    // Field 0 takes four bytes, the size of the bypass packet; field 4 takes eight, one engine
    // address.
    EXPECT_EQ(d.field(0)->size, 4);
    EXPECT_EQ(d.field(0)->type, 1);
    EXPECT_EQ(d.field(4)->size, 8);
    EXPECT_EQ(d.field(4)->type, 0);
    const char* names[] = {"TestSynth MIDI In", "TestSynth MIDI Out", "TestSynth MIDI Transport"};
    const std::int32_t types[] = {0, 1, 3};
    // The MIDI nodes are fields 1 to 3, hence 1 + n. Their types skip 2: the transport node has
    // type 3.
    for (std::int32_t n = 0; n < 3; ++n) {
      EXPECT_EQ(d.field(1 + n)->name, names[n]);
      EXPECT_EQ(d.field(1 + n)->type, types[n]);
      EXPECT_EQ(d.field(1 + n)->channelMask, 0xffffu);
    }
    ASSERT_EQ(d.processProcs().size(), 1u);
    EXPECT_EQ(d.processProcs()[0].proc, want.stereoProc ? &renderAudioStereo : &renderAudioMono);
    // Adding stem * 8 gives each component its own id: mono is kTsPr + 8, stereo kTsPr + 0x80010
    // (0x10002 * 8). The sum is unsigned and cast at the end because property values are signed.
    const auto nativeId = std::int32_t(kTsPr + std::uint32_t(want.stem) * 8u);
    EXPECT_EQ(d.processProcs()[0].properties.properties(), (Properties{{11, std::int32_t(kTsMf)},
                                                                       {12, std::int32_t(kTsPr)},
                                                                       {51, want.stem},
                                                                       {52, want.stem},
                                                                       {60, 1},
                                                                       {13, nativeId}}))
        << k;
  }
}

// Kinds may share a category (2 and 7, 4 and 8), and a kind outside the table, such as 9 or -1,
// gives 0 instead of failing.
TEST(AAXDescriptions, CategoryOfEachKind) {
  const std::pair<std::int32_t, std::uint32_t> table[] = {
      {0, 0x800}, {1, 0x10}, {2, 0x20}, {7, 0x20}, {3, 0x8}, {4, 0x40},
      {8, 0x40},  {5, 0x1},  {6, 0x2},  {9, 0},    {-1, 0}};
  for (const auto& [kind, category] : table)
    EXPECT_EQ(AM_AAX::categoryOfKind(kind), category) << kind;
}

// A row with a side chain (input busses 2) declares field 9 and property 116; every named row
// is one effect, and rows past the sixteenth are made by the first create callback.
TEST(AAXDescriptions, SideChainRowsAndRowsBeyondTheCreateCallbacks) {
  // Static, because the rows keep bare pointers into these strings. The rows past the eighteenth
  // stay zero, so they have no name and make no effect.
  static std::vector<std::string> names;
  static PluginDefinition rows[AM_PluginDefinitions::kRows];
  names.clear();
  // All names are in place before the first c_str() is taken. A later push_back could move the
  // strings, and a short string holds its text inside itself, so the pointers would dangle.
  for (std::int32_t r = 0; r < 18; ++r) names.push_back("Row" + std::to_string(r));
  for (std::int32_t r = 0; r < 18; ++r)
    rows[r] = {r == 1 ? 1 : 0,
               kTsPr + std::uint32_t(r),
               2,
               names[std::size_t(r)].c_str(),
               kTsMf,
               "Qorv",
               r == 1 ? 2 : 0,
               2,
               1,
               800,
               400};
  AAXEnvironment env(rows);
  AAXHost host;
  ASSERT_EQ(host.collection.effects().size(), 18u);
  const AAX_EffectDescriptor& sideChained = *host.collection.effects()[1].second;
  // Row 1 has kind 1, which the category table maps to 0x10.
  EXPECT_EQ(sideChained.categories(), std::vector<std::uint32_t>{AAX_CATEGORY_DELAY});
  for (const AAX_ComponentDescriptor& d : sideChained.components()) {
    ASSERT_NE(d.field(9), nullptr);
    EXPECT_EQ(d.field(9)->kind, Kind::SideChainIn);
    // Starts at 0 so that the 1 expected below has to come from the property map.
    std::int32_t value = 0;
    EXPECT_TRUE(d.processProcs()[0].properties.GetProperty(116, &value));
    EXPECT_EQ(value, 1);
  }
  // Row 0 has 0 input busses, so its component must lack the field altogether.
  EXPECT_EQ(host.collection.effects()[0].second->components()[0].field(9), nullptr);
  std::vector<AAX_CreateProc> procs;
  for (const auto& [id, e] : host.collection.effects())
    procs.push_back(e->procPtr(AAX_PROC_PTR_EFFECT_PARAMETERS));
  // Rows 0 to 15 each have the callback of their own index; rows 16 and 17 fall back to callback
  // 0.
  for (std::size_t r = 0; r < 16; ++r) EXPECT_EQ(procs[r], AM_AAX::createCallback(std::int32_t(r)));
  // Without this check the loop above would also pass if createCallback gave one address for every
  // index.
  EXPECT_NE(procs[15], procs[0]);
  EXPECT_EQ(procs[16], AM_AAX::createCallback(0));
  EXPECT_EQ(procs[17], AM_AAX::createCallback(0));
}

// A host that has no descriptor or property map to give: that effect is left out and the last
// row's result is answered.
class StingyEffect : public AAX_EffectDescriptor {
 public:
  // Each flag set to false makes the matching New call answer null; set to true, the call goes on
  // to the base class.
  StingyEffect(bool components, bool maps) : mComponents(components), mMaps(maps) {}
  AAX_ComponentDescriptor* NewComponentDescriptor() override {
    return mComponents ? AAX_EffectDescriptor::NewComponentDescriptor() : nullptr;
  }
  AAX_PropertyMap* NewPropertyMap() override {
    return mMaps ? AAX_EffectDescriptor::NewPropertyMap() : nullptr;
  }

 private:
  bool mComponents, mMaps;
};

// Hands out effects that withhold descriptors. The collection owns them through mMade, so the raw
// pointers it gives stay valid as long as it lives, whether or not the effect is ever added.
class StingyCollection : public AAX_Collection {
 public:
  StingyCollection(bool components, bool maps) : mComponents(components), mMaps(maps) {}
  AAX_EffectDescriptor* NewDescriptor() override {
    mMade.push_back(std::make_unique<StingyEffect>(mComponents, mMaps));
    return mMade.back().get();
  }

 private:
  bool mComponents, mMaps;
  // Held by pointer, so growing the vector does not move an effect already handed out.
  std::vector<std::unique_ptr<StingyEffect>> mMade;
};

// Leaves field declaration to the base class and refuses just the property map, which separates
// the two steps of describeComponent.
class MaplessComponent : public AAX_ComponentDescriptor {
 public:
  AAX_PropertyMap* NewPropertyMap() override { return nullptr; }
};

TEST(AAXDescriptions, MissingDescriptorsOrPropertyMapsAreRefused) {
  AAXEnvironment env;
  for (const auto& [components, maps] : {std::pair{false, true}, std::pair{true, false}}) {
    StingyCollection collection(components, maps);
    // The environment has a single named row, so its failure is the answer of the whole call. The
    // manufacturer's name is set all the same, but no half-described effect is added.
    EXPECT_EQ(AM_AAX::GetEffectDescriptions(&collection), AAX_ERROR_NULL_OBJECT);
    EXPECT_TRUE(collection.effects().empty());
    EXPECT_EQ(collection.manufacturerName(), "Qorv");
  }
  // A component without a property map has no render callback.
  MaplessComponent component;
  AM_AAX::describeComponent(AAX_STEM_FORMAT_STEREO, &component, 0);
  EXPECT_TRUE(component.processProcs().empty());
  // The nine fields are those of a complete component without side chain: a missing map costs the
  // render callback, not the declarations.
  EXPECT_EQ(component.fields().size(), 9u);
  EXPECT_EQ(AM_AAX::GetEffectDescriptions(nullptr), AAX_ERROR_NULL_OBJECT);
}

// The create callbacks make effect parameters of their own row.
TEST(AAXDescriptions, CreateCallbacksMakeTheirRowsEffectParameters) {
  AAXEnvironment env;
  // The callback passes ownership to its caller, so the result goes straight into a unique_ptr.
  std::unique_ptr<AAX_CEffectParameters> made(
      static_cast<AAX_CEffectParameters*>(AM_AAX::createCallback(0)()));
  auto* aax = dynamic_cast<AM_AAX_Parameters*>(made.get());
  ASSERT_NE(aax, nullptr);
  EXPECT_EQ(aax->pluginId(), kTsPr);
  // Creation makes no engine; the parameters know their row's id before they are initialised.
  EXPECT_EQ(aax->engine(), nullptr);
  // Sixteen callbacks exist, 0 to 15. The null for 16 is why the descriptions of later rows have
  // to fall back to callback 0.
  EXPECT_EQ(AM_AAX::createCallback(16), nullptr);
}

}  // namespace

}  // namespace
}  // namespace aax_descriptions_test_cpp
