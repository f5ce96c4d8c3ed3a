#pragma once
// The lights and lit 3-D primitives of a pane, as the drawing context keeps them: the context
// holds up to 32 lights and 256 primitives for the objects of one scene, calls prepare once when
// one is added, and lets them read each other back (a primitive shades itself from the lights,
// a light casts shadows by testing the primitives). The view layer's light and primitive
// controls implement these.
//
// Thread: [editor].
class AM_Context;

class AM_IViewLight {
 public:
  virtual ~AM_IViewLight() = default;
  // Resolves the light's colour and intensity for drawing into the context.
  virtual void prepare(AM_Context& context) = 0;
};

class AM_IViewPrimitive {
 public:
  virtual ~AM_IViewPrimitive() = default;
  // Resolves the primitive's colours and geometry for drawing into the context.
  virtual void prepare(AM_Context& context) = 0;
};
