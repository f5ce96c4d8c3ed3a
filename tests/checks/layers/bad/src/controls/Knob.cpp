#include "AM_IViewParts.h"
#include "AM_ViewMan.h"  // found
