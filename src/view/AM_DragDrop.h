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
// The session also carries what the drag's source allows (effect bits), the keys held, the
// source's identity text when it names one, the effect chosen for the drop, and data a receiver
// leaves for the drop's caller (a copy drop's "ResultingPaths", a std::vector of paths).
//
// Thread: [editor].
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AM_Clipboard.h"
#include "AM_GraphicsTypes.h"
#include "AM_UserDataMixIn.h"

namespace AM_DragDrop {

// Drop effects (bits): the platform's three and two of the program's own.
inline constexpr std::int32_t kEffectCopy = 1;
inline constexpr std::int32_t kEffectMove = 2;
inline constexpr std::int32_t kEffectLink = 4;
inline constexpr std::int32_t kEffectOwnA = 16;
inline constexpr std::int32_t kEffectOwnB = 32;
// Of the allowed effect bits: with the secondary modifier (AM_Modifier::kContextClick) the
// first of link, move, own A, own B, copy, else the first of move, link, own B, own A, copy; 0 when
// none is allowed.
std::int32_t pickDropEffect(std::int32_t allowed, bool secondary);

// What the target would do with a drop: kind 0 nothing (the platform shows "no drop"), others
// the target's own (copy, move, link ...), with texts for the drag image.
struct Response {
  std::int32_t kind = 0;
  std::string text;
  std::string detail;
};

class Session : public AM_UserDataMixIn {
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
  std::int32_t sourceEffects = kEffectCopy;  // what the source allows
  std::uint32_t modifiers = 0;               // keys held (editor modifier bits)
  std::string sourceIdentity;                // empty: the source names none
  std::int32_t effect = 0;                   // the effect chosen last
  // Bit 0 (kFromClipboard): the items come from the clipboard, a paste rather than a drop.
  static constexpr std::uint32_t kFromClipboard = 1;
  std::uint32_t flags = 0;
  bool isPaste() const { return (flags & kFromClipboard) != 0; }
};

// The effect for a receiver that supports these effects, from what the source allows and the
// keys held; kept as the session's effect.
std::int32_t selectDropEffect(Session& session, std::int32_t supported);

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
