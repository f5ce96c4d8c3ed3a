#include "AMM_ObjectAccessor.h"

#include "ScriptChain.h"

AMM_ObjectAccessor::AMM_ObjectAccessor(std::int32_t valueKind) : mValueKind(valueKind) {}

// The list can be long (one accessor per path of a preset text).
AMM_ObjectAccessor::~AMM_ObjectAccessor() { deleteChain(next); }

void AMM_ObjectAccessor::fillIndexValues(const std::int32_t* intRegisters) {
  for (int k = 0; k < kPathWords; ++k) {
    const int reg = indexRegisters[k];
    // Indexes wrap to 16 bits, as the index values are stored.
    indexValues[k] =
        reg >= 0 ? static_cast<std::int16_t>(static_cast<std::uint16_t>(intRegisters[reg])) : 0;
  }
}

AM_AudioObjectMethod::AM_AudioObjectMethod(const char* signature)
    : AMM_ObjectAccessor(signature && signature[0] == 'I' ? kIntValue : kFloatValue) {
  if (!signature) return;
  while (mLetterCount < kMaxLetters && signature[mLetterCount] != '\0') {
    mLetters[mLetterCount] = signature[mLetterCount];
    ++mLetterCount;
  }
}
