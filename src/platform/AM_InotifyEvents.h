#pragma once
// The inotify watches' shared read: every event that has arrived on a non-blocking inotify
// descriptor, each handed to the visitor with its name (empty when it carries none). Never
// waits. Linux only; used by the folder watcher and the file write watch.
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

namespace AM_Platform {

template <class Visit>
void readInotifyEvents(int descriptor, Visit&& visit) {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t length = ::read(descriptor, buffer, sizeof buffer);
    if (length <= 0) break;  // EAGAIN: nothing more has arrived
    for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= length;) {
      inotify_event raw;
      std::memcpy(&raw, buffer + offset, sizeof raw);
      const char* name = buffer + offset + sizeof(inotify_event);
      offset += ssize_t(sizeof(inotify_event) + raw.len);
      if (offset > length) break;
      visit(raw, std::string_view(name, raw.len > 0 ? ::strnlen(name, raw.len) : 0));
    }
  }
}

}  // namespace AM_Platform
