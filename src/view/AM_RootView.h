#pragma once
// AM_RootView: the control "root" that the view manager puts in front of every loaded GUI, the
// first child of the edit root pane, sized like it; the main setup's controls hang below it
// (parent='root'). It carries what design mode needs at the top of the tree: the editing grid
// with its spacing and snapping, the integer settings of the design tools (clone count,
// transform), and six listener ports for look settings ("Gamma", "FontGamma", "FontWeight",
// "FontRenderer", "FontFace", "GridSize") whose changes redraw the whole editor.
//
// It has no registered type (its type name is null), so it is never written as a CONTROL line.
// Outside design mode it paints nothing; in design mode it paints a light backdrop under the
// controls and, when the grid is shown, the grid over them (every fourth line darker).
//
//   AM_Point offset;
//   if (rootView->snapToGrid({47, 52}, offset)) ...   // spacing 20: x by -7, y not at all
//
// Messages handled here: 40 (its LISTENER lines are written also outside design mode), 64
// (toggle the grid, shown as value info "Grid ON"/"Grid OFF"), 74 (the design tools' value
// fields "*i*GridMenu", "*i*GridSwitch", "*i*TF_x" ... "*i*CloneArray" are pointed at its
// integers); 77 is broadcast on every mouse-down that reaches it.
//
// Thread: [editor].
#include <cstdint>

#include "AM_ViewControl.h"

class AM_RootView : public AM_ViewControl {
 public:
  static constexpr std::uint32_t kRootFlags = 0x4B0000;
  static constexpr std::int32_t kCloningModes = 18;
  static constexpr std::int32_t kSnapDistance = 8;

  // The cloning modes of the design tools (index = edit tool): "empty instance", "Param +1" ...
  // "Param +16", "next Module".
  static const char kCloningModeNames[kCloningModes][32];
  struct GridSpacing {
    float value;
    char label[8];
  };
  // 8 "8px" ... 32 "32px", ended by the value -1.
  static const GridSpacing kGridSpacings[];

  // Named "root", flags 0x4B0000 (editable, locked, move-only, root), no slots.
  // No type name (never written as a CONTROL line), six listener ports, a container.
  static const AM_ControlTraits kTraits;
  AM_RootView(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_RootView() override = default;

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void listenerValueChanged(std::int32_t listenerPort, void* value) override;
  // Broadcasts message 77 to every object and does not take the gesture.
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  // The editor's design menu (AM_RootViewDesign.cpp): the base's items, the grid and its
  // spacing, the design options, the cloning mode, save, edit mode, tool shortcuts.
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  // Design mode: the backdrop under the controls.
  void drawOverlay(AM_Context* context) override;
  // Design mode with the grid shown: the grid over the controls.
  void drawTopOverlay(AM_Context* context) override;
  // Per axis, a coordinate less than 8 past a grid line is pulled back onto it (offset = minus
  // the remainder); true when an axis got an offset. False without the grid.
  virtual bool snapToGrid(const AM_Point& point, AM_Point& offset);

  std::int32_t gridSpacing() const { return mGridSpacing; }
  void setGridSpacing(std::int32_t spacing) { mGridSpacing = spacing; }
  bool isGridShown() const { return mShowGrid != 0; }
  void setGridShown(bool shown) { mShowGrid = shown ? 1 : 0; }
  std::int32_t cloneCount() const { return mCloneCount; }
  std::int32_t transformX() const { return mTransformX; }
  std::int32_t transformY() const { return mTransformY; }
  std::int32_t transformWidth() const { return mTransformWidth; }
  std::int32_t transformHeight() const { return mTransformHeight; }

 private:
  // Message 74: each design-tool field of the tree (missing ones skipped) edits its integer.
  void bindToolFields();

  std::int32_t mGridSpacing = 20;
  std::int32_t mShowGrid = 0;
  std::int32_t mCloneCount = 8;
  std::int32_t mTransformX = 0;
  std::int32_t mTransformY = 0;
  std::int32_t mTransformWidth = 100;
  std::int32_t mTransformHeight = 100;
};
