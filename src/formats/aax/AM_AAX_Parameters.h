#pragma once
// AM_AAX_Parameters: the AAX side of one plug-in instance. The host makes it through the create
// callback of a plug-in definition row (AM_AAX_Descriptions.h); its EffectInit builds and
// engages the instance's engine and declares the master bypass and every host-automatable,
// non-meter engine parameter as AAX parameters. It then passes host parameter moves to the
// engine and engine changes back to the host, keeps the whole state in one chunk 'Qorv'
// (AM_AAX_Chunk.h), reports the latency, hands the engine's address to the render callback
// through the render context's private data, and answers the editor through the custom-data
// channel.
//
// AAX parameters: position 0 is "MasterBypassID"; each engine parameter's id is its automatable
// index in lower-case hexadecimal ("0", "1a", "ff").
//
// The engine is made by the engine factory the library installs (the product's engine; tests
// install their own product).
//
// Thread: the host calls the hooks on threads of its choosing [host]/[any]; the engine's host
// callback runs on the thread from which the engine reports (parameter changes on the setting
// thread, latency from the timer). No hook lets an exception out.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AAX_CEffectParameters.h"
#include "AM_AAX_EditorLink.h"
#include "AM_AudioMan.h"

struct PluginDefinition;

class AM_AAX_Parameters : public AAX_CEffectParameters {
 public:
  // Custom-data ids; any other id is an internal parameter index.
  static constexpr AAX_CTypeID k_PropertySize = 1000000;
  static constexpr AAX_CTypeID k_ParamInfoList = 1000001;
  static constexpr AAX_CTypeID k_ModuleList = 1000002;
  static constexpr AAX_CTypeID k_ValueString = 1000003;
  static constexpr AAX_CTypeID k_ProcessDescription = 1000004;
  static constexpr AAX_CTypeID k_State = 1000005;
  static constexpr AAX_CTypeID k_ViewInterface = 1000006;
  static constexpr AAX_CTypeID k_AudioMan = 1000007;
  static constexpr AAX_CTypeID k_ProcessID = 1000008;
  // The k_ValueString record: parameter index, value, text.
  struct ValueStringRecord {
    std::int32_t index;
    float value;
    char text[32];
  };
  static_assert(sizeof(ValueStringRecord) == 40);

  static constexpr const char* kBypassId = "MasterBypassID";
  static constexpr std::uint32_t kSampleDelayLength = 4096;

  // Makes the engine of a plug-in id; null when it cannot.
  using EngineFactory = AM_AudioMan* (*)(std::uint32_t pluginId);
  // [host] Installed once by the library (null removes it).
  static void setEngineFactory(EngineFactory factory);

  // [any] Instances made and not yet deleted, in the whole process.
  static std::int32_t liveInstances();

  // [host] For definition row `row` (0 .. 31).
  explicit AM_AAX_Parameters(std::int32_t row);
  ~AM_AAX_Parameters() override;

  AAX_Result Uninitialize() override;
  AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, std::uint32_t size) override;
  AAX_Result UpdateParameterNormalizedValue(const char* id, double value) override;
  AAX_Result GenerateCoefficients() override;
  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, std::uint32_t size) override;
  AAX_Result GetNumberOfChunks(std::int32_t* count) const override;
  AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const override;
  AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) override;
  AAX_Result GetChunk(AAX_CTypeID id, AAX_ChunkRecord* chunk, std::uint32_t recordBytes) override;
  AAX_Result SetChunk(AAX_CTypeID id, const AAX_ChunkRecord* chunk,
                      std::uint32_t recordBytes) override;
  AAX_Result CompareActiveChunk(const AAX_ChunkRecord* chunk, std::uint32_t recordBytes,
                                bool* equal) override;
  AAX_Result GetCustomData(AAX_CTypeID id, std::uint32_t size, void* data,
                           std::uint32_t* written) override;
  AAX_Result SetCustomData(AAX_CTypeID id, std::uint32_t size, const void* data) override;

  // [any] Sets every engine parameter's AAX parameter from the engine's value; the host hears
  // them as automation.
  void UpdateParametersInHost();
  // [any] Tells the host the engine's latency in samples.
  void reportLatency();
  // The engine's host callback (user data: the AM_AAX_Parameters).
  static void hostCallback(std::int32_t type, std::uint32_t value, void* userData);

  // The AAX parameter id of an automatable index (lower-case hexadecimal, no leading zeros).
  static std::string makeAAXParamID(std::int32_t automatableIndex);
  // The automatable index of an id: its leading hexadecimal digits; 0 without any.
  static std::int32_t automatableIndexOfID(const char* id);

  AM_AudioMan* engine() const { return mEngine; }
  std::uint32_t pluginId() const { return mPluginId; }
  std::int32_t changeCount() const { return mChangeCount.load(); }
  bool bypassChanged() const { return mBypassChanged.load(); }
  AM_AAX_EditorLink* editorLink() const { return mEditorLink.load(); }

 protected:
  AAX_Result EffectInit() override;

 private:
  void declareParameters();
  // The AAX parameter of an automatable index, or null.
  AAX_IParameter* parameterOf(std::int32_t automatableIndex) const;
  void setHostValue(std::int32_t automatableIndex);
  void fillSampleRate();
  std::uint32_t propertySize(std::int32_t asked);
  bool readValueString(std::uint32_t size, void* data, std::uint32_t* written);
  AAX_Result parameterData(std::int32_t index, std::uint32_t size, void* data,
                           std::uint32_t* written);
  AAX_Result setParameterData(std::int32_t index, std::uint32_t size, const void* data);

  const PluginDefinition* mRow = nullptr;
  std::int32_t mRowIndex = 0;
  std::string mBypassId;
  std::atomic<bool> mBypassChanged{false};
  std::uint32_t mPluginId = 0;
  AM_AudioMan* mEngine = nullptr;
  std::atomic<std::int32_t> mChangeCount{0};
  // The state text and its length of the last chunk size query, taken by the next GetChunk.
  AM_StateText takeChunkState(std::int32_t& length);
  // The state texts of the last k_State and chunk size queries, and their lengths.
  std::mutex mCacheLock;
  AM_StateText mCachedState;
  std::int32_t mCachedLength = 0;
  AM_StateText mChunkState;
  std::int32_t mChunkLength = 0;
  // The registered editor, and the notices to it in progress (an unregistration waits for
  // them to end).
  std::atomic<AM_AAX_EditorLink*> mEditorLink{nullptr};
  std::atomic<std::int32_t> mEditorNotices{0};
  template <class F>
  void noticeToEditor(F&& notice);
  void setEditorLink(AM_AAX_EditorLink* link);
  // Automatable index -> its AAX parameter (null for meters); fixed once mDeclared is set.
  std::vector<AAX_IParameter*> mByAutomatable;
  std::atomic<bool> mDeclared{false};
};
