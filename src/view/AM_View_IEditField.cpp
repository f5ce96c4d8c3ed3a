#include "AM_View_IEditField.h"

namespace {
AM_View_ClientWatcher* gFirstWatcher = nullptr;
}

AM_View_ClientWatcher::AM_View_ClientWatcher() : mNext(gFirstWatcher) {
  if (mNext) mNext->mPrevious = this;
  gFirstWatcher = this;
}

AM_View_ClientWatcher::~AM_View_ClientWatcher() {
  if (mPrevious)
    mPrevious->mNext = mNext;
  else
    gFirstWatcher = mNext;
  if (mNext) mNext->mPrevious = mPrevious;
}

void AM_View_ClientWatcher::controlGone(const AM_ViewControl* control) {
  for (AM_View_ClientWatcher* w = gFirstWatcher; w; w = w->mNext) w->clientGone(control);
}
