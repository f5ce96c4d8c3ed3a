#pragma once
// AM_ViewDragSession: a control's drag of its own items, from the press that may become one to
// the drop. A control that took a press calls AM_ViewMan::beginDrag with itself as initiator;
// the view manager keeps the pending drag here. Past the drag threshold the press ends and the
// drag runs inside the editor as an AM_DragDrop::Session holding the initiator's items (the
// receivers under the pointer answer and take the drop); when the pointer leaves the root view
// the items are given back and the platform's drag out of the editor carries the initiator on.
//
// Thread: [editor].
#include <cstdint>
#include <memory>

#include "AM_DragDrop.h"
#include "AM_GraphicsTypes.h"

class AM_ViewDragSession {
 public:
  enum class State { kNone, kPending, kRunning };

  void begin(AM_Clipboard::Initiator* initiator, const AM_Point& press) {
    end();
    mInitiator = initiator;
    mPress = press;
    mState = initiator ? State::kPending : State::kNone;
  }
  // Collects the initiator's items (the session owns them) and what it allows.
  void run(std::uint32_t modifiers) {
    mSession = std::make_unique<AM_DragDrop::Session>();
    std::vector<AM_Clipboard::Item*> collected;
    mInitiator->collectItems(collected);
    for (AM_Clipboard::Item* item : collected)
      if (item) mSession->items.emplace_back(item);
    mSession->recountItems();
    mSession->sourceEffects = mInitiator->allowedEffects();
    mSession->modifiers = modifiers;
    mInitiator->transferStarted();
    mState = State::kRunning;
  }
  // Forgets the drag (no call to the initiator).
  void end() {
    mSession.reset();
    mInitiator = nullptr;
    mState = State::kNone;
  }

  State state() const { return mState; }
  AM_Clipboard::Initiator* initiator() const { return mInitiator; }
  const AM_Point& press() const { return mPress; }
  AM_DragDrop::Session* session() const { return mSession.get(); }

 private:
  State mState = State::kNone;
  AM_Clipboard::Initiator* mInitiator = nullptr;
  AM_Point mPress{0.0f, 0.0f};
  std::unique_ptr<AM_DragDrop::Session> mSession;
};
