// The AAX-shaped layer: parameter tapers and texts, the two directions of a parameter's value,
// the parameter manager's look-ups, and descriptions that keep what a plug-in declared even when
// it reuses one component descriptor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "AAX_CEffectParameters.h"
#include "AAX_CParameter.h"
#include "AAX_Descriptions.h"
#include "AAX_Midi.h"
#include "AAX_ParameterManager.h"

namespace {

// Records what the plug-in side sends to the host, as id and normalized value in order of arrival.
struct Sink : AAX_AutomationSink {
  void parameterSetByPlugIn(const std::string& id, double normalized) override {
    sets.emplace_back(id, normalized);
  }
  std::vector<std::pair<std::string, double>> sets;
};

TEST(AAXParameters, TapersMapTheRangeBothWays) {
  // Real value = minimum + normalized * width: -1 + 0.75 * 2 = 0.5. Backwards, (0 + 1) / 2 = 0.5,
  // and 7 would give 4 without the clamp.
  const AAX_CLinearTaperDelegate<float> f(-1.f, 1.f);
  EXPECT_FLOAT_EQ(f.normalizedToReal(0.0), -1.f);
  EXPECT_FLOAT_EQ(f.normalizedToReal(0.75), 0.5f);
  EXPECT_DOUBLE_EQ(f.realToNormalized(0.f), 0.5);
  EXPECT_DOUBLE_EQ(f.realToNormalized(7.f), 1.0);  // clamped
  const AAX_CLinearTaperDelegate<std::int32_t> i(0, 3);
  EXPECT_EQ(i.normalizedToReal(0.5), 2);  // 1.5 rounds up
  // 0.49 * 3 = 1.47 goes to the nearer integer, 1.
  EXPECT_EQ(i.normalizedToReal(0.49), 1);
  // Normalized input is bounded as well: -3 counts as 0 and gives the minimum.
  EXPECT_EQ(i.normalizedToReal(-3.0), 0);
  // A range of one value: no division by zero.
  const AAX_CLinearTaperDelegate<float> single(5.f, 5.f);
  EXPECT_DOUBLE_EQ(single.realToNormalized(5.f), 0.0);
  EXPECT_FLOAT_EQ(single.normalizedToReal(1.0), 5.f);
  const AAX_CBinaryTaperDelegate b;
  // The switch point 0.5 itself belongs to true.
  EXPECT_FALSE(b.normalizedToReal(0.49));
  EXPECT_TRUE(b.normalizedToReal(0.5));
}

TEST(AAXParameters, DisplayTexts) {
  AAX_CParameter<bool> bypass("MasterBypassID", "Master Bypass", false, AAX_CBinaryTaperDelegate(),
                              AAX_CBinaryDisplayDelegate("bypass", "on"), true);
  // The display delegate takes the text for false first, then the one for true.
  EXPECT_EQ(bypass.ValueText(), "bypass");
  bypass.SetNormalizedValue(1.0);
  EXPECT_EQ(bypass.ValueText(), "on");
  AAX_CParameter<float> f("0", "F", 0.25f, AAX_CLinearTaperDelegate<float>(0.f, 1.f),
                          AAX_CNumberDisplayDelegate<float>(2), true);
  EXPECT_EQ(f.ValueText(), "0.25");
  AAX_CParameter<std::int32_t> i("1", "I", 2, AAX_CLinearTaperDelegate<std::int32_t>(0, 3),
                                 AAX_CNumberDisplayDelegate<std::int32_t>(2), true);
  // The precision of 2 that gave "0.25" above adds no decimals to an integer.
  EXPECT_EQ(i.ValueText(), "2");
}

// The host's moves are not echoed back to it; the plug-in's sets reach it as automation, and
// only through the parameter's own type.
TEST(AAXParameters, PlugInSetsReachTheHostAndHostMovesDoNot) {
  // Declared before the manager, which is given its address, so that the sink is destroyed last.
  Sink sink;
  AAX_ParameterManager manager;
  manager.SetAutomationSink(&sink);
  ASSERT_TRUE(manager.AddParameter(
      new AAX_CParameter<std::int32_t>("a", "A", 1, AAX_CLinearTaperDelegate<std::int32_t>(0, 4),
                                       AAX_CNumberDisplayDelegate<std::int32_t>(2), true)));
  AAX_IParameter* p = manager.GetParameterByID("a");
  ASSERT_NE(p, nullptr);
  // The default 1 in the range 0 to 4 is 1 / 4 = 0.25.
  EXPECT_DOUBLE_EQ(p->GetNormalizedDefaultValue(), 0.25);
  // This is the host's direction: 0.5 * 4 sets the value to 2 and the sink hears nothing.
  p->SetNormalizedValue(0.5);
  EXPECT_TRUE(sink.sets.empty());
  std::int32_t v = -1;
  ASSERT_TRUE(p->GetValueAsInt32(&v));
  EXPECT_EQ(v, 2);
  float f = 0.f;
  // The parameter holds an int32, so the float getter and setter answer false instead of
  // converting.
  EXPECT_FALSE(p->GetValueAsFloat(&f));
  EXPECT_FALSE(p->SetValueWithFloat(1.f));
  EXPECT_TRUE(p->SetValueWithInt32(4));
  // One entry proves that the refused float set sent nothing. The sink gets the normalized value,
  // 4 / 4 = 1.0, not the real 4.
  ASSERT_EQ(sink.sets.size(), 1u);
  EXPECT_EQ(sink.sets[0], (std::pair<std::string, double>("a", 1.0)));
}

// Positions follow the order of adding. A refused parameter takes no position, so the count stays
// 2 after the duplicate and the null.
TEST(AAXParameters, ManagerFindsByPositionAndIdAndRefusesDuplicates) {
  AAX_ParameterManager manager;
  auto make = [](const char* id) {
    return new AAX_CParameter<float>(id, id, 0.f, AAX_CLinearTaperDelegate<float>(0.f, 1.f),
                                     AAX_CNumberDisplayDelegate<float>(2), true);
  };
  EXPECT_TRUE(manager.AddParameter(make("x")));
  EXPECT_TRUE(manager.AddParameter(make("y")));
  EXPECT_FALSE(manager.AddParameter(make("x")));
  EXPECT_FALSE(manager.AddParameter(nullptr));
  EXPECT_EQ(manager.NumParameters(), 2);
  EXPECT_EQ(manager.GetParameter(1)->Identifier(), "y");
  // Position 2 is one past the end; positions out of range and unknown or null ids answer null, so
  // callers must check before use.
  EXPECT_EQ(manager.GetParameter(2), nullptr);
  EXPECT_EQ(manager.GetParameter(-1), nullptr);
  EXPECT_EQ(manager.GetParameterByID("z"), nullptr);
  EXPECT_EQ(manager.GetParameterByID(nullptr), nullptr);
}

// The base class has no parameters, fields or chunks of its own, so each request is answered with
// the error code for its kind.
TEST(AAXEffectParameters, BaseAnswersUnknownIdsAndFields) {
  AAX_CEffectParameters base;
  EXPECT_EQ(base.UpdateParameterNormalizedValue("nope", 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
  // The refused update above is not counted as a change.
  EXPECT_EQ(base.numPlugInChanges(), 0);
  std::uint64_t block = 0;
  EXPECT_EQ(base.ResetFieldData(4, &block, 8), AAX_ERROR_INVALID_FIELD_INDEX);
  AAX_CTypeID id = 0;
  EXPECT_EQ(base.GetChunkIDFromIndex(0, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
}

// Only its address is needed, as a process procedure to register; the test never calls it.
void render(void* const[], const void*) {}

// A plug-in clears and refills one component descriptor per component: what was added stays.
TEST(AAXDescriptions, ComponentsAreKeptAsAddedAndPropertiesInOrder) {
  AAX_Collection collection;
  AAX_EffectDescriptor* effect = collection.NewDescriptor();
  AAX_ComponentDescriptor* component = effect->NewComponentDescriptor();
  component->AddAudioIn(5);
  const AAX_CTypeID meters[] = {AAX_fourCharCode("Min "), AAX_fourCharCode("MdsO")};
  component->AddMeters(8, meters, 2);
  component->AddMIDINode(1, AAX_MIDI_NODE_LOCAL_INPUT, "X MIDI In", 0xffff);
  AAX_PropertyMap* map = component->NewPropertyMap();
  map->AddProperty(11, 7);
  map->AddProperty(13, 9);
  component->AddProcessProc_Native(&render, map);
  // The effect keeps a copy of the descriptor's present state, so the same object can be cleared
  // and refilled without touching what was added.
  effect->AddComponent(component);
  component->Clear();
  component->AddAudioOut(6);
  effect->AddComponent(component);

  ASSERT_EQ(effect->components().size(), 2u);
  const AAX_ComponentDescriptor& first = effect->components()[0];
  // One field each for the audio input 5, the meters 8 and the MIDI node 1.
  ASSERT_EQ(first.fields().size(), 3u);
  ASSERT_NE(first.field(8), nullptr);
  EXPECT_EQ(first.field(8)->meterIds, std::vector<AAX_CTypeID>(meters, meters + 2));
  EXPECT_EQ(first.field(1)->name, "X MIDI In");
  ASSERT_EQ(first.processProcs().size(), 1u);
  // The properties are kept with the procedure in the order they were added, and outlast the
  // Clear() of the descriptor that made the map.
  EXPECT_EQ(first.processProcs()[0].properties.properties(),
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{11, 7}, {13, 9}}));
  // Just the audio output 6: Clear() removed the earlier fields and the process procedure too, so
  // nothing leaks into the second component.
  EXPECT_EQ(effect->components()[1].fields().size(), 1u);
  EXPECT_EQ(effect->components()[1].processProcs().size(), 0u);

  EXPECT_EQ(collection.AddEffect("e", effect), AAX_SUCCESS);
  // An effect id can be added once; the second attempt fails and leaves the collection at one
  // effect.
  EXPECT_NE(collection.AddEffect("e", effect), AAX_SUCCESS);
  EXPECT_EQ(collection.effects().size(), 1u);
}

}  // namespace
