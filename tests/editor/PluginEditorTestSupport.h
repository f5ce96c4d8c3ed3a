#pragma once
// Test support for the editor host and the formats' editors on it: what the stand-in host reads
// back from the server (its window's children, colours with a tolerance), the product's process
// description.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ProcessDescription.h"

// gtest before Xlib, whose macros clash with its names.
#include "XTestHost.h"

namespace trx_test {

// The windows a window holds (the host's window: the editor's, while it is open).
inline std::vector<Window> childWindows(Display* display, Window window) {
  std::vector<Window> out;
  Window root = 0, parent = 0, *list = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, window, &root, &parent, &list, &count) && list) {
    out.assign(list, list + count);
    XFree(list);
  }
  return out;
}

// The product's process description as the formats give it to the editor.
inline ProcessDescription trommelux() {
  ProcessDescription description;
  std::strcpy(description.productName, "Trommelux");
  std::strcpy(description.displayName, "Trommelux");
  return description;
}

// Two 0xRRGGBB colours within 2 of each other on every channel (a server's visual may round).
inline bool nearColour(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 2) return false;
  return true;
}

}  // namespace trx_test
