/*
 * Sets up a front on its block and lane, and fits its patch selectors to the block's current
 * source list, asking the block on each call.
 */
#include "Vendrak_OscFront.h"

#include "AM_Format.h"

Vendrak_OscFront::Vendrak_OscFront(AM_AudioMan* engine, const char* name, Vendrak_Osc* block,
                                   std::int32_t lane, std::int32_t parameterCount,
                                   const char* labelFormat)
    : AM_AudioObject(engine, name), mBlock(block), mLane(lane) {
  mParameterCount = parameterCount;
  mChannelCount = 2;
  setMessageMask(messageMask() | AM_TYPE_AudioProxy);
  if (labelFormat) AM_STD::sprintf(mLabel, labelFormat, lane + 1);
}

ParameterInfo Vendrak_OscFront::patchSelector(ParameterInfo stored, std::int32_t k) const {
  // Works on the by-value copy, so the stored table stays unchanged. With 40 sources the maximum
  // becomes 39; without a block it is 0.
  stored.ParamID = k;
  const std::int32_t count = mBlock ? mBlock->getProxyParameterCount() : 1;
  stored.maxValue = float(count - 1);
  return stored;
}

std::int32_t Vendrak_OscFront::patchNames(ValueNameView& names) const {
  const ValueName* list = mBlock ? mBlock->getProxyParameterTable() : nullptr;
  const std::int32_t count = list ? mBlock->getProxyParameterCount() : 0;
  // The view steps by whole ValueName records from the first text, so it refers to the block's
  // table without copying names.
  names = ValueNameView(list ? list[0].text : nullptr, sizeof(ValueName), count);
  return names.count();
}
