#pragma once
// formatToStdString: C printf formatting into a string of whatever length the result needs, for
// messages built from C format strings (the NKS chunk model's). Unlike AM_STD::format it takes
// every conversion the C library knows, widths and flags included.
//
//   std::string text = formatToStdString("chunk %s of %zu bytes", name, size);
//
// Thread: [any].
#include <string>

// The formatted text. A format the C library refuses (an encoding error, or a result beyond
// 16 MB) gives "" and a line in the debug log.
std::string formatToStdString(const char* format, ...) __attribute__((format(printf, 1, 2)));
