#pragma once
// The NKS vocabulary as built-in reference lists: for each NKS kind (instrument or effect) and
// each version of the NKS taxonomy (1.0 and 1.5) one list of modes and one list of (type,
// sub-type) rows. The tags database refuses NKS map rows whose NKS side is not in them, and the
// NKS export drops the types and modes a preset's tags map to but the chosen taxonomy lacks.
//
//   if (!nksIsKnownSubType(type, subType, kind, version)) reject(...);
//
// Kind: 0 instrument, any other value effect. Version index: 0 NKS 1.0, 1 NKS 1.5; any other
// index selects empty lists, so every test with it is false. For each type one row has an
// empty sub-type and stands for the type alone, except where the lists say otherwise ("Brass"
// of the NKS 1.0 instruments, "Specialized Resample" of the NKS 1.0 effects). Names compare
// byte for byte: no case folding, trimming or normalisation.
//
// Thread: [any]. The lists are constant data; the tests allocate nothing and take no lock.
#include <span>
#include <string_view>
#include <vector>

// True when the mode is not empty and is in the mode list of (kind, version).
bool nksIsKnownMode(std::string_view mode, int kind, int version);

// True when (type, sub-type) is a row of the type list of (kind, version); an empty sub-type
// asks whether the type alone is known.
bool nksIsKnownSubType(std::string_view type, std::string_view subType, int kind, int version);

// One row of a type list.
struct NKS_TypeRow {
  std::string_view type;
  std::string_view subType;
};

// The lists themselves, for the checks of their contents; nothing else reads them.
std::span<const std::string_view> nksModeList(int kind, int version);
std::vector<NKS_TypeRow> nksTypeList(int kind, int version);
