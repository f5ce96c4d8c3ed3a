#pragma once
// The progress of an archive job, written by the job's worker thread and read by the editor's
// thread (the info display polls it on its timer ticks) through one shared pointer.
//
//   auto progress = std::make_shared<AM_FileArchive::SharedProgress>();
//   progress->setTotal(int(entries.size()));
//   progress->addMessage("Installing Bass Set");  ...  progress->setFraction(50.f);
//
// Messages are kept in order; one equal to the last is not added again. currentMessage hands
// out a copy, so a reader never holds characters the writer may move.
//
// Thread: [any]; every operation may run while another thread runs any other.
// Units: fraction is a percentage from 0 to 100; current and total count items.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace AM_FileArchive {

class Progress {
 public:
  virtual ~Progress() = default;
  virtual void addMessage(const std::string& text) = 0;
  virtual void setFraction(float value) = 0;
  virtual void setDone() = 0;
  virtual void setCurrent(int number) = 0;
  virtual void setTotal(int count) = 0;
  virtual std::string currentMessage() const = 0;
  virtual float fraction() const = 0;
  virtual bool isDone() const = 0;
  virtual int current() const = 0;
  virtual int total() const = 0;
};

class SharedProgress final : public Progress {
 public:
  // Starts with one empty message: the current message is "" until the first one is added.
  SharedProgress();

  void addMessage(const std::string& text) override;
  void setFraction(float value) override { mFraction.store(value, std::memory_order_relaxed); }
  void setDone() override { mDone.store(true, std::memory_order_release); }
  void setCurrent(int number) override { mCurrent.store(number, std::memory_order_relaxed); }
  void setTotal(int count) override { mTotal.store(count, std::memory_order_relaxed); }
  std::string currentMessage() const override;
  float fraction() const override { return mFraction.load(std::memory_order_relaxed); }
  bool isDone() const override { return mDone.load(std::memory_order_acquire); }
  int current() const override { return mCurrent.load(std::memory_order_relaxed); }
  int total() const override { return mTotal.load(std::memory_order_relaxed); }

  // Every message so far, the initial empty one first.
  std::vector<std::string> messages() const;

 private:
  mutable std::mutex mMessagesLock;
  std::vector<std::string> mMessages;
  std::atomic<float> mFraction{0.f};
  std::atomic<int> mCurrent{0};
  std::atomic<int> mTotal{0};
  std::atomic<bool> mDone{false};
};

}  // namespace AM_FileArchive
