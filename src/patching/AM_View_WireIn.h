#pragma once
// AM_View_WireIn ("Wire In"): the input jack of a patch cable. Its first port ("Wire Param") is
// bound to a module's integer source selector, and the cable is nothing but that parameter's
// value: value v connects the jack to the output jack named "Wire@" + the selector's value name
// of v, value 0 unplugs it. Presets, host state, automation and undo therefore move cables like
// any other value.
//
//   CONTROL type='Wire In' name='FltIn' bounds='200 300 24 24' parent='root'
//   PARAMETER control='FltIn' port='Wire Param' module='Flt' parameter='Src'
//
// One input jack per editor, the wire boss, also binds "WireSeqText" and "WireColourText" to the
// text parameters "WireSequence" and "WireColorMap" (or adopts them when no jack does): they
// hold which plugs are stacked on which (pairs "k>k:" of three-symbol wire keys) and each
// cable's colour (a key/value map text). The boss registers every input jack under its key,
// writes both texts after the user changes the patch and applies them when they come back from
// a preset, the host or undo (AM_View_WireInBoss.cpp).
//
// A connected jack is in the view manager's overlay list and draws its cable over the editor
// from the stacked-on jack's centre (or the source jack's) to its own; the look is WireLook's.
//
// Messages among jacks (broadcast through the editor's object host, mask 0): 74 setup complete,
// 92 count cables, 93 find the boss, 94 register in the wire table, 95 a source moves all its
// cables, 96 a plug moved, 101 wire preferences changed, 199 stop the cable painter.
//
// Thread: [editor]; the colour counter and the look are shared by every editor of the process.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AM_WireJack.h"
#include "WireDrawing.h"
#include "WirePaintWorker.h"
#include "WirePath.h"

class AM_KeyValueMap;
class AM_View_WireOut;
struct ProductMenu;

class AM_View_WireIn : public AM_WireJack {
 public:
  static const AM_ControlTraits kTraits;
  static constexpr std::int32_t kMaxPathPoints = 256;
  static constexpr std::int32_t kColourCount = 6;
  static constexpr std::int32_t kColourMapEntries = 128;
  static constexpr std::int32_t kSequenceWorkSize = 10000;
  enum Port : std::int32_t { kWireParam = 0, kSequenceText = 1, kColourText = 2 };
  enum Slot : std::int32_t { kRing = 0, kInner = 1, kOuter = 2, kWire = 3 };
  enum Message : std::int32_t {
    kCountWires = 92,
    kFindBoss = 93,
    kRegister = 94,
    kMoveAll = 95,
    kPlugMoved = 96,
    kPreferencesChanged = 101,
    kStopPainter = 199,
  };
  // Argument of message 92 that makes every input jack count itself.
  static constexpr std::int32_t kCountAll = 99;

  // One entry of the boss's wire table.
  struct TableEntry {
    char key[8] = {};
    AM_View_WireIn* jack = nullptr;
  };

  AM_View_WireIn(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_WireIn() override;

  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  // Port 0 builds the source names; ports 1 and 2 make the boss's text buffers.
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  // Port 0 resolves the source; ports 1 and 2 take the texts (the boss).
  void setParameterValue(std::int32_t port, void* value) override;
  // "WireUp!" (select the source named by the text after its fifth character) and "WireColor"
  // (colour index; without a value the boss forgets the cable's colour), after the base.
  void setProperty(const char* name, std::int32_t id, const char* value) override;
  // The gestures (AM_View_WireInGestures.cpp): a left press drags a new cable out of an
  // unconnected jack or the plug of a connected one (with Shift: a second cable from the same
  // source); a click on a plug recolours its cable; a right press opens the jack's menu; a double
  // click unplugs.
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  // The design menu adds "Create WireSource clones" while the jack has a source jack.
  bool buildEditMenu(const AM_Point& point, bool open) override;
  // Source items (kind 23), cable weights ((50 + i) << 16 | 5) and transparencies
  // ((60 + j) << 16 | 5) of the jack's menu; the clones of the design menu.
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  // The source items of the jack's menu (none without a selector, or for 22 or more values
  // without a modulation menu); the jack becomes the last menu jack. Answers the index of the
  // current source's item (the menu's initial item), 0 when none is listed.
  std::int32_t buildSourceMenu(std::int32_t submenu);
  void timer() override;
  void drawAsOverlay(AM_Context* context, const AM_Rect& dirty) override;
  const AM_Rect& getDrawBounds() const override { return mPaintBounds; }
  void boundsChanged() override;
  // The overlay list changed: the touching-cable cascade.
  void wireEvent(AM_ViewControl** overlays, void** lastSwapped, bool on,
                 std::int32_t cascade) override;
  void getPreferenceDescriptions(std::vector<const AM_ViewPreferenceDescription*>& out) override;
  // "WireWeight" and "WireTransparency" set elsewhere (the preferences page, another editor).
  bool wantsPreference(const char* key) override;
  void preferenceChanged(const char* key, const char* value) override;

  // The boss's part (AM_View_WireInBoss.cpp).
  void writeWireTexts(AM_View_WireIn* changed);
  void recordStackedColours(AM_View_WireIn* changed);
  void notifyBossAboutWireColourRemoval(AM_View_WireIn* jack);
  AM_View_WireIn* findWireByKey(const char* key) const;
  void reSequenceWires();
  void removeOrphanWires();

  // Colours: the next colour of the process-wide counter (a boss's map entry wins before the
  // jack is sequenced), the "Wire" slot.
  void pickNextColour();
  void setWireColour(AM_Colour* colour) { setColour(colour, kWire); }
  // The cable's path.
  void updatePath(bool recompute);
  void invalidatePath();
  const AM_Point* getPath(std::int32_t& count) const {
    count = mPathCount;
    return mPath.data();
  }

  // The lit cable: a job for the painter (nothing without a source jack or a path), whether one
  // is queued or running, the fill the painter uses.
  void queuePaintJob();
  bool isPaintBusy() const { return mImage.busy(); }
  bool isImageShown();
  void paintCableImage(AM_Context& context);

  // What the gestures, the boss and tests read and set.
  std::int32_t currentValue() const { return mValue; }
  AM_View_WireOut* sourceJack() const { return mSource; }
  AM_View_WireIn* stackedOn() const { return mStackedOn; }
  void setStackedOn(AM_View_WireIn* jack) { mStackedOn = jack; }
  AM_View_WireIn* boss() const { return mBoss; }
  const char* wireKey() const { return mKey; }
  std::int32_t colourIndex() const { return mColourIndex; }
  bool isPending() const { return mPending; }
  bool isSequenced() const { return mSequenced; }
  bool isPlugDragged() const { return mPlugDragged; }
  void setPlugDragged(bool on) { mPlugDragged = on; }
  bool isBeingDragged() const { return mBeingDragged; }
  void setBeingDragged(bool on) { mBeingDragged = on; }
  void setDragEnds(AM_Point start, AM_Point end) {
    mStart = start;
    mEnd = end;
  }
  const std::vector<std::string>& sourceNames() const { return mSourceNames; }
  std::int32_t sourceMinimum() const { return mMinimum; }
  const ProductMenu* sourceMenu() const { return mSourceMenu; }
  const std::vector<TableEntry>& wireTable() const { return mTable; }
  const AM_KeyValueMap* colourMap() const { return mColourMap.get(); }
  // Sets port 0 to a source value as a user change: a "Change Parameter" undo record joins the
  // pending undo group first (the caller or the gesture commits the group), then the value.
  void setSourceValue(std::int32_t value);

  // Process-wide: a wiring gesture runs (the boss then treats returning texts as echoes).
  static bool sGestureRunning;
  // Process-wide: a new cable is being dragged out of an input jack (unconnected jacks then
  // draw theirs).
  static bool sNewCableFromInput;
  static std::int32_t sColourCounter;
  // Process-wide: the gesture of a Shift press belongs to the source jack.
  static bool sCloning;
  // Process-wide: the input jack whose menu was opened last (output jacks' design menus offer
  // its source names); null once it is gone.
  static AM_View_WireIn* sLastMenuJack;
  // The milliseconds a click is timed with (a steady clock; tests and the driver set their own).
  static void setClock(std::function<double()> clock);
  static double nowMs();
  // A click on a connected plug shorter than this recolours its cable.
  static constexpr double kRecolourClickMs = 250.0;

 private:
  void resolveSource(float value);
  void buildSourceNames(const ParameterInfo* parameter);
  AM_View_WireOut* findSourceJack(std::int32_t value) const;
  void applyColourIndex(std::int32_t index);
  void readWirePreferences(bool& transparencyFound);
  void handleSetupComplete();
  void findOrAdoptBoss();
  void raise(bool on);
  AM_Colour* namedWireColour(std::int32_t index) const;
  WireRGBA cableColour() const;
  void setPathFromEnds(AM_Point start, AM_Point end);
  void showJackMenu(const AM_Point& point);
  bool performJackCommand(const AM_ViewMenuItem& item);
  void createSourceClones();
  // Port 0 to 0 without an undo record, the colour entry removed.
  void unplug();
  void endPlugGesture(const AM_Point& point);
  void updatePaintBounds();
  // Lays the rendered cable over the context; false (flat fill drawn, job queued) while none is
  // ready.
  bool drawCachedImage(AM_Context& context, const AM_Rect& dirty);
  void refreshRenderedCables();
  void forget(const AM_Object* gone);
  // The boss's part.
  void buildWireTable();
  void registerWith(AM_View_WireIn* boss, std::vector<TableEntry>& table);
  void sequenceTextArrived(const char* text);
  void colourTextArrived(const char* text);
  void sendText(std::int32_t port, const std::string& text);
  // Sends the colour map's text unless a hold is on or the engine holds it already.
  void sendColourText();
  // Ends the setup's hold once no registered jack waits for its setup message.
  void endSetupColourHold();

  std::vector<std::string> mSourceNames;
  bool mHasSourceNames = false;
  std::int32_t mMinimum = 0, mMaximum = 0, mDefault = 0;
  const ProductMenu* mSourceMenu = nullptr;
  std::int32_t mValue = 0;
  AM_View_WireOut* mSource = nullptr;
  AM_View_WireIn* mStackedOn = nullptr;
  AM_View_WireIn* mBoss = nullptr;
  char mKey[8] = {};
  std::int32_t mColourIndex = 0;
  AM_Point mStart{0.0f, 0.0f}, mEnd{0.0f, 0.0f};
  std::array<AM_Point, kMaxPathPoints> mPath{};
  std::int32_t mPathCount = 0;
  AM_Rect mPaintBounds;
  bool mPending = false;
  bool mPlugDragged = false;
  bool mBeingDragged = false;
  double mDownMs = 0.0;
  bool mSequenced = false;
  bool mTextsChanged = false;
  // The colour is the provisional one of a new jack, until the setup message gives it its own.
  bool mColourProvisional = true;
  // The boss's state.
  std::vector<TableEntry> mTable;
  std::vector<char> mSequenceBuffer;
  std::vector<char> mColourBuffer;
  std::unique_ptr<AM_KeyValueMap> mColourMap;
  // While the jacks take their colours (from the boss's setup message until every registered
  // jack has had its own, and through a re-sequencing) the map's changes are sent as one colour
  // text when they end.
  bool mColourTextHeld = false;
  std::int32_t mWriteDepth = 0;
  WireCableImage mImage;
  AM_View_Property mProperties[WireLook::kPropertyCount];
};

// The wire key of a hash: the symbols (0-9, a-z, A-Z) of h mod 62, h / 62 mod 62 and
// h / 3844 mod 62, in this order.
std::string wireKeyOf(std::uint32_t hash);
// h = h * 37 + c over the parameter's long name, then the module's name (signed characters).
std::uint32_t wireHash(const char* parameterName, const char* moduleName);
