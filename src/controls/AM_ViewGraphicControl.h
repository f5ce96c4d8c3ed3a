#pragma once
// AM_ViewGraphicControl ("GraphicControl"): a design tool that shows a layered graphic
// (AM_View_StackGraphic) and edits it. A context click offers "New Stack", the editor's stacks,
// and with a stack "New Folder", "Add Graphic" (an image layer of one of the editor's graphics)
// and "Add New..." (the effect layers "blur" and "hsv"; the other names are offered but make
// nothing). A drag over the picture moves the selected layers, with Control resizes them about
// their centres (Shift: uniformly), never below 10 pixels a side. The bottom strip shows the look
// properties of the single selected layer, the top strip the selection's x, y, w, h and the
// preview position; dragging a cell up or the wheel over it changes the value. The wheel over the
// picture changes the chosen preview setting. A node tree view attached as its client
// ("Attach NodeView" in the design menu, or the PROPERTY "clientNodeView") lists the layers.
//
//   CONTROL type='GraphicControl' name='Layers' bounds='0 0 400 300' parent='DesignPane'
//   PROPERTY control='Layers' name='clientNodeView' id='1' value='LayerList'
//
// The edited stack is the view manager's (used only while it still lists it); the bottom strip's
// descriptors point into the selected layer and are read again whenever the single selected
// layer is another one or is destroyed. Each drawing renders the whole stack offscreen and logs
// its time.
//
// Thread: [editor].
#include <array>
#include <cstdint>
#include <string>

#include "AM_ViewControl.h"
#include "AM_ViewNode.h"
#include "AM_View_IEditField.h"
#include "AM_View_StackElement.h"
#include "iView_PropertyInterface.h"

class AM_View_NodeView;
class AM_View_StackGraphic;

class AM_ViewGraphicControl : public AM_ViewControl,
                              public iView_StackController,
                              private AM_ViewNodeWatcher,
                              private AM_View_ClientWatcher {
 public:
  // Drag modes.
  static constexpr std::int32_t kDragBottomCell = 0;
  static constexpr std::int32_t kDragMove = 1;
  static constexpr std::int32_t kDragResize = 2;
  static constexpr std::int32_t kDragResizeUniform = 3;
  static constexpr std::int32_t kDragTopCell = 4;
  // Menu items.
  static constexpr std::int32_t kNewStack = 500;
  static constexpr std::int32_t kNewFolder = 501;
  static constexpr std::int32_t kStripHeight = 40;
  static constexpr std::int32_t kMaxBottomCells = 100;
  static constexpr std::int32_t kTopCells = 5;
  static constexpr std::int32_t kPreviewSettings = 10;
  // A resize stops the smallest selected layer at this side.
  static constexpr float kMinLayerSide = 10.0f;

  struct PreviewSetting {
    const char* name;
    float defaultValue, step, minimum, maximum;
  };
  static const std::array<PreviewSetting, kPreviewSettings> kPreviewTable;
  static const AM_ControlTraits kTraits;

  AM_ViewGraphicControl(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_ViewGraphicControl() override;

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  void draw(AM_Context* context) override;
  void boundsChanged() override;
  void writeSetupLines(std::string* out) override;
  void outputProperties(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;

  // The layers tell of their changes.
  void stackElementChanged(AM_View_StackElement* element) override;
  void stackElementBoundsChanged(AM_View_StackElement* element, const AM_Rect& bounds) override;

  // The selection's bounds (the union of the selected image layers) and the five top cells.
  void buildTopStrip();
  void drawTopStrip(AM_Context* context);
  void drawBottomStrip(AM_Context* context);

  // The edited stack: null when none, or when the view manager no longer lists it.
  AM_View_StackGraphic* editedStack() const;
  // Edits the stack (null: none), sized to the control and listed by the client node view.
  void setEditedStack(AM_View_StackGraphic* stack);
  AM_View_NodeView* clientNodeView() const { return mClient; }
  void setClientNodeView(AM_View_NodeView* client);
  // The bottom strip as it stands for the current selection (read again when that changed).
  std::int32_t bottomCellCount();
  AM_View_Property* bottomCell(std::int32_t index);
  AM_View_Property& topCell(std::int32_t index) { return mTop[std::size_t(index)]; }
  const AM_Rect& selectionBounds() const { return mSelection; }
  float previewPosition() const { return mPreviewPosition; }
  float previewSetting(std::int32_t index) const { return mPreview[std::size_t(index)]; }
  void setWheelTarget(std::int32_t index);
  std::int32_t wheelTarget() const { return mWheelTarget; }
  std::int32_t blendMode() const { return mBlendMode; }
  std::int32_t dragMode() const { return mDragMode; }
  AM_Rect topStripRect() const;
  AM_Rect bottomStripRect() const;

 private:
  void nodeGone(const AM_ViewNode* node) override;
  void clientGone(const AM_ViewControl* control) override;
  // Re-reads the bottom descriptors when the single selected layer is not the one they came from.
  void refreshBottomStrip();
  // The cell of a strip with count cells under the point, or -1.
  static std::int32_t cellAt(const AM_Rect& strip, std::int32_t count, const AM_Point& point);
  // Puts a new layer into the edited stack in front of the selection and selects it alone; a
  // layer the stack refuses is deleted.
  void insertLayer(AM_View_StackElement* layer);
  void moveSelected(float dx, float dy);
  // Grows the selected layers, limited so that none gets smaller than kMinLayerSide; about their
  // centres or from their top left corners.
  void resizeSelected(float dw, float dh, bool aboutCentre);
  void showMenu(const AM_Point& point);
  void addEffect(const std::string& name);
  void showStackInClient();
  // The edited stack's layers stop telling this control of their changes.
  void releaseLayers();
  // A strip of cells: each its name over its value.
  static void drawStrip(AM_Context* context, const AM_Rect& strip, const AM_View_Property* cells,
                        std::int32_t count);
  // The offscreen picture's size in pixels at the editor's scale (0 when no context can have it).
  bool offscreenSize(std::int32_t& w, std::int32_t& h) const;

  AM_View_StackGraphic* mStack = nullptr;  // the view manager's
  AM_View_NodeView* mClient = nullptr;     // not owned
  std::array<float, kPreviewSettings> mPreview{};
  std::int32_t mWheelTarget = 0;
  std::int32_t mBlendMode = 1;
  AM_Context* mOffscreen = nullptr;  // owned
  std::int32_t mDragMode = kDragMove;
  AM_Point mLastPoint{};
  std::int32_t mPressedBottom = -1;
  std::int32_t mPressedTop = -1;
  std::array<AM_View_Property, kMaxBottomCells> mBottom{};
  std::int32_t mBottomCount = 0;
  // The layer the bottom descriptors point into; cleared when it is destroyed.
  AM_View_StackElement* mBottomLayer = nullptr;
  std::array<AM_View_Property, kTopCells> mTop{};
  AM_Rect mSelection{0.0f, 0.0f, 100.0f, 100.0f};
  float mPreviewPosition = 0.0f;
};
