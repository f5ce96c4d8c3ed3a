#pragma once
// AM_View_ModAssigner ("ModAssigner"): the handle of one modulation source, named by PROPERTY
// ModSource. Dragging it draws a beam to the pointer; dropping it on a control either sets that
// control's source selector to the source or routes the source to the control's parameter
// through a free destination of the modulation matrix (the modules "MM<n>" with "Source", "Via",
// "Dest1"/"Dest2" and "Depth1"/"Depth2"). While the assigner is active, every knob or slider
// whose parameter one of its destinations points at shows that destination's depth: the
// assigner announces each one with message 29 (the target's parameter id, the depth record) and
// keeps the controls that took it in its client table (AM_View_ModClientRegistry). The timer
// announces again when the matrix changed and redraws clients whose depth moved.
//
//   CONTROL type='ModAssigner' name='Lfo1Handle' bounds='10 40 64 12' parent='root'
//   PROPERTY control='Lfo1Handle' name='ModSource' id='0' value='LFO1'
//
// A right click lists the destinations fed by the source under "remove modulation"; each item
// resets its destination's fields. Assigner and clients point at each other: whichever goes
// first takes itself out of the other.
//
// Thread: [editor].
#include <cstdint>
#include <string>
#include <vector>

#include "AM_View_FontControl.h"
#include "AM_View_ModClient.h"

class AM_View_Interface;
struct ParameterInfo;

class AM_View_ModAssigner : public AM_View_FontControl, public AM_View_ModClientRegistry {
 public:
  static const AM_ControlTraits kTraits;
  enum ColourSlot : std::int32_t {
    kBackgroundColour,
    kText,
    kTextHilite,
    kModColour,
    kBeamHighlight
  };
  enum GraphicSlot : std::int32_t { kBackground, kForeground, kHighlight };
  enum Align : std::int32_t { kMarkLeft, kMarkCenter, kMarkRight };
  // Design-menu items: a source name of the name table, and "Display Text".
  static constexpr std::uint32_t kSourceCommand = 0x10005u;
  static constexpr std::uint32_t kDisplayTextCommand = 0x20005u;
  static constexpr std::int32_t kTextLength = 31;

  AM_View_ModAssigner(AM_ViewMan* viewMan, const AM_Rect& bounds);
  // Every client that still shows one of this assigner's depths forgets it.
  ~AM_View_ModAssigner() override;

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseEntered(const AM_Point& point) override;
  void mouseExited() override;
  // The periodic refresh (checkMC_ModValueUpdate).
  void timer() override;
  void draw(AM_Context* context) override;
  // The beam, the target's outline and the large mark while dragging.
  void drawAsOverlay(AM_Context* context, const AM_Rect& rect) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void outputProperties(std::string* out) override;
  void copyPropertiesTo(AM_ViewControl* other) override;

  // AM_View_ModClientRegistry.
  std::int32_t modClientCount() const override { return std::int32_t(mClients.size()); }
  void addModClient(AM_View_ModClient* client) override;
  void addShownModClient(AM_View_ModClient* client) override;
  void removeModClient(AM_View_ModClient* client) override;
  bool showsMatrix() const override { return mShowMatrix; }

  // The index of ModSource in the editor's modulation-source names, looked up while it is below
  // 1 (0: not found, or "none").
  std::int32_t resolveSourceIndex();
  // Clears the client table, tells every control to stop showing a depth, becomes active and
  // announces the depth of each matrix destination fed by the source (message 29).
  void announceAssignments();
  // The destination a drop routes the source through (see the .cpp), its depth set to 0; null
  // when no row is usable.
  const ParameterInfo* findMatrixSlot();
  // Whether findMatrixSlot would find a destination (nothing written): a control is offered as a
  // matrix target only then, so an instrument without a matrix offers none.
  bool matrixHasRoom();
  // A hash of the destinations fed by the source, in module order.
  std::int32_t assignmentFingerprint();
  void checkMC_ModValueUpdate();
  // The popup of a right click: "remove modulation" with one item per destination fed.
  void showAssignmentMenu(const AM_Point& point);

  const char* modSource() const { return mModSource; }
  void setModSource(const char* name);
  const char* displayText() const { return mDisplayText; }
  bool isActive() const { return mActive; }
  bool isHovered() const { return mHover; }
  std::int32_t mouseOverAlign() const { return mMouseOverAlign; }
  // Centre of the small mark drawn while hovered.
  AM_Point hoverMarkCentre() const;
  const AM_Rect& beamRect() const { return mBeamRect; }
  AM_ViewControl* dragTarget() const { return mTarget; }
  const std::vector<AM_View_ModClient*>& clients() const { return mClients; }

 protected:
  std::int32_t ownPropertyCount() const override { return kOwnPropertyCount; }
  AM_View_Property* ownPropertyAt(std::int32_t index) override;
  void readTextProperty(const char* name, std::int32_t id, const char* value) override;

  virtual void updateBeamRect(bool reset);
  virtual void drawBeam(AM_Context* context, const AM_Point& from, const AM_Point& to);
  virtual void drawTargetMark(AM_Context* context, const AM_Point& centre, bool small);

 private:
  static constexpr std::int32_t kOwnPropertyCount = 3;

  AM_View_Interface* editor() const;
  void becomeInactive(bool tellClients);
  void clearDrag();
  void dropOnTarget();
  // findMatrixSlot's search; with prepare the chosen row is written.
  const ParameterInfo* matrixSlot(bool prepare);
  AM_Colour* beamColour();
  AM_Colour* highlightColour();
  // Forgets every client (they stop pointing here); the lists are empty afterwards.
  void releaseClients();

  bool mShowMatrix = true;
  AM_Point mPointer{};
  AM_Point mCentre{};
  AM_ViewControl* mTarget = nullptr;
  AM_Rect mBeamRect{};
  bool mDropSource = false;
  bool mDropMatrix = false;
  bool mDragging = false;
  char mDisplayText[kTextLength + 1] = {};
  char mModSource[kTextLength + 1] = {};
  std::int32_t mMouseOverAlign = kMarkCenter;
  std::uint8_t mOverlayMemory[3] = {};
  std::int32_t mFingerprint = 0;
  std::int32_t mSourceIndex = -1;
  bool mActive = false;
  bool mHover = false;
  // The clients the timer refreshes (at most kMaxClients), and those beyond, which show a depth
  // but are only told when the assigner goes.
  std::vector<AM_View_ModClient*> mClients;
  std::vector<AM_View_ModClient*> mShownClients;
  AM_View_Property mProperties[kOwnPropertyCount];
  AM_Colour mOrange;
  AM_Colour mWhite;
};
