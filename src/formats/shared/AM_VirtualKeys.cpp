#include "AM_VirtualKeys.h"

namespace AM_Formats {

namespace {

struct VirtualKey {
  std::int32_t virtualKey;
  std::int32_t code;
};
constexpr VirtualKey kVirtualKeys[] = {
    {4, 13},    // return
    {6, 27},    // escape
    {11, 28},   // left
    {12, 30},   // up
    {13, 29},   // right
    {14, 31},   // down
    {40, 'g'},  // F1
    {41, 'c'},  // F2
    {42, 's'},  // F3
    {43, 'i'},  // F4
    {44, 'h'},  // F5
};

}  // namespace

std::int32_t editorCodeOfVirtualKey(std::int32_t virtualKey) {
  for (const VirtualKey& key : kVirtualKeys)
    if (key.virtualKey == virtualKey) return key.code;
  return 0;
}

}  // namespace AM_Formats
