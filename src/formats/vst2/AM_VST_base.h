#pragma once
// AM_VST_base: the VST 2.4 effect of one plug-in instance. It owns one engine and turns every
// host call into engine calls: start-up and bus layout, speaker arrangements and pins, the audio
// block with its MIDI and transport, parameters (index and value scaling, names, labels, value
// texts), the state chunk with its "#pgm=" line, the one program's name, capability answers and
// vendor strings. It also receives the engine's host notifications (parameter, preset-name and
// latency changes) and passes them on to the host.
//
//   AM_VST_Edit* effect = new AM_VST_Edit(hostCallback, &createProductEngine, pluginId);
//   return effect->getAeffect();
//
// Parameter numbering towards the host: indices below 10000 are the engine's host-automatable
// parameters (published numbering); from 10000 on, index - 10000 in internal numbering (used to
// echo engine-side changes of parameters the host does not see). Host values are 0 to 1.
//
// Thread: processReplacing12001 and processEvents run on the host's audio thread [audio];
// setParameter on any host thread [any]; hostCallback on the thread that raised the notice
// (type 1 from MIDI controllers on the audio thread, types 2 and 3 on the engine's timer); the
// rest on the host's main thread [host]. The wrapper takes no lock of its own.
//
// The host is asked to refresh its display only from the host's own thread: a program name that
// a MIDI program change (audio thread) or the engine's timer brings is kept until the host's next
// dispatcher call from a thread other than the audio thread (effEditIdle, which hosts send while
// an editor is open, among them), and the name and the refresh happen there.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AM_ChangedParameterSet.h"
#include "AM_NameHandOver.h"
#include "AudioEffectX.h"

class AM_AudioMan;
class AM_VST_View_Interface;

class AM_VST_base : public vst2::AudioEffectX {
 public:
  // Makes the product's engine for a plug-in id (the entry's product; tests pass their own).
  using EngineFactory = AM_AudioMan* (*)(std::uint32_t pluginId);
  static constexpr std::int32_t kInternalIndexBase = 10000;
  static constexpr std::int32_t kBuildNumber = 12001;
  static constexpr std::int32_t kProgramNameSize = 64;
  // The transport fields asked for with each block.
  static constexpr vst2::VstInt32 kTimeInfoFilter =
      vst2::kVstTransportPlaying | vst2::kVstTransportCycleActive | vst2::kVstPpqPosValid |
      vst2::kVstTempoValid | vst2::kVstBarsValid | vst2::kVstTimeSigValid | vst2::kVstClockValid;

  AM_VST_base(vst2::audioMasterCallback audioMaster, EngineFactory createEngine,
              std::uint32_t pluginId);
  ~AM_VST_base() override;

  // AudioEffect / AudioEffectX.
  void suspend() override;
  void resume() override;
  void setSampleRate(float sampleRate) override;
  void processReplacing(float** inputs, float** outputs, vst2::VstInt32 frames) override;
  void processDoubleReplacing(double** inputs, double** outputs, vst2::VstInt32 frames) override;
  void process(float** inputs, float** outputs, vst2::VstInt32 frames) override;
  void setParameter(vst2::VstInt32 index, float value) override;
  float getParameter(vst2::VstInt32 index) override;
  void setProgram(vst2::VstInt32 program) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  void getParameterLabel(vst2::VstInt32 index, char* label) override;
  void getParameterDisplay(vst2::VstInt32 index, char* text) override;
  void getParameterName(vst2::VstInt32 index, char* text) override;
  vst2::VstInt32 getChunk(void** data, bool isPreset) override;
  vst2::VstInt32 setChunk(void* data, vst2::VstInt32 byteSize, bool isPreset) override;
  bool getProgramNameIndexed(vst2::VstInt32 category, vst2::VstInt32 index, char* text) override;
  bool getInputProperties(vst2::VstInt32 index, vst2::VstPinProperties* properties) override;
  bool getOutputProperties(vst2::VstInt32 index, vst2::VstPinProperties* properties) override;
  bool setSpeakerArrangement(vst2::VstSpeakerArrangement* input,
                             vst2::VstSpeakerArrangement* output) override;
  bool getSpeakerArrangement(vst2::VstSpeakerArrangement** input,
                             vst2::VstSpeakerArrangement** output) override;
  vst2::VstInt32 processEvents(vst2::VstEvents* events) override;
  vst2::VstInt32 startProcess() override;
  vst2::VstInt32 stopProcess() override;
  bool string2parameter(vst2::VstInt32 index, char* text) override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  vst2::VstInt32 getVendorVersion() override;
  vst2::VstInt32 canDo(char* text) override;
  vst2::VstPlugCategory getPlugCategory() override;
  // Hands the kept notices to the host first when called from the host's thread.
  vst2::VstIntPtr dispatcher(vst2::VstInt32 opcode, vst2::VstInt32 index, vst2::VstIntPtr value,
                             void* ptr, float opt) override;

  // [audio] The render of one host block.
  void processReplacing12001(float** inputs, float** outputs, std::int32_t frames);
  static std::int32_t getBuildNo() { return kBuildNumber; }

  // [any] The engine's notices: 1 a parameter changed (internal index), 2 a MIDI program loaded
  // another preset, 3 the latency changed.
  virtual void hostCallback(std::int32_t type, std::uint32_t value);
  // [host] Stores the name (cut to 63 bytes) and asks the host to refresh its display.
  void setProgramNameInternal(const char* name);
  // [host] Takes the program name kept for the host's thread, if any, and tells the host.
  void deliverPendingNotices();

  AM_AudioMan* getEngine() const { return mEngine; }

  // [editor] The open editor's view interface, null when the editor closes. The calling thread
  // becomes the editor's thread: engine and host changes made on it reach the controls at once;
  // those of other threads (a host's automation thread, the audio thread's notices) only mark
  // the changed-parameter set, which the editor's timer step drains (AM_PluginEditor).
  void attachEditorView(AM_VST_View_Interface* view);
  AM_VST_View_Interface* editorView() const { return mEditorView; }
  // [any] A parameter (internal index) changed outside the editor.
  void noteParameterChanged(std::int32_t index);
  AM_ChangedParameterSet& changedParameters() { return mChangedParameters; }
  // The editor's view interface when called on the editor's thread, else null.
  AM_VST_View_Interface* viewOnThisThread() const;
  const char* programName() const { return mProgramName; }
  bool isSurroundAware() const { return mSurroundAware.load(std::memory_order_relaxed); }
  std::uint64_t processCount() const { return mProcessCount.load(std::memory_order_relaxed); }
  const vst2::VstSpeakerArrangement* inputArrangement() const { return mInputArrangement.get(); }
  const vst2::VstSpeakerArrangement* outputArrangement() const { return mOutputArrangement.get(); }

  // The host index of an engine parameter and back (the numbering rule above).
  struct MappedIndex {
    std::int32_t index;
    bool automatable;
  };
  static MappedIndex mapIndex(std::int32_t hostIndex) {
    return hostIndex < kInternalIndexBase ? MappedIndex{hostIndex, true}
                                          : MappedIndex{hostIndex - kInternalIndexBase, false};
  }

 protected:
  struct ArrangementDeleter {
    void operator()(vst2::VstSpeakerArrangement* arrangement) const;
  };
  using Arrangement = std::unique_ptr<vst2::VstSpeakerArrangement, ArrangementDeleter>;
  // A zeroed arrangement record of `channels` speakers with that type.
  static Arrangement makeArrangement(std::int32_t type, std::int32_t channels);
  static Arrangement copyArrangement(const vst2::VstSpeakerArrangement& source);
  static std::int32_t standardArrangementType(std::int32_t channels);
  std::int32_t arrangementChannels(const Arrangement& arrangement) const;

  // Stops the engine's notices to this object and its timer; the destructors call it before
  // any part of the object goes.
  void detachEngine();
  void setUpBusLayout(bool forceStereo);
  void takeHostName();
  std::int32_t renderModeFromHost();
  void fillChannelPointers(float** inputs, float** outputs, std::int32_t inputBusses);
  void fillTransport(std::int32_t frames);
  void decodeMidiEvent(const vst2::VstMidiEvent& event);
  // The value names of a parameter as the host shows them: distinct texts of 7 characters.
  std::vector<std::string> shortValueNames(const MappedIndex& mapped) const;

  // [audio] Notes the calling thread as the audio thread.
  void enterAudioCall() {
    mAudioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }

  char mProgramName[kProgramNameSize] = "initialize";
  // Kept for the host's thread: the name of the last MIDI program change, and whether the engine
  // reported a preset loaded by its timer (its name is the engine's current preset name).
  AM_Formats::AM_NameHandOver mPendingProgramName;
  std::atomic<bool> mPendingPresetNotice{false};
  std::atomic<std::thread::id> mAudioThread{};
  std::int32_t mEditorWidth = 1200;
  std::int32_t mEditorHeight = 600;
  Arrangement mInputArrangement;
  Arrangement mOutputArrangement;
  bool mInstrument = true;
  std::atomic<bool> mSurroundAware{false};
  std::atomic<bool> mRecheckRenderMode{true};
  std::atomic<std::uint64_t> mProcessCount{0};
  AM_AudioMan* mEngine = nullptr;
  std::int32_t mKeyPressedIndex = 0;
  // Used by AM_VST_Edit: the last key bits told to the host, and the last controller chunk.
  std::uint8_t mNksKeyState[16] = {};
  std::unique_ptr<std::uint8_t[]> mNksChunk;
  std::size_t mNksChunkSize = 0;
  // The last chunk handed to the host (valid until the next getChunk or the end).
  std::shared_ptr<const std::vector<char>> mChunk;
  bool mEngineDetached = false;
  AM_ChangedParameterSet mChangedParameters;
  AM_VST_View_Interface* mEditorView = nullptr;
  std::atomic<std::thread::id> mEditorThread{};

 private:
  static void engineNotice(std::int32_t type, std::uint32_t value, void* user);
};
