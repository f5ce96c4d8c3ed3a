/*
 * Fixes one byte layout for data that a host and a plug-in, built separately, read and write in
 * the same memory. Processing hangs together through ProcessData: it points at AudioBusBuffers
 * arrays, the parameter change and event interfaces and a ProcessContext, and its
 * symbolicSampleSize tells which sample pointer in a bus is live. Event works in a similar way,
 * its type choosing the union member. The records set no default values and own nothing they point
 * to, so whoever creates one fills it before passing it on. Changing a member's type, order or
 * array length shifts what the other side reads.
 */
#pragma once
// Vst3Records: the plain records that cross the VST 3 interface on Linux x86_64 (factory and
// class descriptions, processing, events, parameters, buses, units, programs), with the
// constants that fill them. Every size and offset the host relies on is checked at compile time.
//
// Thread: plain data [any].
#include <cstddef>

#include "Vst3Base.h"

namespace vst3 {

// --- Factory ------------------------------------------------------------------------------------
inline constexpr int32 kManyInstances = 0x7FFFFFFF;
inline constexpr int32 kFactoryNoFlags = 0;
inline constexpr int32 kFactoryClassesDiscardable = 1 << 0;
inline constexpr int32 kFactoryComponentNonDiscardable = 1 << 3;
inline constexpr int32 kFactoryUnicode = 1 << 4;
inline constexpr uint32 kDistributable = 1;
inline constexpr uint32 kSimpleModeSupported = 2;
inline constexpr const char* kVstAudioEffectClass = "Audio Module Class";

struct PFactoryInfo {
  char8 vendor[64];
  char8 url[256];
  char8 email[128];
  int32 flags;
};
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(offsetof(PFactoryInfo, url) == 64);
static_assert(offsetof(PFactoryInfo, email) == 320);
static_assert(offsetof(PFactoryInfo, flags) == 448);

struct PClassInfo {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
};
static_assert(sizeof(PClassInfo) == 116);
static_assert(offsetof(PClassInfo, cardinality) == 16);
static_assert(offsetof(PClassInfo, category) == 20);
static_assert(offsetof(PClassInfo, name) == 52);

// Opens with the fields of PClassInfo in the same order, so the first 116 bytes of both agree and
// classFlags starts right where the shorter record ends.
struct PClassInfo2 {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char8 vendor[64];
  char8 version[64];
  char8 sdkVersion[64];
};
static_assert(sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfo2, classFlags) == 116);
static_assert(offsetof(PClassInfo2, subCategories) == 120);
static_assert(offsetof(PClassInfo2, vendor) == 248);
static_assert(offsetof(PClassInfo2, version) == 312);
static_assert(offsetof(PClassInfo2, sdkVersion) == 376);

// Follows the field order of PClassInfo2, but name, vendor, version and sdkVersion hold two-byte
// units. The 64 units of name take 128 bytes, which moves classFlags from 116 to 180. A byte copy
// of PClassInfo2 therefore cannot fill this record.
struct PClassInfoW {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char16 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char16 vendor[64];
  char16 version[64];
  char16 sdkVersion[64];
};
static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, name) == 52);
static_assert(offsetof(PClassInfoW, classFlags) == 180);
static_assert(offsetof(PClassInfoW, subCategories) == 184);
static_assert(offsetof(PClassInfoW, vendor) == 312);
static_assert(offsetof(PClassInfoW, version) == 440);
static_assert(offsetof(PClassInfoW, sdkVersion) == 568);

// --- Processing ---------------------------------------------------------------------------------
inline constexpr MediaType kAudio = 0;
inline constexpr MediaType kEvent = 1;
inline constexpr BusDirection kInput = 0;
inline constexpr BusDirection kOutput = 1;
inline constexpr BusType kMain = 0;
inline constexpr BusType kAux = 1;
inline constexpr int32 kRealtime = 0;
inline constexpr int32 kPrefetch = 1;
inline constexpr int32 kOffline = 2;
inline constexpr int32 kSample32 = 0;
inline constexpr int32 kSample64 = 1;
inline constexpr uint32 kBusDefaultActive = 1;

namespace SpeakerArr {
// An arrangement is a bit set with one bit per speaker, so the number of set bits is the channel
// count: 0x3 has two, 0x80000 has one and 0 has none.
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = 0x80000;
inline constexpr SpeakerArrangement kStereo = 0x3;
}  // namespace SpeakerArr

struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  SampleRate sampleRate;
};
static_assert(sizeof(ProcessSetup) == 24);
static_assert(offsetof(ProcessSetup, sampleRate) == 16);

struct AudioBusBuffers {
  int32 numChannels;
  uint64 silenceFlags;
  // Both pointers occupy the same eight bytes. Read the one that symbolicSampleSize names,
  // kSample32 or kSample64; the other would take floats for doubles or the reverse. Each points to
  // an array of numChannels channel pointers.
  union {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};
static_assert(sizeof(AudioBusBuffers) == 24);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8);
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16);

struct FrameRate {
  uint32 framesPerSecond;
  uint32 flags;
};
static_assert(sizeof(FrameRate) == 8);

struct Chord {
  uint8 keyNote;
  uint8 rootNote;
  int16 chordMask;
};
static_assert(sizeof(Chord) == 4);

struct ProcessContext {
  // The first three bits describe the transport itself; the bits from 1 << 8 up tell which fields
  // of the record hold usable values.
  static constexpr uint32 kPlaying = 1 << 1;
  static constexpr uint32 kCycleActive = 1 << 2;
  static constexpr uint32 kRecording = 1 << 3;
  static constexpr uint32 kSystemTimeValid = 1 << 8;
  static constexpr uint32 kProjectTimeMusicValid = 1 << 9;
  static constexpr uint32 kTempoValid = 1 << 10;
  static constexpr uint32 kBarPositionValid = 1 << 11;
  static constexpr uint32 kCycleValid = 1 << 12;
  static constexpr uint32 kTimeSigValid = 1 << 13;

  // Test the matching bit before reading an optional field: tempo counts only while state &
  // kTempoValid is non-zero, and the bar position, cycle, time signature and musical position have
  // bits of their own.
  uint32 state;
  SampleRate sampleRate;
  TSamples projectTimeSamples;
  int64 systemTime;
  TSamples continousTimeSamples;
  TQuarterNotes projectTimeMusic;
  TQuarterNotes barPositionMusic;
  TQuarterNotes cycleStartMusic;
  TQuarterNotes cycleEndMusic;
  double tempo;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  Chord chord;
  int32 smpteOffsetSubframes;
  FrameRate frameRate;
  int32 samplesToNextClock;
};
static_assert(sizeof(ProcessContext) == 112);
static_assert(offsetof(ProcessContext, sampleRate) == 8);
static_assert(offsetof(ProcessContext, projectTimeMusic) == 40);
static_assert(offsetof(ProcessContext, barPositionMusic) == 48);
static_assert(offsetof(ProcessContext, cycleStartMusic) == 56);
static_assert(offsetof(ProcessContext, tempo) == 72);
static_assert(offsetof(ProcessContext, timeSigNumerator) == 80);
static_assert(offsetof(ProcessContext, chord) == 88);
static_assert(offsetof(ProcessContext, frameRate) == 96);
static_assert(offsetof(ProcessContext, samplesToNextClock) == 104);

struct IParameterChanges;
struct IEventList;

// Five int32 fields end at byte 20, four padding bytes follow, and the seven pointers run from 24
// to 80.
struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  // May be null when the host has no timing to give, so check it before reading state.
  ProcessContext* processContext;
};
static_assert(sizeof(ProcessData) == 80);
static_assert(offsetof(ProcessData, inputs) == 24);
static_assert(offsetof(ProcessData, outputs) == 32);
static_assert(offsetof(ProcessData, inputParameterChanges) == 40);
static_assert(offsetof(ProcessData, outputParameterChanges) == 48);
static_assert(offsetof(ProcessData, inputEvents) == 56);
static_assert(offsetof(ProcessData, processContext) == 72);

// --- Events -------------------------------------------------------------------------------------
struct NoteOnEvent {
  int16 channel;
  int16 pitch;
  float tuning;  // cents
  float velocity;
  int32 length;
  int32 noteId;
};
static_assert(sizeof(NoteOnEvent) == 20);
static_assert(offsetof(NoteOnEvent, tuning) == 4);
static_assert(offsetof(NoteOnEvent, velocity) == 8);
static_assert(offsetof(NoteOnEvent, noteId) == 16);

// Differs from NoteOnEvent after pitch: velocity sits at 4 here and tuning at 12, while a note-on
// has tuning at 4 and velocity at 8. Code shared by both has to go through the named members.
struct NoteOffEvent {
  int16 channel;
  int16 pitch;
  float velocity;
  int32 noteId;
  float tuning;
};
static_assert(sizeof(NoteOffEvent) == 16);
static_assert(offsetof(NoteOffEvent, tuning) == 12);

struct DataEvent {
  uint32 size;
  uint32 type;
  // Points at size bytes held elsewhere. Copying the event copies only the pointer, so the bytes
  // must outlive every copy that is still read.
  const uint8* bytes;
};
static_assert(sizeof(DataEvent) == 16);

struct PolyPressureEvent {
  int16 channel;
  int16 pitch;
  float pressure;
  int32 noteId;
};
static_assert(sizeof(PolyPressureEvent) == 12);

struct NoteExpressionValueEvent {
  uint32 typeId;
  int32 noteId;
  double value;
};
static_assert(sizeof(NoteExpressionValueEvent) == 16);

// Twelve bytes of integers, four of padding and a pointer make 24 bytes, the largest member of
// Event's union, which sets Event at 24 + 24 = 48.
struct NoteExpressionTextEvent {
  uint32 typeId;
  int32 noteId;
  uint32 textLen;
  const TChar* text;
};
static_assert(sizeof(NoteExpressionTextEvent) == 24);

struct Event {
  enum EventTypes : uint16 {
    kNoteOnEvent = 0,
    kNoteOffEvent = 1,
    kDataEvent = 2,
    kPolyPressureEvent = 3,
    kNoteExpressionValueEvent = 4,
    kNoteExpressionTextEvent = 5,
    kChordEvent = 6,
    kScaleEvent = 7,
    kLegacyMIDICCOutEvent = 65535
  };
  int32 busIndex;
  int32 sampleOffset;
  TQuarterNotes ppqPosition;
  uint16 flags;
  uint16 type;
  // Check type before touching a member. The fields above end at byte 20, but the double and the
  // pointers inside the union need an eight-byte boundary, so it starts at 24.
  union {
    NoteOnEvent noteOn;
    NoteOffEvent noteOff;
    DataEvent data;
    PolyPressureEvent polyPressure;
    NoteExpressionValueEvent noteExpressionValue;
    NoteExpressionTextEvent noteExpressionText;
  };
};
static_assert(sizeof(Event) == 48);
static_assert(offsetof(Event, sampleOffset) == 4);
static_assert(offsetof(Event, ppqPosition) == 8);
static_assert(offsetof(Event, flags) == 16);
static_assert(offsetof(Event, type) == 18);
static_assert(offsetof(Event, noteOn) == 24);

// --- Controller records -------------------------------------------------------------------------
struct ParameterInfo {
  static constexpr int32 kNoFlags = 0;
  static constexpr int32 kCanAutomate = 1 << 0;
  static constexpr int32 kIsReadOnly = 1 << 1;
  static constexpr int32 kIsWrapAround = 1 << 2;
  static constexpr int32 kIsList = 1 << 3;
  static constexpr int32 kIsHidden = 1 << 4;
  static constexpr int32 kIsProgramChange = 1 << 15;
  static constexpr int32 kIsBypass = 1 << 16;

  ParamID id;
  // A String128 is 128 two-byte units, 256 bytes, so the three texts start at 4, 260 and 516 and
  // stepCount at 772.
  String128 title;
  String128 shortTitle;
  String128 units;
  // Zero means a continuous parameter; n means n + 1 positions spread evenly over 0 to 1. With
  // stepCount 4 the normalized positions are 0, 0.25, 0.5, 0.75 and 1.
  int32 stepCount;
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};
static_assert(sizeof(ParameterInfo) == 792);
static_assert(offsetof(ParameterInfo, title) == 4);
static_assert(offsetof(ParameterInfo, shortTitle) == 260);
static_assert(offsetof(ParameterInfo, units) == 516);
static_assert(offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, unitId) == 784);
static_assert(offsetof(ParameterInfo, flags) == 788);

struct BusInfo {
  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  String128 name;
  BusType busType;
  uint32 flags;
};
static_assert(sizeof(BusInfo) == 276);
static_assert(offsetof(BusInfo, name) == 12);
static_assert(offsetof(BusInfo, busType) == 268);
static_assert(offsetof(BusInfo, flags) == 272);

struct RoutingInfo {
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};
static_assert(sizeof(RoutingInfo) == 12);

inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;

struct UnitInfo {
  UnitID id;
  UnitID parentUnitId;
  String128 name;
  ProgramListID programListId;
};
static_assert(sizeof(UnitInfo) == 268);
static_assert(offsetof(UnitInfo, name) == 8);
static_assert(offsetof(UnitInfo, programListId) == 264);

struct ProgramListInfo {
  ProgramListID id;
  String128 name;
  int32 programCount;
};
static_assert(sizeof(ProgramListInfo) == 264);
static_assert(offsetof(ProgramListInfo, programCount) == 260);

// Holds edges, not a size: the width is right - left and the height is bottom - top, so left 100
// and right 500 make 400.
struct ViewRect {
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;
};
static_assert(sizeof(ViewRect) == 16);

// restartComponent flags.
inline constexpr int32 kReloadComponent = 1 << 0;
// Each flag is its own bit, so several changes go out in one value: kLatencyChanged |
// kParamTitlesChanged is 8 + 16 = 24.
inline constexpr int32 kIoChanged = 1 << 1;
inline constexpr int32 kParamValuesChanged = 1 << 2;
inline constexpr int32 kLatencyChanged = 1 << 3;
inline constexpr int32 kParamTitlesChanged = 1 << 4;
inline constexpr int32 kMidiCCAssignmentChanged = 1 << 5;

// MIDI controller numbers beyond the 128 control changes.
inline constexpr CtrlNumber kAfterTouch = 128;
inline constexpr CtrlNumber kPitchBend = 129;
// One past the highest number, so a table indexed by controller needs 130 entries, for 0 to 129.
inline constexpr CtrlNumber kCountCtrlNumber = 130;

inline constexpr uint32 kNoTail = 0;

}  // namespace vst3
