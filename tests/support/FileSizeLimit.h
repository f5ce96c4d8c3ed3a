#pragma once
// Test support: a file-size limit for the life of the object, so that writes of this process fail
// part-way, as they would on a full disk (the write answers EFBIG instead of raising SIGXFSZ).
// Restores the limit and the signal's handler on destruction. Not for tests that run threads
// writing files of their own meanwhile: the limit is the whole process's.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace trx_test {

class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(std::size_t bytes) {
    mPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &mSaved) != 0) return;
    rlimit limited = mSaved;
    limited.rlim_cur = static_cast<rlim_t>(bytes);
    mActive = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~ScopedFileSizeLimit() {
    if (mActive) ::setrlimit(RLIMIT_FSIZE, &mSaved);
    std::signal(SIGXFSZ, mPreviousHandler);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  // False when the limit could not be set (the test cannot inject its failure).
  bool active() const { return mActive; }

 private:
  rlimit mSaved{};
  void (*mPreviousHandler)(int) = SIG_DFL;
  bool mActive = false;
};

// Runs body under the limit and answers what it answers; a limit that cannot be set fails the test.
template <class Body>
auto withFileSizeLimit(std::size_t bytes, Body&& body) {
  const ScopedFileSizeLimit limit(bytes);
  EXPECT_TRUE(limit.active()) << "the file-size limit could not be set";
  return body();
}

}  // namespace trx_test
