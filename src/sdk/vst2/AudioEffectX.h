#pragma once
// AudioEffectX: the VST 2.x half of a plug-in object. Its dispatcher turns the 2.x opcodes into
// virtual calls (events, pins and speakers, names, capabilities, vendor requests, start and
// stop) and passes the rest to AudioEffect; it adds the 2.x host callbacks (time information,
// process level, host capabilities, display and I/O changes, vendor messages).
//
// Thread: as AudioEffect; processEvents comes on the audio thread [audio], the host callbacks
// run on the caller's thread.
#include "AudioEffect.h"

namespace vst2 {

class AudioEffectX : public AudioEffect {
 public:
  AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

  VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                       float opt) override;

  // [audio] Answers 1 when the events were taken.
  virtual VstInt32 processEvents(VstEvents* events) {
    (void)events;
    return 0;
  }
  virtual bool canParameterBeAutomated(VstInt32 index) {
    (void)index;
    return true;
  }
  virtual bool string2parameter(VstInt32 index, char* text) {
    (void)index;
    (void)text;
    return false;
  }
  // Text buffers are at least 256 bytes; the dispatcher cuts the result to the host's buffer.
  virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) {
    (void)category;
    (void)index;
    (void)text;
    return false;
  }
  virtual bool getParameterProperties(VstInt32 index, VstParameterProperties* p) {
    (void)index;
    (void)p;
    return false;
  }
  virtual bool getInputProperties(VstInt32 index, VstPinProperties* properties) {
    (void)index;
    (void)properties;
    return false;
  }
  virtual bool getOutputProperties(VstInt32 index, VstPinProperties* properties) {
    (void)index;
    (void)properties;
    return false;
  }
  virtual bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) {
    (void)input;
    (void)output;
    return false;
  }
  // Hands out arrangements the plug-in owns.
  virtual bool getSpeakerArrangement(VstSpeakerArrangement** input,
                                     VstSpeakerArrangement** output) {
    if (input) *input = nullptr;
    if (output) *output = nullptr;
    return false;
  }
  virtual bool setBypass(bool onOff) {
    (void)onOff;
    return false;
  }
  virtual bool getEffectName(char* name) {
    (void)name;
    return false;
  }
  virtual bool getVendorString(char* text) {
    (void)text;
    return false;
  }
  virtual bool getProductString(char* text) {
    (void)text;
    return false;
  }
  virtual VstInt32 getVendorVersion() { return 0; }
  virtual VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    (void)index;
    (void)value;
    (void)ptr;
    (void)opt;
    return 0;
  }
  // 1 yes, -1 no, 0 don't know.
  virtual VstInt32 canDo(char* text) {
    (void)text;
    return 0;
  }
  virtual VstInt32 getTailSize() { return 0; }
  virtual VstInt32 getVstVersion() { return kVstVersion; }
  virtual VstPlugCategory getPlugCategory();
  virtual VstInt32 startProcess() { return 0; }
  virtual VstInt32 stopProcess() { return 0; }
  virtual bool setProcessPrecision(VstInt32 precision) { return precision == 0; }
  virtual VstInt32 getNumMidiInputChannels() { return 0; }
  virtual VstInt32 getNumMidiOutputChannels() { return 0; }
  virtual VstInt32 beginSetProgram() { return 0; }
  virtual VstInt32 endSetProgram() { return 0; }

  // Host callbacks.
  // [any] Tells the host that events are wanted (an old call some hosts still count on).
  void wantEvents(VstInt32 filter = 1);
  // [audio] The host's transport for the wanted kVst...Valid bits, or null.
  VstTimeInfo* getTimeInfo(VstInt32 filter);
  VstInt32 getCurrentProcessLevel();
  // Asks the host for its product name (text of at least kVstMaxProductStrLen bytes).
  bool getHostProductString(char* text);
  // The host's answer to a capability question (1 yes, 0 or -1 no).
  VstInt32 canHostDo(const char* text);
  bool updateDisplay();
  bool ioChanged();
  bool sizeWindow(VstInt32 width, VstInt32 height);
  VstIntPtr hostVendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt);
};

}  // namespace vst2
