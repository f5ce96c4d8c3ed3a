#pragma once
// The editor's timer interface: work that must run on the editor's thread registers a client
// with the editor's timer host, whose timer step (every 25 ms and after each mouse-up) calls
// every client once. A client answers false when it has nothing more to do; the host then
// drops it after the pass.
//
//   class Poller : public AM_TimerClient { bool timerTask() override { return poll(); } };
//   host.addTimerTask(&poller);
//
// The editor's view manager is the host in the plug-in; tools and tests drive their own hosts.
// Thread: [editor] for every call: clients run on the host's thread only.
class AM_TimerClient {
 public:
  virtual ~AM_TimerClient() = default;
  // [editor] One timer step. False: remove me after this pass.
  virtual bool timerTask() = 0;
};

class AM_TimerHost {
 public:
  virtual ~AM_TimerHost() = default;
  // [editor] Adds a client once (a client already added is not added twice). Not owned.
  virtual void addTimerTask(AM_TimerClient* client) = 0;
  // [editor] Removes a client; during a pass the removal takes effect at its end.
  virtual void removeTimerTask(AM_TimerClient* client) = 0;
};
