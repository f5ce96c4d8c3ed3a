// The parameter manager: published indices and labels taken from the published parameter table.
#include <algorithm>

#include "AM_ParaMan.h"
#include "AM_ParaManState.h"
#include "CustomParamTable.h"

void AM_ParaMan::applyPublishedIds(const CustomParamTable& table) {
  if (!mState || !mRecords) return;
  const std::int32_t slots = std::min(mAutomatableCount, table.count());
  for (std::int32_t i = 0; i < slots; ++i) {
    const std::int32_t g = table.getInternalIDFromPublished(i);
    // A slot the table could not fill keeps the default.
    if (g < 0 || g >= mCount) continue;
    mState->publishedIds[i] = g;
    mRecords[g].publishedIndex = i;
    const char* label = table.getLabel(i);
    if (label && *label) {
      char cut[23];
      copyParameterText(cut, sizeof cut, label);
      copyParameterText(mRecords[g].longName, sizeof mRecords[g].longName, cut);
    }
  }
}
