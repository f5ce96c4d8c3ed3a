// The state text an engine hands out stays valid for its caller while another thread asks for
// the state again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "StateEngine.h"

namespace state_text_threads_test_cpp {
namespace {

TEST(StateTextThreads, EachCallerKeepsItsOwnText) {
  trx_test::StateEngine e;
  std::int32_t length = 0;
  const AM_StateText reference = e.engine.getStateInfo(length, 0, nullptr);
  ASSERT_NE(reference, nullptr);
  const std::string expected(reference->data(), std::size_t(length));

  auto taker = [&] {
    for (int i = 0; i < 50; ++i) {
      std::int32_t size = 0;
      const AM_StateText text = e.engine.getStateInfo(size, 0, nullptr);
      // Whatever the other thread does, this text is complete and unchanged.
      if (!text || std::string(text->data(), std::size_t(size)) != expected) {
        ADD_FAILURE() << "state text changed under its holder";
        return;
      }
    }
  };
  std::thread host(taker);
  std::thread editor(taker);
  host.join();
  editor.join();
  EXPECT_EQ(std::string(reference->data(), std::size_t(length)), expected);
}

}  // namespace
}  // namespace state_text_threads_test_cpp
