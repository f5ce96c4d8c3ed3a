#pragma once
// AM_AAX_EditorLink: what the AAX effect parameters know of their editor. The editor's parameter
// provider (AM_AAX_ViewInterface) registers itself through the custom-data channel while it is
// open, in the effect's own process only, and the effect tells it of engine changes the host
// does not carry: parameters that are not automatable, and another preset.
//
// The notices come from whatever thread the engine reports on (its timer, the audio thread):
// an implementation only marks what changed, lock-free and without allocating, and its editor's
// timer step picks the marks up. The effect waits for a notice in progress before it lets the
// registration go, so an editor may be deleted once it has unregistered.
//
// Thread: [any].
#include <cstdint>

class AM_AAX_EditorLink {
 public:
  virtual ~AM_AAX_EditorLink() = default;
  // A parameter (internal index) has a new value in the engine.
  virtual void noteParameterChanged(std::int32_t index) = 0;
  // The engine loaded another preset.
  virtual void notePresetChanged() = 0;
};
