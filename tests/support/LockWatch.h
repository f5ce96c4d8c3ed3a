#pragma once
// Test support: counts the waiting mutex locks (std::mutex, std::recursive_mutex and every other
// pthread_mutex_lock) that a thread makes inside a LockWatch::Armed scope, for tests of code that
// must never wait on a lock another thread can hold (the audio thread). The call is defined in the
// test executable, which the linker prefers, and hands on to the C library's.
// Try-locks never wait and are not counted. Not in the thread sanitizer build (its interceptors
// own the name): available() answers false there.
//
//   trx_test::LockWatch::reset();
//   { trx_test::LockWatch::Armed armed; audioThreadWork(); }
//   EXPECT_EQ(trx_test::LockWatch::count(), 0);
#include <cstdint>

namespace trx_test {

class LockWatch {
 public:
  static bool available();
  static std::int64_t count();
  static void reset();

  class Armed {
   public:
    Armed();
    ~Armed();
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;

   private:
    bool mWas;
  };
};

}  // namespace trx_test
