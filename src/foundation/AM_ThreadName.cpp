#include "AM_ThreadName.h"

#include "AM_ThreadId.h"

namespace AM_STD {

std::uint32_t currentThreadId() { return AM_Platform::currentThreadId(); }

void setThreadName(std::uint32_t threadId, const char* name) {
  AM_Platform::setThreadNameById(threadId, name);
}

}  // namespace AM_STD
