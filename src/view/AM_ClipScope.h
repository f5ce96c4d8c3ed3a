#pragma once
// AM_ClipScope: narrows a context's clip to a rectangle (context units, as intersectClip) for the
// life of the scope and gives the clip before back when the scope ends, on every way out of the
// drawing code. A null context or a null rectangle leaves the clip alone.
//
//   AM_ClipScope clip(context, mBounds);
//   context->drawText(text, mBounds, alignment, true);
//
// Thread: [editor].
#include "AM_Context.h"

class AM_ClipScope {
 public:
  AM_ClipScope(AM_Context* context, const AM_Rect& rect) : AM_ClipScope(context, &rect) {}
  AM_ClipScope(AM_Context* context, const AM_Rect* rect) : mContext(rect ? context : nullptr) {
    if (!mContext) return;
    mContext->pushClip();
    mContext->intersectClip(*rect);
  }
  ~AM_ClipScope() {
    if (mContext) mContext->popClip();
  }
  AM_ClipScope(const AM_ClipScope&) = delete;
  AM_ClipScope& operator=(const AM_ClipScope&) = delete;

 private:
  AM_Context* mContext;
};
