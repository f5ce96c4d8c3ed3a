#pragma once
// AM_CommandEditor: the base of the data-block editors whose own context-menu items carry their
// command numbers (AM_MenuCommand::own, owner tag 0). An item of that menu runs the editor's
// performCommand; any other item (the base's parameter and design items) goes to AM_ViewControl.
// An editor with items of its own under another owner tag handles those first and then calls
// this class's performEditMenuCommand.
//
// Thread: [editor].
#include <cstdint>

#include "AM_ViewControl.h"

class AM_CommandEditor : public AM_ViewControl {
 public:
  using AM_ViewControl::AM_ViewControl;

  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;

 protected:
  // Runs one of the editor's own commands as its menu would.
  virtual void performCommand(std::int32_t command) = 0;
};
