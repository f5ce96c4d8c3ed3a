/*
 * Passes a control's destruction on to every listed watcher in turn.
 */
#include "AM_View_IEditField.h"

void AM_View_ClientWatcher::controlGone(const AM_ViewControl* control) {
  for (AM_View_ClientWatcher* w = firstListed(); w; w = w->nextListed()) w->clientGone(control);
}
