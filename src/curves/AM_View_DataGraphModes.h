#pragma once
// What the data graph and the multi data graph share: the graph mode of a display class with its
// menu, preference and preference description (AM_GraphModes), and the offscreen image that
// keeps the afterglow between frames with its alpha mask (AM_GlowImage).
//
//   static AM_GraphModes sModes("DataGraph", AM_GraphModes::kGlow);
//   out.push_back(sModes.acquire(mHolds, withScope));   // getPreferenceDescriptions
//   sModes.release(mHolds);                             // destructor
//
// The modes are "eco", "fast", "glow", "fire", "wind"; "fire" and "wind" are offered only by a
// display fed by its first block port ("Oscilloscope", "RenderData"). The preference (key
// "Graph Mode" in the class's section) holds the mode's name. The preferences menu's description
// is made by the first display that registers preferences and shared by every one that did: it
// goes with the last of them, never under the others' feet.
//
// Thread: [editor]; one instance per display class, shared by the editors of the process, which
// all run on the host's GUI thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "AM_Context.h"
#include "AM_FrameBatch.h"
#include "AM_GraphicsTypes.h"

class AM_Context;
class AM_Graphic;
class AM_ViewControl;
class AM_IViewParts;
struct AM_ViewMenuItem;
struct AM_ViewPreferenceDescription;
struct ParameterInfo;

// The value types of a port that takes every data block kind: 4 with any second byte.
inline constexpr std::array<std::uint32_t, 256> kAnyDataBlockTypes = [] {
  std::array<std::uint32_t, 256> types{};
  for (std::uint32_t i = 0; i < 256; ++i) types[i] = (i << 8) | 4u;
  return types;
}();

// The engine's block behind a connected parameter, read in place, and its size (the parameter's
// maximum); null without a parameter, a view interface or a block. The displays only read it;
// the scene plotter also takes back the block's changed byte.
unsigned char* liveDataBlock(AM_IViewParts* viewMan, const ParameterInfo* parameter,
                             std::size_t& size);

// A little-endian field of a live block, read without alignment.
template <class T>
T readField(const unsigned char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

class AM_GraphModes {
 public:
  enum Mode : std::int32_t { kEco, kFast, kGlow, kFire, kWind, kModeCount };
  // The menu's own commands are 50 + mode.
  static constexpr std::int32_t kCommandFirst = 50;
  static constexpr char kKey[] = "Graph Mode";
  static const char kNames[kModeCount + 1][32];

  AM_GraphModes(const char* section, std::int32_t initial) : mSection(section), mMode(initial) {}
  AM_GraphModes(const AM_GraphModes&) = delete;
  AM_GraphModes& operator=(const AM_GraphModes&) = delete;

  std::int32_t mode() const { return mMode; }
  // Modes outside 0..4 are ignored.
  void set(std::int32_t mode);
  const char* section() const { return mSection; }
  // The shared description; holds is the caller's flag that it counts as a user.
  const AM_ViewPreferenceDescription* acquire(bool& holds, bool allModes);
  void release(bool& holds);
  // The stored name's mode; a name that matches none leaves the mode.
  void read(AM_IViewParts* viewMan);
  // The menu at the point (5 modes with allModes, else 3), the current one checked.
  void showMenu(AM_ViewControl* owner, AM_IViewParts* viewMan, const AM_Point& point,
                bool allModes) const;
  // A command of that menu (own kind): sets and stores the mode and answers true; commands
  // 55..59 are handled and ignored. False for every other item.
  bool perform(AM_IViewParts* viewMan, std::int32_t ownerTag, const AM_ViewMenuItem* item);

 private:
  struct Shared;
  const char* mSection;
  std::int32_t mMode;
  Shared* mShared = nullptr;
};

class AM_GlowImage {
 public:
  AM_GlowImage() = default;
  AM_GlowImage(const AM_GlowImage&) = delete;
  AM_GlowImage& operator=(const AM_GlowImage&) = delete;
  ~AM_GlowImage();

  AM_Context* image() const { return mImage; }
  // The image of width x height editor units at the view manager's scale, made (cleared) on
  // first use and made again (cleared) when the size or scale changed; clipped to its size.
  AM_Context* prepare(AM_IViewParts* viewMan, float width, float height);
  // Multiplies the image by the graphic's alpha, its mask made again when the graphic or the
  // image's size changed ("setting up alphaMask"). Nothing without a graphic.
  void applyMask(AM_IViewParts* viewMan, AM_Graphic* graphic, float width, float height);
  // applyMask in two halves: the mask made (the editor thread), and whether the image will be
  // masked; then the multiplication alone, which touches only the two images (any thread).
  bool prepareMask(AM_IViewParts* viewMan, AM_Graphic* graphic, float width, float height);
  void applyPreparedMask();
  // The graded smear of a glowing mode (kGlow, kFire, kWind).
  void smearFor(std::int32_t mode);
  // The image over the rectangle of editor units.
  void compositeInto(AM_Context* context, const AM_Rect& bounds) const;
  // The border (a colour given) stroked into the image, width x height editor units.
  void strokeBorder(AM_Colour* border, float width, float height);
  // The border and compositeInto as the draw asks for them now, kept for drawDeferred after
  // what is kept already (at most kKeptDraws draws): the window's state is taken now, so another
  // thread may do them later while the editor thread draws elsewhere in the window. The window's
  // pixels they change.
  AM_Context::PixelBox deferDraw(AM_Context* window, const AM_Rect& bounds, AM_Colour* border,
                                 float width, float height);
  // Whether deferDraw may keep one more draw.
  bool keepsAnother() const { return mKept < kKeptDraws; }
  // The kept composites cut so that they leave the cleared pixels alone (a clear sets them
  // later anyway), with the pixels they then change; false (nothing changed) when a cut one
  // would not be a rectangle.
  bool excludeFromDeferred(const AM_Context::PixelBox& cleared, AM_Context::PixelBox& remaining);
  // What deferDraw kept, in order (the thread that has the frame); then nothing is kept.
  void drawDeferred();

 private:
  AM_Context* mImage = nullptr;
  // What deferDraw kept: per draw the border (none: null) and the composite.
  static constexpr std::int32_t kKeptDraws = 4;
  struct KeptDraw {
    AM_Colour* border = nullptr;
    float width = 0.0f, height = 0.0f;
    AM_Context::CompositeTarget target{};  // no buffer: no composite
    AM_Rect rect{};
  };
  KeptDraw mKeptDraws[kKeptDraws];
  std::int32_t mKept = 0;
  AM_Context* mMask = nullptr;
  const AM_Graphic* mMaskGraphic = nullptr;
  bool mMaskPrepared = false;
};

// A display's frame job whose deferred draw its glow image keeps (the data graph and the multi
// data graph): the batch's calls go to the image.
class AM_GlowFrameJob : public AM_FrameJob {
 public:
  void drawQueuedFrame() override { glowImage().drawDeferred(); }
  bool excludeFromQueuedDraw(const AM_Context::PixelBox& cleared,
                             AM_Context::PixelBox& remaining) override {
    return glowImage().excludeFromDeferred(cleared, remaining);
  }
  bool mergesQueuedDraw() override { return glowImage().keepsAnother(); }

 protected:
  AM_GlowFrameJob() = default;
  ~AM_GlowFrameJob() = default;
  virtual AM_GlowImage& glowImage() = 0;
  // The start of the display's draw: whether the border into the image and the composite may
  // wait for the frame on a draw worker (the display has an image, `deferrable`, the batch takes
  // it and nothing is drawn over the display after it); when not, a frame still queued is
  // painted now. The display's drawing that follows holds the clip to its bounds.
  bool beginGlowDraw(AM_ViewControl& display, AM_Context* context, bool deferrable);
  // After beginGlowDraw said so: the border and the composite kept for the draw worker.
  void deferGlowDraw(AM_ViewControl& display, AM_Context* context, AM_Colour* border);
};
