#include "AM_IViewParts.h"
class AM_ViewMan;  // a constructor may name it
