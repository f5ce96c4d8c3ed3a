#pragma once
// MadeContentScope: while it lives, the controls a pane makes as its own content (sections, rows,
// tag buttons it makes again as it is used) take no numbers from the view manager's control
// counter. The counter is written with a setup (its "ObjectInstance" line): without the scope
// every rebuild of such content would raise it, and a setup loaded and saved again without any
// change would not give back its own bytes. The content is never written, so its names need no
// numbers of their own.
//
//   const MadeContentScope unnumbered(mViewMan);
//   auto* header = new AM_View_Header(mViewMan, bounds);
//
// Thread: [editor].
#include <cstdint>
#include <string>

#include "AM_IViewParts.h"

class MadeContentScope {
 public:
  explicit MadeContentScope(AM_IViewParts* viewMan)
      : mViewMan(viewMan), mNext(viewMan ? viewMan->tree().nextControlInstanceNumber() : 0) {}
  ~MadeContentScope() {
    if (mViewMan)
      mViewMan->tree().readViewProperty("ObjectInstance", 0, std::to_string(mNext).c_str());
  }
  MadeContentScope(const MadeContentScope&) = delete;
  MadeContentScope& operator=(const MadeContentScope&) = delete;

 private:
  AM_IViewParts* mViewMan;
  std::int32_t mNext;
};
