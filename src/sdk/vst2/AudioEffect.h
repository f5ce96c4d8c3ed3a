#pragma once
// AudioEffect: the VST 1 half of a plug-in object. It owns the AEffect record a host holds, routes
// the record's C entry points to virtual calls of the object, and offers the host callbacks a
// plug-in needs. AudioEffectX (AudioEffectX.h) adds the 2.x opcodes; a plug-in derives from that.
//
//   auto* effect = new MyEffect(hostCallback);   // derives from AudioEffectX
//   return effect->getAeffect();                 // what the entry point answers
//
// The host ends the object with effClose: the entry that receives it deletes the object, and the
// host never touches the record again.
//
// Every C entry point catches what the object throws (logged, the opcode's neutral answer), so no
// exception reaches the host. Texts the object writes for the host go through a scratch buffer
// and are cut to the size the host's buffer has for that opcode, whatever the object wrote.
//
// Thread: the dispatcher and the parameter getter run on the host's main thread [host];
// processReplacing, processDoubleReplacing and the accumulating call on the audio thread [audio];
// setParameter on any thread the host uses [any]. The host callbacks run on the caller's thread.
#include <cstddef>
#include <type_traits>

#include "AEffEditor.h"
#include "VstInterface.h"

namespace vst2 {

class AudioEffect {
 public:
  AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
  virtual ~AudioEffect();
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  AEffect* getAeffect() { return &mEffect; }
  // The object behind a record this class made, or null for any other record.
  static AudioEffect* fromAeffect(AEffect* effect);

  // [host] One host request; the base handles the VST 1 opcodes and answers 0 to the rest.
  virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                               float opt);

  virtual void open() {}
  virtual void close() {}
  virtual void suspend() {}
  virtual void resume() {}
  virtual void setSampleRate(float sampleRate) { mSampleRate = sampleRate; }
  virtual void setBlockSize(VstInt32 blockSize) { mBlockSize = blockSize; }

  // [audio]
  virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
  virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames);
  // The old accumulating call; hosts of 2.4 use processReplacing. Nothing here.
  virtual void process(float** inputs, float** outputs, VstInt32 sampleFrames);

  // Parameters: host values are 0 to 1.
  virtual void setParameter(VstInt32 index, float value) {
    (void)index;
    (void)value;
  }
  virtual float getParameter(VstInt32 index) {
    (void)index;
    return 0.f;
  }
  // Sets the parameter and tells the host (audioMasterAutomate).
  virtual void setParameterAutomated(VstInt32 index, float value);

  // Programs and texts. Text buffers are at least 256 bytes; the dispatcher cuts the result.
  virtual void setProgram(VstInt32 program);
  virtual VstInt32 getProgram() { return mCurProgram; }
  virtual void setProgramName(char* name) { (void)name; }
  virtual void getProgramName(char* name) { *name = 0; }
  virtual void getParameterLabel(VstInt32 index, char* label) {
    (void)index;
    *label = 0;
  }
  virtual void getParameterDisplay(VstInt32 index, char* text) {
    (void)index;
    *text = 0;
  }
  virtual void getParameterName(VstInt32 index, char* text) {
    (void)index;
    *text = 0;
  }

  // State: getChunk hands out the plug-in's own buffer (valid until the next call) and answers
  // its size; setChunk reads byteSize bytes.
  virtual VstInt32 getChunk(void** data, bool isPreset) {
    (void)data;
    (void)isPreset;
    return 0;
  }
  virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) {
    (void)data;
    (void)byteSize;
    (void)isPreset;
    return 0;
  }

  // Set-up of the record (before the entry point answers).
  void setUniqueID(VstInt32 id) { mEffect.uniqueID = id; }
  void setNumInputs(VstInt32 inputs) { mEffect.numInputs = inputs; }
  void setNumOutputs(VstInt32 outputs) { mEffect.numOutputs = outputs; }
  void setNumParameters(VstInt32 count);
  VstInt32 getNumParameters() const { return mNumParams; }
  void setInitialDelay(VstInt32 delay) { mEffect.initialDelay = delay; }
  void setVersion(VstInt32 version) { mEffect.version = version; }
  void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
  void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
  void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
  void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
  void noSoundInStop(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }
  bool hasFlag(VstInt32 flag) const { return (mEffect.flags & flag) != 0; }
  // Takes the editor (owned from now on) and sets the has-editor flag when there is one.
  void setEditor(AEffEditor* editor);
  AEffEditor* getEditor() const { return mEditor; }
  float getSampleRate() const { return mSampleRate; }
  VstInt32 getBlockSize() const { return mBlockSize; }

  // Host callbacks: 0 without a host callback.
  VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.f);
  VstInt32 getMasterVersion();
  bool beginEdit(VstInt32 index);
  bool endEdit(VstInt32 index);
  bool hasHost() const { return mAudioMaster != nullptr; }

 protected:
  void setFlag(VstInt32 flag, bool state);
  // Runs a text getter on a zeroed scratch buffer of kTextScratchSize bytes and copies what it
  // wrote into the host's buffer of `size` bytes (nothing without a buffer); answers the
  // getter's answer, true for a getter without one.
  template <class Getter>
  static bool textForHost(void* ptr, std::size_t size, Getter&& getter);

  audioMasterCallback mAudioMaster = nullptr;
  AEffEditor* mEditor = nullptr;
  float mSampleRate = 44100.f;
  VstInt32 mBlockSize = 1024;
  VstInt32 mNumPrograms = 0;
  VstInt32 mNumParams = 0;
  VstInt32 mCurProgram = 0;
  AEffect mEffect{};

 private:
  // The record's C entry points.
  static VstIntPtr dispatchEntry(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                 void* ptr, float opt);
  static void processEntry(AEffect* effect, float** inputs, float** outputs, VstInt32 frames);
  static void processReplacingEntry(AEffect* effect, float** inputs, float** outputs,
                                    VstInt32 frames);
  static void processDoubleReplacingEntry(AEffect* effect, double** inputs, double** outputs,
                                          VstInt32 frames);
  static void setParameterEntry(AEffect* effect, VstInt32 index, float value);
  static float getParameterEntry(AEffect* effect, VstInt32 index);
};

// The scratch size of the text getters, and the copy of a result into a host buffer of
// `size` bytes: at most size - 1 bytes and a terminator.
inline constexpr std::size_t kTextScratchSize = 256;
// Parameter names: the interface's nominal 8 bytes are too few for any real name, and hosts give
// names the room of a program name; 24 bytes is what a plug-in can count on.
inline constexpr std::size_t kParamNameSize = kVstMaxProgNameLen;
void copyToHostBuffer(char* destination, std::size_t size, const char* text);

template <class Getter>
bool AudioEffect::textForHost(void* ptr, std::size_t size, Getter&& getter) {
  if (!ptr) return false;
  char scratch[kTextScratchSize] = {};
  bool answer = true;
  if constexpr (std::is_void_v<decltype(getter(scratch))>)
    getter(scratch);
  else
    answer = getter(scratch);
  scratch[kTextScratchSize - 1] = 0;
  copyToHostBuffer(static_cast<char*>(ptr), size, scratch);
  return answer;
}

}  // namespace vst2
