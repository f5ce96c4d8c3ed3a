/*
 * Gives a loading program concrete objects to pass to a plug-in wherever it expects a host
 * interface. HostObject supplies the three FUnknown methods once, and each class adds its
 * interface's own methods over plain public containers, which the host can fill before a call and
 * read afterwards. As release frees nothing, the host must keep an object alive for as long as the
 * plug-in may still hold a pointer to it. No method locks, so sharing one object between threads
 * needs outside synchronisation.
 */
#pragma once
// The host side of the VST 3 interfaces, for programs that load a plug-in: a memory stream, a
// block's parameter changes and event list, a component handler that records what the plug-in
// told it, and a host application that names the host. Objects live on the caller's stack or in
// its containers; reference counts are kept but never delete.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "Vst3Interfaces.h"
#include "Vst3Strings.h"

namespace vst3host {

// The parts of FUnknown every host object here shares: counted, answering its own interface.
template <class Interface>
class HostObject : public Interface {
 public:
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override {
    // One stored pointer serves both ids, because the interfaces used here derive singly from
    // FUnknown and share its address. An interface with further bases in between would need their
    // ids added to this test.
    if (vst3::iidEqual(iid, Interface::iid) || vst3::iidEqual(iid, vst3::FUnknown::iid)) {
      *obj = static_cast<Interface*>(this);
      // The pointer handed out carries its own reference, which the receiver gives back with
      // release, as queryAs describes.
      addRef();
      return vst3::kResultOk;
    }
    *obj = nullptr;
    return vst3::kNoInterface;
  }
  // A plain increment, not an atomic one.
  vst3::uint32 addRef() override { return ++refs; }
  vst3::uint32 release() override { return --refs; }  // objects live on the test's stack
  // The 1 stands for the owner, so a plug-in that pairs its addRef and release calls leaves the
  // count at 1 again.
  std::uint32_t refs = 1;
};

// Reading and writing share one position. The methods keep it between 0 and bytes.size(), which is
// what stops the subtraction in read from wrapping; code that shortens bytes directly must move
// position too.
class MemoryStream : public HostObject<vst3::IBStream> {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::string content) : bytes(std::move(content)) {}
  vst3::tresult read(void* buffer, vst3::int32 n, vst3::int32* got) override {
    const std::size_t available = bytes.size() - position;
    // A short read is still a success. With 10 bytes and position 8, asking for 4 copies 2, and
    // the next call copies 0 and again returns kResultOk, so the end shows only in got. A negative
    // n reads nothing.
    const std::size_t take = std::min<std::size_t>(available, std::size_t(n < 0 ? 0 : n));
    std::memcpy(buffer, bytes.data() + position, take);
    position += take;
    if (got) *got = vst3::int32(take);
    return vst3::kResultOk;
  }
  vst3::tresult write(void* buffer, vst3::int32 n, vst3::int32* written) override {
    bytes.insert(position, static_cast<const char*>(buffer), std::size_t(n));
    position += std::size_t(n);
    if (written) *written = n;
    return vst3::kResultOk;
  }
  vst3::tresult seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override {
    // Any mode other than set and current counts from the end.
    const vst3::int64 base = mode == vst3::kIBSeekSet   ? 0
                             : mode == vst3::kIBSeekCur ? vst3::int64(position)
                                                        : vst3::int64(bytes.size());
    // Targets outside the content are clamped, not refused. With 10 bytes, -4 from the end lands
    // on 6, and +5 from the end lands on 10; result reports the position really reached.
    position = std::size_t(std::clamp<vst3::int64>(base + pos, 0, vst3::int64(bytes.size())));
    if (result) *result = vst3::int64(position);
    return vst3::kResultOk;
  }
  vst3::tresult tell(vst3::int64* pos) override {
    if (pos) *pos = vst3::int64(position);
    return vst3::kResultOk;
  }
  // The chunk a host would hand over: the count, then the text.
  static MemoryStream chunk(const std::string& text, std::int32_t count) {
    std::string bytes(4, '\0');
    // Copies the count in the machine's own byte order, so on x86_64 a count of 3 is stored as 03
    // 00 00 00. The new stream stands at 0, ready to read it.
    std::memcpy(bytes.data(), &count, 4);
    return MemoryStream(bytes + text);
  }
  std::string bytes;
  std::size_t position = 0;
};

class ParamQueue final : public HostObject<vst3::IParamValueQueue> {
 public:
  explicit ParamQueue(vst3::ParamID inId) : id(inId) {}
  vst3::ParamID getParameterId() override { return id; }
  vst3::int32 getPointCount() override { return vst3::int32(points.size()); }
  vst3::tresult getPoint(vst3::int32 index, vst3::int32& offset, vst3::ParamValue& value) override {
    if (index < 0 || std::size_t(index) >= points.size()) return vst3::kInvalidArgument;
    offset = points[std::size_t(index)].first;
    value = points[std::size_t(index)].second;
    return vst3::kResultOk;
  }
  // Points stay in the order they were added, without sorting or merging by offset. The size
  // before the append is the new point's index, so the first one gets 0.
  vst3::tresult addPoint(vst3::int32 offset, vst3::ParamValue value, vst3::int32& index) override {
    index = vst3::int32(points.size());
    points.emplace_back(offset, value);
    return vst3::kResultOk;
  }
  vst3::ParamID id;
  std::vector<std::pair<vst3::int32, vst3::ParamValue>> points;
};

class ParamChanges : public HostObject<vst3::IParameterChanges> {
 public:
  vst3::int32 getParameterCount() override { return vst3::int32(queues.size()); }
  // Lends a pointer without adding a reference; the queue stays owned by this object.
  vst3::IParamValueQueue* getParameterData(vst3::int32 index) override {
    return index >= 0 && std::size_t(index) < queues.size() ? &queues[std::size_t(index)] : nullptr;
  }
  vst3::IParamValueQueue* addParameterData(const vst3::ParamID& id, vst3::int32& index) override {
    // Keeps one queue per id when queues are added here: a repeated id gets its existing queue and
    // index back instead of a second entry.
    for (std::size_t i = 0; i < queues.size(); ++i)
      if (queues[i].id == id) {
        index = vst3::int32(i);
        return &queues[i];
      }
    index = vst3::int32(queues.size());
    queues.emplace_back(id);
    return &queues.back();
  }
  // One queue with these points (offset, value).
  void add(vst3::ParamID id, std::vector<std::pair<vst3::int32, vst3::ParamValue>> points) {
    vst3::int32 index = 0;
    // The downcast is sound because addParameterData returns only elements of queues. If the id is
    // already present, the points are appended to its queue.
    auto* queue = static_cast<ParamQueue*>(addParameterData(id, index));
    for (auto& p : points) queue->points.push_back(p);
  }
  // A deque's emplace_back leaves existing elements in place, whereas a growing vector would move
  // them and invalidate pointers already handed out.
  std::deque<ParamQueue> queues;  // queues keep their addresses
};

class EventList : public HostObject<vst3::IEventList> {
 public:
  vst3::int32 getEventCount() override { return vst3::int32(events.size()); }
  vst3::tresult getEvent(vst3::int32 index, vst3::Event& e) override {
    if (index < 0 || std::size_t(index) >= events.size()) return vst3::kInvalidArgument;
    e = events[std::size_t(index)];
    return vst3::kResultOk;
  }
  vst3::tresult addEvent(vst3::Event& e) override {
    events.push_back(e);
    return vst3::kResultOk;
  }
  static vst3::Event noteOn(std::int16_t channel, std::int16_t pitch, float velocity,
                            float tuning = 0.f, std::int32_t offset = 0) {
    vst3::Event e{};
    e.type = vst3::Event::kNoteOnEvent;
    e.sampleOffset = offset;
    // Filled by position in the record's order, where tuning precedes velocity, the reverse of
    // this function's arguments. The last two are the length, 0, and the note id, -1 for none.
    e.noteOn = {channel, pitch, tuning, velocity, 0, -1};
    return e;
  }
  static vst3::Event noteOff(std::int16_t channel, std::int16_t pitch, float tuning = 0.f,
                             std::int32_t offset = 0) {
    vst3::Event e{};
    e.type = vst3::Event::kNoteOffEvent;
    e.sampleOffset = offset;
    // Here the order differs from noteOn: release velocity (fixed at 0), note id, then tuning
    // last.
    e.noteOff = {channel, pitch, 0.f, -1, tuning};
    return e;
  }
  std::vector<vst3::Event> events;
};

class ComponentHandler : public HostObject<vst3::IComponentHandler> {
 public:
  vst3::tresult beginEdit(vst3::ParamID) override { return vst3::kResultOk; }
  // Counts the edit and drops its id and value; whether beginEdit and endEdit surround it is not
  // checked.
  vst3::tresult performEdit(vst3::ParamID, vst3::ParamValue) override {
    ++edits;
    return vst3::kResultOk;
  }
  vst3::tresult endEdit(vst3::ParamID) override { return vst3::kResultOk; }
  vst3::tresult restartComponent(vst3::int32 flags) override {
    // Every request is kept in call order, so the host can act on the flags once the plug-in's
    // call has returned.
    restarts.push_back(flags);
    return vst3::kResultOk;
  }
  std::vector<vst3::int32> restarts;
  std::int32_t edits = 0;
};

class HostApplication : public HostObject<vst3::IHostApplication> {
 public:
  // A null name becomes an empty one, since building a std::string from null is undefined.
  explicit HostApplication(const char* inName) : name(inName ? inName : "") {}
  vst3::tresult getName(vst3::String128 out) override {
    vst3::toUtf16(out, 128, name.c_str());
    return vst3::kResultOk;
  }
  vst3::tresult createInstance(vst3::TUID, vst3::TUID, void** obj) override {
    *obj = nullptr;
    // Clearing obj and refusing means the plug-in cannot obtain host-made messages or attribute
    // lists here.
    return vst3::kNotImplemented;
  }
  std::string name;
};

}  // namespace vst3host
