/*
 * Builds and looks up the records a library fills while it registers. A collection owns its effect
 * descriptors, and these own the component descriptors and property maps they make, each held by
 * unique_ptr so that the raw pointers handed out survive growth of the lists. What is finally read
 * is separate: components, render callbacks and meters are stored as copies, while an effect is
 * stored as a pointer to its descriptor.
 */
#include "AAX_Descriptions.h"

namespace {

AAX_FieldDeclaration declaration(AAX_FieldDeclaration::Kind kind, AAX_CFieldIndex field) {
  AAX_FieldDeclaration d;
  d.kind = kind;
  d.field = field;
  return d;
}

}  // namespace

bool AAX_PropertyMap::GetProperty(std::int32_t id, std::int32_t* value) const {
  // Searches from the back so that the latest addition wins: after (7, 1) and (7, 2), id 7 gives
  // 2, though properties() still lists both. A null value pointer just tests for presence.
  for (auto it = mProperties.rbegin(); it != mProperties.rend(); ++it) {
    if (it->first != id) continue;
    if (value) *value = it->second;
    return true;
  }
  return false;
}

void AAX_ComponentDescriptor::Clear() {
  // The property maps made here are kept, so pointers from NewPropertyMap stay valid, along with
  // the properties already in them.
  mFields.clear();
  mProcs.clear();
}

void AAX_ComponentDescriptor::AddAudioIn(AAX_CFieldIndex field) {
  mFields.push_back(declaration(AAX_FieldDeclaration::Kind::AudioIn, field));
}
void AAX_ComponentDescriptor::AddAudioOut(AAX_CFieldIndex field) {
  mFields.push_back(declaration(AAX_FieldDeclaration::Kind::AudioOut, field));
}
void AAX_ComponentDescriptor::AddAudioBufferLength(AAX_CFieldIndex field) {
  mFields.push_back(declaration(AAX_FieldDeclaration::Kind::BufferLength, field));
}
void AAX_ComponentDescriptor::AddSideChainIn(AAX_CFieldIndex field) {
  mFields.push_back(declaration(AAX_FieldDeclaration::Kind::SideChainIn, field));
}

void AAX_ComponentDescriptor::AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* ids,
                                        std::uint32_t count) {
  AAX_FieldDeclaration d = declaration(AAX_FieldDeclaration::Kind::Meters, field);
  // The ids are copied, so the caller's array may go away; with null ids the field is still
  // declared, with an empty list.
  if (ids) d.meterIds.assign(ids, ids + count);
  mFields.push_back(std::move(d));
}

void AAX_ComponentDescriptor::AddDataInPort(AAX_CFieldIndex field, std::uint32_t size,
                                            std::int32_t portType) {
  AAX_FieldDeclaration d = declaration(AAX_FieldDeclaration::Kind::DataInPort, field);
  d.size = std::int32_t(size);
  d.type = portType;
  mFields.push_back(std::move(d));
}

void AAX_ComponentDescriptor::AddMIDINode(AAX_CFieldIndex field, std::int32_t nodeType,
                                          const char* name, std::uint32_t channelMask) {
  AAX_FieldDeclaration d = declaration(AAX_FieldDeclaration::Kind::MidiNode, field);
  d.type = nodeType;
  d.name = name ? name : "";
  d.channelMask = channelMask;
  mFields.push_back(std::move(d));
}

void AAX_ComponentDescriptor::AddPrivateData(AAX_CFieldIndex field, std::int32_t size,
                                             std::int32_t options) {
  AAX_FieldDeclaration d = declaration(AAX_FieldDeclaration::Kind::PrivateData, field);
  d.size = size;
  // The options share the type member, whose meaning therefore depends on the kind.
  d.type = options;
  mFields.push_back(std::move(d));
}

AAX_PropertyMap* AAX_ComponentDescriptor::NewPropertyMap() {
  mMaps.push_back(std::make_unique<AAX_PropertyMap>());
  return mMaps.back().get();
}

void AAX_ComponentDescriptor::AddProcessProc_Native(AAX_RenderProc proc,
                                                    const AAX_PropertyMap* properties) {
  // Later changes to the caller's map do not reach this record; null stands for an empty map.
  mProcs.push_back({proc, properties ? *properties : AAX_PropertyMap()});
}

const AAX_FieldDeclaration* AAX_ComponentDescriptor::field(AAX_CFieldIndex index) const {
  // The first declaration of an index wins. The result points into mFields, so adding a field or
  // calling Clear invalidates it.
  for (const auto& d : mFields)
    if (d.field == index) return &d;
  return nullptr;
}

AAX_ComponentDescriptor* AAX_EffectDescriptor::NewComponentDescriptor() {
  // Making a component does not list it: it appears in components() only once AddComponent has
  // copied it.
  mMadeComponents.push_back(std::make_unique<AAX_ComponentDescriptor>());
  return mMadeComponents.back().get();
}

AAX_PropertyMap* AAX_EffectDescriptor::NewPropertyMap() {
  mMaps.push_back(std::make_unique<AAX_PropertyMap>());
  return mMaps.back().get();
}

void AAX_EffectDescriptor::AddComponent(const AAX_ComponentDescriptor* component) {
  if (!component) return;
  AAX_ComponentDescriptor& added = mComponents.emplace_back();
  // The maps stay behind with the source, as their unique_ptrs cannot be copied and each callback
  // record already holds its own properties.
  added.mFields = component->mFields;
  added.mProcs = component->mProcs;
}

AAX_CreateProc AAX_EffectDescriptor::procPtr(std::int32_t procId) const {
  // Unlike GetProperty, the first callback added under a number wins here.
  for (const auto& [id, proc] : mProcPtrs)
    if (id == procId) return proc;
  return nullptr;
}

void AAX_EffectDescriptor::AddMeterDescription(AAX_CTypeID id, const char* name,
                                               const AAX_PropertyMap* properties) {
  mMeters.push_back({id, name ? name : "", properties ? *properties : AAX_PropertyMap()});
}

AAX_EffectDescriptor* AAX_Collection::NewDescriptor() {
  mDescriptors.push_back(std::make_unique<AAX_EffectDescriptor>());
  return mDescriptors.back().get();
}

AAX_Result AAX_Collection::AddEffect(const char* effectId, AAX_EffectDescriptor* descriptor) {
  if (!effectId || !descriptor) return AAX_ERROR_NULL_OBJECT;
  // Ids compare as text, case included; a refused effect leaves the list unchanged.
  for (const auto& [id, d] : mEffects)
    if (id == effectId) return AAX_ERROR_INVALID_PARAMETER_ID;
  // The id is copied but the descriptor is not, so what the library adds to it afterwards still
  // shows through effects(). It must outlive this entry.
  mEffects.emplace_back(effectId, descriptor);
  return AAX_SUCCESS;
}
