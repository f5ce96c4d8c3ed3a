#pragma once
// AM_Platform::ServiceSlot: the process-wide slot through which code reaches one platform
// interface: the implementation installed (a test's fake), else the slot's default (the Linux
// one), given as the address of an object of static storage or as a function that returns one
// (which may make it on first use and never destroy it). install(nullptr) goes back to the
// default.
//
//   ServiceSlot<FileManager, &gXdgOpen> gManager;   // at namespace scope
//   FileManager& fileManager() { return gManager.get(); }
//   void installFileManager(FileManager* m) { gManager.install(m); }
//
// A default that must outlive static teardown is made on first use and never destroyed:
//
//   ServiceSlot<Clock, &madeOnFirstUse<MonotonicClock>> gClock;
//
// The slot is constant-initialised, so it may be read and set during static initialisation and
// teardown.
//
// Thread: [any]; get and install are single atomic operations (acquire / release). Whoever
// installs an object keeps it alive until another one (or null) is installed.
#include <atomic>
#include <type_traits>

namespace AM_Platform {

// The one object of that type, made on first use and never destroyed (usable during teardown).
template <class Implementation>
Implementation& madeOnFirstUse() {
  static auto* made = new Implementation;
  return *made;
}

template <class Interface, auto Default>
class ServiceSlot {
 public:
  constexpr ServiceSlot() = default;
  ServiceSlot(const ServiceSlot&) = delete;
  ServiceSlot& operator=(const ServiceSlot&) = delete;

  Interface& get() const {
    if (Interface* installed = mInstalled.load(std::memory_order_acquire)) return *installed;
    if constexpr (std::is_invocable_v<decltype(Default)>)
      return Default();
    else
      return *Default;
  }
  void install(Interface* service) { mInstalled.store(service, std::memory_order_release); }

 private:
  std::atomic<Interface*> mInstalled{nullptr};
};

}  // namespace AM_Platform
