/*
 * Runs one VST 3 audio component offline and exchanges its state as text. The small classes at the
 * top are the host's half of the interfaces: a context for initialize, a byte stream for states,
 * and per-block containers for notes and parameter changes. open walks from module to factory to
 * component to processor and stops at the first step that fails, leaving the cleanup to close.
 * render sorts each block's MIDI messages into events or parameter points, calls process and
 * appends the output. State calls and render need a successful open, as they use the component and
 * processor directly.
 */
#include "HostVst3.h"

#include <dlfcn.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>

#include "Vst3Interfaces.h"
#include "Vst3Strings.h"

using namespace vst3;

namespace {

// The host objects handed to the plug-in live on our stack: counting is kept but never frees.
template <class Interface>
class Local : public Interface {
 public:
  // Answers for the one interface and for FUnknown. No reference is counted, so an object lasts as
  // long as its C++ scope: the plug-in may use a stream during the state call and the lists during
  // process, not afterwards.
  tresult queryInterface(const TUID iid, void** obj) override {
    if (iidEqual(iid, Interface::iid) || iidEqual(iid, FUnknown::iid)) {
      *obj = static_cast<Interface*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 addRef() override { return 1; }
  uint32 release() override { return 1; }
};

class Application final : public Local<IHostApplication> {
 public:
  tresult getName(String128 name) override {
    toUtf16(name, 128, "trommelux-host");
    return kResultOk;
  }
  // The host makes no objects on request, so a plug-in asking for a message object gets null and a
  // refusal.
  tresult createInstance(TUID, TUID, void** obj) override {
    *obj = nullptr;
    return kNotImplemented;
  }
};

// A growing byte buffer with a separate read position. Writing appends and leaves the position
// alone, so what loadStateText has written is read back from the first byte without a seek.
class Stream final : public Local<IBStream> {
 public:
  tresult read(void* buffer, int32 n, int32* got) override {
    // The position cannot pass the size, so the subtraction cannot wrap. At the end the read still
    // returns kResultOk with a count of 0, and the reader has to look at the count.
    const std::size_t take =
        std::min<std::size_t>(bytes.size() - position, std::size_t(std::max(n, 0)));
    std::memcpy(buffer, bytes.data() + position, take);
    position += take;
    if (got) *got = int32(take);
    return kResultOk;
  }
  tresult write(void* buffer, int32 n, int32* written) override {
    bytes.append(static_cast<const char*>(buffer), std::size_t(std::max(n, 0)));
    if (written) *written = n;
    return kResultOk;
  }
  tresult seek(int64, int32, int64*) override { return kNotImplemented; }
  tresult tell(int64* pos) override {
    if (pos) *pos = int64(position);
    return kResultOk;
  }
  std::string bytes;
  std::size_t position = 0;
};

class Queue final : public Local<IParamValueQueue> {
 public:
  explicit Queue(ParamID inId) : id(inId) {}
  ParamID getParameterId() override { return id; }
  int32 getPointCount() override { return int32(points.size()); }
  tresult getPoint(int32 i, int32& offset, ParamValue& value) override {
    if (i < 0 || std::size_t(i) >= points.size()) return kInvalidArgument;
    offset = points[std::size_t(i)].first;
    value = points[std::size_t(i)].second;
    return kResultOk;
  }
  // Points keep the order in which they are added and are not sorted by offset; render adds them
  // in frame order.
  tresult addPoint(int32 offset, ParamValue value, int32& index) override {
    index = int32(points.size());
    points.emplace_back(offset, value);
    return kResultOk;
  }
  ParamID id;
  std::vector<std::pair<int32, ParamValue>> points;
};

class Changes final : public Local<IParameterChanges> {
 public:
  int32 getParameterCount() override { return int32(queues.size()); }
  IParamValueQueue* getParameterData(int32 i) override {
    return i >= 0 && std::size_t(i) < queues.size() ? &queues[std::size_t(i)] : nullptr;
  }
  // One queue per parameter: two messages for the same id in a block become two points of one
  // queue, while a new id opens another queue.
  IParamValueQueue* addParameterData(const ParamID& id, int32& index) override {
    for (std::size_t i = 0; i < queues.size(); ++i)
      if (queues[i].id == id) return index = int32(i), &queues[i];
    index = int32(queues.size());
    return &queues.emplace_back(id);
  }
  // A deque keeps existing queues in place when one is appended, so pointers handed out by
  // addParameterData stay valid.
  std::deque<Queue> queues;
};

class Events final : public Local<IEventList> {
 public:
  int32 getEventCount() override { return int32(list.size()); }
  tresult getEvent(int32 i, Event& e) override {
    if (i < 0 || std::size_t(i) >= list.size()) return kInvalidArgument;
    e = list[std::size_t(i)];
    return kResultOk;
  }
  tresult addEvent(Event& e) override {
    list.push_back(e);
    return kResultOk;
  }
  std::vector<Event> list;
};

// A plain file is taken as the library itself. For a folder Trommelux.vst3 on an x86_64 machine
// the result is Trommelux.vst3/Contents/x86_64-linux/Trommelux.so.
std::filesystem::path libraryOf(const std::filesystem::path& path) {
  if (!std::filesystem::is_directory(path)) return path;
  utsname machine{};
  uname(&machine);
  return path / "Contents" / (std::string(machine.machine) + "-linux") /
         (path.stem().string() + ".so");
}

}  // namespace

HostVst3::~HostVst3() { close(); }

// The interfaces are released before the component is terminated, the factory after it, and
// ModuleExit runs once none of them is held. The null tests let it run after an open that stopped
// halfway, and cleared fields make a second call do nothing.
void HostVst3::close() {
  if (mMapping) mMapping->release();
  if (mProcessor) mProcessor->release();
  if (mComponent) {
    mComponent->setActive(0);
    mComponent->terminate();
    mComponent->release();
  }
  if (mFactory) mFactory->release();
  mMapping = nullptr;
  mProcessor = nullptr;
  mComponent = nullptr;
  mFactory = nullptr;
  if (mLibrary) {
    if (auto exitModule = reinterpret_cast<bool (*)()>(dlsym(mLibrary, "ModuleExit"))) exitModule();
    // Left loaded: the plug-in's process-wide tables live until the process ends.
    mLibrary = nullptr;
  }
}

bool HostVst3::open(const std::string& path, double sampleRate, std::int32_t blockFrames,
                    double tempo, std::string& error) {
  mSampleRate = sampleRate;
  mBlockFrames = blockFrames;
  mTempo = tempo;
  const std::filesystem::path library = libraryOf(path);
  mLibrary = dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!mLibrary) {
    error = "cannot load " + library.string() + ": " + dlerror();
    return false;
  }
  auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(mLibrary, "ModuleEntry"));
  auto factory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(mLibrary, "GetPluginFactory"));
  if (!entry || !factory || !dlsym(mLibrary, "ModuleExit")) {
    error = library.string() + " is not a VST 3 module (entry points missing)";
    return false;
  }
  // The order matters: the factory is asked for only after ModuleEntry has succeeded, which the
  // short-circuit guarantees.
  if (!entry(mLibrary) || !(mFactory = factory())) {
    error = library.string() + ": the module did not start";
    return false;
  }
  PClassInfo info{};
  int32 index = 0;
  // The break leaves index at the first audio class and info filled with its id. If none matches,
  // index reaches the class count, which is tested below before info.cid is used.
  for (; index < mFactory->countClasses(); ++index)
    if (mFactory->getClassInfo(index, &info) == kResultOk &&
        std::strncmp(info.category, kVstAudioEffectClass, sizeof info.category) == 0)
      break;
  void* object = nullptr;
  if (index >= mFactory->countClasses() ||
      mFactory->createInstance(info.cid, IComponent::iid.data(), &object) != kResultOk || !object) {
    error = library.string() + ": no audio module to create";
    return false;
  }
  mComponent = static_cast<IComponent*>(object);
  // Static, so that the context outlives the instance; a plug-in may keep the pointer after
  // initialize returns.
  static Application application;
  if (mComponent->initialize(&application) != kResultOk) {
    error = "the plug-in refused initialize";
    return false;
  }
  if (mComponent->queryInterface(IAudioProcessor::iid.data(),
                                 reinterpret_cast<void**>(&mProcessor)) != kResultOk) {
    error = "the plug-in has no audio processor";
    return false;
  }
  // The mapping is optional. Without it mMapping stays null and render leaves out controllers,
  // channel pressure and bend, while notes still play.
  mComponent->queryInterface(IMidiMapping::iid.data(), reinterpret_cast<void**>(&mMapping));
  ProcessSetup setup{kOffline, kSample32, blockFrames, sampleRate};
  // Setup has to come while the component is inactive; activation and then the processing state
  // follow.
  if (mProcessor->setupProcessing(setup) != kResultOk) {
    error = "the plug-in refused the sample rate or 32-bit samples";
    return false;
  }
  mComponent->setActive(1);
  mProcessor->setProcessing(1);
  return true;
}

bool HostVst3::loadStateText(const std::string& text, std::string& error) {
  Stream stream;
  // The chunk is a 4-byte count in the machine's byte order, then the text without a terminator:
  // "abc" is stored as the number 3 and three characters. The cap keeps the count a positive
  // 32-bit number, even with the 4 bytes added.
  const std::int32_t count = std::int32_t(std::min<std::size_t>(text.size(), 0x7FFFFFF0u));
  stream.write(const_cast<std::int32_t*>(&count), 4, nullptr);
  stream.write(const_cast<char*>(text.data()), count, nullptr);
  if (mComponent->setState(&stream) != kResultOk) {
    error = "the plug-in does not take the state";
    return false;
  }
  return true;
}

std::string HostVst3::stateText() {
  Stream stream;
  // Fewer than 4 bytes cannot hold the count, so the result is empty, as it is when the plug-in
  // refuses.
  if (mComponent->getState(&stream) != kResultOk || stream.bytes.size() < 4) return {};
  std::int32_t count = 0;
  std::memcpy(&count, stream.bytes.data(), 4);
  // A negative count gives an empty text, and substr cuts a count larger than the data down to
  // what is there.
  std::string text = stream.bytes.substr(4, std::size_t(std::max(count, 0)));
  // The chunk's text may carry its terminator.
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

void HostVst3::render(const HostEvents& events, double tailSeconds, std::vector<float>& left,
                      std::vector<float>& right,
                      const std::function<void(std::int64_t, std::int64_t)>& progress) {
  const std::int64_t lastFrame = events.events.empty() ? 0 : events.events.back().frame;
  const auto total =
      std::int64_t(lastFrame + std::llround(std::max(0.0, tailSeconds) * mSampleRate));
  const std::int64_t blocks = (total + mBlockFrames - 1) / mBlockFrames;
  std::vector<float> l(static_cast<std::size_t>(mBlockFrames));
  std::vector<float> r(static_cast<std::size_t>(mBlockFrames));
  float* channels[2] = {l.data(), r.data()};
  AudioBusBuffers out{};
  out.numChannels = 2;
  out.channelBuffers32 = channels;
  ProcessContext context{};
  std::size_t next = 0;
  double quarter = 0.0;
  const std::int64_t progressStep = std::max<std::int64_t>(1, std::int64_t(mSampleRate) / 2);
  std::int64_t reported = 0;
  for (std::int64_t block = 0; block < blocks; ++block) {
    const std::int64_t start = block * mBlockFrames;
    Events list;
    Changes changes;
    // Relies on events sorted by frame; each message is consumed once and its offset is counted
    // from the start of this block.
    while (next < events.events.size() && events.events[next].frame < start + mBlockFrames) {
      const HostEvent& m = events.events[next++];
      const auto offset = std::int32_t(std::max<std::int64_t>(0, m.frame - start));
      const std::uint8_t kind = m.bytes[0] & 0xF0;
      const auto channel = std::int16_t(m.bytes[0] & 0x0F);
      Event e{};
      e.sampleOffset = offset;
      // In MIDI a note-on with velocity 0 means note-off, so it goes to the next branch.
      // Velocities are scaled to 0..1, 100 becoming about 0.787, and the id -1 says that notes are
      // matched by channel and pitch.
      if (kind == 0x90 && m.bytes[2] > 0) {
        e.type = Event::kNoteOnEvent;
        e.noteOn = {channel, std::int16_t(m.bytes[1]), 0.f, m.bytes[2] / 127.f, 0, -1};
        list.list.push_back(e);
      } else if (kind == 0x80 || kind == 0x90) {
        e.type = Event::kNoteOffEvent;
        e.noteOff = {channel, std::int16_t(m.bytes[1]), m.bytes[2] / 127.f, -1, 0.f};
        list.list.push_back(e);
      } else if (kind == 0xA0) {
        e.type = Event::kPolyPressureEvent;
        e.polyPressure = {channel, std::int16_t(m.bytes[1]), m.bytes[2] / 127.f, -1};
        list.list.push_back(e);
      } else if (mMapping && (kind == 0xB0 || kind == 0xD0 || kind == 0xE0)) {
        // Controllers, pressure and bend travel as the parameters the plug-in maps them to.
        const CtrlNumber controller = kind == 0xB0   ? CtrlNumber(m.bytes[1])
                                      : kind == 0xD0 ? kAfterTouch
                                                     : kPitchBend;
        // Bend joins two 7-bit halves, high part last: the centre (0, 64) gives 64 * 128 / 16383,
        // about 0.50003, and (127, 127) gives exactly 1.
        const double value = kind == 0xB0   ? m.bytes[2] / 127.0
                             : kind == 0xD0 ? m.bytes[1] / 127.0
                                            : (m.bytes[2] * 128 + m.bytes[1]) / 16383.0;
        ParamID id = 0;
        // A controller the plug-in assigns to no parameter is dropped. So are message kinds
        // without a branch here, such as program changes (0xC0).
        if (mMapping->getMidiControllerAssignment(0, channel, controller, id) == kResultOk) {
          int32 index = 0, point = 0;
          changes.addParameterData(id, index)->addPoint(offset, value, point);
        }
      }
    }
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid |
                    ProcessContext::kTimeSigValid | ProcessContext::kProjectTimeMusicValid |
                    ProcessContext::kBarPositionValid;
    context.sampleRate = mSampleRate;
    context.projectTimeSamples = start;
    context.projectTimeMusic = quarter;
    // Start of the current 4/4 bar in quarters: position 6.5 gives floor(1.625) * 4 = 4.
    context.barPositionMusic = std::floor(quarter / 4.0) * 4.0;
    context.tempo = mTempo;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    ProcessData data{};
    data.processMode = kOffline;
    data.symbolicSampleSize = kSample32;
    data.numSamples = mBlockFrames;
    data.numOutputs = 1;
    data.outputs = &out;
    data.inputParameterChanges = &changes;
    data.inputEvents = &list;
    data.processContext = &context;
    mProcessor->process(data);
    // Whole blocks are kept: a total of 1000 frames in blocks of 256 yields 1024 here, where
    // HostVst2::render stops at 1000.
    left.insert(left.end(), l.begin(), l.end());
    right.insert(right.end(), r.begin(), r.end());
    // Advances by the block's length in quarters: 256 frames at 48000 Hz and 120 bpm add about
    // 0.01067.
    quarter += double(mBlockFrames) / mSampleRate * mTempo / 60.0;
    if (progress && start + mBlockFrames - reported >= progressStep) {
      reported = start + mBlockFrames;
      progress(reported, blocks * mBlockFrames);
    }
  }
  // The closing report is made even when there were no blocks, and may repeat the last one from
  // the loop.
  if (progress) progress(blocks * mBlockFrames, blocks * mBlockFrames);
}
