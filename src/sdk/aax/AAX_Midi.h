#pragma once
// MIDI and transport as the render callback sees them: a MIDI node of the render context gives
// its stream of incoming packets, takes outgoing packets, and (the transport node) the host's
// transport.
//
// Thread: [audio]; the host fills a node's stream before each render callback.
#include <cstddef>
#include <cstdint>

#include "AAX_Types.h"

// One MIDI message with its frame offset in the block.
struct AAX_MidiPacket {
  std::uint32_t timestamp;  // frames from the block's start
  std::uint32_t length;     // bytes used of data
  std::uint8_t data[4];
  std::uint8_t isImmediate;
  std::uint8_t reserved[3];
};
static_assert(sizeof(AAX_MidiPacket) == 16);
static_assert(offsetof(AAX_MidiPacket, timestamp) == 0 && offsetof(AAX_MidiPacket, data) == 8);

// The packets of a node for one block.
struct AAX_MidiStream {
  std::uint32_t bufferSize;  // packets at buffer
  AAX_MidiPacket* buffer;
};

// The host's transport. Every call answers AAX_SUCCESS or an error with the outputs untouched.
class AAX_Transport {
 public:
  virtual ~AAX_Transport() = default;
  virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
  // Beats per minute.
  virtual AAX_Result GetCurrentTempo(double* bpm) const = 0;
  // The song position in ticks, and the ticks of one quarter note.
  virtual AAX_Result GetCurrentTickPosition(std::int64_t* ticks) const = 0;
  virtual AAX_Result GetTicksPerQuarter(std::uint32_t* ticks) const = 0;
  // The sample position of the block's start.
  virtual AAX_Result GetCurrentNativeSampleLocation(std::int64_t* samples) const = 0;
  // Bar and beat (both from 1) and the ticks into the beat at a sample position.
  virtual AAX_Result GetBarBeatPosition(std::int32_t* bars, std::int32_t* beats,
                                        std::int64_t* displayTicks,
                                        std::int64_t sampleLocation) const = 0;
  virtual AAX_Result GetCurrentMeter(std::int32_t* numerator, std::int32_t* denominator) const = 0;
  // The loop (cycle) range in ticks.
  virtual AAX_Result GetCurrentLoopPosition(bool* looping, std::int64_t* start,
                                            std::int64_t* end) const = 0;
};

class AAX_MidiNode {
 public:
  virtual ~AAX_MidiNode() = default;
  // Incoming packets of an input node; null for nodes without a stream.
  virtual AAX_MidiStream* GetNodeBuffer() = 0;
  // Appends a packet to an output node.
  virtual AAX_Result PostMIDIPacket(const AAX_MidiPacket* packet) = 0;
  // The host transport of a transport node, else null.
  virtual AAX_Transport* GetTransport() = 0;
};
