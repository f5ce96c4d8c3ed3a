#pragma once
// AEffEditor: the editor half of a VST 2.4 plug-in as the dispatcher sees it. The effect owns one
// (AudioEffect::setEditor) and forwards the editor opcodes to it; a plug-in's editor derives from
// it and overrides what it draws and handles.
//
// Thread: the host's user-interface thread [host].
#include "VstInterface.h"

namespace vst2 {

class AudioEffect;

class AEffEditor {
 public:
  explicit AEffEditor(AudioEffect* effect = nullptr) : mEffect(effect) {}
  virtual ~AEffEditor() = default;
  AEffEditor(const AEffEditor&) = delete;
  AEffEditor& operator=(const AEffEditor&) = delete;

  virtual AudioEffect* getEffect() { return mEffect; }
  // Hands out a rectangle the editor owns and keeps alive.
  virtual bool getRect(ERect** rect) {
    if (rect) *rect = nullptr;
    return false;
  }
  // window: the host's parent window (an X11 window id on Linux).
  virtual bool open(void* window) {
    mSystemWindow = window;
    return false;
  }
  virtual void close() { mSystemWindow = nullptr; }
  virtual bool isOpen() { return mSystemWindow != nullptr; }
  virtual void idle() {}
  virtual bool onKeyDown(VstKeyCode& keyCode) {
    (void)keyCode;
    return false;
  }
  virtual bool onKeyUp(VstKeyCode& keyCode) {
    (void)keyCode;
    return false;
  }
  virtual bool onWheel(float distance) {
    (void)distance;
    return false;
  }
  virtual bool setKnobMode(VstInt32 mode) {
    (void)mode;
    return false;
  }

 protected:
  AudioEffect* mEffect = nullptr;
  void* mSystemWindow = nullptr;
};

}  // namespace vst2
