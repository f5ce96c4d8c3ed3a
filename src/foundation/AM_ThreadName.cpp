#include "AM_ThreadName.h"

#include "AM_FieldText.h"
#include "AM_ThreadId.h"

namespace AM_STD {

std::uint32_t currentThreadId() { return AM_Platform::currentThreadId(); }

void setThreadName(std::uint32_t threadId, const char* name) {
  if (!name) return;
  // The system keeps 15 bytes of a name: cut here so that no character is split.
  char kept[16];
  copyTextToField(kept, sizeof kept, name);
  AM_Platform::setThreadNameById(threadId, kept);
}

}  // namespace AM_STD
