#pragma once
// The layers of a stack graphic (AM_View_StackGraphic.h), like the layer panel of an image
// editor: folders hold layers and render them through an offscreen context of their own, images
// show another graphic (a PNG, a shape, a frame graphic) or apply an effect graphic to what lies
// below them. Every layer has bounds (relative to its folder), an opacity in percent and a blend
// mode of the context.
//
// Order: a folder's first child is its topmost layer. render() draws the later siblings first,
// the last one at the bottom, so that earlier layers lie above later ones.
//
// Look properties of a layer: "Opacity" (0..100, default 100), "Blendmode" (1..12 by the names
// of blendModeNames, default "normal"), "Name" (the layer name, 31 characters); an image layer
// appends those of its graphic, so its GR_PROPERTY lines also carry the graphic's settings.
//
// Thread: [editor].
#include <cstdint>
#include <memory>
#include <string>

#include "AM_GraphicsTypes.h"
#include "AM_ViewNode.h"
#include "iView_PropertyInterface.h"

class AM_Context;
class AM_Graphic;
class AM_IGraphicsRegistry;
class AM_View_StackElement;

// Told about the changes of the layers it controls (the graphic editor control).
class iView_StackController {
 public:
  virtual ~iView_StackController() = default;
  virtual void stackElementChanged(AM_View_StackElement* element) = 0;
  virtual void stackElementBoundsChanged(AM_View_StackElement* element, const AM_Rect& bounds) = 0;
};

// The node operations (AM_ViewNode) let the node tree view list and edit the layers.
class AM_View_StackElement : public AM_ViewNode, public iView_PropertyInterface {
 public:
  static constexpr std::int32_t kLayerProperties = 3;

  // Named "Element <n>" with a process-wide counter (the first layer made is Element 1).
  AM_View_StackElement();
  ~AM_View_StackElement() override = default;

  const char* getName() const override { return mName; }
  std::int32_t propertyCount() const override { return kLayerProperties; }
  AM_View_Property* propertyAt(std::int32_t index) override;

  bool isSelected() const override { return mSelected; }
  // Selecting first deselects every selected ancestor and every descendant (not the siblings).
  void setSelected(bool selected) override;
  // Deselects this layer, its descendants and its later siblings with theirs.
  virtual void deselectTree();
  bool isHidden() const override { return mHidden; }
  // A hidden layer, with everything in it, is not rendered.
  void setHidden(bool hidden) override;
  virtual AM_Rect getBounds() const { return mBounds; }
  AM_Rect nodeBounds() const override { return getBounds(); }
  void setBounds(const AM_Rect& bounds) { mBounds = bounds; }
  bool isFolder() const override { return false; }
  virtual bool isImage() const { return false; }
  virtual std::int32_t getFolderState() const { return 0; }
  virtual void setFolderState(std::int32_t /*state*/) {}
  void notifyChanged() override;
  // At most 31 bytes are kept, cut where no UTF-8 character is split.
  void setName(const char* name) override;
  // Width and height stay at least 1; the controller is told. A folder moves and resizes its
  // layers instead of itself.
  void moveBy(float dx, float dy) override;
  void resizeBy(float dw, float dh) override;
  // Renders the later siblings (the last one first), then this layer unless it is hidden.
  void render(AM_Context* target, float value);
  // Folders make (and size) their contexts for a stack of width x height units at a scale.
  virtual void prepare(std::int32_t /*width*/, std::int32_t /*height*/, float /*scale*/,
                       AM_IGraphicsRegistry* /*registry*/) {}
  virtual void setController(iView_StackController* controller) { mController = controller; }
  iView_StackController* controller() const { return mController; }
  // The layer's lines with that id: its kind line, its parent line, its bounds and its look
  // properties that differ from their defaults.
  virtual void writeLines(std::string& out, const char* stackName, std::int32_t id);

  float opacity() const { return mOpacity; }
  void setOpacity(float percent) { mOpacity = percent; }
  std::int32_t blendMode() const { return mBlendMode; }
  void setBlendMode(std::int32_t mode) { mBlendMode = mode; }
  std::int32_t layerId() const { return mLayerId; }
  void setLayerId(std::int32_t id) { mLayerId = id; }
  AM_View_StackElement* parentElement() const;
  AM_View_StackElement* firstChildElement() const;
  AM_View_StackElement* nextElement() const;

 protected:
  // This layer alone, visible: what it draws into the target.
  virtual void renderSelf(AM_Context* /*target*/, float /*value*/) {}
  // "Folder" or "Image", and the value of that line.
  virtual const char* kindName() const = 0;
  virtual const char* kindValue() const { return mName; }

  AM_Rect mBounds{0.0f, 0.0f, 100.0f, 100.0f};
  iView_StackController* mController = nullptr;  // not owned

 private:
  float mOpacity = 100.0f;
  std::int32_t mBlendMode = 1;
  std::int32_t mLayerId = 0;
  bool mSelected = false;
  bool mHidden = false;
  char mName[32] = {};
  AM_View_Property mProperties[kLayerProperties];
};

class AM_View_StackFolder : public AM_View_StackElement {
 public:
  static constexpr std::int32_t kContexts = 3;
  // The context the layers are rendered into; the other two are sized and cleared with it.
  static constexpr std::int32_t kRenderContext = 1;

  AM_View_StackFolder();
  ~AM_View_StackFolder() override;

  bool isFolder() const override { return true; }
  // Folder state 1 is a closed folder in the node tree view, 0 an open one.
  bool isCollapsed() const override { return mState == 1; }
  void setCollapsed(bool collapsed) override { mState = collapsed ? 1 : 0; }
  std::int32_t getFolderState() const override { return mState; }
  void setFolderState(std::int32_t state) override { mState = state; }
  void moveBy(float dx, float dy) override;
  void resizeBy(float dw, float dh) override;
  // The first time the three contexts are made (through the registry when there is one); each
  // is then sized to (int(scale x width), int(scale x height)), given the scale and cleared, and
  // the folder's bounds become (0, 0, width, height).
  void prepare(std::int32_t width, std::int32_t height, float scale,
               AM_IGraphicsRegistry* registry) override;
  AM_Context* context(std::int32_t index) const;

 protected:
  // Clears its context, renders its layers into it and, with a target, fades it by the opacity
  // and draws it into the target at its bounds with its blend mode.
  void renderSelf(AM_Context* target, float value) override;
  const char* kindName() const override { return "Folder"; }

 private:
  std::unique_ptr<AM_Context> mContexts[kContexts];
  std::int32_t mState = 0;
};

class AM_View_StackImage : public AM_View_StackElement {
 public:
  bool isImage() const override { return true; }
  std::int32_t propertyCount() const override;
  AM_View_Property* propertyAt(std::int32_t index) override;
  // Shows the graphic (not owned; null shows nothing) and takes its name. With a rectangle the
  // layer takes the graphic's size, centred in the rectangle.
  virtual void setGraphic(AM_Graphic* graphic, const AM_Rect* centreIn);
  AM_Graphic* graphic() const { return mGraphic; }

 protected:
  // Sets the target's composite mode to the layer's blend mode and paints the graphic into the
  // bounds with the opacity as alpha (effect graphics filter what the target holds).
  void renderSelf(AM_Context* target, float value) override;
  const char* kindName() const override { return "Image"; }
  // The graphic's name, by which the layer finds its graphic again.
  const char* kindValue() const override;

 private:
  AM_Graphic* mGraphic = nullptr;
};
