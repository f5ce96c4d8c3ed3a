#pragma once
// ExpScope: the scope object of a script machine. The machine makes one with nesting 1 (the top
// level of a section) when it is created; every "{", for loop and function definition enters
// it and the matching end leaves it. Scope objects form a stack through `next`, though a
// machine only ever needs one.
//
// Thread: owned by its ScriptMachine, used on the thread that reads the preset text.
#include <cstdint>

class ScriptMachine;

class ExpScope {
 public:
  ExpScope(ScriptMachine* owner, std::int32_t nesting);
  virtual ~ExpScope();
  ExpScope(const ExpScope&) = delete;
  ExpScope& operator=(const ExpScope&) = delete;

  // The flag byte (1 from creation).
  virtual std::uint8_t flagByte() const;
  // Nesting + 1; answers true.
  virtual bool enter();
  // Nesting - 1; answers whether the nesting is still above 0.
  virtual bool leave();
  // Whether the flag word is nonzero (it is 0 from creation).
  virtual bool flagWord() const;

  std::int32_t nesting() const { return mNesting; }
  ScriptMachine* owner() const { return mOwner; }

  ExpScope* next = nullptr;  // the outer scope object

 private:
  std::int32_t mNesting;
  ScriptMachine* mOwner;
  std::uint8_t mFlagByte = 1;
  std::uint32_t mFlagWord = 0;
};
