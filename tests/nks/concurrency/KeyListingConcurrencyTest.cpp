// The key listings of the NKS chunks are built on first use. Threads that read and write NKS
// metadata for the first time at once (a browser saving while the engine loads) must each see
// the whole listing; ThreadSanitizer checks that building it is no race.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "NKS_Data.h"

TEST(NKSKeyListing, FirstUseFromManyThreadsAtOnce) {
  constexpr int kThreads = 8;
  std::atomic<bool> go{false};
  std::vector<std::string> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      using Info = SoundInfoChunkProperty;
      NKS_Data data;
      data.setSoundInfoString(&Info::name, "Pad");
      data.setSoundInfoString(&Info::vendor, "Qorv");
      data.setSoundInfoString(&Info::deviceType, "INST");
      data.addBankChain("Trommelux");
      data.pluginInfo().setIntValue(&PluginInfoChunkProperty::VST_magic, 7);
      data.controllerAssignments() =
          ControllerAssignmentChunk::buildPages(std::vector<AM_ControllerLayoutPage>(1));
      MsgPackStream stream;
      data.soundInfo().pack(stream);
      data.controllerAssignments().pack(stream);
      data.pluginInfo().pack(stream);
      SoundInfoChunk back;
      back.unpack(stream, stream.size());
      results[std::size_t(t)] =
          std::string(stream.data(), stream.size()) + back.getStringValue(&Info::vendor);
    });
  go = true;
  for (std::thread& thread : threads) thread.join();
  for (const std::string& result : results) EXPECT_EQ(result, results[0]);
  EXPECT_EQ(SoundInfoChunkProperty::name.definitions().size(), 10u);
}
