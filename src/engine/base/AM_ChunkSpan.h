#pragma once
// AM_ChunkSpan: where one process call's share of the render buffers lies.
//
// The render record holds one chunk of at most 64 frames per engine channel (channel c at
// c x 64) and one modulation row per modulation slot with a control value per 4 frames (row r,
// value k at 16 r + k). A process call covers `count` 16-frame units from unit `offset` of the
// chunk, that is frames 16 offset .. 16 (offset + count) - 1 of every channel and control values
// 4 offset .. 4 (offset + count) - 1 of every row. Every module would otherwise repeat this
// arithmetic; the span does it once, and answers null (or 0) for a channel or row the engine
// does not have, so a module with a bad selector value reads silence instead of another
// module's memory.
//
//   void MyModule::procedure(std::int32_t* offset, std::int32_t* count, CircuitEntry* entry,
//                            AM_ProcessInfo* info) {
//     const AM_ChunkSpan span(info, *offset, *count);
//     float* out = span.channel(entry->outputChannel);          // span.frames() floats
//     float* values = span.row(firstModSlot());                 // span.controls() floats
//     const float depth = span.rowValue(selector, span.controls() - 1);
//   }
//
// The pointers are 16-byte aligned (the engine lays the buffers out so), and so are the steps of
// a span: 16 frames and 4 control values are four 4-lane vectors and one.
//
// Units: offsets and counts in 16-frame units; frames; control values (one per 4 frames).
// Thread: [audio] (the buffers are the render thread's); the arithmetic itself is [any].
#include <cstddef>
#include <cstdint>

#include "AM_ProcessInfo.h"
#include "AM_Vec4.h"

namespace AM_Chunk {
inline constexpr std::int32_t kFrames = 64;        // frames of a chunk buffer
inline constexpr std::int32_t kUnits = 4;          // 16-frame units of a chunk
inline constexpr std::int32_t kUnitFrames = 16;    // frames of a unit
inline constexpr std::int32_t kControlFrames = 4;  // frames per control value
inline constexpr std::int32_t kUnitControls = 4;   // control values of a unit
inline constexpr std::int32_t kRowValues = 16;     // control values of a row (a whole chunk)

// A whole modulation row (kRowValues values), or null for a row the engine does not have.
inline float* row(const AM_ProcessInfo* info, std::int32_t row) {
  if (!info || !info->modulationBuffers || row < 0 || row >= info->rowCount) return nullptr;
  return info->modulationBuffers + std::size_t(row) * kRowValues;
}
// Control value k (0 .. kRowValues - 1) of a row; 0 for a row or value the engine does not have.
inline float rowValue(const AM_ProcessInfo* info, std::int32_t r, std::int32_t k) {
  const float* values = row(info, r);
  return (values && k >= 0 && k < kRowValues) ? values[k] : 0.f;
}
// A whole channel buffer (kFrames frames), or null for a channel the engine does not have.
inline float* channel(const AM_ProcessInfo* info, std::int32_t c) {
  if (!info || !info->channelBuffers || c < 0 || c >= info->channelCount) return nullptr;
  return info->channelBuffers + std::size_t(c) * kFrames;
}
// Silence into `frames` floats of a channel buffer from a 16-byte aligned start (a whole number
// of 16-frame units), sixteen at a time. memset takes a string instruction at these sizes,
// which costs its start-up on every call (and which callgrind counts once per repetition).
inline void clearFrames(float* to, std::int32_t frames) {
  const AM_Vec4 zero;
  for (std::int32_t i = 0; i < frames; i += kUnitFrames) {
    zero.store(to + i);
    zero.store(to + i + 4);
    zero.store(to + i + 8);
    zero.store(to + i + 12);
  }
}
}  // namespace AM_Chunk

class AM_ChunkSpan {
 public:
  // A call's offset and count as the circuit hands them over. A span that would reach beyond
  // the chunk is cut at its end; a negative offset or count makes an empty span.
  AM_ChunkSpan(const AM_ProcessInfo* info, std::int32_t offset, std::int32_t count) : mInfo(info) {
    if (offset < 0 || count < 0 || offset >= AM_Chunk::kUnits) {
      mOffset = 0;
      mCount = 0;
      return;
    }
    mOffset = offset;
    mCount = count > AM_Chunk::kUnits - offset ? AM_Chunk::kUnits - offset : count;
  }

  std::int32_t offset() const { return mOffset; }
  std::int32_t count() const { return mCount; }
  bool empty() const { return mCount == 0; }
  std::int32_t frames() const { return mCount * AM_Chunk::kUnitFrames; }
  std::int32_t controls() const { return mCount * AM_Chunk::kUnitControls; }
  // Position of the span's first frame in a channel and of its first value in a row.
  std::int32_t firstFrame() const { return mOffset * AM_Chunk::kUnitFrames; }
  std::int32_t firstControl() const { return mOffset * AM_Chunk::kUnitControls; }
  // Position of the span's last value in a row (-1 for an empty span at the chunk start).
  std::int32_t lastControl() const { return firstControl() + controls() - 1; }

  // The span's frames of a channel (frames() floats), or null.
  float* channel(std::int32_t c) const {
    float* buffer = AM_Chunk::channel(mInfo, c);
    return buffer ? buffer + firstFrame() : nullptr;
  }
  // The span's values of a modulation row (controls() floats), or null.
  float* row(std::int32_t r) const {
    float* values = AM_Chunk::row(mInfo, r);
    return values ? values + firstControl() : nullptr;
  }
  // Value k of the span (0 .. controls() - 1) of a row; 0 outside.
  float rowValue(std::int32_t r, std::int32_t k) const {
    return (k >= 0 && k < controls()) ? AM_Chunk::rowValue(mInfo, r, firstControl() + k) : 0.f;
  }
  // The row's value at the span's last control point; 0 outside or for an empty span.
  float lastRowValue(std::int32_t r) const { return rowValue(r, controls() - 1); }

 private:
  const AM_ProcessInfo* mInfo;
  std::int32_t mOffset = 0;
  std::int32_t mCount = 0;
};
