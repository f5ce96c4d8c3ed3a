#pragma once
// AM_OffscreenViewMan: the view manager of programs without a window (the headless driver, the
// tests, the fuzz targets and benchmarks): the drawing context is one the owner hands in (or
// none), and offscreen contexts are memory contexts unless a subclass makes others.
//
//   AM_MemoryContext screen(1200, 600);
//   AM_OffscreenViewMan viewMan(&viewInterface, &screen);
//
// Thread: [editor].
#include "AM_ViewMan.h"

class AM_OffscreenViewMan : public AM_ViewMan {
 public:
  AM_OffscreenViewMan(AM_View_Interface* viewInterface, AM_Context* drawContext)
      : AM_ViewMan(viewInterface, nullptr), mDrawContext(drawContext) {}

  AM_Context* getDrawContext() override { return mDrawContext; }
  void setDrawContext(AM_Context* context) { mDrawContext = context; }
  // A zeroed memory context of that size, owned by the caller.
  AM_Context* createOffscreenContext(std::int32_t width, std::int32_t height) override;
  void platformSlot() override {}

 private:
  AM_Context* mDrawContext;
};
