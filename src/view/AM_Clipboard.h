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
#include <string>
#include <vector>

#include "AM_PresetFileTypes.h"
#include "AM_UserDataMixIn.h"

namespace AM_Clipboard {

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
};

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
  // The items to transfer, appended to out.
  virtual void collectItems(std::vector<Item*>& out) = 0;
  // The picture shown while dragging (a graphic name; empty: none).
  virtual std::string dragImageName() = 0;
  // The transfer started; nothing in the base.
  virtual void transferStarted() {}
  // The receiver took the items, or the transfer was cancelled.
  virtual void transferFinished(bool dropped) = 0;
  // Whether the initiator still offers the items (a source that went away answers false).
  virtual bool isValid() const = 0;
};

}  // namespace AM_Clipboard
