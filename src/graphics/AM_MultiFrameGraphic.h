#pragma once
// AM_MultiFrameGraphic: a graphic made of frames (type name "multi"): the PNG files of an
// "Animations" or "Stickers" folder, kept as its sub-graphics in ascending byte order of their
// names. A value 0..1 picks a frame; two modes fixed by the graphic's name blend between frames:
//
//   "<name>_LED<...>"  LED mode: the animation value (setAnimationValue) picks a position between
//                      two frames, the second fading in; the paint value dims both.
//   "<name>_rot30"     rotation mode: the frames step through 30 degrees in all; between two
//                      frames both turn by the fraction of a step while the next fades in.
//
// Otherwise frame int((n - 1) x value + 0.5) of n is painted. A frame beyond the list paints
// nothing.
//
// Thread: [editor].
#include <cstdint>

#include "AM_Graphic.h"

class AM_MultiFrameGraphic : public AM_Graphic {
 public:
  AM_MultiFrameGraphic(AM_IGraphicsRegistry* registry, std::int32_t themeId);

  const char* getTypeName() const override { return "multi"; }
  // Stores at most 31 characters; "_rot" followed by a number other than 0 sets the rotation span
  // in degrees, "_LED" switches LED mode on.
  void setName(const char* name) override;
  // Frames are inserted in name order; each accepted frame counts.
  void add(AM_Tree* frame) override;
  // As AM_Graphic::retain, then the graphic takes the first frame's size.
  void retain() override;
  // The size of the first loaded frame; the graphic's own while none is loaded.
  float getWidth() override;
  float getHeight() override;
  using AM_Graphic::paint;
  void paint(AM_Context* context, const AM_Rect& rect, float value, float angle, float alpha,
             AM_Colour* fill, AM_Colour* second) override;
  // Write pass ignored while no control uses the graphic.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;

  virtual void insertFrameSorted(AM_Graphic* frame);
  virtual std::int32_t getFrameCount() const { return mFrameCount; }
  // The frame of that exact name / its 0-based index; null / -1 when none.
  virtual AM_Graphic* findFrame(const char* name) const;
  virtual std::int32_t frameIndex(const char* name) const;
  // The name of frame n (the last frame's beyond the end; "" without frames), at most size - 1
  // characters.
  virtual void frameName(std::int32_t n, char* out, std::size_t size) const;

  float rotationSpan() const { return mRotationSpan; }
  bool ledMode() const { return mLedMode; }
  float ledValue() const { return mLedValue; }

 protected:
  // LED mode keeps the value and repaints.
  void takeAnimationValue(float value) override;

 private:
  // Frame k (following k links from the first), null when the list is shorter or k < 0.
  AM_Graphic* frameAt(std::int64_t k) const;
  AM_Graphic* firstLoadedFrame() const;

  std::int32_t mFrameCount = 0;
  float mRotationSpan = 0.0f;
  float mLedValue = 0.0f;
  bool mLedMode = false;
};
