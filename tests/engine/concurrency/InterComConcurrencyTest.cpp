// Runs under ThreadSanitizer as well: the audio thread posts through the lock-free hand-off
// while the editor drains the ring under the process-wide lock, and MIDI-assign edits meet file
// writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "AM_InterComObject.h"
#include "LogCapture.h"
#include "MidiAssignMap.h"
#include "TestEngine.h"

namespace inter_com_concurrency_test_cpp {
namespace {

using trx_test::TestEngine;

namespace {

struct InterComEngine {
  InterComEngine() {
    interCom = engine.add(new AM_InterComObject(&engine), engine.paraMan());
    engine.engage();
    engine.setInterCom(interCom);
  }
  // One editor timer step: every waiting message, in order.
  void drainInto(std::vector<std::string>& texts) {
    std::lock_guard<std::recursive_mutex> guard(AM_InterComObject::ringLock());
    for (std::int32_t n = interCom->queuedCount(); n > 0; --n) {
      const auto* text =
          static_cast<const char*>(interCom->getParameterData(AM_InterComObject::kMessageOut));
      if (text) texts.emplace_back(text);
    }
  }
  trx_test::LogCapture log;
  TestEngine engine;
  AM_InterComObject* interCom = nullptr;
};

}  // namespace

TEST(InterComConcurrency, TheAudioThreadNeverWaitsForTheRingLock) {
  InterComEngine e;
  std::promise<void> locked, posted;
  std::thread editor([&] {
    std::lock_guard<std::recursive_mutex> guard(AM_InterComObject::ringLock());
    locked.set_value();
    posted.get_future().wait();
  });
  locked.get_future().wait();
  // The lock is held elsewhere: the message waits in the hand-off, the call returns at once.
  EXPECT_TRUE(e.engine.getInterCom()->postMessageFromAudio("ViewMan", "latency", "16"));
  posted.set_value();
  editor.join();
  EXPECT_EQ(e.interCom->queuedCount(), 0);
  std::vector<std::string> texts;
  e.drainInto(texts);  // reading moves it into the ring first
  EXPECT_TRUE(texts.empty());
  e.interCom->flushPending();
  e.drainInto(texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"\\@ViewMan\\#latency\\+16"}));
}

TEST(InterComConcurrency, EveryAudioMessageArrivesInOrderWhileTheEditorDrains) {
  InterComEngine e;
  constexpr int kMessages = 5000;
  // The editor keeps up: the audio thread never has more than this many messages outstanding,
  // so the ring (63) never overflows and nothing may be lost.
  constexpr int kOutstanding = 32;
  std::atomic<int> received{0};
  std::atomic<bool> failed{false};
  std::thread audio([&] {
    for (int i = 0; i < kMessages && !failed.load(std::memory_order_acquire); ++i) {
      while (i - received.load(std::memory_order_acquire) >= kOutstanding &&
             !failed.load(std::memory_order_acquire))
        std::this_thread::yield();
      const std::string body = std::to_string(i);
      // A full hand-off refuses; the audio thread tries again with its next block.
      while (!e.interCom->postMessageFromAudio("ViewMan", "n", body.c_str()))
        std::this_thread::yield();
    }
  });
  int next = 0;
  int timerMessages = 0;
  int rounds = 0;
  while (next < kMessages && !failed.load()) {
    std::vector<std::string> texts;
    e.interCom->flushPending();
    e.drainInto(texts);
    for (const std::string& text : texts) {
      if (text == "\\@ViewMan\\#timer\\+") {
        ++timerMessages;
        continue;
      }
      if (text != "\\@ViewMan\\#n\\+" + std::to_string(next)) {
        ADD_FAILURE() << "expected message " << next << ", got " << text;
        failed.store(true);
        break;
      }
      ++next;
    }
    received.store(next, std::memory_order_release);
    // Another engine thread posts now and then; its messages interleave.
    if (++rounds % 16 == 0) e.engine.messageToInterCom("ViewMan", "timer", "");
    std::this_thread::yield();
  }
  audio.join();
  EXPECT_EQ(next, kMessages);
  e.interCom->flushPending();
  std::vector<std::string> rest;
  e.drainInto(rest);
  EXPECT_EQ(timerMessages + int(rest.size()), rounds / 16);
}

TEST(MidiAssignConcurrency, WritesNeverPublishATornFile) {
  trx_test::LogCapture log;
  TestEngine engine;
  engine.engage();
  MidiAssignMap map;
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("trx-midiassign-" + std::to_string(::getpid()) + ".txt");
  std::atomic<bool> stop{false};
  std::atomic<int> writes{0};
  std::thread editor([&] {
    MidiAssign assign;
    assign.parameter = -1;
    // Edit until the writer has published a good number of files.
    for (int round = 0; writes.load(std::memory_order_acquire) < 50; ++round) {
      assign.controller = std::uint8_t(round % 128);
      if (!map.appendAssign(assign)) map.clearAssigns();
      if (round % 3 == 0) map.removeAssignAt(0);
    }
    stop.store(true, std::memory_order_release);
  });
  std::thread writer([&] {
    do {
      if (!map.writeFile(path, &engine)) {
        ADD_FAILURE() << "the MIDI-assign file could not be written";
        writes.store(1 << 20, std::memory_order_release);
        return;
      }
      writes.fetch_add(1, std::memory_order_release);
    } while (!stop.load(std::memory_order_acquire));
  });
  int reads = 0;
  while (!stop.load(std::memory_order_acquire) || reads == 0) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++reads;
    MidiAssignMap copy;
    copy.parseText(text.c_str(), &engine);
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    // Whole files only: the header, complete lines, one assign per line after it.
    const bool whole = text.rfind("// Global MidiCC Map\n\n\n", 0) == 0 && text.back() == '\n' &&
                       std::size_t(copy.assignCount()) == lines - 3;
    EXPECT_TRUE(whole) << text;
    if (!whole) break;
  }
  editor.join();
  writer.join();
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace inter_com_concurrency_test_cpp
