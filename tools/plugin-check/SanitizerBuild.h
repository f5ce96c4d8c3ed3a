// TRX_CHECK_ASAN / TRX_CHECK_TSAN: 1 when this file is compiled with the address or the thread
// sanitizer. GCC says so with __SANITIZE_ADDRESS__ / __SANITIZE_THREAD__, clang before 17 only
// through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TRX_CHECK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRX_CHECK_ASAN 1
#endif
#endif
#ifndef TRX_CHECK_ASAN
#define TRX_CHECK_ASAN 0
#endif

#if defined(__SANITIZE_THREAD__)
#define TRX_CHECK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TRX_CHECK_TSAN 1
#endif
#endif
#ifndef TRX_CHECK_TSAN
#define TRX_CHECK_TSAN 0
#endif
