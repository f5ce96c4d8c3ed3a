#pragma once
// AM_VST3_Factory: the library's one plug-in factory with its one class, the instrument, and the
// module state the entry points keep (the loader's handle and the module's folder).
//
//   vst3::IPluginFactory* f = AM_VST3_Factory::get(&createProcessor);   // GetPluginFactory
//
// get() makes the factory on the first call and hands it out with one reference for the caller
// each time (the host adopts the first without adding one). The factory lives until its last
// reference is released; a later get() makes a new one.
//
// Thread: [host]; get() may race with itself (the lock makes one factory).
#include <atomic>
#include <cstdint>
#include <filesystem>

#include "Vst3Interfaces.h"

class AM_VST3_Factory final : public vst3::IPluginFactory3 {
 public:
  // Makes one instance of the class (a new object with one reference), or null.
  using CreateFunction = vst3::FUnknown* (*)();

  // The class id: 69 5B 9D D3 AF D6 FA 42 12 34 56 78 and the plug-in id's four characters.
  static vst3::Uid classId(std::uint32_t pluginId);

  static vst3::IPluginFactory* get(CreateFunction create, std::uint32_t pluginId);

  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 addRef() override;
  vst3::uint32 release() override;
  vst3::tresult getFactoryInfo(vst3::PFactoryInfo* info) override;
  vst3::int32 countClasses() override { return 1; }
  vst3::tresult getClassInfo(vst3::int32 index, vst3::PClassInfo* info) override;
  vst3::tresult createInstance(vst3::FIDString cid, vst3::FIDString iid, void** obj) override;
  vst3::tresult getClassInfo2(vst3::int32 index, vst3::PClassInfo2* info) override;
  vst3::tresult getClassInfoUnicode(vst3::int32 index, vst3::PClassInfoW* info) override;
  vst3::tresult setHostContext(vst3::FUnknown* context) override;

  std::uint32_t refCount() const { return mRefCount.load(); }

 private:
  AM_VST3_Factory(CreateFunction create, std::uint32_t pluginId);
  ~AM_VST3_Factory();

  std::atomic<std::uint32_t> mRefCount{1};
  CreateFunction mCreate;
  vst3::Uid mClassId;
  vst3::FUnknown* mHostContext = nullptr;
};

// What the entry points keep of the loaded module.
namespace AM_VST3_Module {
// [host] ModuleEntry: keeps the handle and finds the module's folder (dladdr); true.
bool enter(void* handle);
// [host] ModuleExit: true.
bool exit();
// The handle ModuleEntry kept (null before).
void* handle();
// The folder of the loaded module with its trailing "/", empty before ModuleEntry or when the
// loader cannot tell.
std::filesystem::path folder();
}  // namespace AM_VST3_Module
