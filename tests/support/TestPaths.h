#pragma once
// Test support: the paths of the build's programs, plug-ins and the source tree's fixtures, which
// CTest passes to each test in the environment (trx_test_environment in the tests' CMakeLists).
// They are not compiled in: a compiled path would differ between two clones of the tree, and a
// second clone would miss the compiler cache for every file that holds one.
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace trx_test {

// The value of the environment variable `name`; run by hand without it, the test fails with a
// message that names it (ctest -N -V shows the value each test gets).
inline std::string testPath(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0')
    throw std::runtime_error(std::string("the environment variable ") + name +
                             " is not set: run this test through ctest, which sets it, or set "
                             "it by hand to the path the test's CMakeLists.txt gives it");
  return value;
}

}  // namespace trx_test
