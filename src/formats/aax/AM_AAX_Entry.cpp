/*
 * Answers the host's library-level calls by passing registration on to GetEffectDescriptions and
 * the unload question to the instance count of AM_AAX_Parameters.
 */
#include "AM_AAX_Entry.h"

#include "AM_AAX_Descriptions.h"
#include "AM_AAX_Parameters.h"
#include "AM_DebugLog.h"

AAX_Result ACFStartup() { return AAX_SUCCESS; }

AAX_Result ACFShutdown() { return AAX_SUCCESS; }

AAX_Result ACFRegisterPlugin(AAX_Collection* collection) {
  return AM_AAX::GetEffectDescriptions(collection);
}

AAX_Result ACFRegisterComponent(void** component) {
  if (component) *component = nullptr;
  return AAX_ERROR_NULL_OBJECT;
}

AAX_Result ACFGetClassFactory(std::uint32_t, void** factory) {
  if (factory) *factory = nullptr;
  return AAX_ERROR_NULL_OBJECT;
}

// The count runs from constructor to destructor, so an instance whose EffectInit failed still
// keeps the library loaded.
AAX_Result ACFCanUnloadNow() { return AM_AAX_Parameters::liveInstances() == 0 ? 0 : 1; }

AAX_Result ACFGetSDKVersion(std::uint64_t* version) {
  if (!version) return AAX_ERROR_NULL_OBJECT;
  *version = AM_AAX_LAYER_VERSION;
  return AAX_SUCCESS;
}
