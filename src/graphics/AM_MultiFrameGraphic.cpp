/*
 * Shows a value as one frame, or a blend of two neighbouring frames, out of a list of
 * sub-graphics. Frames come in through add, which keeps the list sorted by name and mFrameCount in
 * step with it; setName decides from the name how paint blends. Paint turns its value, or the
 * stored LED value, into a position from 0 to mFrameCount - 1 and reaches the frame by walking the
 * sibling links. The count and the list must therefore agree, or values pick the wrong frames.
 */
#include "AM_MultiFrameGraphic.h"

#include <cmath>
#include <cstring>

#include "AM_Format.h"
#include "AM_IGraphicsRegistry.h"
#include "AM_PngGraphic.h"

AM_MultiFrameGraphic::AM_MultiFrameGraphic(AM_IGraphicsRegistry* registry, std::int32_t themeId)
    : AM_Graphic(registry, themeId) {}

// The name is read back after storing, so a suffix lost to the length limit has no effect. Modes
// are only switched on here: a later name without a suffix leaves an earlier span or LED mode in
// force.
void AM_MultiFrameGraphic::setName(const char* name) {
  AM_Graphic::setName(name);
  const char* stored = getName();
  if (const char* rot = std::strstr(stored, "_rot")) {
    std::int32_t span = 0;
    AM_STD::sscanfArgs(rot, "_rot%d", &span);
    if (span != 0) mRotationSpan = float(span);
  }
  if (std::strstr(stored, "_LED")) mLedMode = true;
}

// Later frames bypass the base class's add to reach their sorted place, so the registry is told
// here. A null or non-graphic argument is not counted.
void AM_MultiFrameGraphic::add(AM_Tree* frame) {
  auto* graphic = dynamic_cast<AM_Graphic*>(frame);
  if (graphic && firstChild()) {
    insertFrameSorted(graphic);
    if (registry()) registry()->graphicAdded(this, graphic);
    ++mFrameCount;
    return;
  }
  AM_Graphic::add(frame);  // the first frame, or the refusal of a non-graphic
  if (graphic) ++mFrameCount;
}

// Links the frame only; the counting and the notice to the registry are left to add.
void AM_MultiFrameGraphic::insertFrameSorted(AM_Graphic* frame) {
  if (!frame) return;
  AM_Tree* at = firstChild();
  if (!at) {
    appendChild(frame);
    return;
  }
  const char* name = frame->getName();
  while (at->nextSibling() && std::strcmp(at->getName(), name) < 0) at = at->nextSibling();
  // The walk stops at the first frame that is not smaller, or at the last one. With "a" and "c" in
  // the list, "b" stops at "c" and goes before it, while "d" stops there too and goes behind.
  if (std::strcmp(name, at->getName()) < 0)
    frame->moveBefore(at);  // in front of the first frame that is not smaller
  else if (at->nextSibling())
    frame->moveBefore(at->nextSibling());  // an equal name: right behind it
  else
    at->appendSibling(frame);  // behind the last frame
  if (host() && frame->host() != host()) frame->setHost(host());
}

// Refreshes the stored size that getWidth and getHeight fall back on while no frame is loaded.
void AM_MultiFrameGraphic::retain() {
  AM_Graphic::retain();
  if (AM_Graphic* first = firstSubGraphic()) {
    mWidth = first->getWidth();
    mHeight = first->getHeight();
  }
}

// Only PNG frames can be asked whether they are loaded, so frames of other kinds are passed over.
// The search itself loads nothing.
AM_Graphic* AM_MultiFrameGraphic::firstLoadedFrame() const {
  for (AM_Graphic* frame = firstSubGraphic(); frame; frame = frame->nextGraphic()) {
    auto* png = dynamic_cast<AM_PngGraphic*>(frame);
    if (png && png->isLoaded()) return frame;
  }
  return nullptr;
}

float AM_MultiFrameGraphic::getWidth() {
  AM_Graphic* frame = firstLoadedFrame();
  return frame ? frame->getWidth() : mWidth;
}

float AM_MultiFrameGraphic::getHeight() {
  AM_Graphic* frame = firstLoadedFrame();
  return frame ? frame->getHeight() : mHeight;
}

void AM_MultiFrameGraphic::receive(AM_Object* sender, std::int32_t code, std::int32_t argument,
                                   void* data) {
  if (code == kMessageWriteSetup && mUseCount == 0) return;
  AM_Graphic::receive(sender, code, argument, data);
}

// Outside LED mode the value is dropped without a repaint.
void AM_MultiFrameGraphic::takeAnimationValue(float value) {
  if (!mLedMode) return;
  mLedValue = value;
  graphicChanged();
}

// Walks from the first frame each time, so the cost grows with k.
AM_Graphic* AM_MultiFrameGraphic::frameAt(std::int64_t k) const {
  if (k < 0) return nullptr;
  AM_Graphic* frame = firstSubGraphic();
  for (std::int64_t i = 0; frame && i < k; ++i) frame = frame->nextGraphic();
  return frame;
}

AM_Graphic* AM_MultiFrameGraphic::findFrame(const char* name) const {
  if (!name) return nullptr;
  for (AM_Graphic* frame = firstSubGraphic(); frame; frame = frame->nextGraphic())
    if (std::strcmp(frame->getName(), name) == 0) return frame;
  return nullptr;
}

std::int32_t AM_MultiFrameGraphic::frameIndex(const char* name) const {
  if (!name) return -1;
  std::int32_t index = 0;
  for (AM_Graphic* frame = firstSubGraphic(); frame; frame = frame->nextGraphic(), ++index)
    if (std::strcmp(frame->getName(), name) == 0) return index;
  return -1;
}

// A negative n gives the first frame's name.
void AM_MultiFrameGraphic::frameName(std::int32_t n, char* out, std::size_t size) const {
  if (!out || size == 0) return;
  out[0] = 0;
  AM_Graphic* frame = firstSubGraphic();
  for (std::int32_t i = 0; frame && frame->nextGraphic() && i < n; ++i)
    frame = frame->nextGraphic();
  if (frame) AM_STD::sprintf(out, size, "%s", frame->getName());
}

void AM_MultiFrameGraphic::paint(AM_Context* context, const AM_Rect& rect, float value,
                                 float /*angle*/, float alpha, AM_Colour* /*fill*/,
                                 AM_Colour* /*second*/) {
  // At least 1, so n - 1 is never negative, even without frames.
  const std::int32_t n = mFrameCount > 1 ? mFrameCount : 1;
  // Positions far outside the list pick no frame (and no loop runs that far).
  auto floorIndex = [](double p) { return std::int64_t(truncToInt(std::floor(p))); };
  if (mLedMode) {
    // With 5 frames and an LED value of 0.6, p is 2.4: frame 2 is painted at value x alpha and
    // frame 3 over it at 0.4 of that.
    const double p = double(n - 1) * mLedValue;
    const std::int64_t k = floorIndex(p);
    const float f = float(p - std::floor(p));
    if (AM_Graphic* frame = frameAt(k))
      frame->paint(context, rect, 1.0f, 0.0f, value * alpha, nullptr, nullptr);
    if (AM_Graphic* next = frameAt(k + 1))
      next->paint(context, rect, 1.0f, 0.0f, f * value * alpha, nullptr, nullptr);
    return;
  }
  // More than one frame is needed for the division by n - 1. The exact values 0 and 1 go to the
  // plain case below, which shows the end frames unturned.
  if (mFrameCount > 1 && mRotationSpan != 0.0f && value != 0.0f && value != 1.0f) {
    const double p = double(n - 1) * value;
    const std::int64_t k = floorIndex(p);
    const float f = float(p - std::floor(p));
    // With 4 frames over 30 degrees, step is -10. A value of 0.5 gives p 1.5, so frame 1 is turned
    // by -5 and frame 2 by +5 at half the alpha, and the two pictures line up.
    const float step = -mRotationSpan / float(n - 1);
    if (AM_Graphic* frame = frameAt(k))
      frame->paint(context, rect, value, step * f, alpha, nullptr, nullptr);
    if (AM_Graphic* next = frameAt(k + 1))
      next->paint(context, rect, value, step * f - step, f * alpha, nullptr, nullptr);
    return;
  }
  // Adding 0.5 before truncating picks the nearest frame: 5 frames at 0.4 give 2.1, so frame 2.
  const std::int64_t k = std::int64_t(truncToInt(double(n - 1) * value + 0.5));
  if (AM_Graphic* frame = frameAt(k)) {
    if (alpha >= 1.0f)
      frame->paint(context, rect, value);
    else
      frame->paint(context, rect, value, 0.0f, alpha, nullptr, nullptr);
  }
}
