// The offscreen path of a pane's drawing: with "useOffscreen" the pane draws itself and its
// children into an offscreen context of its own size, which is then composited into the window
// context, and with "keepOffscreenCached" the picture is reused until something invalidates the
// cache. Children that are surfaces split the children into groups:
//  - mode 0 "switch blendmode": the following children draw into the current base with the
//    surface's blend mode;
//  - mode 1 "offscreen buffer": the following children draw into the surface's own offscreen
//    context (reused when the surface keeps its cache), composited into the base with the
//    surface's blend mode when the next surface comes or the pass ends;
//  - mode 2 "live drawing": the pane's picture so far is composited into the window, and the
//    following children draw live into the window.
// Filter children (kind bit 0x8000) and lights or primitives (0x10000) work on what lies below
// them: once the last of them has drawn into the pane's own picture, that picture is composited
// and the children after them draw live.
//
// Thread: [editor].
#include <cstring>

#include "AM_Context.h"
#include "AM_ControlGeometry.h"
#include "AM_DebugLog.h"
#include "AM_SceneObjects.h"
#include "AM_ViewMan.h"
#include "AM_ViewMessages.h"
#include "AM_View_Pane.h"

namespace {

// A rectangle of editor units as the pixels of a context's scale (compositeInto's rectangle).
AM_Rect inPixels(const AM_Rect& r, const AM_Context* context) {
  const float s = context->getScale();
  return AM_Rect{r.x * s, r.y * s, r.width * s, r.height * s};
}

}  // namespace

void AM_View_Pane::drawOffscreen(AM_Context* window, const AM_Rect& dirty, bool content,
                                 bool overlays) {
  if (!isVisible(true) || !rectsMeet(mBounds, dirty)) return;
  AM_Context* own = mOffscreen;
  const bool cacheWasValid = mCacheValid;
  own->resize(truncToInt(mBounds.width), truncToInt(mBounds.height));
  own->setOrigin(-mBounds.x, -mBounds.y);
  own->clearLights();
  own->clearPrimitives();
  for (std::int32_t i = 0; i < window->lightCount(); ++i) own->addLight(window->lightAt(i));
  std::int32_t effects = 0;
  for (AM_ViewControl* child = firstChildControl(); child; child = child->nextControl()) {
    const std::uint32_t mask = child->messageMask();
    if (!(mask & (AM_ViewMessage::kKindFilter | AM_ViewMessage::kKindLightOrPrimitive))) continue;
    ++effects;
    const char* type = child->getTypeName();
    if (!(mask & AM_ViewMessage::kKindLightOrPrimitive) || !type) continue;
    if (std::strcmp(type, "ViewLight") == 0) {
      AM_STD::debugPrintf("%s adds Light %s", getName(), child->getName());
      own->addLight(dynamic_cast<AM_IViewLight*>(child));
    } else if (std::strcmp(type, "ViewPrimitive") == 0) {
      AM_STD::debugPrintf("%s adds Primitive %s", getName(), child->getName());
      own->addPrimitive(dynamic_cast<AM_IViewPrimitive*>(child));
    }
  }
  if (!mFiltersOnBackground && content) draw(window);
  // A valid cache is reused: the children are not drawn again.
  AM_Context* target = nullptr;
  if (!cacheWasValid) {
    own->clear();
    if (mFiltersOnBackground && content) draw(own);
    target = own;
  }
  AM_Context* base = target;
  AM_View_Surface* pending = nullptr;
  bool composited = false;
  auto compositePending = [&] {
    if (!pending || !pending->getOffScreenContext()) return;
    AM_Context* into = base ? base : window;
    const std::int32_t saved = into->getCompositeMode();
    into->setCompositeMode(pending->blendMode());
    pending->getOffScreenContext()->compositeInto(into, inPixels(mBounds, into),
                                                  into->getCompositeMode());
    into->setCompositeMode(saved);
    if (pending->keepsOffscreenCached()) pending->setCached(true);
    pending = nullptr;
  };
  auto compositeOwn = [&] {
    own->compositeInto(window, inPixels(mBounds, window), window->getCompositeMode());
    composited = true;
  };
  for (AM_ViewControl* child = firstChildControl(); child; child = child->nextControl()) {
    const std::uint32_t mask = child->messageMask();
    if (mask & AM_ViewMessage::kKindSurface) {
      auto* surface = dynamic_cast<AM_View_Surface*>(child);
      compositePending();
      switch (surface ? surface->compositing() : 0) {
        case 1: {
          if (!surface->getOffScreenContext()) {
            surface->addOffScreenContext();
            surface->setCached(false);
          }
          AM_Context* buffer = surface->getOffScreenContext();
          if (surface->keepsOffscreenCached() && surface->isCached() && cacheWasValid) {
            target = nullptr;  // its picture is reused
          } else if (buffer) {
            buffer->resize(truncToInt(mBounds.width), truncToInt(mBounds.height));
            buffer->setOrigin(-mBounds.x, -mBounds.y);
            buffer->clear();
            buffer->setCompositeMode(1);
            target = buffer;
          } else {
            target = nullptr;
          }
          pending = buffer ? surface : nullptr;
          break;
        }
        case 2:
          if (!composited) compositeOwn();
          base = target = window;
          window->setCompositeMode(surface->blendMode());
          pending = nullptr;
          break;
        default:
          if (base && surface) {
            base->setCompositeMode(surface->blendMode());
            target = base;
          }
          pending = nullptr;
          break;
      }
    }
    if (target) child->drawInRect(target, mBounds, content, overlays, false);
    if (mask & (AM_ViewMessage::kKindFilter | AM_ViewMessage::kKindLightOrPrimitive)) {
      if (--effects == 0 && target == base && !composited && target) {
        compositeOwn();
        base = target = window;
      }
    }
  }
  compositePending();
  if (!composited) compositeOwn();
  if (mKeepOffscreenCached) mCacheValid = true;
  if (overlays) drawTopOverlay(window);
}
