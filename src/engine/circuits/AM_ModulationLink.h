#pragma once
// AM_InObject and AM_ModulationLink: objects that change a module's parameters for the length
// of one run (modulation connections, "in-objects"), and the records that register them on the
// module.
//
// An in-object registers a link on each module it acts on
// (AM_AudioObject::registerModulationLink). Before the module runs, its circuit asks every
// registered in-object to apply itself to the parameter block the module is about to read —
// a scratch copy when the circuit made one, the module's own block otherwise. When any of them
// changed something, the in-object of the module's last link heads the post chain: after the
// run, when no copy was made, each object of that chain restores the module in turn and hands
// on to its successor. A post-chain object with no successor announces itself to its circuit
// with message 28.
//
// Thread: apply and restore run on the audio thread inside the circuit's run step [audio];
// links are registered while the engine builds its routing.
#include <cstdint>

class AM_AudioObject;
class AM_InObject;
struct AM_ProcessInfo;

struct AM_ModulationLink {
  AM_InObject* object = nullptr;      // the in-object that registered the link
  AM_ModulationLink* next = nullptr;  // the next link on the same module, or null
};

class AM_InObject {
 public:
  virtual ~AM_InObject() = default;

  // [audio] Applies the object to a module's parameter block for one run: preStep is the
  // entry's pre-step byte, lastControlIndex the index of the chunk's last control value in a
  // modulation row (4 * (offset + count) - 1), reserved is 0. Answers whether it changed
  // anything.
  virtual bool applyInObject(AM_ModulationLink* link, std::uint8_t preStep,
                             std::int32_t lastControlIndex, AM_ProcessInfo* info,
                             void* parameterBlock, std::int32_t reserved) = 0;
  // [audio] Undoes what apply changed in the module's own parameter block.
  virtual void restoreInObject(AM_AudioObject* module) = 0;

  // The next object of the post chain, or null.
  AM_InObject* successor() const { return mSuccessor; }
  void setSuccessor(AM_InObject* next) { mSuccessor = next; }

 private:
  AM_InObject* mSuccessor = nullptr;  // not owned
};
