/*
 * Trims the glibc heaps, asking for no spare padding on top.
 */
#include "AM_FreeMemory.h"

#include <malloc.h>

namespace AM_Platform {

void returnFreeMemory() { ::malloc_trim(0); }

}  // namespace AM_Platform
