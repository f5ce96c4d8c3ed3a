#pragma once
// AM_ViewControl: the base of every control and container of the editor (knobs, labels, panes,
// the root view). A control is a named node of the view manager's control tree with absolute
// bounds, a visibility per layer of its container, design-mode editing flags, parameter ports,
// colour and graphic slots and listener ports; it answers a fixed list of virtual operations
// (declared below in their slot order) whose base behaviour a class replaces where it needs to.
//
// Making a control class: derive, declare the class's AM_ControlTraits (type name, ports, slots,
// timer chain, flags) and hand them to setup from the constructor, which also names the
// instance and gives getTypeName its answer; then add one row to the library's control list
// (AM_ControlTraits.h shows the whole declaration):
//
//   class Meter : public AM_ViewControl {
//    public:
//     static const AM_ControlTraits kTraits;
//     Meter(AM_ViewMan* v, const AM_Rect& r) : AM_ViewControl(v, r) { setup(kTraits); }
//     void draw(AM_Context* c) override { ... }
//   };
//
// Tree and ownership: a node owns its first child and its next sibling (AM_Tree), so deleting a
// control deletes its subtree. Controls are linked only through addChild, unlinkFromTree and
// moveBeforeSibling / moveToFrontOfSiblings (not through AM_Tree's own link operations), which
// keep the view manager's name index and the constant-time append right. Long sibling lists are
// walked in loops; only the depth of the tree uses stack.
//
// Geometry: bounds are absolute editor coordinates; the GUI description stores positions relative
// to the parent. Every move or resize ends with boundsChanged.
//
// Design mode: the design-only state and operations (the selection list, the design drag, undo
// records of a selection, cloning, the design menu, the rename, the inspector rows) are the
// control's part AM_ControlDesign (design()); the virtual operations below keep their names and
// forward there, so a class can still replace them.
//
// Flags: getFlags/setFlags is the editing flags word (0x10000 editable at construction, the
// design drag bits, locked, selected, disposed ...). The marks are kept in AM_GuiObject's flags
// word: 0x100000 marked, 0x200000 immutable (never written back). The message mask holds the
// groups (0x400 GUI object, 0x800 controls) and the chain bits (0x80000 timer chain, 0x800000
// state listeners).
//
// The message handler is receive (codes in AM_ViewMessages.h): 0, 1, 12 and 33 as every object,
// and the control codes of the base.
//
// Thread: [editor]. Everything runs on the host's user-interface thread inside window events and
// the editor timer; nothing locks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AM_ControlDesign.h"
#include "AM_ControlTraits.h"
#include "AM_GraphicsTypes.h"
#include "AM_GuiObject.h"
#include "AM_ViewPreferenceListener.h"
#include "ParameterPort.h"

class AM_Colour;
class AM_Context;
class AM_Graphic;
class AM_ViewControl;
class AM_IGraphicsRegistry;
class AM_IViewParts;
class AM_ViewMan;
class AM_View_Interface;
class View_AbstractButtonActionProvider;
struct AM_ViewMenuItem;
struct AM_ViewValueName;
struct ParameterInfo;

class AM_ViewControl : public AM_GuiObject, public AM_View_PreferenceListener {
 public:
  // Editing flags (getFlags).
  static constexpr std::uint32_t kFlagDragMove = 0x1;
  static constexpr std::uint32_t kFlagDragLeft = 0x2;
  static constexpr std::uint32_t kFlagDragTop = 0x4;
  static constexpr std::uint32_t kFlagDragRight = 0x8;
  static constexpr std::uint32_t kFlagDragBottom = 0x10;
  static constexpr std::uint32_t kFlagEditable = 0x10000;
  static constexpr std::uint32_t kFlagLocked = 0x20000;
  static constexpr std::uint32_t kFlagNoLockItem = 0x40000;
  static constexpr std::uint32_t kFlagMoveOnly = 0x80000;
  static constexpr std::uint32_t kFlagSelected = 0x100000;
  static constexpr std::uint32_t kFlagHighlighted = 0x200000;
  static constexpr std::uint32_t kFlagRoot = 0x400000;
  static constexpr std::uint32_t kFlagOwnMouseInDesign = 0x800000;
  static constexpr std::uint32_t kFlagDisposed = 0x1000000;
  static constexpr std::uint32_t kFlagTemporarilyHidden = 0x2000000;
  // Marks (AM_GuiObject's flags word).
  static constexpr std::uint32_t kMarkMarked = 0x100000;
  static constexpr std::uint32_t kMarkImmutable = 0x200000;
  static constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
  static constexpr std::int32_t kMaxNameLength = 31;

  // Stores the bounds and the view manager, takes the next instance number (0 without a view
  // manager), names the control "Control <n>", joins the controls group, all layers, editable,
  // enabled; no slots or ports until setup.
  AM_ViewControl(AM_ViewMan* viewMan, const AM_Rect& bounds);
  AM_ViewControl(const AM_ViewControl&) = delete;
  AM_ViewControl& operator=(const AM_ViewControl&) = delete;

  // --- virtual operations, in slot order ------------------------------------------------------

  // Releases every port with the parameter provider; a disposed control leaves the timer and
  // state-listener chains and announces its removal (message 38); every control leaves the
  // selection list, its preference subscriptions and the name index; then its subtree and later
  // siblings are deleted.
  ~AM_ViewControl() override;
  // Codes of the control base: 0, 1, 12, 33, 38, 54, 56, 100 and the write codes 39 and 40; the
  // others are handled where the code that needs them lives.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  // As AM_Tree's (the control, its subtree and its following siblings; the walk stops at a node
  // that has the host already), walking the siblings in a loop.
  void setHost(AM_ObjectHost* host) override;
  // Tree links go through addChild.
  void appendSibling(AM_Tree* node) override;
  void appendChild(AM_Tree* node) override;
  virtual void setNameFromString(const std::string& name);
  // At most 31 characters; the name index follows.
  void setName(const char* name) override;
  // "<type> <instance number>": the name a control of that type starts with.
  void nameAfterInstance(const char* type);
  virtual bool isSelectable() const { return isMutable(); }
  // Sets or clears the marked and immutable marks on this control and its subtree, and with the
  // siblings flag on the following siblings with theirs.
  virtual void setMarks(bool marked, bool immutable, bool withSiblings);
  virtual bool isMarked() const { return (flags() & kMarkMarked) != 0; }
  virtual bool isMutable() const { return (flags() & kMarkImmutable) == 0; }
  virtual std::uint32_t getClassMask() const { return messageMask(); }
  // An InterCom message addressed to the control by name: nothing in the base.
  virtual void receiveCom(const char* /*subject*/, const char* /*body*/) {}
  // Logs "%s @ %X" for the control, its subtree and its following siblings.
  virtual void dump();
  virtual AM_ViewMan* getViewMan() const { return mViewMan; }
  // The editor in parts (AM_IViewParts.h); null for a control made without a view manager.
  AM_IViewParts* viewParts() const;
  // The parameter provider; null without a view manager or when the editor has none.
  AM_View_Interface* viewInterface() const;
  // The graphics part, for the graphics and colours a control makes; null without a view manager.
  AM_IGraphicsRegistry* graphicsRegistry() const;
  // The registered type name ("Knob", "Pane"): that of the traits setup last applied, so the
  // most derived class's; null for controls that are never written.
  virtual const char* getTypeName() const { return mTypeName; }
  // The look properties of the table the class named with usePropertyTable; none without one.
  std::int32_t propertyCount() const override { return mPropertyTableSize; }
  AM_View_Property* propertyAt(std::int32_t index) override {
    return index >= 0 && index < mPropertyTableSize ? &mPropertyTable[index] : nullptr;
  }

  // Ports (ParameterPort.h).
  virtual void connectParameterPort(std::int32_t port, const ParameterInfo* parameter);
  virtual void reassignPorts(std::int32_t moduleIndex, bool withSiblings);
  virtual std::int32_t getNumPorts() const { return mPortCount; }
  // Null for an index outside the ports.
  virtual const ParameterPortDescription* getPortDescription(std::int32_t port) const;
  virtual ParameterPort* getPortByName(const char* name);
  virtual ParameterPort* getPort(std::int32_t port);
  virtual void revealChild(AM_ViewControl* child);
  virtual void revealChildAlt(AM_ViewControl* child) { revealChild(child); }
  virtual void adjustListenerCount(std::int32_t port, bool add);
  virtual void* getCurrentValuePtr(std::int32_t port);
  virtual const AM_ViewValueName* getValueNames() { return nullptr; }
  // A value arrived for the port: stored (kinds 0, 1, 2, through convertValue), announced to the
  // port's listeners (message 53), then redrawn.
  virtual void setParameterValue(std::int32_t port, void* value);
  // A parameter this control watches (AM_View_Interface::watchParameter) reached the editor.
  virtual void watchedParameterChanged(std::int32_t /*index*/) {}
  // A change made by the user (AM_ViewControlValues.cpp): a bound port sends the value through
  // its parameter's curve (whole numbers for integer and target kinds; a chunk as it is), then
  // shows the caller's value; an unbound port only shows it.
  virtual void setValue(std::int32_t port, void* value);
  // setValue of a number only when it changes the parameter (a reset to the default the
  // parameter is at sends nothing); true when it was set.
  bool changeValue(std::int32_t port, float value);
  // To the parameter provider (engine, host, every port of the parameter), then value info.
  virtual void sendParameterValue(std::int32_t port, void* value);
  // Value-info record 0: the module, the long name and the formatter's text of the value; nothing
  // for an unbound port, a port without formatter, or while a refresh of every parameter waits.
  virtual void publishValueInfo(std::int32_t port, void* value);
  // Shows a value in the editor's value-info record (record 0): the parameter's module and long
  // name with the text (null keeps the record's text); false without a record.
  bool showParameterInfo(const ParameterInfo& parameter, const char* text);
  // The value mapped through the parameter's curve (direction 0, or its inverse with 1), limited
  // to the range, whole numbers for integer and target kinds, rounded to hundredths. An unbound
  // port answers the value unchanged.
  virtual float convertValue(std::int32_t port, std::int32_t direction, float value);
  virtual View_AbstractButtonActionProvider* getButtonActionProvider() { return nullptr; }
  virtual float getValue(std::int32_t port);
  virtual float getMinValue(std::int32_t port);
  virtual float getMaxValue(std::int32_t port);
  virtual const ParameterInfo* getParamInfo(std::int32_t port);
  virtual std::int32_t getNumListenPorts() const { return mListenerPortCount; }
  // Null for an index outside the listener ports.
  virtual const ParameterPortDescription* getListenPortDescription(std::int32_t port) const;
  // Attaches listener port l to another control's port (null detaches), keeping the listener
  // counts of the ports right.
  virtual void listenToPort(std::int32_t listenerPort, ParameterPort* target);
  virtual void listenerValueChanged(std::int32_t /*listenerPort*/, void* /*value*/) {}
  virtual std::int32_t getPortIndexByName(const char* name) const;

  // Colour and graphic slots.
  virtual void setGraphicByName(AM_Graphic* graphic, const char* slotName);
  virtual void setGraphic(AM_Graphic* graphic, std::int32_t slot);
  virtual void setColourByName(AM_Colour* colour, const char* slotName);
  // An index beyond the slots is logged and changes nothing.
  virtual void setColour(AM_Colour* colour, std::int32_t slot);
  virtual const char* getGraphicSlotName(std::int32_t slot) const;
  virtual std::int32_t getNumGraphicSlots() const { return mGraphicSlotCount; }
  virtual AM_Graphic* getGraphic(std::int32_t slot) const;
  virtual const char* getColourSlotName(std::int32_t slot) const;
  virtual AM_Colour* getColour(std::int32_t slot) const;
  // The colour of the slot, else the editor's colour of the name ("white"); null when neither
  // is there or the control has no view manager.
  AM_Colour* colourOr(std::int32_t slot, const char* fallbackName) const;
  virtual std::int32_t getNumColourSlots() const { return mColourSlotCount; }

  // Pointer, wheel and keys (points in editor coordinates, the modifier word 1 shift, 2 context,
  // 4 control, 8 alt).
  virtual bool queryCursor(const AM_Point& /*point*/) { return true; }
  virtual void mouseDoubleClick(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {}
  virtual bool mouseDown(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) { return false; }
  virtual void mouseDrag(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {}
  virtual void mouseUp(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {}
  virtual void mouseDragDropFinished(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {}
  // Passes the wheel to the parent; false at the top.
  virtual bool mouseWheel(float amount, std::uint32_t modifiers);
  // A wheel gesture: host edits begin for every bound port and parameter undo records are
  // pushed ("Wheel Parameter"); the end closes the edits and commits the undo group.
  virtual void beginWheelGesture();
  virtual void endWheelGesture();
  virtual bool wantsWheelGesture() const { return mTakesWheelGestures != 0; }
  virtual bool mouseEntered(const AM_Point& /*point*/) { return false; }
  virtual void mouseHover(const AM_Point& /*point*/) {}
  virtual void mouseExited() {}
  // Typed key control of the first port: digits and "." collect a number that Enter sets, "+"
  // and "-" step, letters pick a value name (AM_ViewControlValues.cpp). Answers whether the key
  // was taken in the two cases of a value-name list (see there).
  virtual bool handleKey(std::int32_t key, std::uint32_t modifiers);
  virtual void timer() {}
  virtual bool isInTimerChain() const { return (messageMask() & 0x80000u) != 0; }
  // Sets or clears the timer-chain bit and asks the view manager to rebuild its chain before the
  // next tick.
  virtual void setInTimerChain(bool on);
  // An item of a menu this control owns was chosen (chosen 0: none, answered true): owner tag
  // 0x7FFFFFFF runs the design commands, 0 the parameter commands; other tags are the class's.
  // True when the command was taken (AM_ViewControlMenus.cpp).
  virtual bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag,
                                      std::int32_t chosen, const AM_ViewMenuItem* item);
  // The gesture (AM_ViewControlGestures.cpp). In design mode (editable) a press moves or, on a
  // resize handle, resizes the selection with grid snapping and bounds undo records; otherwise
  // the press opens host edits and parameter undo records for the bound ports and asks mouseDown.
  // True when the control takes the gesture; the release closes what the press opened.
  virtual bool handleMouseDown(const AM_Point& point, std::uint32_t modifiers);
  // True when the press at the point starts a gesture that edits no bound port (a matrix spot's
  // drag edits a depth and records it itself): handleMouseDown then holds no host edit and
  // pushes no undo record for the ports, so undoing the gesture writes nothing of theirs.
  virtual bool pressLeavesPortsAlone(const AM_Point& /*point*/, std::uint32_t /*modifiers*/) {
    return false;
  }
  virtual void handleMouseDrag(const AM_Point& point, std::uint32_t modifiers);
  virtual void handleMouseUp(const AM_Point& point, std::uint32_t modifiers);
  virtual void handleDoubleClick(const AM_Point& point, std::uint32_t modifiers);
  virtual bool handleKeyIfEnabled(std::int32_t key, std::uint32_t modifiers);
  // The design menu: with open, a menu owned by this control (owner tag 0x7FFFFFFF) headed by
  // its name is started and, after the design items (edit mode only), shown.
  virtual bool buildEditMenu(const AM_Point& point, bool open);
  // "assign to" submenus of the meta targets for the bound meta-assignable ports.
  virtual void addAssignMenu(std::int32_t submenu);
  // Lock, MIDI learn and the wheel raster items for the ports' parameters; answers the control
  // "MidiLearnPane" when the GUI has one (then only the lock item is added), else null.
  virtual AM_ViewControl* buildParameterMenu(std::int32_t submenu);
  // The MIDI-learn items of getMidiAssignedParameters.
  virtual void buildMidiLearnMenu(std::int32_t submenu);
  // Modulation drag and drop (kind 0: a source dropped on a source selector; kind 1: the control
  // asked as a modulation target). The source is the provider's modulator of the hint (when it is
  // not negative) or of the name.
  virtual bool acceptsModulationSource(std::int32_t kind, const char* name, std::int32_t hint);
  virtual bool acceptsModulationTarget(std::int32_t kind, const char* name, std::int32_t hint);
  // The first port whose parameter selects sources takes the source's index. A port bound to a
  // depth stands for the selector naming it as its depth (ParameterInfo::depthName), so a depth
  // knob takes a source dropped on it.
  virtual bool dropModulationSource(std::int32_t kind, const char* name, std::int32_t hint);
  // The modulation source selector of the depth's module whose depth it is; null when none.
  const ParameterInfo* sourceSelectorOfDepth(const ParameterInfo& depth) const;
  const ParameterInfo* sourceSelectorOfPort(std::int32_t port) const;
  // The parameter of the first modulation-target port that allows the source (any for an unknown
  // source); null when none.
  virtual const ParameterInfo* findModulationTargetPort(std::int32_t kind, const char* name,
                                                        std::int32_t hint);

  // Drawing.
  virtual const AM_Rect& getDrawBounds() const { return mBounds; }
  virtual void draw(AM_Context* /*context*/) {}
  // The key-control focus frame (outside design mode), when this control has the key focus.
  virtual void drawOverlay(AM_Context* context);
  // The lock marker of a visible control. A container draws nothing here outside the design
  // mode: the drawing pass does not wait for its children's composites on the draw workers
  // before it (AM_FrameBatch).
  virtual void drawTopOverlay(AM_Context* context);
  // Whether drawOverlay and drawTopOverlay as this class has them draw nothing over the control
  // now: a display leaves its composite to the draw workers only then (AM_FrameBatch).
  bool drawsNoOverlay();
  virtual void drawAsOverlay(AM_Context* /*context*/, const AM_Rect& /*rect*/) {}
  virtual bool coversRect(const AM_Rect& /*rect*/) { return false; }
  // A frame inside the bounds (a circle for round controls), filled when asked; without a colour
  // the context's paint.
  virtual void drawFocusFrame(AM_Context* context, bool fill, AM_Colour* frame,
                              AM_Colour* fillColour);
  // The graphic "Lock" (else the text "locked") when a port's parameter is locked; never on
  // containers.
  virtual void drawLockOverlay(AM_Context* context, const AM_Rect& rect);
  // The MIDI-learn marks: a frame ("CC select" while a parameter is being learnt, else
  // "CC unset"), filled with "CC set" when a parameter has a MIDI assign.
  virtual void drawMidiLearnOverlay(AM_Context* context);
  // Posts the visible rectangle to the view manager's dirty region (see the .cpp for the rules).
  virtual void invalidate();
  // The same for the part of it where the control's drawing changed (editor units).
  void invalidatePart(const AM_Rect& part);
  virtual bool isFocusDrawn() const { return mFocusDrawn != 0; }
  virtual bool isRound() const { return false; }
  // Key control on: the first port is bound to an integer or continuous parameter without flag
  // 0x400; never for containers.
  virtual bool acceptsKeyControl();
  // Value info of the first port's current value.
  virtual void showFirstPortValue();
  virtual bool isKeyboardFallback() const { return false; }
  // Draws the control, its overlays and its children into the context where they meet the dirty
  // rectangle, then (with the flag) the following siblings.
  virtual void drawInRect(AM_Context* context, const AM_Rect& dirty, bool content, bool overlays,
                          bool withSiblings);
  // draw, the children, the following siblings when asked; no tests.
  virtual void drawTree(AM_Context* context, bool withSiblings);
  virtual AM_Context* getOffScreenContext() { return nullptr; }

  // Visibility and geometry.
  virtual void setVisible(bool visible, std::uint32_t layerMask, bool withSiblings);
  // The visible byte; false when asked to test and the control is temporarily hidden.
  virtual bool isVisible(bool testHidden) const;
  virtual void revealSelf();
  virtual void moveBy(float dx, float dy, bool withSiblings, bool throughSelection);
  virtual void moveTo(const AM_Point& point, bool throughSelection);
  // Edges pushed out by the amounts (negative: in); a side below 6 becomes 6.
  virtual void growBy(float left, float top, float right, float bottom, bool throughSelection);
  virtual void scaleBy(float sx, float sy, bool withSiblings, bool throughSelection);
  virtual void boundsChanged() {}
  // Logs the name, lets the receiver handle the message with this control as sender, then passes
  // the call along the selection list.
  virtual void selectionMessage(AM_ViewControl* receiver, std::int32_t code, std::int32_t argument,
                                void* data);
  // The overlay list told the control it joined (on) or left it; the auxiliary block holds one
  // entry per list position for the control's own bookkeeping.
  virtual void wireEvent(AM_ViewControl** /*overlays*/, void** /*auxiliary*/, bool /*on*/,
                         std::int32_t /*argument*/) {}
  virtual void preferencesApplied() {}

  // Hit testing. The control (this one or a descendant) under the point, later siblings first,
  // priorities deciding between overlapping controls; null when none.
  virtual AM_ViewControl* getControlInPoint(const AM_Point& point, bool relative,
                                            AM_ViewControl* candidate);
  virtual AM_ViewControl* getSiblingBelowInPoint(const AM_Point& point);
  virtual AM_ViewControl* getControlInRect(const AM_Rect& rect, bool relative);
  // The control of the whole editor under the point (absolute), as the root finds it; null
  // without a view manager or root.
  AM_ViewControl* editorControlAt(const AM_Point& point) const;

  // Makes child the last child (relative: its bounds are relative to this control and become
  // absolute), sets its layer mask, registers it with the view manager and gives it this
  // control's visibility.
  virtual void addChild(AM_ViewControl* child, std::uint32_t layerMask, bool relative);
  // A "Label" child captioning this control, placed by the caption code of the type's flags.
  virtual void createCaptionLabel(std::uint32_t typeFlags);
  virtual void setCaptionText(const char* text);
  virtual const char* getCaptionText();
  virtual void setLayerMask(std::uint32_t mask) { mLayerMask = mask; }
  virtual std::uint32_t getLayerMask() const { return mLayerMask; }
  virtual bool isContainer() const { return mContainer != 0; }
  virtual std::int32_t getLayerCount() const { return mLayerCount; }
  virtual std::int32_t getCurrentLayer() const { return mCurrentLayer; }
  virtual void selectLayer(std::int32_t /*layer*/) {}
  virtual const char* getLayerName(std::int32_t /*layer*/) const { return nullptr; }
  virtual void addLayer() {}
  virtual std::int32_t getPriority() const { return mPriority; }
  virtual void setPriority(std::int32_t priority) { mPriority = priority; }
  virtual void alignToRect(const AM_Rect& rect, std::int32_t code, bool throughSelection);
  virtual void offsetByOrigin(const AM_Point& origin);
  virtual const AM_Rect* getBounds() const { return &mBounds; }
  virtual void getVisibleBounds(AM_Rect& out);
  virtual void copyBounds(AM_Rect& out) const { out = mBounds; }
  virtual float getRelativeX() const;
  virtual float getRelativeY() const;
  virtual void getBoundsWithChildren(AM_Rect& rect, bool accumulate);
  // Sets or clears the editable flag on the control, its subtree and its following siblings.
  virtual void setEditable(bool editable);
  virtual void setFlags(std::uint32_t flags) { mEditFlags = flags; }
  virtual std::uint32_t getFlags() const { return mEditFlags; }

  // Design mode: selection, design property rows, undo, cloning (the work is design()'s).
  // Rebuilds the selection list and the marks over this control, its subtree and its following
  // siblings: with clearFirst every mark goes first; the newly selected control is selected;
  // controls inside a selected one are highlighted (0x200000) and stay out of the list. tail is
  // the link the next listed control fills; it advances.
  virtual void collectSelection(AM_ViewControl**& tail, AM_ViewControl* newlySelected, bool inside,
                                bool clearFirst);
  virtual void logSelection();
  virtual AM_ViewControl* getNextSelected() const { return mDesign.nextSelected(); }
  virtual bool isSelected() const { return (mEditFlags & kFlagSelected) != 0; }
  virtual std::int32_t getParametersMenuModule() const;
  virtual void setParametersMenuModule(std::int32_t module);
  // Design mode: value-info record 1 shows this control's bounds ("Bounds").
  virtual void showBoundsInfo();
  // Points the editor setup's design property rows ("*i*CtrlColour<n>", "*i*CtrlGraphic<n>",
  // "*i*CtrlParam<n>", "*i*CtrlName", "*i*CtrlProperty<n>") at this control's slots, ports, name
  // and look properties and sizes their panes (AM_ControlDesignRows.cpp).
  virtual void updateDesignRows();
  // Undo records for this control, then (when asked) its children with their siblings and its
  // next sibling, and always the next control of the selection list: kind 0 a bounds record that
  // restores by resizing, 1 one that restores by moving, 4 a delete record.
  virtual void pushUndoForSelection(const char* label, std::int32_t kind, bool withChildren,
                                    bool withSiblings);
  // A copy made by the type's creator at this control's relative position + (dx, dy) in parent
  // (null: this control's parent), with its look, slots, flags, marks, bindings (by the edit
  // tool), children and class state; then the next sibling (when asked) and the next selected
  // control are cloned too. The copies take the selection over from the sources.
  virtual AM_ViewControl* clone(bool withSiblings, AM_ViewControl* parent, float dx, float dy);
  // The class's own state beyond the base's; nothing in the base.
  virtual void copyPropertiesTo(AM_ViewControl* /*other*/) {}
  // pushUndoForSelection("delete control", 4, no children, no siblings).
  virtual void pushDeleteUndo();
  virtual void setDisposed(bool disposed, bool withSiblings);
  virtual void setPrototype(AM_ViewControl* prototype) { mPrototype = prototype; }
  virtual AM_ViewControl* getPrototype() const { return mPrototype; }

  // Description lines (AM_ViewControlLines.cpp). Writers append to a text; null writes nothing.
  virtual void readExtraProperty(const char* /*name*/, std::int32_t /*id*/, const char* /*value*/) {
  }
  virtual void writeSetupTree(std::string* out);
  virtual void writeSetupLines(std::string* out);
  virtual void writeSetupLinksTree(std::string* out);
  virtual void outputProperties(std::string* out);
  virtual void setProperty(const char* name, std::int32_t id, const char* value);
  virtual void connectParameter(const char* port, const char* module, const char* parameter,
                                const char* valueString);

  virtual std::int32_t getModifiers() const { return mPressModifiers; }
  virtual bool isMidiLearnable() const { return false; }
  // Appends the bound parameters that MIDI may be assigned to, in port order.
  virtual void getMidiAssignedParameters(std::vector<const ParameterInfo*>& out);
  // Appends the controls of that type name: this one, its subtree, its following siblings.
  virtual void collectByTypeName(std::vector<AM_ViewControl*>& out, const char* typeName);
  virtual void registerPreferenceListeners(
      bool withSiblings, std::vector<const AM_ViewPreferenceDescription*>& registered);
  virtual void unregisterPreferenceListeners(bool withSiblings);
  // Appends the visible controls (of priority up to the limit) that the root's hit test answers at
  // their centre, and asks every child the same.
  virtual void collectUncoveredControls(std::vector<AM_ViewControl*>& out,
                                        std::int32_t priorityLimit);
  virtual bool isEnabled() const { return mEnabled != 0; }
  virtual void setEnabled(bool enabled);

  // AM_View_PreferenceListener: nothing in the base.
  void preferenceChanged(const char* /*key*/, const char* /*value*/) override {}

  // --- plain operations -----------------------------------------------------------------------

  // The first control of that exact name: start, its subtree, then its following siblings with
  // theirs (depth first); null when none. Through the view manager's name index when start is in
  // its tree.
  static AM_ViewControl* findControlByName(AM_ViewControl* start, const char* name);
  // The control of that name in the editor's tree; null when none, without a name or outside a
  // view manager.
  AM_ViewControl* findInEditor(const char* name) const;
  // The nearest ancestor of type "Rack"; null at an ancestor without a type name or at the top.
  static AM_ViewControl* getEnclosingRack(AM_ViewControl* control);

  AM_ViewControl* parentControl() const;
  AM_ViewControl* firstChildControl() const;
  AM_ViewControl* nextControl() const;
  AM_ViewControl* previousControl() const;
  AM_ViewControl* lastChildControl();

  // This control's own part of setVisible (its following siblings untouched), as a walk over the
  // siblings with the given flag would reach it.
  void setVisibleOne(bool visible, std::uint32_t layerMask, bool withSiblings) {
    visibilityOwn(visible, layerMask, withSiblings);
  }
  // Takes the control (with its subtree) out of its parent's child list or the top-level list.
  void unlinkFromTree();
  // Links a parentless control behind this one (the top-level list of the view manager).
  void linkAfterTopLevel(AM_ViewControl* next);
  // Moves the control (with its subtree) in front of a sibling, or to the front of its list.
  void moveBeforeSibling(AM_ViewControl* sibling);
  void moveToFrontOfSiblings();

  const AM_Rect& bounds() const { return mBounds; }
  // Replaces the bounds as they are (no redraw, no boundsChanged).
  void setBoundsDirect(const AM_Rect& bounds) { mBounds = bounds; }
  AM_ControlCreator getCreator() const { return mCreator; }
  void setCreator(AM_ControlCreator creator) { mCreator = creator; }
  bool isInNameIndex() const { return mIndexed; }
  // Bookkeeping of the name index (AM_ControlNameIndex) and the view manager's chains.
  std::int64_t siblingKey() const { return mSiblingKey; }
  void setSiblingKey(std::int64_t key) { mSiblingKey = key; }
  void setInNameIndex(bool indexed) { mIndexed = indexed; }
  AM_ViewControl* nextInTimerChain() const { return mNextInTimerChain; }
  void setNextInTimerChain(AM_ViewControl* next) { mNextInTimerChain = next; }
  AM_ViewControl* nextStateListener() const { return mNextStateListener; }
  // The in-tick byte of the timer step's pass over the chain.
  bool isTimerTickRunning() const { return mTimerTickRunning != 0; }
  void setTimerTickRunning(bool running) { mTimerTickRunning = running ? 1 : 0; }
  void setNextStateListener(AM_ViewControl* next) { mNextStateListener = next; }
  void setNextSelected(AM_ViewControl* next) { mDesign.setNextSelected(next); }
  // The design-mode part (AM_ControlDesign.h).
  AM_ControlDesign& design() { return mDesign; }
  const AM_ControlDesign& design() const { return mDesign; }
  // How many listener ports follow another control's port, and the port listener port l follows
  // (null when none or out of range).
  std::int32_t listenerPortTargetCount() const;
  ParameterPort* listenerTarget(std::int32_t listenerPort) const;
  // True while the preference store holds subscriptions of this control.
  bool hasPreferenceSubscriptions() const { return mPreferenceSubscriptions; }

  // The rename of the design menu: "Rename Control" opens a text entry on renameText(); its end
  // (message 67 with that buffer) renames the control (AM_ControlDesign).
  virtual void beginRename();
  static const char* renameText();
  // Asks the colours to add themselves to a colour menu for a slot (message 33 with 51): the
  // built-in ones go to submenu + 1, the "default..." ones to submenu + 2, the others to submenu.
  void requestColourMenuEntries(std::int32_t submenu, std::int32_t slot);
  // A control that goes is no rename target any more.
  static void renameTargetGone(const AM_ViewControl* control);

  // Process-wide debug frames of selected controls in normal mode: bit 0x2 fill, 0x1 outline.
  static std::uint32_t sDebugFrames;
  // Process-wide module index of the "Parameters" menus (one int shared by all editors).
  static std::int32_t sParametersMenuModule;
  // Typed key entry, process-wide (all editors run on one thread): at most 10 characters.
  static constexpr std::int32_t kTypedKeysMax = 10;
  // Ends typed entry (a mouse-down, a control construction).
  static void endTypedEntry();
  static const char* typedKeys();
  static bool isTyping();

 protected:
  // Applies the class's traits: allocates the slot, port and listener arrays from its tables,
  // ORs its message flags into the mask (and the timer-chain bit with inTimerChain), marks a
  // container, takes wheel gestures when asked and names the instance by its naming rule. Colour
  // slot i takes the view manager's colour "default<name i>"; graphic slot i the graphic
  // "default<name i>" when the control is not a container and the view manager lets design mode
  // be used; ports start unbound. At most 255 of each.
  void setup(const AM_ControlTraits& traits);
  // Names the class's own table of look properties (a member array), which propertyCount and
  // propertyAt then answer from.
  template <std::size_t N>
  void usePropertyTable(AM_View_Property (&table)[N]) {
    mPropertyTable = table;
    mPropertyTableSize = std::int32_t(N);
  }
  // outputProperties with the look-property lines of the given list instead of the whole
  // table: for a class that writes some of its look properties with its control line.
  void outputPropertiesWith(std::string* out, iView_PropertyInterface& lookProperties);
  // The tables without a type (no naming, no wheel gestures): for stand-in controls that tests
  // make; the product's controls declare AM_ControlTraits.
  void setup(std::uint32_t maskFlags, std::int32_t portCount, const ParameterPortDescription* ports,
             std::int32_t listenerPortCount, const ParameterPortDescription* listenerPorts,
             std::int32_t colourSlotCount, const char (*colourSlotNames)[32],
             std::int32_t graphicSlotCount, const char (*graphicSlotNames)[32], bool inTimerChain);
  // Normal mode: a selected control's debug frame when sDebugFrames asks for one.
  void drawDebugFrame(AM_Context* context);
  // The start of a class's design menu: with open a menu owned by this control headed by its
  // name, then the base's design items.
  void beginDesignMenu(const AM_Point& point, bool open);
  // The menus' parts (AM_ViewControlMenus.cpp).
  bool addMidiLearnItems(std::int32_t submenu, bool separators);
  // The items of buildParameterMenu over the parameters already in mMenuParameters (a control
  // that offers other controls' parameters fills them itself).
  AM_ViewControl* buildParameterMenuItems(std::int32_t submenu);
  bool performParameterCommand(const AM_ViewMenuItem& item);
  std::int32_t modulationSourceIndex(const char* name, std::int32_t hint) const;
  // Whether a port lets the named source in: its source selector, or with asTarget its own
  // parameter when that is a modulation target.
  bool portAllowsSource(const char* name, std::int32_t hint, bool asTarget) const;
  // Messages 42-44 (prototype follows), 51 (a colour's menu entry), 52 (port providers), 67 (the
  // end of a rename); false for other codes.
  bool receiveMenuMessage(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data);
  // The section a description of this control is stored under; null when none applies.
  const char* preferenceSection(const AM_ViewPreferenceDescription& description) const;
  // The view manager's graphic of a PROPERTY value ("none": null).
  AM_Graphic* graphicNamed(const char* text);
  // Message 38: a control that goes away is no longer followed (prototype, listener ports).
  void forgetControlThatGoes(AM_ViewControl* gone);
  // Message 68: every port bound to base + its current offset is bound to base + offset.
  void applyParameterOffset(std::int32_t base, std::int32_t offset);
  // Message 74: the stored value of each of the control's preference keys, then
  // preferencesApplied.
  void applyStoredPreferenceValues();
  // Whether the first port is bound to an integer or continuous parameter without flag 0x400.
  bool firstPortTakesKeys() const;
  // Shows a typed text or a name in value-info record 0 under a title.
  void showTypedInfo(const char* title, const char* text);
  // The hit test's answer of this control alone, after its later siblings had theirs:
  // getControlInPoint walks the siblings in a loop and asks each this question with the candidate
  // the earlier ones leave. A class that answers for itself differently (click-through panes)
  // replaces this, not the walk.
  virtual AM_ViewControl* controlInPointOwn(const AM_Point& point, bool relative,
                                            AM_ViewControl* candidate);
  // setVisible and drawInRect walk the following siblings in a loop (a long list must not
  // cost one stack frame per control) and ask each control for its own part through these;
  // withSiblings tells whether the call came with the siblings flag. Classes replace these.
  virtual void visibilityOwn(bool visible, std::uint32_t layerMask, bool withSiblings);
  virtual void drawInRectOwn(AM_Context* context, const AM_Rect& dirty, bool content,
                             bool overlays);
  // Where a pass that draws the content holds the control's drawing, its overlay and its
  // children (the top overlay stays outside); none by default: children may lie outside.
  virtual const AM_Rect* contentClip() const { return nullptr; }

  AM_ViewMan* mViewMan;
  AM_Rect mBounds;
  std::uint32_t mLayerMask = kAllLayers;
  std::uint8_t mLayerCount = 0;
  std::uint8_t mCurrentLayer = 0;
  std::uint8_t mFocusDrawn = 0;
  std::uint8_t mGestureActive = 0;
  std::uint8_t mWheelGestureActive = 0;
  std::uint8_t mTakesWheelGestures = 0;
  std::uint8_t mVisible = 0;
  std::uint8_t mTimerTickRunning = 0;
  std::uint8_t mContainer = 0;
  AM_ViewControl* mNextInTimerChain = nullptr;
  AM_ViewControl* mNextStateListener = nullptr;
  AM_Point mPressPoint{0.0f, 0.0f};
  std::int32_t mPressModifiers = 0;
  std::int32_t mPriority = 0;
  const char (*mGraphicSlotNames)[32] = nullptr;
  AM_Graphic** mGraphicSlots = nullptr;
  const char (*mColourSlotNames)[32] = nullptr;
  AM_Colour** mColourSlots = nullptr;
  ParameterPort* mPorts = nullptr;
  ParameterPort** mListenerTargets = nullptr;
  const ParameterPortDescription* mListenerPortDescriptions = nullptr;
  std::uint8_t mGraphicSlotCount = 0;
  std::uint8_t mColourSlotCount = 0;
  std::uint8_t mPortCount = 0;
  std::uint8_t mListenerPortCount = 0;
  std::uint32_t mEditFlags = kFlagEditable;
  AM_ControlCreator mCreator = nullptr;
  AM_ViewControl* mPrototype = nullptr;
  const ParameterInfo* mMenuParameters[20] = {};
  std::uint8_t mEnabled = 1;

 private:
  // The design part works on the control's flags, bounds, slots and ports.
  friend class AM_ControlDesign;

  // AM_Tree's own link operations would bypass the name index and the append bookkeeping.
  using AM_Tree::moveBefore;
  using AM_Tree::moveToFront;

  // invalidate's rules for the visible rectangle, cut to `part` when given.
  void invalidateWithin(const AM_Rect* part);
  // Links child behind the last child (constant time through mLastChild).
  void linkAsLastChild(AM_ViewControl* child);
  bool qualifiesOver(const AM_ViewControl* candidate, bool inside) const;
  // The selection that a slot change of this control goes to by slot name: the view manager's
  // while this control is one of the selected; else null.
  AM_ViewControl* selectionTakingSlots() const;
  // Slot i takes the item (a graphic is retained) and the control redraws; with a follow code
  // (message 43 or 44) its followers hear of it while prototype follow is on.
  template <class Item>
  void fillSlot(Item** slots, std::int32_t i, Item* item, std::int32_t followCode);

  AM_ViewControl* mLastChild = nullptr;  // a hint, checked before use
  const char* mTypeName = nullptr;
  AM_View_Property* mPropertyTable = nullptr;
  std::int32_t mPropertyTableSize = 0;
  std::int64_t mSiblingKey = 0;
  bool mIndexed = false;
  bool mPreferenceSubscriptions = false;
  AM_ControlDesign mDesign{*this};
};
