/*
 * Supplies the filter names in index order, closed by an empty entry.
 */
#include "AM_LayerNames.h"

const char resampleFilterNames[kResampleFilterCount + 1][32] = {
    "Nearest Neighbour", "Bilinear",     "Cubic",          "Catrom", "Mitchell",
    "Cubic 2pass",       "Catrom 2pass", "Mitchell 2pass", ""};
