/*
 * Fills the in-memory content of an NKS preset: text tags go into the sound information chunk, and
 * the plug-in state into a byte buffer of its own.
 */
#include "NKS_Data.h"

#include <cstring>

#include "AM_Exception.h"

void NKS_Data::setSoundInfoString(const MsgPackKeyValuePairDefinition* definition,
                                  std::string text) {
  mSoundInfo.setStringValue(definition, std::move(text));
}

void NKS_Data::addBankChain(std::string text) {
  std::vector<std::string>& chain = mSoundInfo.bankChain();
  if (chain.size() < kMaxBankChain) chain.push_back(std::move(text));
}

void NKS_Data::setBankChain(std::string text, int index) {
  if (index > int(kMaxBankChain) - 1) throw IndexOutOfBoundsException("max index is 2");
  std::vector<std::string>& chain = mSoundInfo.bankChain();
  // An index past the end appends without leaving a gap: index 2 on a one-entry chain becomes
  // entry 1.
  if (index >= 0 && std::size_t(index) < chain.size())
    chain[std::size_t(index)] = std::move(text);
  else
    chain.push_back(std::move(text));
}

void NKS_Data::addMode(std::string mode) { mSoundInfo.modes().push_back(std::move(mode)); }

void NKS_Data::addType(std::string type) { mSoundInfo.types().push_back({std::move(type)}); }

void NKS_Data::addType(std::string type, std::string subType) {
  mSoundInfo.types().push_back({std::move(type), std::move(subType)});
}

// The bytes must not lie inside the present state, which is zeroed before the copy.
void NKS_Data::setPluginState(const void* bytes, std::uint32_t length) {
  char* target = allocPluginState(length);
  // An empty vector may return a null pointer, which memcpy must not get even for zero bytes.
  if (length > 0) std::memcpy(target, bytes, length);
}

char* NKS_Data::allocPluginState(std::uint32_t length) {
  mState.assign(length, 0);
  mHasState = true;
  return mState.data();
}
