#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "AM_PreferenceFile.h"
#include "AM_PreferencesView.h"
#include "LogCapture.h"
#include "PreferenceFolderTest.h"

namespace preference_threads_test_cpp {
namespace {

namespace {

// A storage whose entries run a step of the test on the loading thread.
class StepStorage : public AM_IPreferencesStorage {
 public:
  explicit StepStorage(std::function<void()> step) : mStep(std::move(step)) {}
  void setPreference(const char*, const char*, const char*, std::int32_t, std::int32_t,
                     std::int32_t) override {
    mStep();
  }
  const char* getPreference(const char*, const char*, std::int32_t) override { return nullptr; }
  void setAuthor(const char*) override {}

 private:
  std::function<void()> mStep;
};

struct PreferenceThreads : trx_test::PreferenceFolderTest {};

}  // namespace

// The loading flag keeps a store from saving what the load itself hands it; it is the loading
// thread's own, so no other thread takes a load elsewhere for its own.
TEST_F(PreferenceThreads, OnlyTheLoadingThreadSeesTheLoad) {
  data.write("com.Qorv.Trommelux.Preferences.txt",
             "V_PROPERTY name='Preference' id='0' value='All:A:1'\n");
  int entries = 0;
  bool loadingSeen = false;
  bool otherThreadSaw = true;
  StepStorage storage([&] {
    ++entries;
    loadingSeen = isLoadingPreferences();
    std::thread other([&] { otherThreadSaw = isLoadingPreferences(); });
    other.join();
  });
  loadPreferences(identity, storage);
  EXPECT_EQ(entries, 1);
  EXPECT_TRUE(loadingSeen);
  EXPECT_FALSE(otherThreadSaw);
  EXPECT_FALSE(isLoadingPreferences());
}

// Another editor saves while one loads: the save waits for the load and is written, instead of
// being dropped because a load runs somewhere in the process.
TEST_F(PreferenceThreads, ASaveOnAnotherThreadDuringALoadIsWritten) {
  data.write("com.Qorv.Trommelux.Preferences.txt",
             "V_PROPERTY name='Preference' id='0' value='AllViews:KeyControl:NO'\n");
  AM_PreferencesView other("Trommelux");
  std::thread saver;
  std::mutex mutex;
  std::condition_variable changed;
  bool saved = false;
  StepStorage loading([&] {
    saver = std::thread([&] {
      other.setPreference("AllViews", "Graphics Gamma", "dark", 0, 1, &identity, true, false);
      std::lock_guard<std::mutex> lock(mutex);
      saved = true;
      changed.notify_all();
    });
    // A save that is dropped comes back at once; one that waits for the load does not.
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return saved; });
  });
  loadPreferences(identity, loading);
  saver.join();
  EXPECT_NE(file().find("AllViews:Graphics Gamma:dark"), std::string::npos) << file();
}

}  // namespace
}  // namespace preference_threads_test_cpp
