/*
 * Builds the descriptions a host receives at registration from the plug-in definition table.
 * GetEffectDescriptions walks the rows, describeEffect fills one effect descriptor per row, and
 * describeComponent runs twice on one reused component descriptor, mono first and stereo second. A
 * compile-time table of template instances gives each row its own create function. The ports and
 * fields declared here have to agree with AM_AAX_Parameters, which posts the bypass packet to port
 * 0 and writes the engine's address into field 4.
 */
#include "AM_AAX_Descriptions.h"

#include <array>
#include <cstdio>
#include <utility>

#include "AM_AAX_EffectGUI_Win.h"
#include "AM_AAX_Parameters.h"
#include "AM_AAX_Render.h"
#include "AM_AAX_RenderContext.h"
#include "AM_DebugLog.h"
#include "AM_EntryGuard.h"
#include "AM_PluginDefinition.h"

namespace AM_AAX {
namespace {

// A create procedure gets no argument that could name the row, so the row number is compiled in
// and each K is a separate function. The cast to AAX_CEffectParameters has to come before the
// pointer becomes void*, since a void* carries no type and the receiver can only turn it back into
// that same base.
template <std::int32_t K>
void* createEffectParameters() {
  return AM_STD::guardedCall(
      "AAX create",
      []() -> void* {
        AM_STD::debugPrintf("Create %d", K);
        return static_cast<AAX_CEffectParameters*>(new AM_AAX_Parameters(K));
      },
      static_cast<void*>(nullptr));
}

// Entry k is the instance for row k: the sequence 0 to 15 expands to createEffectParameters<0> up
// to createEffectParameters<15>.
template <std::size_t... K>
constexpr std::array<AAX_CreateProc, sizeof...(K)> createTable(std::index_sequence<K...>) {
  return {&createEffectParameters<std::int32_t(K)>...};
}
constexpr auto kCreateTable = createTable(std::make_index_sequence<kCreateCallbacks>());

struct MeterRow {
  AAX_CTypeID id;
  const char* name;
  std::int32_t type;
};
// Meters are described once per effect, so the mono pair and the stereo four stand together here.
// An id used in kMonoMeters or kStereoMeters needs a row in this table, or it goes to the host
// without a name and type.
constexpr MeterRow kMeters[] = {
    {AAX_fourCharCode("Min "), "Input", AAX_METER_TYPE_INPUT},
    {AAX_fourCharCode("MinL"), "LeftIn", AAX_METER_TYPE_INPUT},
    {AAX_fourCharCode("MinR"), "RightIn", AAX_METER_TYPE_INPUT},
    {AAX_fourCharCode("MdsO"), "Output", AAX_METER_TYPE_OUTPUT},
    {AAX_fourCharCode("MdsL"), "LeftOut", AAX_METER_TYPE_OUTPUT},
    {AAX_fourCharCode("MdsR"), "RightOut", AAX_METER_TYPE_OUTPUT},
};
// A meter's place in these arrays is its place in the component's meter field: inputs before
// outputs, left before right.
constexpr AAX_CTypeID kMonoMeters[] = {AAX_fourCharCode("Min "), AAX_fourCharCode("MdsO")};
constexpr AAX_CTypeID kStereoMeters[] = {AAX_fourCharCode("MinL"), AAX_fourCharCode("MinR"),
                                         AAX_fourCharCode("MdsL"), AAX_fourCharCode("MdsR")};

}  // namespace

// Null for a row outside the table; describeEffect relies on that to notice it.
AAX_CreateProc createCallback(std::int32_t k) {
  return k >= 0 && k < kCreateCallbacks ? kCreateTable[std::size_t(k)] : nullptr;
}

std::uint32_t categoryOfKind(std::int32_t kind) {
  switch (kind) {
    case 0:
      return AAX_CATEGORY_SOFTWARE_GENERATOR;
    case 1:
      return AAX_CATEGORY_DELAY;
    case 2:
    case 7:
      return AAX_CATEGORY_MODULATION;
    case 3:
      return AAX_CATEGORY_REVERB;
    case 4:
    case 8:
      return AAX_CATEGORY_HARMONIC;
    case 5:
      return AAX_CATEGORY_EQ;
    case 6:
      return AAX_CATEGORY_DYNAMICS;
    default:
      return AAX_CATEGORY_NONE;
  }
}

// Maker "A" and name "B" give "com.A.B.aax.effect.id"; a null maker or name counts as empty, and
// snprintf ends the text at 159 characters.
std::string effectId(const PluginDefinition& row) {
  char text[160];
  std::snprintf(text, sizeof text, "com.%s.%s.aax.effect.id", row.makerName ? row.makerName : "",
                row.name ? row.name : "");
  return text;
}

void describeComponent(std::int32_t stemFormat, AAX_ComponentDescriptor* component,
                       std::int32_t rowIndex) {
  const PluginDefinition* row = AM_PluginDefinitions::row(rowIndex);
  if (!component || !row) return;
  const bool stereo = stemFormat == AAX_STEM_FORMAT_STEREO;
  const bool sideChain = row->inputBusses == 2;
  component->AddAudioIn(AM_AAX_Field::kInputs);
  component->AddAudioOut(AM_AAX_Field::kOutputs);
  component->AddAudioBufferLength(AM_AAX_Field::kBufferLength);
  if (sideChain) component->AddSideChainIn(AM_AAX_Field::kSideChain);
  if (stereo)
    component->AddMeters(AM_AAX_Field::kMeters, kStereoMeters, 4);
  else
    component->AddMeters(AM_AAX_Field::kMeters, kMonoMeters, 2);
  // The port is as wide as the 32-bit packet that AM_AAX_Parameters::GenerateCoefficients posts,
  // so the two sizes have to change together.
  component->AddDataInPort(AM_AAX_Field::kBypass, sizeof(std::int32_t),
                           AAX_DATA_PORT_TYPE_BUFFERED);
  char name[128];
  std::snprintf(name, sizeof name, "%s MIDI In", row->name);
  // The mask 0xffff lets all 16 MIDI channels through.
  component->AddMIDINode(AM_AAX_Field::kMidiIn, AAX_MIDI_NODE_LOCAL_INPUT, name, 0xffff);
  std::snprintf(name, sizeof name, "%s MIDI Out", row->name);
  component->AddMIDINode(AM_AAX_Field::kMidiOut, AAX_MIDI_NODE_LOCAL_OUTPUT, name, 0xffff);
  std::snprintf(name, sizeof name, "%s MIDI Transport", row->name);
  component->AddMIDINode(AM_AAX_Field::kTransport, AAX_MIDI_NODE_TRANSPORT, name, 0xffff);
  AM_STD::debugPrintf("outDesc.AddPrivateData");
  // Room for one pointer per instance, filled by AM_AAX_Parameters::ResetFieldData.
  component->AddPrivateData(AM_AAX_Field::kPrivateData, sizeof(void*), 0);
  AM_STD::debugPrintf("/ outDesc.AddPrivateData");

  AAX_PropertyMap* properties = component->NewPropertyMap();
  if (!properties) return;
  const PluginDefinition* first = AM_PluginDefinitions::row(0);
  properties->AddProperty(AAX_PROPERTY_MANUFACTURER_ID, std::int32_t(row->aaxMakerId));
  // Row 0's id serves as the product code of every row, and GetChunk writes the same code into the
  // chunk header.
  properties->AddProperty(AAX_PROPERTY_PRODUCT_ID, std::int32_t(first->pluginId));
  properties->AddProperty(AAX_PROPERTY_INPUT_STEM_FORMAT, stemFormat);
  properties->AddProperty(AAX_PROPERTY_OUTPUT_STEM_FORMAT, stemFormat);
  properties->AddProperty(AAX_PROPERTY_CAN_BYPASS, 1);
  if (sideChain) properties->AddProperty(AAX_PROPERTY_SUPPORTS_SIDE_CHAIN, 1);
  // The mono and stereo components of a row need different native ids, so the stem format is added
  // in steps of 8: row id 1000 with a format value of 1 gives 1008.
  const auto nativeId = std::int32_t(row->pluginId + std::uint32_t(stemFormat) * 8u);
  AM_STD::debugPrintf("aax NativeID %d", nativeId);
  properties->AddProperty(AAX_PROPERTY_PLUGIN_ID_NATIVE, nativeId);
  component->AddProcessProc_Native(stereo ? &renderAudioStereo : &renderAudioMono, properties);
}

AAX_Result describeEffect(AAX_EffectDescriptor* effect, std::int32_t rowIndex) {
  const PluginDefinition* row = AM_PluginDefinitions::row(rowIndex);
  if (!effect || !row) return AAX_ERROR_NULL_OBJECT;
  AAX_ComponentDescriptor* component = effect->NewComponentDescriptor();
  if (!component) return AAX_ERROR_NULL_OBJECT;
  effect->AddName(row->name);
  AM_STD::debugPrintf("AAX processCategory %d", row->kind);
  effect->AddCategory(categoryOfKind(row->kind));

  // Clear empties the shared descriptor before each use; without the second call the stereo
  // component would carry the mono fields and ports as well.
  component->Clear();
  describeComponent(AAX_STEM_FORMAT_MONO, component, rowIndex);
  effect->AddComponent(component);
  component->Clear();
  describeComponent(AAX_STEM_FORMAT_STEREO, component, rowIndex);
  effect->AddComponent(component);

  AAX_CreateProc create = createCallback(rowIndex);
  if (!create) {
    AM_STD::debugPrintf("AAX: Invalid indexInPlugDef %d", rowIndex);
    create = createCallback(0);
  }
  // %X takes 32 bits, so only the low half of a 64-bit address is logged.
  AM_STD::debugPrintf("iProcPtr %X",
                      std::uint32_t(reinterpret_cast<std::uintptr_t>(create) & 0xFFFFFFFFu));
  effect->AddProcPtr(create, AAX_PROC_PTR_EFFECT_PARAMETERS);
  AM_STD::debugPrintf("Describing AM_AAX_EffectGUI_...");
  effect->AddProcPtr(&createEffectGUI, AAX_PROC_PTR_EFFECT_GUI);

  for (const MeterRow& meter : kMeters) {
    AAX_PropertyMap* properties = effect->NewPropertyMap();
    if (!properties) return AAX_ERROR_NULL_OBJECT;
    properties->AddProperty(AAX_PROPERTY_METER_TYPE, meter.type);
    properties->AddProperty(AAX_PROPERTY_METER_ORIENTATION, 0);
    effect->AddMeterDescription(meter.id, meter.name, properties);
  }
  return AAX_SUCCESS;
}

AAX_Result GetEffectDescriptions(AAX_Collection* collection) {
  return AM_STD::guardedCall(
      "AAX GetEffectDescriptions",
      [&]() -> AAX_Result {
        if (!collection) return AAX_ERROR_NULL_OBJECT;
        AM_STD::debugPrintf("GetEffectDescriptions()");
        AAX_Result result = AAX_SUCCESS;
        for (std::int32_t r = 0; r < AM_PluginDefinitions::kRows; ++r) {
          const PluginDefinition* row = AM_PluginDefinitions::row(r);
          // The first row without a name ends the walk, so the named rows have to stand together
          // from row 0 on.
          if (!row || !row->name || !row->name[0]) break;
          AAX_EffectDescriptor* effect = collection->NewDescriptor();
          result = effect ? describeEffect(effect, r) : AAX_ERROR_NULL_OBJECT;
          // A row that could not be described is not added, and the walk goes on with the next
          // one.
          if (result != AAX_SUCCESS) continue;
          const std::string id = effectId(*row);
          AM_STD::debugPrintf("%d - %s", r, id.c_str());
          collection->AddEffect(id.c_str(), effect);
        }
        const PluginDefinition* first = AM_PluginDefinitions::row(0);
        collection->SetManufacturerName(first && first->makerName ? first->makerName : "");
        collection->AddPackageName(first && first->name ? first->name : "");
        collection->SetPackageVersion(1);
        AM_STD::debugPrintf("GetEffectDescriptions() Done!");
        return result;
      },
      AAX_ERROR_NULL_OBJECT);
}

}  // namespace AM_AAX
