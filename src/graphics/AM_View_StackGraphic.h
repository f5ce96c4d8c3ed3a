#pragma once
// AM_View_StackGraphic: a graphic composed of layers (type name "stack"): a root folder holding
// folders and images (AM_View_StackElement.h), rendered through the folders' offscreen contexts
// and composited into the target.
//
//   auto* stack = new AM_View_StackGraphic(&registry, 0);   // "Stack 1", or the next free number
//   registry.addGraphic(stack);
//   ... its layers from GR_PROPERTY lines, or insertElement ...
//   stack->prepare({0, 0, 200, 100});                        // the size it is shown at
//   stack->paint(&context, {x, y, 200, 100}, 0.0f);           // where it goes
//
// A control that shows a stack (a pane's background) only paints it: a stack painted at a size
// or a context scale it was not prepared for prepares itself for them first, so that its
// picture is made at the pixel size it is shown at.
//
// GUI description: the stack writes its GRAPHIC line and its own GR_PROPERTY lines (id 0) in the
// first pass, then, in the second pass (writeSetupLinks), every layer depth first with ids 1, 2,
// 3, ...: a "Folder" or "Image" line naming the layer (an image line names the graphic it shows),
// a "Parent" line naming its folder, a "Bounds" line and its look properties:
//
//   GR_PROPERTY graphic='Panel Stack' name='Folder' id='1' value='Element 1'
//   GR_PROPERTY graphic='Panel Stack' name='Bounds' id='1' value='0.00 0.00 200.00 100.00'
//   GR_PROPERTY graphic='Panel Stack' name='Name' id='1' value='Element 1'
//   GR_PROPERTY graphic='Panel Stack' name='Image' id='2' value='Knob Ring'
//   GR_PROPERTY graphic='Panel Stack' name='Parent' id='2' value='Element 1'
//   ...
//
// Reading (setProperty): id 0 lines are the stack's own; a "Folder" or "Image" line with a new id
// starts a layer (the first becomes the root, which must be a folder); every other line belongs
// to the layer being read and must carry its id. Problems are logged and the line is ignored; the
// tree built so far stays. Bounds: at most kMaxLayers layers, kMaxFolders folders nested at most
// kMaxDepth deep, a prepared size of at most kMaxPreparedSide pixels a side and kMaxPreparedBytes
// of folder contexts in all, so that neither a description nor a size can make a stack take
// unbounded memory. A stack never shows itself: an image layer that would show its own stack,
// directly or through other stacks, is refused that graphic when it is read or inserted, and a
// loop made some other way is cut where paint meets the stack again (both logged).
//
// Thread: [editor]; the layer-name counter is process-wide.
#include <cstdint>
#include <string>

#include "AM_Graphic.h"
#include "AM_ViewNode.h"

class AM_View_StackElement;
class AM_View_StackFolder;

class AM_View_StackGraphic : public AM_Graphic {
 public:
  static constexpr std::int32_t kMaxLayers = 256;
  static constexpr std::int32_t kMaxFolders = 16;
  static constexpr std::int32_t kMaxDepth = AM_ViewNode::kMaxDepth;
  static constexpr std::int32_t kMaxPreparedSide = 4096;
  // The folders' contexts together take at most this many bytes; a larger prepare is refused.
  static constexpr std::int64_t kMaxPreparedBytes = std::int64_t(256) << 20;

  AM_View_StackGraphic(AM_IGraphicsRegistry* registry, std::int32_t themeId);
  ~AM_View_StackGraphic() override;

  const char* getTypeName() const override { return "stack"; }
  using AM_Graphic::paint;
  // Renders the root into its own context and draws that into the target's rectangle (placed
  // from the target's origin, as every graphic is), mode 0; prepared for the rectangle's size
  // at the target's scale first when it is not. Reached again while it paints (the stack shows
  // itself), it draws nothing the second time.
  void paint(AM_Context* context, const AM_Rect& rect, float value, float angle, float alpha,
             AM_Colour* fill, AM_Colour* second) override;
  // Sizes every folder's contexts for the rectangle's size at the registry's interface scale
  // (refused, and logged, beyond kMaxPreparedBytes).
  virtual void prepare(const AM_Rect& rect);
  // The same at a scale of the caller's.
  void prepareAt(const AM_Rect& rect, float scale);
  // The selected layer when exactly one layer of the tree is selected; null otherwise.
  virtual AM_View_StackElement* getSelectedElement();
  // Puts the layer (new, or already in this stack) in front of the selected layer, or of the
  // root's first layer when none is selected; a stack without a root gets a root folder first.
  // False, and the layer stays the caller's, when it would break the tree or a bound, or when
  // an image in it would show this stack.
  virtual bool insertElement(AM_View_StackElement* layer);
  virtual void setNumFrames(std::int32_t frames);
  virtual void bake();
  void writeSetupLinks(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;

  AM_View_StackFolder* root() const { return mRoot; }
  // The root folder, made first when the stack has none.
  AM_View_StackFolder* ensureRoot();
  const AM_Rect& preparedSize() const { return mPrepared; }
  float preparedScale() const { return mPreparedScale; }

 private:
  // A new layer of the kind for the line, when the bounds allow it.
  void startLayer(const char* kind, std::int32_t id, const char* value);
  void readParent(const char* value);
  std::int32_t layerCount(bool foldersOnly) const;
  // True while the bounds leave room for one more layer (of folders too for a folder).
  bool roomForLayer(bool folder);
  // True when the graphic is this stack or shows it through the image layers of stacks.
  bool wouldShowItself(const AM_Graphic* graphic) const;

  AM_View_StackFolder* mRoot = nullptr;  // owns the tree
  AM_Rect mPrepared;
  float mPreparedScale = 0.0f;
  // The size and scale last asked for (a refused size is not asked again at every paint).
  AM_Rect mAsked;
  float mAskedScale = 0.0f;
  // The layer the lines being read belong to, and the one read before it. A layer being read
  // that is neither the root nor in the tree yet is owned here.
  AM_View_StackElement* mReading = nullptr;
  AM_View_StackElement* mReadBefore = nullptr;
  std::int32_t mReadingId = 0;
  // Set once a count has reached its bound. A stack never loses a layer (its layers go with it),
  // so it stays full: the layer lines of a long description that follow are refused without
  // counting the tree again.
  bool mNoRoomForLayers = false;
  bool mNoRoomForFolders = false;
  bool mEmptyLogged = false;
  bool mPainting = false;
  bool mLoopLogged = false;
};
