/*
 * Connects the plain C record a host holds with the C++ object behind it. The constructor fills
 * the record with static entry points and a pointer back to the object; each entry recovers the
 * object through fromAeffect and runs the matching virtual call inside a guard. Requests in the
 * other direction all go through callHost. The record is a member of the object, so both end
 * together when the close opcode arrives.
 */
#include "AudioEffect.h"

#include <cstring>

#include "AM_EntryGuard.h"

namespace vst2 {

void copyToHostBuffer(char* destination, std::size_t size, const char* text) {
  if (!destination || size == 0) return;
  // A size of 0 has returned already, otherwise size - 1 would wrap to a huge limit. With size 24
  // at most 23 characters are copied and the terminator lands at index 23 or earlier; a null text
  // gives an empty string.
  std::size_t n = text ? ::strnlen(text, size - 1) : 0;
  if (n) std::memcpy(destination, text, n);
  destination[n] = 0;
}

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : mAudioMaster(audioMaster), mNumPrograms(numPrograms), mNumParams(numParams) {
  mEffect.magic = kEffectMagic;
  mEffect.dispatcher = &AudioEffect::dispatchEntry;
  mEffect.process = &AudioEffect::processEntry;
  mEffect.setParameter = &AudioEffect::setParameterEntry;
  mEffect.getParameter = &AudioEffect::getParameterEntry;
  mEffect.numPrograms = numPrograms;
  mEffect.numParams = numParams;
  // Starting values only: a plug-in replaces the channel counts, id and version through the
  // setters before it hands out the record.
  mEffect.numInputs = 1;
  mEffect.numOutputs = 2;
  mEffect.ioRatio = 1.f;
  // Stored as an AudioEffect pointer, the exact type fromAeffect casts back to; a derived pointer
  // stored here could yield a wrong address under multiple inheritance.
  mEffect.object = this;
  mEffect.uniqueID = fourCC("NoEf");
  mEffect.version = 1;
  mEffect.processReplacing = &AudioEffect::processReplacingEntry;
  mEffect.processDoubleReplacing = &AudioEffect::processDoubleReplacingEntry;
}

AudioEffect::~AudioEffect() {
  // The derived parts of the effect are already destroyed at this point, so an editor's destructor
  // must not use them through getEffect.
  delete mEditor;
  mEffect.object = nullptr;
  mEffect.magic = 0;
}

AudioEffect* AudioEffect::fromAeffect(AEffect* effect) {
  if (!effect || effect->magic != kEffectMagic) return nullptr;
  return static_cast<AudioEffect*>(effect->object);
}

void AudioEffect::setNumParameters(VstInt32 count) {
  // The count lives both in the member and in the record the host reads, so both change together;
  // a negative count becomes 0.
  mNumParams = count < 0 ? 0 : count;
  mEffect.numParams = mNumParams;
}

void AudioEffect::setFlag(VstInt32 flag, bool state) {
  if (state)
    mEffect.flags |= flag;
  else
    mEffect.flags &= ~flag;
}

void AudioEffect::setEditor(AEffEditor* editor) {
  // Setting the current editor again must not delete it. Passing null deletes the old editor and
  // clears the flag.
  if (mEditor != editor) delete mEditor;
  mEditor = editor;
  setFlag(effFlagsHasEditor, editor != nullptr);
}

void AudioEffect::setProgram(VstInt32 program) {
  // Out-of-range programs are ignored and the current one stays; with 4 programs, 0 to 3 are
  // accepted.
  if (program >= 0 && program < mNumPrograms) mCurProgram = program;
}

void AudioEffect::processDoubleReplacing(double** inputs, double** outputs, VstInt32 frames) {
  (void)inputs;
  (void)outputs;
  (void)frames;
}

void AudioEffect::process(float** inputs, float** outputs, VstInt32 frames) {
  (void)inputs;
  (void)outputs;
  (void)frames;
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
  // The value is set before the host is told, so a host that reads the parameter back from within
  // the callback meets the new one.
  setParameter(index, value);
  callHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt) {
  return mAudioMaster ? mAudioMaster(&mEffect, opcode, index, value, ptr, opt) : 0;
}

VstInt32 AudioEffect::getMasterVersion() {
  const VstIntPtr version = callHost(audioMasterVersion);
  // A missing host callback and an answer of 0 both count as version 1.
  return version ? VstInt32(version) : 1;
}

bool AudioEffect::beginEdit(VstInt32 index) { return callHost(audioMasterBeginEdit, index) != 0; }
bool AudioEffect::endEdit(VstInt32 index) { return callHost(audioMasterEndEdit, index) != 0; }

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effClose:
      close();
      return 0;
    case effSetProgram:
      setProgram(VstInt32(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName: {
      if (!ptr) return 0;
      char name[kVstMaxProgNameLen + 1] = {};  // read at most the host buffer's 24 bytes
      // The copy gives setProgramName a terminated, writable text even when the host's 24 bytes
      // hold no terminator.
      copyToHostBuffer(name, sizeof name, static_cast<const char*>(ptr));
      setProgramName(name);
      return 0;
    }
    case effGetProgramName:
      textForHost(ptr, kVstMaxProgNameLen, [&](char* t) { getProgramName(t); });
      return 0;
    case effGetParamLabel:
      textForHost(ptr, kVstMaxParamStrLen, [&](char* t) { getParameterLabel(index, t); });
      return 0;
    case effGetParamDisplay:
      textForHost(ptr, kVstMaxParamStrLen, [&](char* t) { getParameterDisplay(index, t); });
      return 0;
    case effGetParamName:
      textForHost(ptr, kParamNameSize, [&](char* t) { getParameterName(index, t); });
      return 0;
    case effSetSampleRate:
      // The rate travels in the float argument, whereas the block size below travels in value.
      setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      setBlockSize(VstInt32(value));
      return 0;
    case effMainsChanged:
      if (value)
        resume();
      else
        suspend();
      return 0;
    case effEditGetRect:
      if (!mEditor || !ptr) return 0;
      return mEditor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
      return mEditor && mEditor->open(ptr) ? 1 : 0;
    case effEditClose:
      if (mEditor) mEditor->close();
      return 0;
    case effEditIdle:
      if (mEditor) mEditor->idle();
      return 0;
    case effGetChunk:
      if (!ptr) return 0;
      // A nonzero index asks for the single preset, 0 for the whole bank; effSetChunk reads it the
      // same way.
      return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
      // The size must fit VstInt32, since the cast below would otherwise hand setChunk a different
      // length.
      if (value < 0 || value > VstIntPtr(0x7FFFFFFF)) return 0;
      return setChunk(ptr, VstInt32(value), index != 0);
    default:
      return 0;
  }
}

VstIntPtr AudioEffect::dispatchEntry(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                     VstIntPtr value, void* ptr, float opt) {
  AudioEffect* self = fromAeffect(effect);
  if (!self) return 0;
  const VstIntPtr answer = AM_STD::guardedCall(
      "VST2 dispatcher", [&] { return self->dispatcher(opcode, index, value, ptr, opt); },
      VstIntPtr(0));
  // Deletion waits until the dispatcher has returned, so close() still runs on a whole object, and
  // it happens even if close() threw. Neither a dispatcher override nor close() may delete the
  // object itself. The record is gone afterwards, so nothing below may touch effect.
  if (opcode == effClose) {
    AM_STD::guardedRun("VST2 close", [&] { delete self; });
    return 0;
  }
  return answer;
}

void AudioEffect::processEntry(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
  // A record that fromAeffect refuses is skipped and the output buffers stay as they were; the
  // other two audio entries do the same.
  if (AudioEffect* self = fromAeffect(effect))
    AM_STD::guardedRun("VST2 process", [&] { self->process(inputs, outputs, frames); });
}

void AudioEffect::processReplacingEntry(AEffect* effect, float** inputs, float** outputs,
                                        VstInt32 frames) {
  if (AudioEffect* self = fromAeffect(effect))
    AM_STD::guardedRun("VST2 processReplacing",
                       [&] { self->processReplacing(inputs, outputs, frames); });
}

void AudioEffect::processDoubleReplacingEntry(AEffect* effect, double** inputs, double** outputs,
                                              VstInt32 frames) {
  if (AudioEffect* self = fromAeffect(effect))
    AM_STD::guardedRun("VST2 processDoubleReplacing",
                       [&] { self->processDoubleReplacing(inputs, outputs, frames); });
}

void AudioEffect::setParameterEntry(AEffect* effect, VstInt32 index, float value) {
  if (AudioEffect* self = fromAeffect(effect))
    AM_STD::guardedRun("VST2 setParameter", [&] { self->setParameter(index, value); });
}

float AudioEffect::getParameterEntry(AEffect* effect, VstInt32 index) {
  AudioEffect* self = fromAeffect(effect);
  if (!self) return 0.f;
  return AM_STD::guardedCall(
      "VST2 getParameter", [&] { return self->getParameter(index); }, 0.f);
}

}  // namespace vst2
