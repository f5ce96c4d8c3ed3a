#pragma once
// Functions the library exports under plain C names for an installer or another program that
// loads it: a write-permission test for a folder the user chose, a shortcut reader, two log
// test entries and an empty post-install hook. They share nothing with the plug-in instances
// and never touch the data folder.
//
// Texts come in as NUL-terminated UTF-16. No exception or failed assertion leaves them: each
// body runs under AM_STD::guardedCall, which logs what went wrong and answers a failure.
//
// Thread: [any] for each, except that resolveShortcut answers in a buffer shared by the whole
// process: it must not run on two threads at once, and the caller copies the text before the
// next call.
#include <uchar.h>

#define TRX_EXPORT __attribute__((visibility("default")))

extern "C" {

// Logs "HELLO WORLD!".
TRX_EXPORT void Function1();

// Logs "Log: <text>". A null text is logged as an error.
TRX_EXPORT void Function2(const char16_t* text);

// True when the process may create files in the path's nearest existing folder (the path
// itself, or the first of its parents that exists). False for every failure, unlogged.
TRX_EXPORT bool checkWritePermissions(const char16_t* path);

// The target of a shortcut (a symbolic link) as Windows-1252 text, or an empty text when the
// path is no shortcut or the target does not fit into 259 characters. Logs the request and
// the answer.
TRX_EXPORT const char* resolveShortcut(const char16_t* path);

// Nothing to do after an installation.
TRX_EXPORT void postInstall();
}
