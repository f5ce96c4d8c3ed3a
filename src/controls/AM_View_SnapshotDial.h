#pragma once
// AM_View_SnapshotDial ("SnapshotDial"): a round selector over a ring of snapshots. The product
// keeps one copy of a group of parameters per snapshot, a fixed index distance apart; each entry
// of the dial names the copy for snapshot 0 ("s_parameter") and the copy for snapshot 1
// ("s_offset", its alias), so the copy for snapshot k is base + k × (alias − base).
//
//   CONTROL type='SnapshotDial' name='Snap' bounds='0 0 129 129' parent='root'
//   PARAMETER control='Snap' port='SnapshotDial Value' module='Core' parameter='SnapPos'
//   PROPERTY control='Snap' name='s_parameter' id='0' value='Filt:Cut'
//   PROPERTY control='Snap' name='s_offset' id='0' value='Filt:Cut2'
//
// A click on the ring selects a snapshot: message 68 rebinds every control of an entry to that
// snapshot's copy. Dragging inside the ring turns the position (336 units a turn, "AutoSelect"
// follows it); a context click on the ring copies, pastes or interpolates the entries' values
// between snapshots (with undo records); inside, it offers "AutoSelect" and the parameter menu.
//
// Entries come from description lines (ids 0-63; others are refused with a log line) and the
// design menu. A parameter index computed for a snapshot is used only when the parameter
// exists; a snapshot count below 2 draws one snapshot.
//
// Thread: [editor].
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "AM_ValueDrag.h"
#include "AM_ViewControl.h"

class AM_View_SnapshotDial : public AM_ViewControl {
 public:
  static constexpr std::int32_t kMaxEntries = 64;
  static constexpr float kTurn = 336.0f;
  // Own menu command numbers (AM_MenuCommand::kOwn).
  static constexpr std::int32_t kAutoSelect = 1;
  static constexpr std::int32_t kAddEntry = 1;
  static constexpr std::int32_t kRemoveEntry = 2;
  static constexpr std::int32_t kSetAliasBase = 3;
  static constexpr std::int32_t kInterpolateBack = 20;
  static constexpr std::int32_t kInterpolateForward = 21;
  static constexpr std::int32_t kCopy = 30;
  static constexpr std::int32_t kPaste = 31;

  static const AM_ControlTraits kTraits;

  AM_View_SnapshotDial(AM_ViewMan* viewMan, const AM_Rect& bounds);

  bool isRound() const override { return true; }
  bool isMidiLearnable() const override { return true; }
  // Port 0 takes the snapshot count from the parameter's maximum.
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void* getCurrentValuePtr(std::int32_t port) override;
  void setParameterValue(std::int32_t port, void* value) override;
  void timer() override;
  void draw(AM_Context* context) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDrag(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseWheel(float amount, std::uint32_t modifiers) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  void writeSetupLines(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;

  // The parameter of snapshot k for entry i; 0 (none) for an empty entry or a parameter the
  // provider does not have.
  virtual std::int32_t getSnapshotParameter(std::int32_t entry, std::int32_t snapshot) const;

  // The snapshot under a point on the ring; -1 off the ring.
  std::int32_t snapshotAt(const AM_Point& point) const;
  // Makes snapshot m current and rebinds the entries' controls (nothing when it is current).
  bool selectSnapshot(std::int32_t m);
  std::int32_t currentSnapshot() const { return mCurrent; }
  float position() const { return mPosition; }
  float snapshotCount() const { return mCount; }
  std::int32_t entryCount() const { return mEntryCount; }
  std::int32_t entryBase(std::int32_t i) const { return i >= 0 && i < kMaxEntries ? mBase[i] : -1; }
  std::int32_t entryAlias(std::int32_t i) const {
    return i >= 0 && i < kMaxEntries ? mAlias[i] : -1;
  }
  bool scrapBookFilled() const { return mScrapFilled != 0; }

 private:
  // The count the geometry and drawing use: at least 1.
  float drawnCount() const { return mCount >= 1.0f ? std::max(1.0f, std::floor(mCount)) : 1.0f; }
  float wrapTurn(float p) const;
  // Position from a point on the turn (0..336), with auto select; then sent.
  void turnTo(float p);
  void copySnapshot();
  void pasteSnapshot();
  void interpolate(std::int32_t a, std::int32_t b);
  // Undo record and value for one parameter.
  void setParameterWithUndo(std::int32_t index, float value);
  const ParameterInfo* parameterInfo(std::int32_t index) const;
  std::int32_t resolve(const char* text) const;
  bool showDialMenu(const AM_Point& point, bool onRing, std::int32_t snapshot);

  std::int32_t mCurrent = 0;
  std::int32_t mTarget = 0;
  std::int32_t mAutoSelect = 1;
  float mCount = 8.0f;
  float mPosition = 0.0f;
  float mMeter = 0.0f;
  bool mTicked = false;
  std::int32_t mActivity = 0;
  std::int32_t mEntryCount = 0;
  std::int32_t mBase[kMaxEntries];
  std::int32_t mAlias[kMaxEntries];
  std::int32_t mCopySnapshot = 0;
  float mScrapBook[kMaxEntries] = {};
  std::uint8_t mScrapFilled = 0;
  AM_ValueDrag mDrag;  // each step up turns the dial from where it is
};
