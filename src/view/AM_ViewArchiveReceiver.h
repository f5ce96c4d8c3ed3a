#pragma once
// AM_ViewArchiveReceiver: the editor's receiver of sound-set drops and pastes, as the view
// framework sees it. The archive jobs (install, pack, verify) live in a library above the view
// framework; it registers a factory once, and the view manager makes a receiver when a drag
// holds only sound-set folders (or a sound-set item) and routes the whole drag to it.
//
//   AM_ViewArchiveReceiver::setFactory([](AM_ViewMan& viewMan) {
//     return std::make_unique<ArchiveReceiver>(viewMan);
//   });
//
// Thread: [editor] (the factory is set once at start-up, before any editor opens).
#include <functional>
#include <memory>

#include "AM_DragDrop.h"

class AM_IViewParts;
class AM_ViewMan;

class AM_ViewArchiveReceiver : public AM_DragDrop::Receiver {
 public:
  using Factory = std::function<std::unique_ptr<AM_ViewArchiveReceiver>(AM_ViewMan&)>;
  // Whether its install, pack or verify job runs.
  virtual bool isArchiveJobRunning() const = 0;

  // The process-wide factory (an empty one: no receiver, sound sets are dropped like files).
  static void setFactory(Factory factory) { factory_() = std::move(factory); }
  static bool hasFactory() { return bool(factory_()); }
  static std::unique_ptr<AM_ViewArchiveReceiver> make(AM_ViewMan& viewMan) {
    return factory_() ? factory_()(viewMan) : nullptr;
  }

  // The interactive install of a sound-set archive (a file dialog, then the install job), which
  // the help menu's "Install Soundset..." starts; the archive library sets it once at start-up.
  // Without one the item is shown disabled.
  using Installer = std::function<void(AM_ViewMan&)>;
  static void setSoundsetInstaller(Installer installer) { installer_() = std::move(installer); }
  static bool hasSoundsetInstaller() { return bool(installer_()); }
  // False when no installer is set.
  static bool installSoundsetViaFileDialog(AM_ViewMan& viewMan) {
    if (!installer_()) return false;
    installer_()(viewMan);
    return true;
  }
  // The parts of the view manager a factory or installer is handed (AM_IViewParts.h), for a
  // receiver that holds the view manager only by name.
  static AM_IViewParts& partsOf(AM_ViewMan& viewMan);

 private:
  static Factory& factory_() {
    static Factory factory;
    return factory;
  }
  static Installer& installer_() {
    static Installer installer;
    return installer;
  }
};
