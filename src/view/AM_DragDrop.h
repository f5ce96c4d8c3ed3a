#pragma once
// AM_DragDrop: a drag-and-drop session as the editor sees it, whatever platform carries it, and
// the interface of whatever takes drops (controls and the sound-set archive receiver). The
// platform's drop target fills a Session (the items and the pointer in window coordinates) and
// hands it to the view manager's dragOver, dragDrop and dragLeave; the view manager routes it to
// the archive receiver or to the Receiver control under the pointer, which answers a response.
//
//   AM_DragDrop::Session session;
//   session.items.push_back(std::move(item));   // AM_Clipboard::Item
//   session.point = {x, y};
//   viewMan->chooseDropReceiver(session);       // drag enter
//   const std::int32_t shown = viewMan->dragOver(session);
//   viewMan->dragDrop(session);
//
// Thread: [editor].
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_Clipboard.h"
#include "AM_GraphicsTypes.h"

namespace AM_DragDrop {

// What the target would do with a drop: kind 0 nothing (the platform shows "no drop"), others
// the target's own (copy, move, link ...), with texts for the drag image.
struct Response {
  std::int32_t kind = 0;
  std::string text;
  std::string detail;
};

class Session {
 public:
  // The item of that kind and subtype, or null.
  const AM_Clipboard::Item* findItem(std::int32_t kind, std::int32_t subtype) const {
    for (const std::unique_ptr<AM_Clipboard::Item>& item : items)
      if (item && item->kind == kind && item->subtype == subtype) return item.get();
    return nullptr;
  }
  void resetResponse() { response = Response{}; }
  // One per item, the file count of a files item.
  void recountItems() {
    itemCount = 0;
    for (const std::unique_ptr<AM_Clipboard::Item>& item : items)
      if (item) itemCount += item->count();
  }

  std::vector<std::unique_ptr<AM_Clipboard::Item>> items;
  AM_Point point{0.0f, 0.0f};  // window coordinates
  Response response;
  std::int32_t itemCount = 0;
};

class Receiver {
 public:
  virtual ~Receiver() = default;
  virtual void dragEnter(Session& /*session*/) {}
  // The response kind the target shows for the session's items at its point.
  virtual std::int32_t dragOver(Session& session) = 0;
  virtual void dragLeave(Session& /*session*/) {}
  // Takes the drop; answers its result (null: nothing was taken).
  virtual void* drop(Session& session) = 0;
};

}  // namespace AM_DragDrop
