#pragma once
// The design tools' hooks into the controls they show: the value field of the built-in GUI
// editor (the "EditMenus" control of the controls library) and the colour view keep pointers
// into another control (their client: its integer fields, name, colour slots, properties). The
// view framework points them at their clients through AM_View_IEditField without knowing the
// control classes (the root view's tool integers, the design keys, the selected control's
// inspector):
//
//   if (auto* field = dynamic_cast<AM_View_IEditField*>(findControlByName(root, "*i*GridMenu")))
//     field->editInteger(rootView, "Grid px", &gridSpacing, nullptr, 8, 32);
//
// AM_View_ClientWatcher: every live watcher hears of a control that is destroyed (on any path:
// a design delete whose record goes, a skin switch, the editor closing) before its memory goes,
// so no timer tick or drawing reads a dead client.
//
// Thread: [editor]. The list of watchers is process-wide without a lock: all editors of a
// process run on the host's one user-interface thread.
#include <cstdint>

#include "AM_Listed.h"

struct AM_View_Property;
class AM_ViewControl;

class AM_View_ClientWatcher : public AM_Listed<AM_View_ClientWatcher> {
 public:
  virtual ~AM_View_ClientWatcher() = default;

  // The control is being destroyed: drop every pointer into it.
  virtual void clientGone(const AM_ViewControl* control) = 0;
  // Tells every live watcher (the control base's destructor calls it).
  static void controlGone(const AM_ViewControl* control);
};

class AM_View_IEditField : public AM_View_ClientWatcher {
 public:
  // An integer of the client, limited to minimum .. maximum; names (null: none) hold one
  // 32-character name per value from the minimum. A caption, when given, is shown.
  virtual void editInteger(AM_ViewControl* client, const char* caption, std::int32_t* target,
                           const char (*names)[32], std::int32_t minimum, std::int32_t maximum) = 0;
  // A text of the client of length bytes (NUL included); the client's own name buffer is renamed
  // through the client.
  virtual void editText(AM_ViewControl* client, char* text, std::int32_t length,
                        const char* caption) = 0;
  // One look property of the client (the record is copied; its value points into the client).
  virtual void showProperty(AM_ViewControl* client, const AM_View_Property& property) = 0;
  // A colour slot, a graphic slot or a parameter port of the client (null client: none).
  virtual void showColourSlot(AM_ViewControl* client, std::int32_t index) = 0;
  virtual void showGraphicSlot(AM_ViewControl* client, std::int32_t index) = 0;
  virtual void showParameterPort(AM_ViewControl* client, std::int32_t index) = 0;
};
