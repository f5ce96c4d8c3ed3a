#pragma once
// AM_Clipboard: what a clipboard or drag-and-drop transfer carries, and the interfaces of its two
// sides. An Item is one thing transferred: a kind (kFiles: files) and a subtype (for files, the
// preset library's AM_Clipboard::Type of the files it holds: kFolder folders, kSoundSet sound-set
// packages, kMainPreset presets ...), the files or text it carries, and loosely typed user data
// under text keys ("DropSource", "Product", "ShortModuleType", ...).
//
//   auto item = std::make_unique<AM_Clipboard::Item>(AM_Clipboard::Item::kFiles,
//                                                    AM_Clipboard::kMainPreset);
//   item->files.push_back("/presets/Bass/Fat One.qvp");
//   item->setUserData("Product", std::string("Trommelux"));
//
// Thread: [editor].
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AM_PresetFileTypes.h"
#include "AM_UserDataMixIn.h"

namespace AM_Clipboard {

class Item;

// The side that writes a promised item's content, only when a drop asks for it.
class PromiseContext {
 public:
  virtual ~PromiseContext() = default;
  // Writes the item into the directory and answers the paths written (none: nothing written).
  virtual std::vector<std::filesystem::path> getPromisedPaths(
      Item& item, const std::filesystem::path& directory) = 0;
};

class Item : public AM_UserDataMixIn {
 public:
  static constexpr std::int32_t kFiles = 1;

  Item(std::int32_t kind, std::int32_t subtype) : kind(kind), subtype(subtype) {}
  ~Item() override = default;
  // The payload's count of things: the files of a files item, else one.
  std::int32_t count() const { return kind == kFiles ? std::int32_t(files.size()) : 1; }

  std::int32_t kind;
  std::int32_t subtype;
  // The payload: files, or a text.
  std::vector<std::filesystem::path> files;
  std::string text;
  // A promised item carries no files yet: its context writes them where it is dropped.
  bool promised = false;
  PromiseContext* promise = nullptr;  // not owned
};

// None for an item that carries no files or is promised; false when one of its files lies on
// another file system than the directory (a path that cannot be resolved does not count), else
// true.
std::optional<bool> allOnSameVolume(const Item& item, const std::filesystem::path& directory);

// The paths a promised item stands for in the directory: the path its "PromisedPath" user data
// holds when that is the directory, else what its context writes there now. Throws
// std::bad_variant_access for an item without a context.
std::vector<std::filesystem::path> promisedPathsFor(Item& item,
                                                    const std::filesystem::path& directory);

// A source that promises items it makes only when they are asked for (a drag out of the editor
// that writes preset files on the drop).
class Promiser {
 public:
  virtual ~Promiser() = default;
  // The items promised for a copy and for a drag; none in the base.
  virtual std::vector<Item*> promisedClipboardItems() { return {}; }
  virtual std::vector<Item*> promisedDragItems() { return {}; }
};

// The side that starts a transfer (a control dragging presets out, a copy to the clipboard).
class Initiator {
 public:
  virtual ~Initiator() = default;
  // The items to transfer, appended to out; they become the caller's (it deletes them).
  virtual void collectItems(std::vector<Item*>& out) = 0;
  // The picture shown while dragging (a graphic name; empty: none).
  virtual std::string dragImageName() = 0;
  // The transfer started; nothing in the base.
  virtual void transferStarted() {}
  // The receiver took the items, or the transfer was cancelled.
  virtual void transferFinished(bool dropped) = 0;
  // Whether the initiator still offers the items (a source that went away answers false).
  virtual bool isValid() const = 0;
  // The drop effects (AM_DragDrop's bits) the items may be given with; copy in the base.
  virtual std::int32_t allowedEffects() const { return 1; }
  // A drag out of the editor ended in a move of these files by its receiver (droppedHere: the
  // drop landed on an editor window); nothing in the base.
  virtual void itemsMoved(const std::vector<std::filesystem::path>& /*paths*/,
                          bool /*droppedHere*/) {}
};

}  // namespace AM_Clipboard
