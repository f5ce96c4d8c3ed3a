/*
 * Unpacks the 2.x opcodes into typed virtual calls and wraps the 2.x host requests in typed
 * methods. The dispatcher is reached through the base class's C entry point, which also catches
 * exceptions, and it hands opcodes it doesn't know to the base dispatcher. Arguments arrive in
 * generic slots whose meaning changes with the opcode, so each case casts them to what its virtual
 * call expects. The host requests all pass through callHost and therefore see 0 when there is no
 * host callback.
 */
#include "AudioEffectX.h"

#include <cstring>

namespace vst2 {

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms,
                           VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams) {}

VstPlugCategory AudioEffectX::getPlugCategory() {
  // Follows the synth flag at the time of the call, so a plug-in that calls isSynth() needs no
  // override for this.
  return hasFlag(effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) {
  switch (opcode) {
    case effProcessEvents:
      return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
      return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter: {
      if (!ptr) return 0;
      char text[kTextScratchSize] = {};
      // The private copy is always terminated and may be modified by the plug-in; text beyond 255
      // characters is cut.
      copyToHostBuffer(text, sizeof text, static_cast<const char*>(ptr));
      return string2parameter(index, text) ? 1 : 0;
    }
    case effGetProgramNameIndexed:
      // The category comes in value and the program in index. The buffer is written even when the
      // getter answers false, so with the default getter the host gets an empty string along with
      // the 0.
      return textForHost(ptr, kVstMaxProgNameLen,
                         [&](char* t) { return getProgramNameIndexed(VstInt32(value), index, t); })
                 ? 1
                 : 0;
    case effGetInputProperties:
      return getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
      return getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
      return getPlugCategory();
    case effSetSpeakerArrangement:
      // The input arrangement arrives as a pointer carried in the integer value, the output one in
      // ptr.
      return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                   static_cast<VstSpeakerArrangement*>(ptr))
                 ? 1
                 : 0;
    case effGetSpeakerArrangement:
      return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                   static_cast<VstSpeakerArrangement**>(ptr))
                 ? 1
                 : 0;
    case effSetBypass:
      return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
      return textForHost(ptr, kVstMaxEffectNameLen, [&](char* t) { return getEffectName(t); }) ? 1
                                                                                               : 0;
    case effGetVendorString:
      return textForHost(ptr, kVstMaxVendorStrLen, [&](char* t) { return getVendorString(t); }) ? 1
                                                                                                : 0;
    case effGetProductString:
      return textForHost(ptr, kVstMaxProductStrLen, [&](char* t) { return getProductString(t); })
                 ? 1
                 : 0;
    case effGetVendorVersion:
      return getVendorVersion();
    case effVendorSpecific:
      return vendorSpecific(index, value, ptr, opt);
    case effCanDo: {
      if (!ptr) return 0;
      char text[kTextScratchSize] = {};
      copyToHostBuffer(text, sizeof text, static_cast<const char*>(ptr));
      // Passed on unconverted, because -1 (no) and 0 (don't know) are different answers that a
      // bool would lose.
      return canDo(text);
    }
    case effGetTailSize:
      return getTailSize();
    case effGetParameterProperties:
      return ptr && getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1
                                                                                             : 0;
    case effGetVstVersion:
      return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp: {
      if (!mEditor) return 0;
      VstKeyCode key{};
      key.character = index;
      key.virt = static_cast<unsigned char>(value);
      // The modifier bits come as a float, so 3.0 becomes 3. Going through an integer first keeps
      // the low byte of larger values, where a direct conversion from float to a byte would be
      // undefined.
      key.modifier = static_cast<unsigned char>(static_cast<VstInt32>(opt));
      return (opcode == effEditKeyDown ? mEditor->onKeyDown(key) : mEditor->onKeyUp(key)) ? 1 : 0;
    }
    case effSetEditKnobMode:
      return mEditor && mEditor->setKnobMode(VstInt32(value)) ? 1 : 0;
    case effBeginSetProgram:
      return beginSetProgram();
    case effEndSetProgram:
      return endSetProgram();
    case effStartProcess:
      return startProcess();
    case effStopProcess:
      return stopProcess();
    case effSetProcessPrecision:
      // Unless overridden, only precision 0 is accepted, so a plug-in that offers another must
      // override setProcessPrecision.
      return setProcessPrecision(VstInt32(value)) ? 1 : 0;
    case effGetNumMidiInputChannels:
      return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
      return getNumMidiOutputChannels();
    default:
      // Open, close, programs, chunks and the basic editor opcodes are handled there, so an
      // override in a plug-in must likewise forward what it doesn't handle.
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}

void AudioEffectX::wantEvents(VstInt32 filter) { callHost(audioMasterWantMidi, 0, filter); }

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter) {
  // The host answers with an address in integer form; 0 becomes null, so callers must check before
  // reading.
  return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

VstInt32 AudioEffectX::getCurrentProcessLevel() {
  return VstInt32(callHost(audioMasterGetCurrentProcessLevel));
}

bool AudioEffectX::getHostProductString(char* text) {
  if (!text) return false;
  // Emptied first so that a host which writes nothing leaves an empty string. The last byte is set
  // to 0 after the call in case the host filled the whole buffer.
  text[0] = 0;
  const bool answered = callHost(audioMasterGetProductString, 0, 0, text) != 0;
  text[kVstMaxProductStrLen - 1] = 0;
  return answered;
}

VstInt32 AudioEffectX::canHostDo(const char* text) {
  // The callback takes a non-const pointer for every opcode; the cast only satisfies that
  // signature.
  return VstInt32(callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text)));
}

bool AudioEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }
bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }
bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height) {
  // Width travels in the index slot and height in the value slot.
  return callHost(audioMasterSizeWindow, width, height) != 0;
}

VstIntPtr AudioEffectX::hostVendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  return callHost(audioMasterVendorSpecific, index, value, ptr, opt);
}

}  // namespace vst2
