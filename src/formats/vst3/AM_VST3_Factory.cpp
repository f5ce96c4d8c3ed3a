/*
 * Describes the one plug-in class to a host, makes its instances, and keeps what the loader handed
 * over. A host takes the shared factory from get(), reads a class record, and passes that record's
 * class ID back to createInstance, which runs the create function the factory was built with. The
 * three record forms build on one another: the Unicode one is filled from the second form, and the
 * second from the first. One lock covers the shared pointer and the count's way down to zero; the
 * module state has its own.
 */
#include "AM_VST3_Factory.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "AM_DebugLog.h"
#include "AM_EntryGuard.h"
#include "AM_PluginDefinition.h"
#include "AM_PluginLocation.h"
#include "Vst3Strings.h"

using namespace vst3;

namespace {

constexpr const char* kVendor = "Qorv";
constexpr const char* kUrl = "https://www.qorv.example";
constexpr const char* kEmail = "mailto:support@qorv.example";
constexpr const char* kSubCategories = "Instrument|Qorv";
constexpr const char* kSdkVersion = "VST 3.7.0";
constexpr int kVersion[3] = {1, 0, 2};

std::mutex gFactoryLock;
AM_VST3_Factory* gFactory = nullptr;  // under gFactoryLock; cleared by the last release

struct ModuleState {
  std::mutex lock;
  void* handle = nullptr;
  std::filesystem::path folder;
};
// Built on the first call, which C++ makes thread-safe, so it is ready however early the loader
// calls in.
ModuleState& moduleState() {
  static ModuleState state;
  return state;
}

// The class name: the product's definition row, else the product name itself.
const char* className(std::uint32_t pluginId) {
  const PluginDefinition* row = AM_PluginDefinitions::findById(pluginId);
  return row && row->name ? row->name : "Trommelux";
}

void versionText(char* out, std::size_t size) {
  std::snprintf(out, size, "%d.%d.%d", kVersion[0], kVersion[1], kVersion[2]);
}

// A class record cleared, with the fields every form shares (class ID, cardinality, category)
// taken from the narrower form's record.
template <class Record, class Narrower>
void startClassRecord(Record& out, const Narrower& in) {
  // Clearing first leaves no stray bytes in fields the caller does not fill. The copy sizes come
  // from the wider record, so both forms must declare these fields alike.
  std::memset(&out, 0, sizeof out);
  std::memcpy(out.cid, in.cid, sizeof out.cid);
  out.cardinality = in.cardinality;
  std::memcpy(out.category, in.category, sizeof out.category);
}

}  // namespace

Uid AM_VST3_Factory::classId(std::uint32_t pluginId) {
  // The plug-in ID must stay the last word: getClassInfo reads it back from bytes 12 to 15.
  Uid id = makeUid(0x695B9DD3, 0xAFD6FA42, 0x12345678, pluginId);
  return id;
}

IPluginFactory* AM_VST3_Factory::get(CreateFunction create, std::uint32_t pluginId) {
  std::lock_guard<std::mutex> guard(gFactoryLock);
  // While a factory lives, its own create function and ID stay in force and the arguments of this
  // call are ignored.
  if (gFactory) {
    gFactory->addRef();
    return gFactory;
  }
  // The count starts at 1, which is the caller's reference, so none is added here.
  gFactory = new AM_VST3_Factory(create, pluginId);
  return gFactory;
}

AM_VST3_Factory::AM_VST3_Factory(CreateFunction create, std::uint32_t pluginId)
    : mCreate(create), mClassId(classId(pluginId)) {}

AM_VST3_Factory::~AM_VST3_Factory() {
  if (mHostContext) mHostContext->release();
}

tresult AM_VST3_Factory::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (iidEqual(iid, IPluginFactory3::iid) || iidEqual(iid, IPluginFactory2::iid) ||
      iidEqual(iid, IPluginFactory::iid) || iidEqual(iid, FUnknown::iid)) {
    *obj = static_cast<IPluginFactory3*>(this);
    addRef();
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 AM_VST3_Factory::addRef() { return ++mRefCount; }

uint32 AM_VST3_Factory::release() {
  // Taken before the count drops: otherwise get() could add a reference to a factory that is about
  // to be deleted.
  std::lock_guard<std::mutex> guard(gFactoryLock);
  const std::uint32_t count = --mRefCount;
  if (count == 0) {
    if (gFactory == this) gFactory = nullptr;
    delete this;
  }
  return count;
}

tresult AM_VST3_Factory::getFactoryInfo(PFactoryInfo* info) {
  if (!info) return kInvalidArgument;
  std::memset(info, 0, sizeof *info);
  copyField(info->vendor, sizeof info->vendor, kVendor);
  copyField(info->url, sizeof info->url, kUrl);
  copyField(info->email, sizeof info->email, kEmail);
  info->flags = kFactoryUnicode;
  return kResultOk;
}

tresult AM_VST3_Factory::getClassInfo(int32 index, PClassInfo* info) {
  if (!info || index != 0) return kInvalidArgument;
  std::memset(info, 0, sizeof *info);
  std::memcpy(info->cid, mClassId.bytes, 16);
  info->cardinality = kManyInstances;
  copyField(info->category, sizeof info->category, kVstAudioEffectClass);
  // The ID is put together with the highest byte first: bytes 41 42 43 44 (hex) give 0x41424344.
  copyField(
      info->name, sizeof info->name,
      className(std::uint32_t(mClassId.bytes[12]) << 24 | std::uint32_t(mClassId.bytes[13]) << 16 |
                std::uint32_t(mClassId.bytes[14]) << 8 | mClassId.bytes[15]));
  return kResultOk;
}

tresult AM_VST3_Factory::getClassInfo2(int32 index, PClassInfo2* info) {
  if (!info || index != 0) return kInvalidArgument;
  PClassInfo base;
  // Cannot fail with index 0 and a valid pointer, so base is always filled.
  getClassInfo(0, &base);
  startClassRecord(*info, base);
  std::memcpy(info->name, base.name, sizeof info->name);
  info->classFlags = kSimpleModeSupported;
  copyField(info->subCategories, sizeof info->subCategories, kSubCategories);
  versionText(info->version, sizeof info->version);
  copyField(info->sdkVersion, sizeof info->sdkVersion, kSdkVersion);
  return kResultOk;
}

tresult AM_VST3_Factory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
  if (!info || index != 0) return kInvalidArgument;
  PClassInfo2 narrow;
  getClassInfo2(0, &narrow);
  startClassRecord(*info, narrow);
  toUtf16(info->name, 64, narrow.name);
  info->classFlags = narrow.classFlags;
  // Subcategories stay 8-bit text even in the Unicode record, so they are copied, not converted.
  std::memcpy(info->subCategories, narrow.subCategories, sizeof info->subCategories);
  toUtf16(info->version, 64, narrow.version);
  toUtf16(info->sdkVersion, 64, narrow.sdkVersion);
  return kResultOk;
}

tresult AM_VST3_Factory::createInstance(FIDString cid, FIDString iid, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !iidEqual(cid, mClassId)) return kNoInterface;
  return AM_STD::guardedCall(
      "AM_VST3_Factory::createInstance",
      [&]() -> tresult {
        FUnknown* object = mCreate ? mCreate() : nullptr;
        if (!object) return kOutOfMemory;
        // On success the query adds the caller's reference. On failure the release below drops the
        // last one, and the object goes.
        const tresult r = object->queryInterface(iid, obj);
        object->release();  // the answer holds the reference the caller owns
        return r;
      },
      kInternalError);
}

tresult AM_VST3_Factory::setHostContext(FUnknown* context) {
  // The new context gains its reference before the old one loses its own, so passing the same
  // object twice cannot free it in between.
  if (context) context->addRef();
  if (mHostContext) mHostContext->release();
  mHostContext = context;
  return kResultOk;
}

namespace AM_VST3_Module {

bool enter(void* handle) {
  ModuleState& state = moduleState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.handle = handle;
  // If the folder cannot be found, the stored one stays as it was and the module still loads.
  if (auto folder = AM_Platform::pluginLocation().moduleFolder()) state.folder = *folder;
  return true;
}

bool exit() { return true; }

void* handle() {
  ModuleState& state = moduleState();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.handle;
}

std::filesystem::path folder() {
  ModuleState& state = moduleState();
  std::lock_guard<std::mutex> guard(state.lock);
  // A copy made under the lock, so a later enter() cannot change it in the caller's hands.
  return state.folder;
}

}  // namespace AM_VST3_Module
