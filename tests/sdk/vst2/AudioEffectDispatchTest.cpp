// The interface layer's dispatcher: opcodes reach the right virtual calls with their arguments,
// texts for the host never pass the host buffer's size, effClose ends the object, and nothing
// the object throws reaches the host.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "AudioEffectX.h"

using namespace vst2;

namespace {

// One call as the host side receives it; the probe reuses the same shape to keep what
// vendorSpecific was given.
struct HostCall {
  VstInt32 opcode;
  VstInt32 index;
  VstIntPtr value;
  float opt;
};
// Shared by the whole file because the host callback is a plain function with no object to record
// into; SetUp empties it, so each fixture test sees its own calls.
std::vector<HostCall> gHostCalls;

VstIntPtr recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                        float opt) {
  // Recorded before any opcode is looked at, so back() is the latest call even when the answer is
  // 0.
  gHostCalls.push_back({opcode, index, value, opt});
  if (opcode == audioMasterVersion) return 2400;
  if (opcode == audioMasterGetProductString && ptr) {
    std::strcpy(static_cast<char*>(ptr), "RecordingHost");
    return 1;
  }
  // The comparison becomes 1 or 0: "sizeWindow" answers 1, "offline" answers 0.
  if (opcode == audioMasterCanDo && ptr)
    return std::strcmp(static_cast<char*>(ptr), "sizeWindow") == 0;
  return 0;
}

// Probes constructed minus probes destroyed; 0 after effClose proves the object really ended.
int gAlive = 0;

// The plug-in under test: its overrides either record their arguments or return values that the
// tests can tell apart. The base gets 1 program and 4 parameters, which the record must then show.
class ProbeEffect : public AudioEffectX {
 public:
  explicit ProbeEffect(audioMasterCallback host) : AudioEffectX(host, 1, 4) { ++gAlive; }
  ~ProbeEffect() override { --gAlive; }

  void processReplacing(float**, float** outputs, VstInt32 frames) override {
    frames_ = frames;
    // Touches one sample of the first channel and never the inputs, so a test may pass null inputs
    // but needs at least one frame of output.
    outputs[0][0] = 1.f;
  }
  void setParameter(VstInt32 index, float value) override {
    // Thrown before anything is stored, so lastIndex and lastValue keep their earlier values.
    if (index == 99) throw std::runtime_error("hostile index");
    lastIndex = index;
    lastValue = value;
  }
  float getParameter(VstInt32 index) override {
    // Throws a character pointer, not a std::exception, so a handler for std::exception alone
    // would let it through.
    if (index == 99) throw "asserted";
    return float(index) / 10.f;
  }
  // Writes 251 bytes with the terminator, whatever the host's buffer holds; the dispatcher has to
  // give it something larger and shorten the text afterwards.
  void getParameterName(VstInt32, char* text) override { std::strcpy(text, longText.c_str()); }
  void getParameterLabel(VstInt32, char* text) override { std::strcpy(text, longText.c_str()); }
  void getParameterDisplay(VstInt32, char* text) override { std::strcpy(text, longText.c_str()); }
  void getProgramName(char* text) override { std::strcpy(text, longText.c_str()); }
  void setProgramName(char* text) override { programName = text; }
  bool getEffectName(char* text) override {
    std::strcpy(text, longText.c_str());
    return true;
  }
  bool getVendorString(char* text) override {
    std::strcpy(text, longText.c_str());
    return true;
  }
  bool getProductString(char* text) override {
    std::strcpy(text, longText.c_str());
    return true;
  }
  bool getProgramNameIndexed(VstInt32, VstInt32 index, char* text) override {
    std::strcpy(text, longText.c_str());
    // Only index 0 counts as an existing program, so the text test has to ask for index 0.
    return index == 0;
  }
  VstInt32 getChunk(void** data, bool isPreset) override {
    *data = chunk;
    // Different answers for preset and bank show which way the flag arrived.
    return isPreset ? 1 : 2;
  }
  VstInt32 setChunk(void* data, VstInt32 size, bool isPreset) override {
    // Keeps the caller's pointer without copying, so the test can compare addresses; it is valid
    // only while the caller's bytes live.
    chunkData = data;
    chunkSize = size;
    chunkIsPreset = isPreset;
    return 1;
  }
  VstInt32 canDo(char* text) override { return std::strcmp(text, "receiveVstEvents") == 0 ? 1 : 0; }
  VstInt32 processEvents(VstEvents* events) override {
    eventCount = events->numEvents;
    return 1;
  }
  bool setSpeakerArrangement(VstSpeakerArrangement* in, VstSpeakerArrangement* out) override {
    arrangementIn = in;
    arrangementOut = out;
    return true;
  }
  bool getSpeakerArrangement(VstSpeakerArrangement** in, VstSpeakerArrangement** out) override {
    *in = &own;
    *out = &own;
    return true;
  }
  VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override {
    // The opcode is filled in here because the virtual call does not receive it.
    vendor = {effVendorSpecific, index, value, opt};
    (void)ptr;
    return 7;
  }
  // suspend leaves a 0 and resume a 1, so the vector shows both which calls came and in what
  // order.
  void suspend() override { mains.push_back(0); }
  void resume() override { mains.push_back(1); }
  VstInt32 startProcess() override { return 11; }

  std::string longText = std::string(250, 'x');  // what a careless plug-in writes
  std::string programName;
  // Starts outside the values the tests send, so a call that never arrived cannot pass for one
  // that did.
  VstInt32 lastIndex = -1;
  float lastValue = -1.f;
  VstInt32 frames_ = 0;
  char chunk[4] = {};
  void* chunkData = nullptr;
  VstInt32 chunkSize = 0;
  bool chunkIsPreset = false;
  VstInt32 eventCount = 0;
  VstSpeakerArrangement* arrangementIn = nullptr;
  VstSpeakerArrangement* arrangementOut = nullptr;
  VstSpeakerArrangement own{};
  HostCall vendor{};
  std::vector<int> mains;
};

class AudioEffectDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    gHostCalls.clear();
    // Held by a plain pointer because effClose, not the fixture, deletes it.
    probe = new ProbeEffect(&recordingHost);
    effect = probe->getAeffect();
  }
  void TearDown() override {
    // A test that closes the effect itself must set probe to null, otherwise this would dispatch
    // through an ended object.
    if (probe) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.f);
    EXPECT_EQ(gAlive, 0);
  }
  VstIntPtr call(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                 float opt = 0.f) {
    // Goes through the function pointer in the record, the way a host does, rather than calling
    // the object directly.
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  }
  ProbeEffect* probe = nullptr;
  AEffect* effect = nullptr;
};

}  // namespace

TEST_F(AudioEffectDispatch, RecordIsFilledForTheHost) {
  EXPECT_EQ(effect->magic, 0x56737450);
  EXPECT_NE(effect->dispatcher, nullptr);
  EXPECT_NE(effect->process, nullptr);
  EXPECT_NE(effect->processReplacing, nullptr);
  EXPECT_NE(effect->setParameter, nullptr);
  EXPECT_NE(effect->getParameter, nullptr);
  EXPECT_EQ(effect->numPrograms, 1);
  EXPECT_EQ(effect->numParams, 4);
  EXPECT_EQ(effect->object, probe);
  probe->isSynth();
  probe->programsAreChunks();
  probe->canProcessReplacing();
  // An exact comparison: a flag set beyond these three fails as well.
  EXPECT_EQ(effect->flags, effFlagsIsSynth | effFlagsProgramChunks | effFlagsCanReplacing);
  EXPECT_EQ(call(effGetPlugCategory), kPlugCategSynth);
  EXPECT_EQ(call(effGetVstVersion), 2400);
}

TEST_F(AudioEffectDispatch, OpcodesReachTheirVirtualCalls) {
  float left[4] = {}, right[4] = {};
  float* outs[2] = {left, right};
  effect->processReplacing(effect, nullptr, outs, 4);
  EXPECT_EQ(probe->frames_, 4);
  EXPECT_EQ(left[0], 1.f);

  effect->setParameter(effect, 2, 0.25f);
  EXPECT_EQ(probe->lastIndex, 2);
  EXPECT_EQ(probe->lastValue, 0.25f);
  EXPECT_FLOAT_EQ(effect->getParameter(effect, 3), 0.3f);

  call(effMainsChanged, 0, 1);
  call(effMainsChanged, 0, 0);
  EXPECT_EQ(probe->mains, (std::vector<int>{1, 0}));
  // The rate travels in the float argument, the block size below in the integer value.
  call(effSetSampleRate, 0, 0, nullptr, 48000.f);
  EXPECT_EQ(probe->getSampleRate(), 48000.f);
  call(effSetBlockSize, 0, 512);
  EXPECT_EQ(probe->getBlockSize(), 512);
  EXPECT_EQ(call(effStartProcess), 11);

  void* data = nullptr;
  // The index selects the kind: 0 asks for the bank and gets 2, 1 asks for the preset and gets 1.
  EXPECT_EQ(call(effGetChunk, 0, 0, &data), 2);
  EXPECT_EQ(data, probe->chunk);
  EXPECT_EQ(call(effGetChunk, 1, 0, &data), 1);
  char bytes[20] = {};
  EXPECT_EQ(call(effSetChunk, 1, 20, bytes), 1);
  EXPECT_EQ(probe->chunkData, bytes);
  EXPECT_EQ(probe->chunkSize, 20);
  EXPECT_TRUE(probe->chunkIsPreset);
  // A size the interface's 32-bit count cannot hold never reaches the object.
  probe->chunkSize = 0;
  // Cut to 32 bits, 2^40 would be 0, the same as the reset chunkSize. The answer is what tells:
  // the probe's setChunk would return 1.
  EXPECT_EQ(call(effSetChunk, 0, VstIntPtr(1) << 40, bytes), 0);
  EXPECT_EQ(probe->chunkSize, 0);

  EXPECT_EQ(call(effCanDo, 0, 0, const_cast<char*>("receiveVstEvents")), 1);
  EXPECT_EQ(call(effCanDo, 0, 0, const_cast<char*>("bypass")), 0);
  // Without a text the probe must not be asked, since its strcmp would read a null pointer.
  EXPECT_EQ(call(effCanDo), 0);

  VstEvents events{};
  // The count is 2 though no events are filled in; the probe reads nothing but the count.
  events.numEvents = 2;
  EXPECT_EQ(call(effProcessEvents, 0, 0, &events), 1);
  EXPECT_EQ(probe->eventCount, 2);

  VstSpeakerArrangement in{}, out{};
  // Two pointers have to fit one call, so the input arrangement travels as an integer in value and
  // the output one in ptr.
  EXPECT_EQ(call(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
  EXPECT_EQ(probe->arrangementIn, &in);
  EXPECT_EQ(probe->arrangementOut, &out);
  VstSpeakerArrangement* gotIn = nullptr;
  VstSpeakerArrangement* gotOut = nullptr;
  EXPECT_EQ(call(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&gotIn), &gotOut), 1);
  EXPECT_EQ(gotIn, &probe->own);
  EXPECT_EQ(gotOut, &probe->own);

  EXPECT_EQ(call(effVendorSpecific, 0x4E490020, 8, nullptr, 0.5f), 7);
  EXPECT_EQ(probe->vendor.index, 0x4E490020);
  EXPECT_EQ(probe->vendor.value, 8);

  call(effSetProgramName, 0, 0, const_cast<char*>("Warm Pad"));
  EXPECT_EQ(probe->programName, "Warm Pad");
  // Without an editor the editor opcodes answer 0.
  ERect* rect = nullptr;
  EXPECT_EQ(call(effEditGetRect, 0, 0, &rect), 0);
  EXPECT_EQ(call(effEditOpen), 0);
}

// Each text opcode with the size of the host buffer it writes into; the object writes 250
// characters and the host's buffer, followed by guard bytes, must keep its bound.
TEST_F(AudioEffectDispatch, TextsStayInsideTheHostBuffer) {
  struct Case {
    VstInt32 opcode;
    // The bound includes the terminator.
    std::size_t size;
  };
  const Case cases[] = {{effGetParamName, 24},          {effGetParamLabel, 8},
                        {effGetParamDisplay, 8},        {effGetProgramName, 24},
                        {effGetProgramNameIndexed, 24}, {effGetEffectName, 32},
                        {effGetVendorString, 64},       {effGetProductString, 64}};
  for (const Case& c : cases) {
    // Twice the largest bound, 64, so at least 64 guard bytes follow every text.
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    call(c.opcode, 0, 0, buffer);
    // For effGetParamLabel, bound 8: seven characters, the terminator at buffer[7], and '#' still
    // expected from buffer[8] to buffer[127].
    EXPECT_EQ(std::strlen(buffer), c.size - 1) << "opcode " << c.opcode;
    for (std::size_t i = c.size; i < sizeof buffer; ++i)
      ASSERT_EQ(buffer[i], '#') << "opcode " << c.opcode << " wrote byte " << i;
  }
  // A null buffer is not written.
  EXPECT_EQ(call(effGetEffectName), 0);
  EXPECT_EQ(call(effGetParamName), 0);
  // A program name from the host is read up to its bound, never past it.
  char unterminated[24];
  // No terminator anywhere in the 24 bytes. The probe assigns from a char pointer, which needs
  // one, so it must be handed a terminated copy.
  std::memset(unterminated, 'n', sizeof unterminated);
  call(effSetProgramName, 0, 0, unterminated);
  EXPECT_EQ(probe->programName, std::string(24, 'n'));
}

TEST_F(AudioEffectDispatch, HostCallbacksCarryTheirArguments) {
  EXPECT_EQ(probe->getMasterVersion(), 2400);
  // Has two effects: the object's own setParameter runs, and the host is told through
  // audioMasterAutomate.
  probe->setParameterAutomated(1, 0.75f);
  EXPECT_EQ(probe->lastValue, 0.75f);
  // Stops the test here if nothing was recorded, because back() on an empty vector is undefined.
  ASSERT_FALSE(gHostCalls.empty());
  EXPECT_EQ(gHostCalls.back().opcode, audioMasterAutomate);
  EXPECT_EQ(gHostCalls.back().index, 1);
  EXPECT_EQ(gHostCalls.back().opt, 0.75f);
  char name[64];
  EXPECT_TRUE(probe->getHostProductString(name));
  EXPECT_STREQ(name, "RecordingHost");
  EXPECT_EQ(probe->canHostDo("sizeWindow"), 1);
  EXPECT_EQ(probe->canHostDo("offline"), 0);
  // The recording host answers 0 to this opcode, which must come out as a null pointer.
  EXPECT_EQ(probe->getTimeInfo(kVstTempoValid), nullptr);
  // Width travels as the index and height as the value.
  probe->sizeWindow(800, 400);
  EXPECT_EQ(gHostCalls.back().opcode, audioMasterSizeWindow);
  EXPECT_EQ(gHostCalls.back().index, 800);
  EXPECT_EQ(gHostCalls.back().value, 400);
}

TEST_F(AudioEffectDispatch, ThrowsStayInsideAndCloseEndsTheObject) {
  effect->setParameter(effect, 99, 0.5f);  // throws inside
  // Without the throw, index 99 would give 9.9, so 0 can only be the fallback.
  EXPECT_EQ(effect->getParameter(effect, 99), 0.f);
  EXPECT_EQ(gAlive, 1);
  EXPECT_EQ(call(effClose), 0);
  EXPECT_EQ(gAlive, 0);
  // Tells TearDown that the object is already gone.
  probe = nullptr;
  // A record the layer did not make is refused.
  AEffect stranger{};
  EXPECT_EQ(AudioEffect::fromAeffect(&stranger), nullptr);
  EXPECT_EQ(AudioEffect::fromAeffect(nullptr), nullptr);
}

// Uses no fixture, so it creates the probe and has to close it through the dispatcher itself.
TEST(AudioEffectWithoutHost, AnswersWithoutCallingAnyone) {
  auto* probe = new ProbeEffect(nullptr);
  // With a null callback the version falls back to 1, not the 2400 of the recording host.
  EXPECT_EQ(probe->getMasterVersion(), 1);
  EXPECT_EQ(probe->getCurrentProcessLevel(), 0);
  EXPECT_FALSE(probe->updateDisplay());
  AEffect* effect = probe->getAeffect();
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.f);
  EXPECT_EQ(gAlive, 0);
}
