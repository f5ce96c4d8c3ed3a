/*
 * Fixes the memory layout and numeric codes shared by two separately built binaries, so a member
 * or value cannot be moved or renumbered without breaking the other side. Control starts from an
 * AEffect record: the host calls through its function pointers and picks an action with an
 * AEffectOpcodes value, and the plug-in calls back through an audioMasterCallback with an
 * AudioMasterOpcodes value. Many of the other records travel by address through the untyped
 * arguments of those calls, so the opcode alone tells the receiver how to read them. The
 * assertions at the end stop the build when an edit shifts a checked offset or size.
 */
#pragma once
// The binary interface between a VST 2.4 host and a plug-in on Linux x86_64: the numbers, record
// layouts and function types both sides agree on. Written for this project from the published
// facts of the interface (sizes and offsets are checked at compile time below), so the wrapper can
// be built without any vendor header.
//
// Everything lives in namespace vst2; the record and constant names are the ones hosts and
// plug-in authors know, so a reader can match a dispatcher call to its documentation.
//
// Thread: plain types and constants.
#include <cstddef>
#include <cstdint>

namespace vst2 {

using VstInt16 = std::int16_t;
using VstInt32 = std::int32_t;
using VstIntPtr = std::intptr_t;

// Declared ahead of its definition because the function types below take an AEffect*, while the
// record itself holds pointers of those types.
struct AEffect;

using audioMasterCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                          VstIntPtr value, void* ptr, float opt);
using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                            VstIntPtr value, void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                                    VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          VstInt32 sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float value);
using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);

// A four-character code with the first character in the most significant byte.
constexpr VstInt32 fourCC(const char (&text)[5]) {
  // Each character passes through uint8_t so that one above 0x7F is not sign-extended over its
  // neighbours, and then uint32_t so the shift by 24 is unsigned. "VstP" becomes 0x56 << 24, 0x73
  // << 16, 0x74 << 8 and 0x50, together 0x56737450. The parameter is a reference to exactly five
  // chars, so a literal of another length does not compile.
  return VstInt32(
      (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
      (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3])));
}

// Goes into AEffect::magic, where a host checks it before it trusts the other fields.
inline constexpr VstInt32 kEffectMagic = fourCC("VstP");
// The answer a plug-in returns to effIdentify.
inline constexpr VstInt32 kEffectIdentify = fourCC("NvEf");
// Version 2.4 written in thousandths, the form used to answer effGetVstVersion.
inline constexpr VstInt32 kVstVersion = 2400;

// The plug-in's record, handed to the host by the entry point.
struct AEffect {
  // Four bytes of padding follow, because the pointer after it must start on a multiple of 8.
  VstInt32 magic;
  // One entry serves every host opcode, so what index, value, ptr, opt and the returned integer
  // mean depends on the opcode passed.
  AEffectDispatcherProc dispatcher;
  AEffectProcessProc process;  // the old accumulating call
  AEffectSetParameterProc setParameter;
  AEffectGetParameterProc getParameter;
  VstInt32 numPrograms;
  VstInt32 numParams;
  VstInt32 numInputs;
  VstInt32 numOutputs;
  // A union of VstAEffectFlags bits. The five 32-bit fields starting at offset 40 end at 60, so
  // four bytes of padding precede resvd1 at 64.
  VstInt32 flags;
  VstIntPtr resvd1;
  VstIntPtr resvd2;
  // The plug-in's latency in samples, which a host uses to line its output up with other tracks.
  VstInt32 initialDelay;
  VstInt32 realQualities;
  VstInt32 offQualities;
  float ioRatio;
  // The callbacks are plain functions that receive only the AEffect*, so this pointer is how they
  // get back to the plug-in's own instance. It belongs to the plug-in, not the host.
  void* object;
  void* user;
  VstInt32 uniqueID;
  VstInt32 version;
  // Overwrites the output buffers, where process adds to what they already hold.
  AEffectProcessProc processReplacing;
  AEffectProcessDoubleProc processDoubleReplacing;
  // Spare room that brings the record to its fixed size: 136 + 56 = 192. A new field would have to
  // come out of these bytes.
  char future[56];
};

// Separate bits to be joined with |. An editor, replacing output and a synth together give 1 + 16
// + 256 = 273.
enum VstAEffectFlags : VstInt32 {
  effFlagsHasEditor = 1 << 0,
  effFlagsCanReplacing = 1 << 4,
  effFlagsProgramChunks = 1 << 5,
  effFlagsIsSynth = 1 << 8,
  effFlagsNoSoundInStop = 1 << 9,
  effFlagsCanDoubleReplacing = 1 << 12,
};

// Host -> plug-in (the dispatcher's opcode).
enum AEffectOpcodes : VstInt32 {
  // Every value is written out because the numbering has gaps, for instance from 8 to 10 and from
  // 15 to 19. Letting the enum count on by itself would shift the opcodes after a gap.
  effOpen = 0,
  effClose = 1,
  effSetProgram = 2,
  effGetProgram = 3,
  effSetProgramName = 4,
  effGetProgramName = 5,
  effGetParamLabel = 6,
  effGetParamDisplay = 7,
  effGetParamName = 8,
  effSetSampleRate = 10,
  effSetBlockSize = 11,
  // The value argument carries the state: 1 switches processing on, 0 switches it off.
  effMainsChanged = 12,
  // ptr is an ERect**: the plug-in stores the address of its own rectangle there, so that
  // rectangle must outlive the call.
  effEditGetRect = 13,
  effEditOpen = 14,
  effEditClose = 15,
  effEditIdle = 19,
  effIdentify = 22,
  // ptr is a void** that receives the address of the plug-in's data, and the return value is its
  // length in bytes. The memory stays the plug-in's, so it must remain valid after the call
  // returns.
  effGetChunk = 23,
  effSetChunk = 24,
  // ptr is a VstEvents list whose deltaFrames refer to the block processed next.
  effProcessEvents = 25,
  effCanBeAutomated = 26,
  effString2Parameter = 27,
  effGetProgramNameIndexed = 29,
  effGetInputProperties = 33,
  effGetOutputProperties = 34,
  effGetPlugCategory = 35,
  // Two records arrive in one call: value holds the address of the input arrangement and ptr that
  // of the output arrangement.
  effSetSpeakerArrangement = 42,
  effSetBypass = 44,
  effGetEffectName = 45,
  effGetVendorString = 47,
  effGetProductString = 48,
  effGetVendorVersion = 49,
  effVendorSpecific = 50,
  // ptr is a feature name as text. The answer has three states: 1 for yes, -1 for no and 0 for not
  // known.
  effCanDo = 51,
  effGetTailSize = 52,
  effIdle = 53,
  effGetParameterProperties = 56,
  effGetVstVersion = 58,
  effEditKeyDown = 59,
  effEditKeyUp = 60,
  effSetEditKnobMode = 61,
  effGetMidiProgramName = 62,
  effGetCurrentMidiProgram = 63,
  effGetMidiProgramCategory = 64,
  effHasMidiProgramsChanged = 65,
  effGetMidiKeyName = 66,
  effBeginSetProgram = 67,
  effEndSetProgram = 68,
  effGetSpeakerArrangement = 69,
  effShellGetNextPlugin = 70,
  effStartProcess = 71,
  effStopProcess = 72,
  effSetTotalSampleToProcess = 73,
  effSetPanLaw = 74,
  effBeginLoadBank = 75,
  effBeginLoadProgram = 76,
  effSetProcessPrecision = 77,
  effGetNumMidiInputChannels = 78,
  effGetNumMidiOutputChannels = 79,
};

// Plug-in -> host (the host callback's opcode).
enum AudioMasterOpcodes : VstInt32 {
  // index names the parameter and opt carries its new value.
  audioMasterAutomate = 0,
  audioMasterVersion = 1,
  audioMasterCurrentId = 2,
  audioMasterIdle = 3,
  audioMasterWantMidi = 6,
  // value is a mask of the VstTimeInfoFlags wanted. The returned integer is really a VstTimeInfo
  // address and may be zero, so test it before casting and reading.
  audioMasterGetTime = 7,
  audioMasterProcessEvents = 8,
  audioMasterIOChanged = 13,
  // The new width comes in index and the height in value.
  audioMasterSizeWindow = 15,
  audioMasterGetSampleRate = 16,
  audioMasterGetBlockSize = 17,
  audioMasterGetCurrentProcessLevel = 23,
  audioMasterGetAutomationState = 24,
  audioMasterGetVendorString = 32,
  audioMasterGetProductString = 33,
  audioMasterGetVendorVersion = 34,
  audioMasterVendorSpecific = 35,
  audioMasterCanDo = 37,
  audioMasterGetLanguage = 38,
  audioMasterGetDirectory = 41,
  audioMasterUpdateDisplay = 42,
  audioMasterBeginEdit = 43,
  audioMasterEndEdit = 44,
};

// Buffer sizes the host provides, terminator included.
enum VstLimits : VstInt32 {
  // With the terminator counted, 24 leaves 23 visible characters, and the 8 of kVstMaxParamStrLen
  // leaves 7.
  kVstMaxProgNameLen = 24,
  kVstMaxParamStrLen = 8,
  kVstMaxVendorStrLen = 64,
  kVstMaxProductStrLen = 64,
  kVstMaxEffectNameLen = 32,
  kVstMaxNameLen = 64,
  kVstMaxLabelLen = 64,
  kVstMaxShortLabelLen = 8,
  kVstMaxCategLabelLen = 24,
};

enum VstPlugCategory : VstInt32 {
  kPlugCategUnknown = 0,
  kPlugCategEffect = 1,
  kPlugCategSynth = 2,
};

enum VstProcessLevels : VstInt32 {
  kVstProcessLevelUnknown = 0,
  kVstProcessLevelUser = 1,
  kVstProcessLevelRealtime = 2,
  kVstProcessLevelPrefetch = 3,
  kVstProcessLevelOffline = 4,
};

// Events.
enum VstEventTypes : VstInt32 {
  // The type decides the cast: 1 means the entry is a VstMidiEvent, 6 a VstMidiSysexEvent.
  kVstMidiType = 1,
  kVstSysExType = 6,
};

// The common head of every event. Its first four fields sit at the same offsets in the two records
// below, so type can be read before the real record is known.
struct VstEvent {
  VstInt32 type;
  VstInt32 byteSize;
  // Position in samples from the start of the block.
  VstInt32 deltaFrames;
  VstInt32 flags;
  char data[16];
};

struct VstMidiEvent {
  VstInt32 type;
  VstInt32 byteSize;
  VstInt32 deltaFrames;
  VstInt32 flags;
  VstInt32 noteLength;
  VstInt32 noteOffset;
  // Raw MIDI bytes, status first. Plain char is signed on this platform, so a note-on status 0x90
  // reads as -112; convert to unsigned before comparing or masking.
  char midiData[4];
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};

// Longer than a VstEvent (48 bytes against 32), so copying one through a VstEvent would cut off
// the sysexDump pointer.
struct VstMidiSysexEvent {
  VstInt32 type;
  VstInt32 byteSize;
  VstInt32 deltaFrames;
  VstInt32 flags;
  VstInt32 dumpBytes;
  VstIntPtr resvd1;
  // The message bytes lie outside the record, dumpBytes of them. Copying the record copies only
  // this address, not the message.
  char* sysexDump;
  VstIntPtr resvd2;
};

// The declared array holds two entries; a host's list really has numEvents of them.
struct VstEvents {
  VstInt32 numEvents;
  VstIntPtr reserved;
  // Entries are pointers, which lets 32-byte and 48-byte events share a list. A list of n events
  // needs 16 + 8n bytes, so sizeof(VstEvents) = 32 is enough for two only.
  VstEvent* events[2];
};

// Transport.
enum VstTimeInfoFlags : VstInt32 {
  kVstTransportChanged = 1 << 0,
  kVstTransportPlaying = 1 << 1,
  kVstTransportCycleActive = 1 << 2,
  kVstTransportRecording = 1 << 3,
  kVstAutomationWriting = 1 << 6,
  kVstAutomationReading = 1 << 7,
  // From here on the bits say which VstTimeInfo fields hold data; a field whose bit is clear must
  // not be used. Some bits cover a pair: kVstCyclePosValid stands for the cycle's start and end,
  // kVstTimeSigValid for numerator and denominator.
  kVstNanosValid = 1 << 8,
  kVstPpqPosValid = 1 << 9,
  kVstTempoValid = 1 << 10,
  kVstBarsValid = 1 << 11,
  kVstCyclePosValid = 1 << 12,
  kVstTimeSigValid = 1 << 13,
  kVstSmpteValid = 1 << 14,
  kVstClockValid = 1 << 15,
};

// Eight doubles (64 bytes) followed by six 32-bit integers (24 bytes) make 88 with no padding.
struct VstTimeInfo {
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  // Counted in quarter notes, as are the bar and cycle positions below. At a steady 120 beats per
  // minute and 48000 Hz, sample 48000 is position 2.0.
  double ppqPos;
  double tempo;
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  VstInt32 timeSigNumerator;
  VstInt32 timeSigDenominator;
  VstInt32 smpteOffset;
  VstInt32 smpteFrameRate;
  VstInt32 samplesToNextClock;
  VstInt32 flags;
};

// Editor.
struct ERect {
  // Top comes before left, unlike many rectangle types, so positional initialisers are easy to
  // swap. {0, 0, 300, 400} is 400 wide and 300 high.
  VstInt16 top;
  VstInt16 left;
  VstInt16 bottom;
  VstInt16 right;
};

// The members take six bytes; alignment to the 32-bit character rounds the record up to eight.
struct VstKeyCode {
  VstInt32 character;
  unsigned char virt;
  unsigned char modifier;
};

// Pins and speakers.
enum VstPinPropertiesFlags : VstInt32 {
  kVstPinIsActive = 1 << 0,
  kVstPinIsStereo = 1 << 1,
  // Marks arrangementType in VstPinProperties as meaningful.
  kVstPinUseSpeaker = 1 << 2,
};

struct VstPinProperties {
  char label[kVstMaxLabelLen];
  VstInt32 flags;
  VstInt32 arrangementType;
  char shortLabel[kVstMaxShortLabelLen];
  char future[48];
};

enum VstSpeakerArrangementType : VstInt32 {
  kSpeakerArrUserDefined = -2,
  kSpeakerArrEmpty = -1,
  kSpeakerArrMono = 0,
  kSpeakerArrStereo = 1,
  kSpeakerArrStereoSurround = 2,
  kSpeakerArrStereoCenter = 3,
  kSpeakerArrStereoSide = 4,
  kSpeakerArrStereoCLfe = 5,
  kSpeakerArr30Cine = 6,
  kSpeakerArr30Music = 7,
  kSpeakerArr31Cine = 8,
  kSpeakerArr31Music = 9,
  kSpeakerArr40Cine = 10,
  kSpeakerArr40Music = 11,
  kSpeakerArr41Cine = 12,
  kSpeakerArr41Music = 13,
  kSpeakerArr50 = 14,
  kSpeakerArr51 = 15,
  kSpeakerArr60Cine = 16,
  kSpeakerArr60Music = 17,
  kSpeakerArr61Cine = 18,
  kSpeakerArr61Music = 19,
  kSpeakerArr70Cine = 20,
  kSpeakerArr70Music = 21,
  kSpeakerArr71Cine = 22,
  kSpeakerArr71Music = 23,
  kSpeakerArr80Cine = 24,
  kSpeakerArr80Music = 25,
  kSpeakerArr81Cine = 26,
  kSpeakerArr81Music = 27,
  kSpeakerArr102 = 28,
  // The number of layouts from 0 to 28, not a layout itself. The two negative values above are
  // outside this count.
  kNumSpeakerArr = 29,
};

struct VstSpeakerProperties {
  float azimuth;
  float elevation;
  float radius;
  float reserved;
  char name[kVstMaxNameLen];
  VstInt32 type;
  char future[28];
};

// Declared with eight speakers; a real record has numChannels of them (8 + 112 n bytes).
struct VstSpeakerArrangement {
  VstInt32 type;
  VstInt32 numChannels;
  // Eight entries give 8 + 8 * 112 = 904 bytes. Code that walks the array must stop at
  // numChannels, not at the declared bound.
  VstSpeakerProperties speakers[8];
};

// The bytes of an arrangement record for n channels.
constexpr std::size_t speakerArrangementSize(VstInt32 channels) {
  // Starts from the offset of the array, since sizeof would already include eight speakers. Two
  // channels need 8 + 224 = 232 bytes, and twelve need 1352, more than the declared struct. Zero
  // and negative counts give 8; the clamp comes before the cast because a negative number would
  // turn into a huge size_t.
  return offsetof(VstSpeakerArrangement, speakers) +
         std::size_t(channels > 0 ? channels : 0) * sizeof(VstSpeakerProperties);
}

// The fields pack without padding: flags at 76 follows 12 + 64, and the four 16-bit members fill
// exactly the eight bytes before categoryLabel at 112.
struct VstParameterProperties {
  float stepFloat;
  float smallStepFloat;
  float largeStepFloat;
  char label[kVstMaxLabelLen];
  VstInt32 flags;
  VstInt32 minInteger;
  VstInt32 maxInteger;
  VstInt32 stepInteger;
  VstInt32 largeStepInteger;
  char shortLabel[kVstMaxShortLabelLen];
  VstInt16 displayIndex;
  VstInt16 category;
  VstInt16 numParametersInCategory;
  VstInt16 reserved;
  char categoryLabel[kVstMaxCategLabelLen];
  char future[16];
};

// Travels with effBeginLoadBank and effBeginLoadProgram, letting the plug-in judge a chunk by its
// id and version before the data itself arrives.
struct VstPatchChunkInfo {
  VstInt32 version;
  VstInt32 pluginUniqueID;
  VstInt32 pluginVersion;
  VstInt32 numElements;
  char future[48];
};

// The layout every host relies on (LP64, natural alignment).
static_assert(sizeof(void*) == 8, "the layouts below are those of 64-bit Linux");
static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
// The jump from 56 to 64 records the padding after flags; packing the struct would fail here.
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, resvd2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);
static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, deltaFrames) == 8);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28);
static_assert(offsetof(VstMidiEvent, noteOffVelocity) == 29);
static_assert(sizeof(VstMidiSysexEvent) == 48);
static_assert(offsetof(VstMidiSysexEvent, dumpBytes) == 16);
// dumpBytes ends at 20, padding brings resvd1 to 24, and that puts the pointer at 32.
static_assert(offsetof(VstMidiSysexEvent, sysexDump) == 32);
static_assert(sizeof(VstEvents) == 32);
static_assert(offsetof(VstEvents, reserved) == 8);
static_assert(offsetof(VstEvents, events) == 16);
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, ppqPos) == 24);
static_assert(offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, barStartPos) == 40);
static_assert(offsetof(VstTimeInfo, cycleStartPos) == 48);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, samplesToNextClock) == 80);
static_assert(offsetof(VstTimeInfo, flags) == 84);
static_assert(sizeof(ERect) == 8);
static_assert(offsetof(ERect, right) == 6);
static_assert(sizeof(VstKeyCode) == 8);
static_assert(offsetof(VstKeyCode, virt) == 4);
static_assert(offsetof(VstKeyCode, modifier) == 5);
static_assert(sizeof(VstPinProperties) == 128);
static_assert(offsetof(VstPinProperties, flags) == 64);
static_assert(offsetof(VstPinProperties, arrangementType) == 68);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);
static_assert(offsetof(VstPinProperties, future) == 80);
static_assert(sizeof(VstSpeakerProperties) == 112);
static_assert(offsetof(VstSpeakerProperties, name) == 16);
static_assert(offsetof(VstSpeakerProperties, type) == 80);
static_assert(sizeof(VstSpeakerArrangement) == 904);
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8);
static_assert(sizeof(VstParameterProperties) == 152);
static_assert(offsetof(VstParameterProperties, label) == 12);
static_assert(offsetof(VstParameterProperties, flags) == 76);
static_assert(offsetof(VstParameterProperties, shortLabel) == 96);
static_assert(offsetof(VstParameterProperties, displayIndex) == 104);
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112);
static_assert(offsetof(VstParameterProperties, future) == 136);
static_assert(sizeof(VstPatchChunkInfo) == 64);
// Evaluated by the compiler, so these two lines also prove that fourCC puts the first character in
// the top byte.
static_assert(kEffectMagic == 0x56737450);
static_assert(kEffectIdentify == 0x4E764566);

}  // namespace vst2
