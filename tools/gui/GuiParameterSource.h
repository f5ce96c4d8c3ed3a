#pragma once
// Where trommelux-gui takes its parameters from: a parameter provider with the value access a
// format layer gives the editor (a pointer to each current value, a setter).
//
//  - GuiParamsFile reads a --params file, tokenised like GUI description lines (blanks and "="
//    separate, single quotes group, "//" and "/* */" comment):
//
//      module Filt 'Filter'
//      param Filt Cut 'Cutoff' 1 0 100 50 0.5 0x4     // TYPE MIN MAX DEFAULT [CURVE [FLAGS]]
//      param Filt Txt 'Text' 0x604 0 64 0             // a chunk: the maximum is its byte size
//
//    Modules get ids in file order and parameters indices in file order; TYPE and FLAGS are
//    decimal or 0x hex; CURVE is 0.5 and FLAGS 0 when left out; a chunk's value starts as zero
//    bytes. Its process description names the product "Trommelux". When the file names no module
//    "iCom", one is added after the file's parameters, with "iMSG", "iMSGt" and "MSGqd" over a
//    ring in memory as the engine's InterCom module has them: reading "iMSGt" takes the next
//    message out of the ring, "MSGqd" counts the waiting ones.
//  - GuiEngineSource is the product engine, engaged as the render host engages it.
//
// Thread: the driver's one thread.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AM_ChangedParameterSet.h"
#include "AM_IParameterProvider.h"
#include "ProcessDescription.h"

class HostSession;
struct HostEvents;

class GuiParameterSource : public AM_IParameterProvider {
 public:
  // The current value of a parameter: a float, or a chunk's bytes; null for an unknown index.
  virtual void* valuePointer(std::int32_t index) = 0;
  // A value set by the editor (a float, or a chunk's bytes of the parameter's size).
  virtual void setValueFrom(std::int32_t index, const void* value) = 0;
  virtual float curve(std::int32_t /*index*/) { return 0.5f; }
  virtual ProcessDescription processDescription() = 0;
  // A message of the engine to the editor, queued in the InterCom ring.
  virtual void postEngineMessage(const char* addressees, const char* subject, const char* body) = 0;
  // The engine's state text, as a preset saves it; empty for a source without an engine.
  virtual std::string stateText() { return {}; }
  // A state the editor hands on (a preset's whole file), read by the engine as a host's
  // program change reads it; false for a source without an engine or a refused text.
  virtual bool loadState(const char* /*text*/, std::int32_t /*size*/) { return false; }
  // Renders the events and `tailSeconds` after the last one at 48 kHz as a host does (the
  // engine's held notes and settings go on from the last render); false without an engine.
  virtual bool render(const HostEvents& /*events*/, double /*tailSeconds*/,
                      std::vector<float>& /*left*/, std::vector<float>& /*right*/) {
    return false;
  }
  // Renders a note list (HostEvents.h: "start:key:velocity:length,...") and `seconds` after its
  // last event, appending the left output to `left`; `step` runs after every 25 ms of audio or
  // less (the editor's timer step, as a host's UI thread runs beside its audio thread). False
  // with a reason for a source without an engine or a malformed list.
  virtual bool play(const std::string& /*notes*/, double /*seconds*/,
                    const std::function<void()>& /*step*/, std::vector<float>& /*left*/,
                    std::string& error) {
    error = "play needs the engine (--engine)";
    return false;
  }
  // The engine's sample rate; 0 without one.
  virtual double sampleRate() const { return 0.0; }
  // Calls fn(index) for each parameter the engine changed on its own since the last call (a
  // learnt controller), as a format layer hears of them; none for a source without an engine.
  virtual void takeEngineChanges(const std::function<void(std::int32_t)>& /*fn*/) {}
};

class GuiParamsFile final : public GuiParameterSource {
 public:
  // The largest chunk a params file may declare.
  static constexpr std::int32_t kMaxChunkBytes = 1 << 24;

  // Null with a message ("FILE line N: ...") when the file cannot be read or a line is wrong.
  static std::unique_ptr<GuiParamsFile> read(const std::filesystem::path& path, std::string& error);

  const ParameterInfo* getParameterInfo(std::int32_t index, bool automatable) override;
  std::int32_t getNumParameters(bool automatable) override;
  std::int32_t getNumAllParameters() override { return std::int32_t(mRecords.size()); }
  std::int32_t getNumModuleInfos() override { return std::int32_t(mModules.size()); }
  const AM_ModuleDescription* findModuleInfo(const char* name) override;
  const AM_ModuleDescription* getModuleInfo(std::int32_t index) override;
  float getParameterValue(std::int32_t index, bool automatable) override;
  void setParameterValue(std::int32_t index, float value, bool automatable) override;

  void* valuePointer(std::int32_t index) override;
  void setValueFrom(std::int32_t index, const void* value) override;
  float curve(std::int32_t index) override;
  ProcessDescription processDescription() override;
  void postEngineMessage(const char* addressees, const char* subject, const char* body) override;

 private:
  // The InterCom module "iCom" of a file that names none.
  void addInterCom();
  void addRecord(ParameterInfo record, float value, float curve);
  std::int32_t internalIndex(std::int32_t index, bool automatable) const;

  std::vector<AM_ModuleDescription> mModules;
  std::vector<ParameterInfo> mRecords;
  std::vector<float> mValues;
  std::vector<float> mCurves;
  std::vector<std::vector<unsigned char>> mChunks;  // empty for non-chunk parameters
  std::vector<std::int32_t> mAutomatable;           // automatable index -> index
  // The InterCom ring (guarded by the engine's ring lock, as the engine's is).
  std::int32_t mQueuedIndex = -1, mNextIndex = -1;
  std::deque<std::string> mRing;
  std::string mTaken;  // the text "iMSGt" handed out last
};

class GuiEngineSource final : public GuiParameterSource {
 public:
  GuiEngineSource();
  ~GuiEngineSource() override;

  const ParameterInfo* getParameterInfo(std::int32_t index, bool automatable) override;
  std::int32_t getNumParameters(bool automatable) override;
  std::int32_t getNumAllParameters() override;
  std::int32_t getNumModuleInfos() override;
  const AM_ModuleDescription* findModuleInfo(const char* name) override;
  const AM_ModuleDescription* getModuleInfo(std::int32_t index) override;
  float getParameterValue(std::int32_t index, bool automatable) override;
  void setParameterValue(std::int32_t index, float value, bool automatable) override;
  const char* getValueStringForValue(std::int32_t index, float value, bool automatable) override;
  void setEditorOpen(bool open) override;

  void* valuePointer(std::int32_t index) override;
  void setValueFrom(std::int32_t index, const void* value) override;
  ProcessDescription processDescription() override;
  void postEngineMessage(const char* addressees, const char* subject, const char* body) override;
  std::string stateText() override;
  bool loadState(const char* text, std::int32_t size) override;
  bool render(const HostEvents& events, double tailSeconds, std::vector<float>& left,
              std::vector<float>& right) override;
  bool play(const std::string& notes, double seconds, const std::function<void()>& step,
            std::vector<float>& left, std::string& error) override;
  double sampleRate() const override;
  void takeEngineChanges(const std::function<void(std::int32_t)>& fn) override;
  // The render host's session over the engine (the benches and thread tests drive it).
  HostSession& session() { return *mSession; }

 private:
  static void engineNotice(std::int32_t type, std::uint32_t value, void* user);

  std::unique_ptr<HostSession> mSession;
  AM_ChangedParameterSet mChanged;  // marked by the engine's notices, from any thread
  std::vector<float> mValueCache;   // the engine's floats, as the editor reads them
};
