// The tag list of the preset library benchmarks: marks, three sub-groups of categories and a
// character group.
#pragma once

inline const char kPresetBenchTagList[] =
    "Favourites: 9\n"
    "Categories:\n"
    "'Bass: Sub, Acid,\n"
    " Lead: Mono, Sync,\n"
    " Pad: Soft'\n"
    "\n"
    "Character:\n"
    "'Warm, Bright'\n";
