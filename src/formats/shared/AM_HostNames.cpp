/*
 * Compares host names without regard to ASCII case and cuts the host's own name out of its
 * executable's path.
 */
#include "AM_HostNames.h"

#include <cstring>

#include "AM_HostProcess.h"

namespace AM_Formats {
namespace {

bool equalsFoldingAscii(const char* name, const char* expected) {
  if (!name) return false;
  for (; *name && *expected; ++name, ++expected) {
    char a = *name, b = *expected;
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    if (a != b) return false;
  }
  // Both must end together, so "Cub" does not match "Cubase".
  return *name == 0 && *expected == 0;
}

}  // namespace

bool isCakewalkHostName(const char* name) { return equalsFoldingAscii(name, "Cakewalk"); }

bool isCubaseHostName(const char* name) { return equalsFoldingAscii(name, "Cubase"); }

std::string hostExecutableName() {
  const std::string path = AM_Platform::hostExecutablePath();
  if (path.empty()) return {};
  // Either slash separates folders, whatever the system: "C:\Apps\Host.exe" leaves "Host.exe",
  // then "Host".
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The search is case-sensitive and cuts at the first ".exe" in the file name.
  const std::size_t exe = name.find(".exe");
  if (exe != std::string::npos) name.resize(exe);
  if (name.size() > 255) name.resize(255);
  return name;
}

}  // namespace AM_Formats
