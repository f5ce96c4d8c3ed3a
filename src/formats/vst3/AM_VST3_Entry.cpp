// The entry points a VST 3 host looks up in Trommelux.so, the only symbols the library exports
// (vst3/exports.map). No exception leaves them.
#include "AM_EntryGuard.h"
#include "AM_VST3_Factory.h"
#include "AM_VST3_Processor_KqTx.h"
#include "Trommelux_AudioMan.h"

#define TRX_EXPORT extern "C" __attribute__((visibility("default")))

// [host] Right after the loader opened the library, with its handle.
TRX_EXPORT bool ModuleEntry(void* sharedLibraryHandle) {
  return AM_STD::guardedCall(
      "ModuleEntry", [&] { return AM_VST3_Module::enter(sharedLibraryHandle); }, false);
}

// [host] Before the loader closes the library.
TRX_EXPORT bool ModuleExit() { return AM_VST3_Module::exit(); }

// The names other hosts and older loaders look for.
TRX_EXPORT bool InitDll() { return true; }
TRX_EXPORT bool ExitDll() { return true; }

// [host] The factory, with one reference for the caller.
TRX_EXPORT vst3::IPluginFactory* GetPluginFactory() {
  return AM_STD::guardedCall(
      "GetPluginFactory",
      [] {
        Trommelux::installDefinitionTable();
        return AM_VST3_Factory::get(&AM_VST3_Processor_KqTx::create, Trommelux::kPluginId);
      },
      static_cast<vst3::IPluginFactory*>(nullptr));
}
