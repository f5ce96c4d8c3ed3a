#pragma once
// AM_ViewImageLoader: the editor's image-loader thread. After the editor has come up it loads the
// PNG images of the editor's graphics in the background, so that the first pictures of controls
// that are not on screen yet do not cost the editor thread their decoding.
//
//   std::vector<AM_Object*> graphics = ...;   // taken on the editor thread
//   loader.start(std::move(graphics));        // false when a loader runs already
//   ...
//   loader.stop();                            // interrupts the waits, joins the thread
//
// The thread ("com.Qorv.Trommelux.image-loader") waits 500 ms, then runs rounds: every 10 ms it
// hands message 127 with a pointer to a work counter (0 at the start of a round) to each graphic
// of the list. A graphic that is in use and not loaded yet loads its image and raises the
// counter while the counter is below 10, so a round loads at most 10 images; the thread ends
// after the first round that loaded nothing.
//
// The list is taken on the editor thread before the thread starts and not changed while it runs:
// the thread never walks the editor's object host, which the editor thread changes. Whoever
// deletes graphics of the list (a skin switch, the editor's teardown) stops the loader first.
//
// Thread: start, stop and isRunning are [editor]; the message-127 handlers of the graphics run on
// the loader thread (they load under the graphics layer's pixmap-cache lock).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class AM_Object;

class AM_ViewImageLoader {
 public:
  static constexpr const char* kThreadName = "com.Qorv.Trommelux.image-loader";
  static constexpr std::int32_t kStartDelayMs = 500;
  static constexpr std::int32_t kRoundDelayMs = 10;
  static constexpr std::int32_t kLoadImagesMessage = 127;

  AM_ViewImageLoader() = default;
  // Stops a running loader.
  ~AM_ViewImageLoader();
  AM_ViewImageLoader(const AM_ViewImageLoader&) = delete;
  AM_ViewImageLoader& operator=(const AM_ViewImageLoader&) = delete;

  // Starts the thread over the graphics when the running flag can be changed from false to true
  // (a finished thread is joined first); false when a loader runs already.
  bool start(std::vector<AM_Object*> graphics);
  // Clears the running flag, wakes the thread and joins it; true when a thread was joined.
  bool stop();
  bool isRunning() const { return mRunning.load(std::memory_order_acquire); }
  // Rounds run by the last thread (for tests and logs).
  std::int32_t rounds() const { return mRounds.load(std::memory_order_acquire); }

 private:
  void run();
  // Waits until the time has passed or the loader is stopped; false when stopped.
  bool waitMilliseconds(std::int32_t milliseconds);

  std::atomic<bool> mRunning{false};
  std::atomic<std::int32_t> mRounds{0};
  std::thread mThread;
  std::mutex mWakeLock;
  std::condition_variable mWake;
  std::vector<AM_Object*> mGraphics;  // read by the thread only while it runs
};
