#pragma once
// AM_View_ModClient: the matrix spot that the knob and the slider share. While a modulation
// assigner is active it announces (message 29) the depth parameter of each matrix slot aimed at
// a control's first parameter; the control then shows a small dot, the matrix spot, and a ring or
// band of that depth. Dragging the spot, turning the wheel over it or double-clicking it edits
// the depth; the context menu offers "remove modulation" for the slots aimed at the parameter.
//
// A derived control calls the spot routines first in its own handlers and does its own work only
// when they answer false:
//
//   bool Knob::mouseDown(const AM_Point& p, std::uint32_t m) {
//     if (beginMatrixDrag(p, m)) return true;
//     ...
//   }
//   void Knob::mouseDrag(const AM_Point& p, std::uint32_t m) {
//     if (isMatrixDragging()) { matrixDragTo(p); return; }
//     ...
//   }
//
// The assigner side is AM_View_ModClientRegistry: the object that sends message 29 with a depth
// record implements it to keep its client table (at most 100 clients) and offers its colour
// slots "ModColour" and "BeamHighlight" when it is a control.
//
// Thread: [editor].
#include <cstdint>
#include <memory>

#include "AM_Colour.h"
#include "AM_Menu.h"
#include "AM_ValueDrag.h"
#include "AM_ViewControl.h"
#include "AM_ViewProperty.h"

class AM_IViewParts;
class AM_View_ModClient;

// What a modulation assigner offers its clients: its table of clients that show a depth.
class AM_View_ModClientRegistry {
 public:
  static constexpr std::int32_t kMaxClients = 100;
  virtual ~AM_View_ModClientRegistry() = default;
  // Number of clients in the table.
  virtual std::int32_t modClientCount() const = 0;
  // Appends the client (the caller checks the count first).
  virtual void addModClient(AM_View_ModClient* client) = 0;
  // A client beyond the table: it shows the depth, is not refreshed, but must hear when the
  // assigner goes (forgetAssigner).
  virtual void addShownModClient(AM_View_ModClient* /*client*/) {}
  // Takes the client out of the table (a client that goes, or stops showing).
  virtual void removeModClient(AM_View_ModClient* client) = 0;
  // Whether the assigner reveals the controls of its matrix destinations.
  virtual bool showsMatrix() const { return false; }
};

class AM_View_ModClient : public AM_ViewControl {
 public:
  // Message 29: from an assigner with a depth record (show) or with -1 and none (stop).
  static constexpr std::int32_t kShowModulationDepth = 29;
  static constexpr std::int32_t kSpotPropertyCount = 4;

  AM_View_ModClient(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_ModClient() override;

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  // Outside design mode the control is the hit on its shown spot, whatever lies there.
  AM_ViewControl* getControlInPoint(const AM_Point& point, bool relative,
                                    AM_ViewControl* candidate) override;
  // The depth ring through drawModulationRing, then the lock marker.
  void drawTopOverlay(AM_Context* context) override;
  // The derived control draws the depth (percent) from its current position: first in the outer
  // colour, then thinner in the inner one. The flag asks to halve the depth; the client always
  // passes false. Nothing here.
  virtual void drawModulationRing(AM_Context* /*context*/, float /*depth*/, bool /*halve*/,
                                  AM_Colour* /*outer*/, AM_Colour* /*inner*/) {}

  std::int32_t propertyCount() const override { return kSpotPropertyCount; }
  AM_View_Property* propertyAt(std::int32_t index) override;

  // The spot routines (see the class comment).
  bool isInMatrixSpot(const AM_Point& point) const;
  bool beginMatrixDrag(const AM_Point& point, std::uint32_t modifiers);
  // A press that beginMatrixDrag takes edits the depth, not the control's own parameters.
  bool pressLeavesPortsAlone(const AM_Point& point, std::uint32_t modifiers) override;
  bool isMatrixDragging() const { return mSpotDragging; }
  // A drag while the spot is dragged: the depth follows (previous y - new y).
  void matrixDragTo(const AM_Point& point);
  void endMatrixDrag() { mSpotDragging = false; }
  // Adds delta (x 0.01 when fine) to the shown depth with a "Change Mod Depth" undo record (one
  // per spot drag); the sum is held in the depth parameter's range.
  void MC_adjustMatrixParameter(float delta);
  bool resetMatrixDepth(const AM_Point& point);
  bool wheelMatrixDepth(float delta, std::uint32_t modifiers);
  void drawMatrixSpot(AM_Context* context);
  // "remove modulation" with one action per matrix slot aimed at the parameter; false (the menu
  // untouched) when there is none.
  bool buildModulationMenu(AM_Menu::Menu& menu, const ParameterInfo* parameter);
  // Appends the four spot properties to out; answers 4.
  std::int32_t getMatrixSpotProperties(AM_View_Property* out);

  // The assigner goes: stop showing its depth without calling back into it; redraw unless
  // the whole tree goes.
  void forgetAssigner(bool redraw);
  // Resets the slot's fields of the matrix module to their defaults, one "Change Parameter"
  // undo record each, as a user change; then, with reveal, shows the controls bound to the
  // slot's "Dest" parameter.
  static void resetMatrixSlot(AM_IViewParts* viewMan, const char* matrixName, std::int32_t slot,
                              bool reveal);
  // Every control of the tree with a port bound to the parameter reveals itself in its panes.
  static void revealControlsBoundTo(AM_IViewParts* viewMan, std::int32_t parameterIndex);

  const ParameterInfo* shownDepth() const { return mDepth; }
  AM_Object* assigner() const { return mAssigner; }
  float lastShownDepth() const { return mLastDepth; }
  AM_Point matrixSpotCentre() const;

 protected:
  // Whether the control shows a depth and is visible, so the spot routines apply.
  bool spotActive() const;
  // The depth parameter's current value (percent).
  float currentDepth() const;
  // Outer and inner colours of the ring.
  AM_Colour* ringOuterColour();
  AM_Colour* ringInnerColour();
  // Copies the spot fields (the derived control's copyPropertiesTo calls it).
  void copySpotTo(AM_View_ModClient* other) const;

 private:
  AM_Colour* assignerColour(const char* slot) const;
  AM_Colour* namedBeamColour();
  void stopShowing(bool redraw = true);
  void setDepthValue(float value, const char* undoLabel);

  const ParameterInfo* mDepth = nullptr;
  AM_Object* mAssigner = nullptr;
  AM_View_ModClientRegistry* mRegistry = nullptr;  // the assigner's table, when it has one
  float mSpotX = 90.0f;
  float mSpotY = 10.0f;
  float mSpotRadius = 8.0f;
  float mSpotActive = 10.0f;
  float mLastDepth = 0.0f;
  bool mSpotDragging = false;
  // A drag is one undo step: its first change records the depth before it.
  bool mDragRecorded = false;
  // The depth drag: each step up adds to the depth (fine with shift, also for the wheel).
  AM_ValueDrag mSpotDrag;
  AM_View_Property mSpotProperties[kSpotPropertyCount];
  AM_Colour mOrange;
  AM_Colour mWhite;
};
