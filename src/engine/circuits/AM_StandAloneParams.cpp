/*
 * Describes two parameters, "IF" and "IFList", to the engine and gives access to their storage.
 * Descriptions and list text are built on first use and shared by all instances, while the values
 * live in the instance's own parameter block.
 */
#include "AM_StandAloneParams.h"

#include <cstring>

#include "AM_Format.h"

namespace {

// The static initialiser runs once even when several threads make the first call, so the records
// are complete before anyone reads them.
const ParameterInfo* records() {
  static const ParameterInfo* table = [] {
    static ParameterInfo recs[2];
    makeParameterInfo(recs[0], "IF", "Audio Interface", k_int, 0.f, 100.f, 0.f, "");
    recs[0].flags = 0x180;
    makeParameterInfo(recs[1], "IFList", "Interface List", k_chunkText, 0.f,
                      float(AM_StandAloneParams::kListBytes), 1.f, "");
    recs[1].flags = 0x180;
    return recs;
  }();
  return table;
}

// The list text every instance answers. Built once; never written afterwards.
const char* interfaceListText() {
  static const char* text = [] {
    static char buffer[64];
    AM_STD::sprintf(buffer, "%s,%s", "comma separated", "list");
    return buffer;
  }();
  return text;
}

}  // namespace

AM_StandAloneParams::AM_StandAloneParams(AM_AudioMan* engine, AM_StandAloneHost* host)
    : AM_AudioObject(engine, "StdAlne: StandAloneParams") {
  // Must match the two records and the index checks in the accessors below.
  mParameterCount = 2;
  mChannelCount = 2;
  setMessageMask(messageMask() | k_typeAudioModule);
  setStandAloneHost(host);
}

AM_StandAloneParams::~AM_StandAloneParams() = default;

std::optional<ParameterInfo> AM_StandAloneParams::getParameterInfo(std::int32_t localIndex) {
  if (localIndex < 0 || localIndex >= 2) return std::nullopt;
  return records()[localIndex];
}

// Answers null while there is no parameter block. Index 0 points to a 32-bit integer, index 1 to
// the first character of the text.
void* AM_StandAloneParams::getParameterPointer(std::int32_t localIndex) {
  auto* block = static_cast<Block*>(mParameterStruct);
  if (!block) return nullptr;
  if (localIndex == 0) return &block->interfaceIndex;
  if (localIndex == 1) return block->interfaceList;
  return nullptr;
}

void* AM_StandAloneParams::getParameterData(std::int32_t localIndex) {
  if (localIndex != 1) return nullptr;
  // The cast only serves the return type: the buffer is shared by all instances, so callers must
  // not write to it.
  return const_cast<char*>(interfaceListText());
}

void AM_StandAloneParams::setupProcessRecord(AM_ProcessInfo* info) {
  (void)info;
  for (std::int32_t copy = 0; copy < mChannelGroupCount; ++copy) {
    // Clears 4 bytes, the size getDataBlockSize() reports; copies without a block are skipped.
    if (void* block = getDataBlock(copy)) std::memset(block, 0, 4);
  }
}
