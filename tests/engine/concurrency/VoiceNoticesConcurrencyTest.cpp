// Runs under ThreadSanitizer as well: the voice circuit's reports counted on the audio thread
// while another thread writes them to the log, as the engine's timer does.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "AM_VoiceNotices.h"
#include "LogCapture.h"

namespace voice_notices_concurrency_test_cpp {
namespace {

TEST(VoiceNoticesConcurrency, EveryOccurrenceIsWrittenOnceWhileTheAudioThreadGoesOn) {
  constexpr std::uint32_t kOccurrences = 20000;
  trx_test::LogCapture log;
  AM_VoiceNotices notices;
  std::atomic<bool> done{false};
  std::thread audio([&] {
    for (std::uint32_t i = 0; i < kOccurrences; ++i)
      notices.note(AM_VoiceNotice::kHoldingCandidate, std::int32_t(i % 8), std::int32_t(i % 128));
    done.store(true, std::memory_order_release);
  });
  std::int32_t lines = 0;
  while (!done.load(std::memory_order_acquire)) lines += notices.flushToLog();
  audio.join();
  lines += notices.flushToLog();
  EXPECT_EQ(notices.flushToLog(), 0) << "nothing is written twice";
  EXPECT_EQ(notices.count(AM_VoiceNotice::kHoldingCandidate), kOccurrences);

  // Each line tells how often its report came since the line before; together, every time.
  const std::string text = log.text();
  std::uint64_t written = 0;
  std::int32_t found = 0;
  for (std::size_t at = text.find("holding candidate: Voice "); at != std::string::npos;
       at = text.find("holding candidate: Voice ", at + 1)) {
    ++found;
    const std::size_t lineEnd = text.find('\n', at);
    const std::string line = text.substr(at, lineEnd - at);
    const std::size_t times = line.find(" (");
    written += times == std::string::npos ? 1 : std::stoul(line.substr(times + 2));
  }
  EXPECT_EQ(found, lines);
  EXPECT_EQ(written, kOccurrences);
}

}  // namespace
}  // namespace voice_notices_concurrency_test_cpp
