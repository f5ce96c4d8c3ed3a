/*
 * Supplies the default behaviour for an instance that saves no state and carries no custom data,
 * and routes parameter calls by id through the parameter manager. A GUI move goes through the
 * parameter to its automation sink; the host's own move is stored without telling the sink, so the
 * two cannot echo each other endlessly. Only the host's move raises the change count.
 */
#include "AAX_CEffectParameters.h"

AAX_Result AAX_CEffectParameters::Initialize(AAX_Controller* controller) {
  // Stored before EffectInit runs, so that an override can already use Controller(); EffectInit's
  // result becomes the result of the whole call.
  mController = controller;
  return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize() {
  // An override that still needs its parameters or Controller() must finish with them before
  // calling this.
  mParameterManager.RemoveAll();
  mController = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::NotificationReceived(AAX_CTypeID, const void*, std::uint32_t) {
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(const char* id, double value) {
  AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  parameter->SetNormalizedValue(value);
  // Counts for each known id, even when the value equals the one already held.
  countPlugInChange();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void*, std::uint32_t) {
  return AAX_ERROR_INVALID_FIELD_INDEX;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(std::int32_t* count) const {
  if (!count) return AAX_ERROR_NULL_OBJECT;
  *count = 0;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(std::int32_t, AAX_CTypeID*) const {
  // With a count of zero no index is valid.
  return AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID, std::uint32_t* size) {
  if (size) *size = 0;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID, AAX_ChunkRecord*, std::uint32_t) {
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID, const AAX_ChunkRecord*, std::uint32_t) {
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_ChunkRecord*, std::uint32_t, bool*) {
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetCustomData(AAX_CTypeID, std::uint32_t, void*,
                                                std::uint32_t* written) {
  // Zero tells the caller that nothing was put into its buffer.
  if (written) *written = 0;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetCustomData(AAX_CTypeID, std::uint32_t, const void*) {
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(const char* id, double value) {
  AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  // The parameter clamps and stores the value before the sink hears it: 1.2 is held and reported
  // as 1.0.
  parameter->RequestNormalizedValue(value);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(const char* id, double* value) const {
  if (!value) return AAX_ERROR_NULL_OBJECT;
  const AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
  // On either error *value keeps what the caller had in it.
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  *value = parameter->GetNormalizedValue();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::TouchParameter(const char* id) {
  AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  parameter->Touch();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(const char* id) {
  AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  parameter->Release();
  return AAX_SUCCESS;
}
