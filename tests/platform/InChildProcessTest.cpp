#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

#include "InChildProcess.h"

namespace in_child_process_test_cpp {
namespace {

using trx_test::ChildOutcome;

// An exception thrown by the check is its failure, and ends the child there: were it to leave
// runInChild, the child would go on with the caller's code (and then the test program's other
// tests) as a second copy of the test program.
TEST(InChildProcess, AnExceptionInTheCheckEndsTheChildAsFailed) {
  const pid_t parent = ::getpid();
  ChildOutcome outcome = ChildOutcome::Passed;
  try {
    outcome =
        trx_test::runInChild([]() -> bool { throw std::runtime_error("thrown by the check"); });
  } catch (...) {
    // Only a child that the exception left gets here; it ends as passed, so the fault shows.
    if (::getpid() != parent) ::_exit(0);
    throw;
  }
  EXPECT_EQ(outcome, ChildOutcome::Failed);
}

}  // namespace
}  // namespace in_child_process_test_cpp
