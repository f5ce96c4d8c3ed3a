#pragma once
// AM_View_Pane: the general container of the editor ("Pane", "CollPane", "RoundedPane"): a
// rectangle that owns child controls and shows one of up to 32 named layers of them at a time.
// A child is shown when its layer mask holds the bit of the pane's current layer (1 << layer);
// a child added on all layers lands on the current one. The shown layer follows the pane's port
// "LayerMem", so a pane is a page switcher, a tab body or (collapsible, a layer named "-") a
// collapsible section that shrinks its parent.
//
//   CONTROL type='CollPane' name='Env' bounds='0 0 200 120' parent='root' layerMask='ffffffff'
//   PROPERTY control='Env' name='layer' id='0' value='Open'
//   PROPERTY control='Env' name='layer' id='1' value='-'
//   pane->selectLayer(1);   // collapses: the parent loses the pane's height
//
// It paints a background colour or the current layer's graphic, a border and, when a page of its
// layer names is announced (message 78), a highlight (a rounded outline with the "Radius").
//
// AM_View_Surface ("Surface") is a child that splits a pane's children into groups drawn into
// their own offscreen buffer or with another blend mode; it matters only inside a pane that draws
// offscreen.
//
// Messages handled here: 45 is broadcast after every layer change; 59 embeds a selected control
// on a layer, 67 ends a layer rename, 74 hides "hideOnInit" panes, 78 highlights or selects the
// layer of an announced page, 100 reveals a child by switching to its layer.
//
// Thread: [editor].
#include <cstdint>

#include "AM_ViewControl.h"

class AM_Context;

class AM_View_Pane : public AM_ViewControl {
 public:
  static constexpr std::int32_t kMaxLayers = 32;
  static constexpr std::int32_t kNoHighlight = 32;
  // Colour slots.
  static constexpr std::int32_t kBackground = 0;
  static constexpr std::int32_t kBorder = 1;
  static constexpr std::int32_t kBackHighlight = 2;
  static constexpr std::int32_t kTint = 3;

  // "Pane": one layer port, four colour slots, one graphic slot, a container.
  static const AM_ControlTraits kTraits;
  // The creators of "Pane" and of the two pane variants the control list registers.
  static AM_ViewControl* createPane(AM_ViewMan* viewMan, const AM_Rect& bounds);
  static AM_ViewControl* createCollPane(AM_ViewMan* viewMan, const AM_Rect& bounds);
  static AM_ViewControl* createRoundedPane(AM_ViewMan* viewMan, const AM_Rect& bounds);

  // One layer ("Layer 1"), colours "defaultBackground", "defaultBorder", "defaultBackHighlight",
  // "defaultTint", named "Pane <n>".
  AM_View_Pane(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_Pane() override;

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  const char* getTypeName() const override { return mCollapsible ? "CollPane" : kTraits.typeName; }
  // The base binding; then a meter parameter (value type 3) or a collapsible pane joins the timer
  // chain, any other parameter takes the pane out of the broadcasts (message mask 0).
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  // Shows the child's layer, then asks the parent to reveal this pane.
  void revealChild(AM_ViewControl* child) override;
  // The base, then port 0 shows layer (int) value.
  void setParameterValue(std::int32_t port, void* value) override;
  // The current layer's graphic.
  void setGraphic(AM_Graphic* graphic, std::int32_t slot) override;
  // Meter polling: a port bound to a meter shows the layer of the rounded meter value.
  void timer() override;
  void draw(AM_Context* context) override;
  // The base's design frames; in design mode also "%s - Layer %d".
  void drawOverlay(AM_Context* context) override;
  // The overlay pass of a raised pane (Z layer): the pane drawn over the tree.
  void drawAsOverlay(AM_Context* context, const AM_Rect& rect) override;
  // Opaque where the pane is raised (Z layer), visible and covered by an opaque graphic or
  // background colour.
  bool coversRect(const AM_Rect& rect) override;
  AM_Context* getOffScreenContext() override { return mOffscreen; }
  // Keeps the offscreen context at the pane's size and origin (with "useOffscreen").
  void boundsChanged() override;
  // A child on all layers lands on the current layer, hidden unless the pane shows it.
  void addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative) override;
  // Sends the layer through the port (when bound to a non-meter parameter), then shows it.
  void selectLayer(std::int32_t layer) override;
  const char* getLayerName(std::int32_t layer) const override;
  std::int32_t getLayerCount() const override { return mLayerCount; }
  std::int32_t getCurrentLayer() const override { return mCurrentLayer; }
  // One more layer, which is then selected.
  void addLayer() override;
  // The base's lines, then one "layer" line per layer, the layer graphics and the set flags.
  void writeSetupLines(std::string* out) override;
  // "graphics" (the per-layer graphics, ids 0-31), the base's names, then "layer", "movable",
  // "hideOnInit", "RackMember", "clickThrough", "disableStandardMenu", "OScache", "FxOnback".
  void setProperty(const char* name, std::int32_t id, const char* value) override;
  // The base's clone, then the layer names, the rack membership and collapsibility.
  AM_ViewControl* clone(bool withSiblings, AM_ViewControl* parent, float dx, float dy) override;
  // The mouse and menus (AM_View_PaneMenus.cpp): the standard context menu on a secondary click,
  // page clicks, moving a movable pane, reordering rack members, presses forwarded to the parent;
  // the pane's design menu and both menus' commands.
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  // Skins, the fourteen GUI sizes, text antialiasing and gamma; answers the menu's result.
  virtual bool showStandardMenu(const AM_Point& point);

  // The layer items that panes and racks share in their design menus: with a selection the
  // submenu "Selection" with "embed to Layer", then "rename <layer>", "movable" and
  // "hideOnInit"; own commands (AM_MenuCommand::kOwn) with these numbers.
  static constexpr std::int32_t kLayerCommandMovable = 1;
  static constexpr std::int32_t kLayerCommandEmbedSelection = 2;
  static constexpr std::int32_t kLayerCommandHideOnInit = 3;
  static constexpr std::int32_t kLayerCommandRename = 4;
  static void addLayerDesignItems(AM_ViewMan& viewMan, const char* layerName, bool movable,
                                  bool hideOnInit);
  // The design-mode label "<name> - Layer <n>" of a layered container (layer 0-based).
  static void drawLayerLabel(AM_Context* context, const AM_ViewControl& container,
                             std::int32_t layer);

  // Makes the pane collapsible ("CollPane") and puts it in the timer chain.
  virtual void setCollapsible();
  virtual void addOffScreenContext();
  // Copies at most 31 characters into layer i (0-31); the current layer is shown again, so a
  // rename to or from "-" collapses or expands at once.
  virtual void setLayerName(std::int32_t layer, const char* name);

  // Shows layer i (out of range: 0): collapse or expand, children's visibility, message 45.
  void selectLayerFromValue(std::int32_t layer);
  bool isCollapsible() const { return mCollapsible; }
  bool isCollapsed() const { return mCollapsed; }
  std::uint32_t highlightPage() const { return mHighlightPage; }
  bool hideOnInit() const { return mHideOnInit; }
  bool clickThrough() const { return mClickThrough; }
  AM_Graphic* layerGraphic(std::int32_t layer) const;
  std::int32_t blendMode() const { return mBlendMode; }
  bool isCacheValid() const { return mCacheValid; }
  bool usesOffscreen() const { return mUseOffscreen; }

 protected:
  // A pane type of its own (the pane's tables under another type name, see AM_View_MidiLearnPane).
  AM_View_Pane(AM_ViewMan* viewMan, const AM_Rect& bounds, const AM_ControlTraits& traits);
  AM_ViewControl* controlInPointOwn(const AM_Point& point, bool relative,
                                    AM_ViewControl* candidate) override;
  void visibilityOwn(bool visible, std::uint32_t layerMask, bool withSiblings) override;
  void drawInRectOwn(AM_Context* context, const AM_Rect& dirty, bool content,
                     bool overlays) override;

 private:
  static constexpr std::int32_t kPropertyCount = 10;
  void fillProperties();
  // Collapses or expands by the name of the layer about to be shown.
  void applyCollapse(std::int32_t layer);
  void handleReveal(AM_ViewControl* sender);
  void handlePageSelection(bool on, const char* page);
  // The offscreen path of drawInRect (AM_View_PaneOffscreen.cpp).
  void drawOffscreen(AM_Context* context, const AM_Rect& dirty, bool content, bool overlays);

  bool performStandardCommand(const AM_ViewMenuItem& item);
  bool performDesignCommand(const AM_ViewMenuItem& item);

  char mLayerNames[kMaxLayers][32] = {};
  std::uint32_t mHighlightPage = kNoHighlight;
  AM_Context* mOffscreen = nullptr;  // owned
  float mRadius = 12.0f;
  float mInset = 0.0f;
  std::int32_t mBlendMode = 1;
  bool mMovable = false;
  bool mHideOnInit = false;
  bool mIsAboveOverlays = false;
  bool mRackMember = false;
  bool mCollapsible = false;
  bool mCollapsed = false;
  bool mForwardingMouse = false;
  bool mClickThrough = false;
  bool mUseOffscreen = false;
  bool mCacheValid = false;
  bool mKeepOffscreenCached = true;
  bool mFiltersOnBackground = true;
  std::int32_t mRegisteredZLayer = 0;
  bool mDrawingAsOverlay = false;
  bool mDisableStandardMenu = false;
  bool mPortIsMeter = false;
  std::int32_t mLastPolledLayer = 0;
  bool mLastPolledValid = false;
  AM_Graphic* mLayerGraphics[kMaxLayers] = {};
  AM_View_Property mProperties[kPropertyCount];
};

class AM_View_Surface : public AM_ViewControl {
 public:
  static const AM_ControlTraits kTraits;

  // Graphic slot "SurfaceBackground", the surface bit in the message mask, named "Surface <n>".
  AM_View_Surface(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_Surface() override;

  // The parent's bounds (a surface draws over its whole pane), else its own.
  const AM_Rect& getDrawBounds() const override;
  // Its graphic over the parent's bounds.
  void draw(AM_Context* context) override;
  AM_Context* getOffScreenContext() override { return mOffscreen; }
  void boundsChanged() override;

  // An offscreen context of the parent's size and origin; none without a parent (logged).
  virtual void addOffScreenContext();
  std::int32_t compositing() const { return mCompositing; }
  std::int32_t blendMode() const { return mBlendMode; }
  // Whether the surface's offscreen picture is kept between drawings, and holds one.
  bool keepsOffscreenCached() const { return mKeepOffscreenCached; }
  bool isCached() const { return mCached; }
  void setCached(bool cached) { mCached = cached; }

 private:
  AM_Context* mOffscreen = nullptr;  // owned
  std::int32_t mCompositing = 0;
  std::int32_t mBlendMode = 0;
  bool mCached = false;
  bool mKeepOffscreenCached = true;
  AM_View_Property mProperties[3];
};
