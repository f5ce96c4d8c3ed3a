#pragma once
// AM_Listed<T>: every live object of a class T in one process-wide list, newest first. An object
// links itself in when it is made and out when it is destroyed, so that a notice reaches every one
// alive; the editor's watchers of destroyed nodes and controls are kept this way.
//
//   class AM_ViewNodeWatcher : public AM_Listed<AM_ViewNodeWatcher> { ... };
//   for (AM_ViewNodeWatcher* w = AM_ViewNodeWatcher::firstListed(); w; w = w->nextListed()) ...
//
// Thread: [editor]. No lock: all editors of a process run on the host's one user-interface
// thread.

template <class T>
class AM_Listed {
 public:
  AM_Listed(const AM_Listed&) = delete;
  AM_Listed& operator=(const AM_Listed&) = delete;

  static T* firstListed() { return static_cast<T*>(sFirst); }
  T* nextListed() const { return static_cast<T*>(mNext); }

 protected:
  AM_Listed() : mNext(sFirst) {
    if (mNext) mNext->mPrevious = this;
    sFirst = this;
  }
  ~AM_Listed() {
    if (mPrevious)
      mPrevious->mNext = mNext;
    else
      sFirst = mNext;
    if (mNext) mNext->mPrevious = mPrevious;
  }

 private:
  inline static AM_Listed* sFirst = nullptr;
  AM_Listed* mPrevious = nullptr;
  AM_Listed* mNext;
};
