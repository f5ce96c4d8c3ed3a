#pragma once
// AM_DrawWorkers: a few threads that share the pixel work of an editor's timer step (the frames
// of AM_FrameBatch).
//
// The pool is the process's: the first editor that opens makes it, every editor holds it, and
// the last one to close stops and joins its threads. No thread outlives the editors: a host may
// unload the plug-in's library once the last one closed. It has min(usable processors - 1,
// kMaxWorkers) threads; with one usable processor (or when no thread could be started) it has
// none and run works on the calling thread alone.
//
//   std::shared_ptr<AM_DrawWorkers> workers = AM_DrawWorkers::acquire();
//   workers->run(count, [&](std::int32_t i) { paint(i); });  // back when all count are done
//
// run hands the indices out through one atomic counter (nothing is allocated per call); the
// calling thread takes indices too, then waits for the workers' last ones. start and finish split
// run in two: between them the caller goes on with other work while the workers take indices
// (the Run record and the task must live until finish, which every start needs). The workers take
// the caller's floating-point environment for the call, so a task gives the bytes it gives on the
// caller. What a task throws is caught and counted. A second thread calling run while another's
// run is under way (two editors on two threads) is not made to wait: it does its indices alone,
// and so does a forked child, which has no workers.
//
// Thread: acquire, run, start and finish: [editor]; the tasks run on the workers and the caller.
#include <atomic>
#include <cfenv>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

class AM_DrawWorkers {
 public:
  static constexpr std::int32_t kMaxWorkers = 3;

  // The process's pool, made by the first caller; its threads stop with the last holder.
  static std::shared_ptr<AM_DrawWorkers> acquire();
  // A pool of its own with that many threads (0 .. kMaxWorkers; tests).
  explicit AM_DrawWorkers(std::int32_t workers);
  AM_DrawWorkers(const AM_DrawWorkers&) = delete;
  AM_DrawWorkers& operator=(const AM_DrawWorkers&) = delete;
  // Stops and joins the threads (after a run under way, which its caller waits for anyway).
  ~AM_DrawWorkers();

  std::int32_t workerCount() const { return std::int32_t(mThreads.size()); }

  using TaskCall = void (*)(void* task, std::int32_t index);
  // A run between start and finish: what the caller keeps.
  class Run {
   public:
    bool isStarted() const { return mCall != nullptr; }

   private:
    friend class AM_DrawWorkers;
    TaskCall mCall = nullptr;
    void* mTask = nullptr;
    std::int32_t mCount = 0;
    std::unique_lock<std::mutex> mShared;  // held while the workers share the run
  };

  // Runs task(i) for every i in 0 .. count - 1 once; returns how many threw.
  template <class Task>
  std::int32_t run(std::int32_t count, Task&& task) {
    using Callable = std::remove_reference_t<Task>;
    Run r;
    start(
        r, count, [](void* t, std::int32_t i) { (*static_cast<Callable*>(t))(i); },
        const_cast<void*>(static_cast<const void*>(&task)));
    return finish(r);
  }
  // The workers begin call(task, i) on the indices; returns at once. A run already started is
  // finished first.
  void start(Run& run, std::int32_t count, TaskCall call, void* task);
  // Takes the indices left, waits for the workers' last ones; how many threw. Nothing without
  // a started run.
  std::int32_t finish(Run& run);

 private:
  void takeIndices(TaskCall call, void* task, std::int32_t count);
  void workerLoop();

  std::mutex mRunLock;  // one run at a time
  std::mutex mLock;     // the fields below it
  std::condition_variable mWake, mDone;
  std::uint64_t mGeneration = 0;
  bool mStop = false;
  std::int32_t mBusy = 0;  // workers not yet back from the current run
  TaskCall mCall = nullptr;
  void* mTask = nullptr;
  std::int32_t mCount = 0;
  std::fenv_t mEnvironment{};
  std::atomic<std::int32_t> mNext{0}, mFailures{0};
  std::vector<std::thread> mThreads;
  std::uint32_t mProcess;  // the process that started them
};
