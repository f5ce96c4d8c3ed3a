// The VST2 shared object: opened with dlopen through a link of the file's own name in a folder of
// the checker's own that also holds its data folder, effects made by its entry point
// (VSTPluginMain, else main, as hosts fall back to) and driven through the dispatcher.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "AllocationDetector.h"
#include "EditorHost.h"
#include "FpuProbe.h"
#include "GuardedBuffer.h"
#include "HostCalls.h"
#include "PluginHost.h"
#include "ProductData.h"
#include "VstInterface.h"

using namespace vst2;

namespace trx_check {

namespace {

thread_local const Transport* tTransport = nullptr;  // the block being rendered on this thread
thread_local double tRate = 48000.0;
std::atomic<std::int64_t> gAutomations{0};  // audioMasterAutomate calls of every effect

// The opcode's name, and whether a host takes it on its user-interface thread only.
std::pair<const char*, HostCall::Kind> callOf(VstInt32 opcode) {
  using K = HostCall::Kind;
  switch (opcode) {
    case audioMasterAutomate:
      return {"audioMasterAutomate", K::AnyThread};
    case audioMasterGetTime:
      return {"audioMasterGetTime", K::AnyThread};
    case audioMasterProcessEvents:
      return {"audioMasterProcessEvents", K::AnyThread};
    case audioMasterIOChanged:
      return {"audioMasterIOChanged", K::Restart};
    case audioMasterSizeWindow:
      return {"audioMasterSizeWindow", K::UiOnly};
    case audioMasterUpdateDisplay:
      return {"audioMasterUpdateDisplay", K::UiOnly};
    case audioMasterBeginEdit:
      return {"audioMasterBeginEdit", K::UiOnly};
    case audioMasterEndEdit:
      return {"audioMasterEndEdit", K::UiOnly};
    default:
      return {"audioMaster query", K::AnyThread};
  }
}

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
  HostWork host;
  fpu::hostCallback();
  const auto [name, kind] = callOf(opcode);
  HostCall call(name, kind);
  static thread_local VstTimeInfo time;
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterAutomate:
      gAutomations.fetch_add(1);
      return 0;
    case audioMasterGetTime: {
      if (!tTransport) return 0;
      const Transport& t = *tTransport;
      time = VstTimeInfo{};
      time.samplePos = double(t.samplePos);
      time.sampleRate = tRate;
      time.ppqPos = t.ppq;
      time.tempo = t.tempo;
      time.barStartPos = t.barPpq;
      time.cycleStartPos = t.loopStart;
      time.cycleEndPos = t.loopEnd;
      time.timeSigNumerator = t.numerator;
      time.timeSigDenominator = t.denominator;
      time.flags = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid |
                   kVstCyclePosValid | (t.playing ? kVstTransportPlaying : 0) |
                   (t.looping ? kVstTransportCycleActive : 0);
      return reinterpret_cast<VstIntPtr>(&time);
    }
    case audioMasterGetCurrentProcessLevel:
      return kVstProcessLevelRealtime;
    case audioMasterGetProductString:
      if (ptr) std::strcpy(static_cast<char*>(ptr), "trommelux-check");
      return 1;
    default:
      return 0;
  }
}

class Vst2Instance : public Instance {
 public:
  Vst2Instance(OutputOracle& oracle, AEffect* effect) : Instance(oracle), mEffect(effect) {
    call(effOpen);
  }
  ~Vst2Instance() override {
    stop();
    call(effClose);  // an open editor goes with the effect, as when a host removes the plug-in
    if (mEditorHost) mEditorHost->removeIdle(this);
  }
  bool hostsEditors() const override { return true; }
  bool hasEditor() override { return (mEffect->flags & effFlagsHasEditor) != 0; }
  // The size the editor asks for, then the open call with the parent's X window id; idle calls
  // from the host's loop from then on.
  bool openEditor(EditorHost& host, unsigned long parent, std::string& error) override {
    if (!hasEditor()) {
      error = "the effect has no editor (effFlagsHasEditor)";
      return false;
    }
    ERect* rect = nullptr;
    call(effEditGetRect, 0, 0, &rect);
    if (rect && rect->right > rect->left && rect->bottom > rect->top)
      host.resizeParent(parent, rect->right - rect->left, rect->bottom - rect->top);
    if (call(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) == 0) {
      error = "effEditOpen answered 0";
      return false;
    }
    mEditorHost = &host;
    host.addIdle(this, [this] { call(effEditIdle); });
    return true;
  }
  void closeEditor() override {
    if (!mEditorHost) return;
    mEditorHost->removeIdle(this);
    mEditorHost = nullptr;
    call(effEditClose);
  }
  bool editorOpen() const override { return mEditorHost != nullptr; }
  std::int64_t editsSent() override { return gAutomations.load(); }
  bool prepare(double rate, std::int32_t maxBlock) override {
    stop();
    call(effSetSampleRate, 0, 0, nullptr, float(rate));
    call(effSetBlockSize, 0, maxBlock);
    call(effMainsChanged, 0, 1);
    call(effStartProcess);
    mRate = rate;
    mOn = true;
    return true;
  }
  bool stop() override {
    if (!mOn) return true;
    mOn = false;
    call(effStopProcess);
    call(effMainsChanged, 0, 0);
    return true;
  }
  bool reinitialize() override {
    stop();
    call(effOpen);  // a host re-opening the effect it holds
    return true;
  }
  bool process(const Block& block) override {
    tTransport = block.transport;
    tRate = mRate;
    for (auto& [index, value] : block.params) mEffect->setParameter(mEffect, index, float(value));
    for (auto& [id, value] : block.unknownParams)
      mEffect->setParameter(mEffect, VstInt32(std::stol(id)), float(value));
    std::vector<VstMidiEvent> midi(block.notes.size());
    std::vector<char> listBytes(sizeof(VstEvents) + block.notes.size() * sizeof(VstEvent*));
    auto* list = reinterpret_cast<VstEvents*>(listBytes.data());
    list->numEvents = VstInt32(midi.size());
    for (std::size_t k = 0; k < midi.size(); ++k) {
      midi[k].type = kVstMidiType;
      midi[k].byteSize = sizeof(VstMidiEvent);
      midi[k].deltaFrames = block.notes[k].offset;
      midi[k].midiData[0] = char(block.notes[k].status);
      midi[k].midiData[1] = char(block.notes[k].data1);
      midi[k].midiData[2] = char(block.notes[k].data2);
      // The record declares two slots; the list's others follow in the same bytes.
      VstEvent* const event = reinterpret_cast<VstEvent*>(&midi[k]);
      std::memcpy(listBytes.data() + offsetof(VstEvents, events) + k * sizeof event, &event,
                  sizeof event);
    }
    // The format has no bus records, and no VST2 host calls the plug-in without buffers: a block
    // that asks for none, or for missing channel pointers, gets the channel arrays as any block
    // does; unconnected inputs are silent ones.
    const bool noInputs = block.records == BusRecords::ZeroChannelInputs;
    const float silence = 0.f;
    const float* fill = noInputs ? &silence : block.inputFill ? &*block.inputFill : nullptr;
    mOracle.arm(mEffect->numInputs, mEffect->numOutputs, block.frames, fill);
    std::vector<float*> ins = mOracle.inputPointers(), outs = mOracle.outputPointers();
    {
      AudioCall audio;
      if (!midi.empty()) call(effProcessEvents, 0, 0, list);
      mEffect->processReplacing(mEffect, ins.empty() ? nullptr : ins.data(), outs.data(),
                                block.frames);
    }
    tTransport = nullptr;
    mOracle.verify();
    if (mEffect->numOutputs > 0) {
      const auto& l = mOracle.output(0);
      const auto& r = mOracle.output(mEffect->numOutputs > 1 ? 1 : 0);
      left.insert(left.end(), l.begin(), l.begin() + block.frames);
      right.insert(right.end(), r.begin(), r.begin() + block.frames);
    }
    return true;
  }
  bool parameterCallsSerialised() const override { return false; }
  std::int32_t paramCount() override { return mEffect->numParams; }
  ParamInfo paramInfo(std::int32_t index) override {
    ParamInfo p;
    char text[256] = {};
    call(effGetParamName, index, 0, text);
    p.name = text;
    std::memset(text, 0, sizeof text);
    call(effGetParamLabel, index, 0, text);
    p.units = text;
    p.id = std::to_string(index);
    // A plug-in that answers no for every parameter does not implement the question, and hosts
    // automate its parameters all the same.
    p.automatable = call(effCanBeAutomated, index) != 0 || !answersAutomation();
    p.defaultValue = -1.0;  // the format has no declared default
    return p;
  }
  std::vector<std::string> unknownParamIds() override {
    const VstInt32 n = mEffect->numParams;
    std::vector<std::string> ids;
    for (std::int64_t id : {std::int64_t(n), std::int64_t(n) + 1, std::int64_t(n) + 100000,
                            std::int64_t(-1), std::int64_t(INT32_MIN), std::int64_t(INT32_MAX)})
      ids.push_back(std::to_string(id));
    return ids;
  }
  double param(std::int32_t index) override { return mEffect->getParameter(mEffect, index); }
  bool setParam(std::int32_t index, double value) override {
    mEffect->setParameter(mEffect, index, float(value));
    return true;
  }
  std::int32_t programCount() override { return mEffect->numPrograms; }
  // By index where the plug-in has the call; else as older hosts list them, switching to each
  // (and back to the one that was current).
  std::string programName(std::int32_t program) override {
    char name[kVstMaxProgNameLen + 40] = {};
    if (call(effGetProgramNameIndexed, program, -1, name) != 0) return name;
    const VstIntPtr current = call(effGetProgram);
    call(effSetProgram, 0, program);
    call(effGetProgramName, 0, 0, name);
    call(effSetProgram, 0, current);
    return name;
  }
  bool setProgram(std::int32_t program) override {
    call(effSetProgram, 0, program);
    return true;
  }
  std::int32_t currentProgram() override { return std::int32_t(call(effGetProgram)); }
  std::string valueText(std::int32_t index, double value) override {
    const float before = mEffect->getParameter(mEffect, index);
    mEffect->setParameter(mEffect, index, float(value));
    char text[256] = {};
    call(effGetParamDisplay, index, 0, text);
    mEffect->setParameter(mEffect, index, before);
    return text;
  }
  // The value a text sets through effString2Parameter, where the plug-in takes the call; the
  // parameter is put back afterwards.
  std::optional<double> textValue(std::int32_t index, const std::string& text) override {
    const float before = mEffect->getParameter(mEffect, index);
    std::string copy = text;
    const bool taken = call(effString2Parameter, index, 0, copy.data()) != 0;
    const float value = mEffect->getParameter(mEffect, index);
    mEffect->setParameter(mEffect, index, before);
    if (!taken) return std::nullopt;
    return value;
  }
  bool saveState(std::string& blob) override {
    void* data = nullptr;
    const VstIntPtr size = call(effGetChunk, 0, 0, &data);
    if (size <= 0 || !data) return false;
    blob.assign(static_cast<const char*>(data), std::size_t(size));
    return true;
  }
  // The host's buffer, writable as the format allows, with a NUL behind it that is not the
  // chunk's, so that a plug-in that reads its chunk as text to its end stays in the buffer here
  // (E25 looks for that). Hosts ignore the answer (plug-ins give 0 or 1 for the same success): the
  // checks judge a load by what the plug-in reports afterwards.
  bool loadState(const std::string& blob) override {
    std::unique_ptr<char[]> copy(new char[blob.size() + 1]);
    std::memcpy(copy.get(), blob.data(), blob.size());
    copy[blob.size()] = '\0';
    WatchedCall watch;
    call(effSetChunk, 0, VstIntPtr(blob.size()), copy.get());
    return true;
  }
  std::optional<bool> loadStateGuarded(const std::string& blob) override {
    GuardedBuffer guarded(blob);
    if (!guarded.data()) return false;
    WatchedCall watch;
    call(effSetChunk, 0, VstIntPtr(blob.size()), guarded.data());
    return true;
  }

  // VST 2.4 has no call that switches a pin: every pin is listed, every switch refused.
  std::int32_t busCount() override {
    return std::max(mEffect->numInputs, 0) + std::max(mEffect->numOutputs, 0);
  }
  std::string busName(std::int32_t bus) override {
    VstPinProperties pin{};
    const bool input = bus < mEffect->numInputs;
    const VstInt32 index = input ? bus : bus - mEffect->numInputs;
    call(input ? effGetInputProperties : effGetOutputProperties, index, 0, &pin);
    return *pin.label ? std::string(pin.label, ::strnlen(pin.label, sizeof pin.label))
                      : "pin " + std::to_string(bus);
  }
  bool activateBus(std::int32_t, bool) override { return false; }
  // One input and one output arrangement; no input arrangement counts as no channels.
  bool setLayout(const BusLayout& layout) override {
    Arrangement in = arrangement(layout.inputs.empty() ? 0 : layout.inputs.front());
    Arrangement out = arrangement(layout.outputs.empty() ? 0 : layout.outputs.front());
    return call(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out) == 1;
  }
  BusLayout layout() override {
    VstSpeakerArrangement* in = nullptr;
    VstSpeakerArrangement* out = nullptr;
    // A plug-in without the call has the pins it declares.
    if (call(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out) == 0 || !out)
      return {{std::max(mEffect->numInputs, 0)}, {std::max(mEffect->numOutputs, 0)}};
    return {{in ? in->numChannels : 0}, {out->numChannels}};
  }

 private:
  using Arrangement = VstSpeakerArrangement;  // room for eight speakers
  static Arrangement arrangement(std::int32_t channels) {
    Arrangement a{};
    a.numChannels = std::clamp(channels, 0, 8);
    a.type = channels == 0   ? kSpeakerArrEmpty
             : channels == 1 ? kSpeakerArrMono
             : channels == 2 ? kSpeakerArrStereo
             : channels == 6 ? kSpeakerArr51
                             : kSpeakerArrUserDefined;
    for (std::int32_t k = 0; k < a.numChannels; ++k) a.speakers[k].type = k;
    return a;
  }
  VstIntPtr call(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                 float opt = 0.f) {
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
  }
  bool answersAutomation() {
    if (mAnswersAutomation < 0) {
      mAnswersAutomation = 0;
      for (VstInt32 i = 0; i < mEffect->numParams && !mAnswersAutomation; ++i)
        mAnswersAutomation = call(effCanBeAutomated, i) != 0;
    }
    return mAnswersAutomation > 0;
  }
  AEffect* mEffect;
  EditorHost* mEditorHost = nullptr;  // while the editor is open
  double mRate = 48000.0;
  bool mOn = false;
  int mAnswersAutomation = -1;
};

class Vst2Format : public Format {
 public:
  explicit Vst2Format(std::string path) : mPath(std::move(path)) {}
  ~Vst2Format() override {
    std::error_code ec;
    if (!mFolder.empty()) std::filesystem::remove_all(mFolder, ec);
  }
  const char* name() const override { return "vst2"; }
  std::string location() const override { return mPath; }
  std::string library() const override { return mPath; }
  std::vector<std::string> entryPoints() const override { return {"VSTPluginMain", "main"}; }
  bool loadReportsFailure() const override { return false; }
  bool load(std::string& error) override {
    if (!open(mLibrary, mEntry, error)) return false;
    // Which plug-in this is, by the names it gives.
    if (AEffect* effect = mEntry(&hostCallback)) {
      char name[256] = {}, vendor[256] = {};
      effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.f);
      effect->dispatcher(effect, effGetEffectName, 0, 0, name, 0.f);
      effect->dispatcher(effect, effGetVendorString, 0, 0, vendor, 0.f);
      effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.f);
      mProduct = std::string(name) == "Trommelux" && std::string(vendor) == "Qorv";
      mIdentity = std::string(vendor) + "|" + name;
    }
    return true;
  }
  bool isProduct() const override { return mProduct; }
  std::string identity() const override { return mIdentity; }
  std::unique_ptr<Instance> create(OutputOracle& oracle) override {
    AEffect* effect = mEntry(&hostCallback);
    if (!effect || effect->magic != kEffectMagic) return nullptr;
    return std::make_unique<Vst2Instance>(oracle, effect);
  }
  bool scan(std::string& error) override {
    AEffect* (*entry)(audioMasterCallback) = nullptr;
    void* library = nullptr;
    if (!open(library, entry, error)) return false;
    AEffect* effect = entry(&hostCallback);
    char text[256] = {};
    if (effect) {
      OutputOracle oracle;
      Vst2Instance instance(oracle, effect);
      effect->dispatcher(effect, effGetEffectName, 0, 0, text, 0.f);
    }
    ::dlclose(library);
    if (!*text) error = "no effect, or one without a name";
    return *text != 0;
  }

 private:
  bool open(void*& library, AEffect* (*&entry)(audioMasterCallback), std::string& error) {
    if (mFolder.empty()) {
      // The plug-in finds its data folder beside the file it was loaded from (ProductData.h).
      mFolder = ProductData::newPluginFolderName("vst2");
      std::error_code ec;
      std::filesystem::remove_all(mFolder, ec);
      if (!ProductData::makePluginFolder(mFolder, error)) return false;
      // Under the file's own name: the loader, crash reports and the plug-in's own log name the
      // plug-in checked, not the product.
      std::filesystem::create_symlink(std::filesystem::absolute(mPath), linkPath(), ec);
      if (ec) {
        error = ec.message();
        return false;
      }
    }
    library = ::dlopen(linkPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      error = ::dlerror();
      return false;
    }
    // Hosts take main where VSTPluginMain is missing: older plug-ins export only that.
    for (const std::string& name : entryPoints()) {
      entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(::dlsym(library, name.c_str()));
      if (entry) return true;
    }
    error = "no VSTPluginMain or main";
    return false;
  }
  std::filesystem::path linkPath() const {
    const std::filesystem::path own = std::filesystem::path(mPath).filename();
    return mFolder / (own.empty() ? std::filesystem::path("plugin.so") : own);
  }

  std::string mPath;
  std::filesystem::path mFolder;
  void* mLibrary = nullptr;
  AEffect* (*mEntry)(audioMasterCallback) = nullptr;
  bool mProduct = false;
  std::string mIdentity;
};

}  // namespace

std::unique_ptr<Format> makeVst2Format(std::string sharedObject) {
  return std::make_unique<Vst2Format>(std::move(sharedObject));
}

}  // namespace trx_check
