/*
 * Counts nested blocks from the starting value its creator passes in; leave() turns false once the
 * count reaches zero.
 */
#include "ExpScope.h"

ExpScope::ExpScope(ScriptMachine* owner, std::int32_t nesting) : mNesting(nesting), mOwner(owner) {}

ExpScope::~ExpScope() = default;

std::uint8_t ExpScope::flagByte() const { return mFlagByte; }

bool ExpScope::enter() {
  ++mNesting;
  return true;
}

bool ExpScope::leave() {
  --mNesting;
  return mNesting > 0;
}

bool ExpScope::flagWord() const { return mFlagWord != 0; }
