#pragma once
// The base of a plug-in's effect parameters: the object the host makes per instance through the
// effect's create callback, and through which it initialises the instance, moves parameters,
// asks for chunks and custom data, posts coefficients and resets the render context's private
// data. A plug-in derives from it and overrides the hooks it serves; the defaults below answer
// what an instance without that feature answers.
//
// The host's order: Initialize (which runs the plug-in's EffectInit), any hooks, Uninitialize,
// delete.
//
// Thread: the host calls the hooks on threads of its choosing; the base takes no locks. The
// parameter manager is filled during Initialize and fixed afterwards.
#include <atomic>
#include <cstdint>

#include "AAX_ChunkRecord.h"
#include "AAX_Controller.h"
#include "AAX_IEffectParameters.h"
#include "AAX_ParameterManager.h"
#include "AAX_Types.h"

class AAX_CEffectParameters : public AAX_IEffectParameters {
 public:
  AAX_CEffectParameters() = default;
  ~AAX_CEffectParameters() override = default;
  AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
  AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

  // [host] Keeps the controller (owned by the host, alive until Uninitialize) and runs
  // EffectInit.
  AAX_Result Initialize(AAX_Controller* controller);
  // [host] Removes every parameter; the controller is forgotten.
  virtual AAX_Result Uninitialize();
  virtual AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, std::uint32_t size);
  // [any] The host moved a parameter: -20001 for an unknown id.
  virtual AAX_Result UpdateParameterNormalizedValue(const char* id, double value);
  // [any] The host asks for the render context's coefficients to be posted.
  virtual AAX_Result GenerateCoefficients() { return AAX_SUCCESS; }
  // [host] The host asks for a private-data field of the render context to be (re)filled.
  virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, std::uint32_t size);

  // Chunks. recordBytes: the bytes the host allocated for the record, header included.
  virtual AAX_Result GetNumberOfChunks(std::int32_t* count) const;
  virtual AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const;
  virtual AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size);
  virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_ChunkRecord* chunk, std::uint32_t recordBytes);
  virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_ChunkRecord* chunk,
                              std::uint32_t recordBytes);
  virtual AAX_Result CompareActiveChunk(const AAX_ChunkRecord* chunk, std::uint32_t recordBytes,
                                        bool* equal);

  // The custom-data channel between the plug-in's editor and its effect parameters. size: the
  // bytes at data.
  AAX_Result GetCustomData(AAX_CTypeID id, std::uint32_t size, void* data,
                           std::uint32_t* written) override;
  AAX_Result SetCustomData(AAX_CTypeID id, std::uint32_t size, const void* data) override;

  // The GUI's calls on parameters (AAX_IEffectParameters.h): through the parameter to the
  // host's automation sink; -20001 for an unknown id.
  AAX_Result SetParameterNormalizedValue(const char* id, double value) override;
  AAX_Result GetParameterNormalizedValue(const char* id, double* value) const override;
  AAX_Result TouchParameter(const char* id) override;
  AAX_Result ReleaseParameter(const char* id) override;

  AAX_ParameterManager& parameterManager() { return mParameterManager; }
  const AAX_ParameterManager& parameterManager() const { return mParameterManager; }
  // [any] The count of plug-in changes the host shows as "modified".
  std::int32_t numPlugInChanges() const { return mNumPlugInChanges.load(); }

 protected:
  // [host] The plug-in's own initialisation.
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }
  AAX_Controller* Controller() const { return mController; }
  void countPlugInChange() { mNumPlugInChanges.fetch_add(1); }

  AAX_ParameterManager mParameterManager;

 private:
  AAX_Controller* mController = nullptr;
  std::atomic<std::int32_t> mNumPlugInChanges{0};
};
