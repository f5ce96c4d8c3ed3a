#pragma once
// A timer host driven by its owner's own loop: each tick() is one timer step on the calling
// thread. It stands in for the editor's timer where there is no editor (command-line tools, tests)
// and behaves as the editor's does: every client runs once per step, and clients that answer
// false or are removed during the step are dropped at its end.
//
//   AM_TimerLoop loop;  service.start(...);   // the service adds itself to the loop
//   while (loop.tick() > 0) std::this_thread::sleep_for(25ms);
//
// Thread: [editor], meaning the one thread that ticks it.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "AM_TimerClient.h"

class AM_TimerLoop final : public AM_TimerHost {
 public:
  void addTimerTask(AM_TimerClient* client) override {
    if (std::find(mClients.begin(), mClients.end(), client) == mClients.end())
      mClients.push_back(client);
  }
  void removeTimerTask(AM_TimerClient* client) override {
    if (mInPass)
      mRemoved.push_back(client);
    else
      mClients.erase(std::remove(mClients.begin(), mClients.end(), client), mClients.end());
  }
  // One timer step. Answers how many clients are still registered after it.
  std::size_t tick() {
    mInPass = true;
    const auto clients = mClients;
    for (AM_TimerClient* client : clients)
      if (std::find(mRemoved.begin(), mRemoved.end(), client) == mRemoved.end() &&
          !client->timerTask())
        mRemoved.push_back(client);
    mInPass = false;
    for (AM_TimerClient* client : mRemoved)
      mClients.erase(std::remove(mClients.begin(), mClients.end(), client), mClients.end());
    mRemoved.clear();
    return mClients.size();
  }
  std::size_t clientCount() const { return mClients.size(); }

 private:
  std::vector<AM_TimerClient*> mClients;
  std::vector<AM_TimerClient*> mRemoved;
  bool mInPass = false;
};
