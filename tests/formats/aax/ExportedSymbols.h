#pragma once
// Test support: the dynamic symbols a shared object defines (nm -D --defined-only), and the set
// an AAX plug-in library may export.
#include <set>
#include <sstream>
#include <string>

#include "RunCommand.h"

namespace trx_test {

// The names, or a set holding only the tool's output when nm fails.
inline std::set<std::string> exportedSymbols(const std::string& library) {
  const CommandResult nm = runCommand({"nm", "-D", "--defined-only", library});
  if (nm.exitCode != 0) return {"nm failed: " + nm.output};
  std::set<std::string> names;
  std::istringstream lines(nm.output);
  std::string address, type, name;
  while (lines >> address >> type >> name) names.insert(name);
  return names;
}

inline const std::set<std::string> kAAXLibraryExports = {
    "ACFCanUnloadNow",    "ACFGetClassFactory", "ACFGetSDKVersion", "ACFRegisterComponent",
    "ACFRegisterPlugin",  "ACFShutdown",        "ACFStartup",       "getPlugName"};

}  // namespace trx_test
