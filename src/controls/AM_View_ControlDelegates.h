#pragma once
// What owners plug into the headers and state buttons that panes build in code: delegates that
// take the mouse and context clicks, one that reports a job's progress, and a small key/value
// store in which an owner keeps its tag or item with the control.
//
// Thread: [editor]; delegates are called on the editor's thread and are not owned.
#include <cstdint>
#include <string>

#include "AM_GraphicsTypes.h"
#include "AM_UserDataMixIn.h"

class AM_ViewControl;

class AM_View_MenuDelegate {
 public:
  virtual ~AM_View_MenuDelegate() = default;
  // A context click on the control: true when the delegate handled it, with the mouse-down
  // result in result (whether the control keeps the gesture).
  virtual bool contextClick(AM_ViewControl* control, const AM_Point& point, std::uint32_t flags,
                            bool& result) = 0;
};

class AM_View_MouseDelegate {
 public:
  virtual ~AM_View_MouseDelegate() = default;
  virtual void doubleClick(AM_ViewControl* /*control*/, const AM_Point& /*point*/,
                           std::uint32_t /*flags*/) {}
  // True when the control keeps the gesture (drags and the release follow).
  virtual bool mouseDown(AM_ViewControl* /*control*/, const AM_Point& /*point*/,
                         std::uint32_t /*flags*/) {
    return false;
  }
  virtual void mouseDrag(AM_ViewControl* /*control*/, const AM_Point& /*point*/,
                         std::uint32_t /*flags*/) {}
  virtual void mouseUp(AM_ViewControl* /*control*/, const AM_Point& /*point*/,
                       std::uint32_t /*flags*/) {}
};

class AM_View_ProgressDelegate {
 public:
  virtual ~AM_View_ProgressDelegate() = default;
  // The fraction done of the job the control shows: below 1 while it runs.
  virtual float progress(AM_ViewControl* control) = 0;
};
