#pragma once
// AM_ModuleDescription: the engine's description of one module (one per module id), written by
// the module when the engine broadcasts message 10 and read by the lookups by module name.
//
// Thread: written at engage on the creating thread, read-only afterwards.
#include <cstdint>

struct AM_ModuleDescription {
  char idText[32] = {};       // module id text, or with aliasFlag a list of NUL-ended names
  char displayName[24] = {};  // the module name after ": ", at most 23 characters
  std::int32_t moduleId = 0;
  std::int32_t indexBase = -1;  // the group value the module tree handed down
  std::uint8_t aliasFlag = 0;   // the module's description byte
};
