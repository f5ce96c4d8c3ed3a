#pragma once
// The boundary guard of every entry point a host, a C caller or the audio thread reaches.
//
// Framework code reports broken conditions by throwing: assertions and the formatter throw a
// const char*, newer code throws std::exception subclasses. None of these may cross a C ABI
// entry point or leave the audio thread's render call, so each such entry wraps its body:
//
//   return AM_STD::guardedCall("VST2 dispatcher", [&] { return dispatch(...); }, 0);
//
// The guard catches everything, logs "ERROR <where>: <text>" and returns the fallback.
// Thread: [any]; logging makes it unsuitable only for the steady state of the audio thread,
// where it runs only when something already went wrong.
#include <exception>
#include <utility>

#include "AM_DebugLog.h"

namespace AM_STD {

template <class F, class R>
R guardedCall(const char* where, F&& body, R fallback) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (const char* text) {
    debugPrintf("ERROR %s: %s", where, text);
  } catch (const std::exception& e) {
    debugPrintf("ERROR %s: %s", where, e.what());
  } catch (...) {
    debugPrintf("ERROR %s: unknown exception", where);
  }
  return fallback;
}

// For bodies without a result: true when the body ran through.
template <class F>
bool guardedRun(const char* where, F&& body) noexcept {
  return guardedCall(
      where,
      [&] {
        std::forward<F>(body)();
        return true;
      },
      false);
}

}  // namespace AM_STD
