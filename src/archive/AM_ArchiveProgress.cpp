/*
 * Appends and copies out job messages under one mutex, so the worker and the editor can overlap.
 */
#include "AM_ArchiveProgress.h"

namespace AM_FileArchive {

SharedProgress::SharedProgress() : mMessages(1) {}

void SharedProgress::addMessage(const std::string& text) {
  std::lock_guard<std::mutex> lock(mMessagesLock);
  // The constructor's empty string keeps back() valid; adding A, A, B leaves "", A, B.
  if (mMessages.back() != text) mMessages.push_back(text);
}

std::string SharedProgress::currentMessage() const {
  std::lock_guard<std::mutex> lock(mMessagesLock);
  return mMessages.back();
}

std::vector<std::string> SharedProgress::messages() const {
  std::lock_guard<std::mutex> lock(mMessagesLock);
  return mMessages;
}

}  // namespace AM_FileArchive
