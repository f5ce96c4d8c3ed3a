#pragma once
// A process-wide table of objects that all instances of one product share (the preference
// stores): found by product name, counted by reference, limited in number. The last release
// deletes the object.
//
//   static AM_SharedRegistry<Store> table(32);
//   Store* s = table.acquire(name, [&] { return new Store(name); }, onFound, onFull);
//   ...
//   table.release(s);
//
// T answers productName(). Thread: [any]; make and the callbacks run under the table's lock, the
// deletion of the last release outside it.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

template <class T>
class AM_SharedRegistry {
 public:
  explicit AM_SharedRegistry(std::int32_t limit) : mLimit(limit) {}
  AM_SharedRegistry(const AM_SharedRegistry&) = delete;
  AM_SharedRegistry& operator=(const AM_SharedRegistry&) = delete;

  // The object of that name with one more reference (onFound() is called), or a new one from
  // make() when the table has room; otherwise onFull() is called and null answered.
  template <class Make, class OnFound, class OnFull>
  T* acquire(const char* name, Make&& make, OnFound&& onFound, OnFull&& onFull) {
    std::lock_guard<std::mutex> guard(mLock);
    for (Entry& entry : mEntries) {
      if (std::strcmp(entry.object->productName(), name) == 0) {
        ++entry.references;
        onFound();
        return entry.object;
      }
    }
    if (std::int32_t(mEntries.size()) >= mLimit) {
      onFull();
      return nullptr;
    }
    T* created = make();
    if (created) mEntries.push_back({created, 1});
    return created;
  }

  // Drops a reference; the last one deletes the object.
  void release(T* object) {
    if (!object) return;
    T* doomed = nullptr;
    {
      std::lock_guard<std::mutex> guard(mLock);
      for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
        if (it->object != object) continue;
        if (--it->references == 0) {
          doomed = object;
          mEntries.erase(it);
        }
        break;
      }
    }
    delete doomed;
  }

 private:
  struct Entry {
    T* object;
    std::int32_t references;
  };
  std::mutex mLock;
  std::vector<Entry> mEntries;
  std::int32_t mLimit;
};
