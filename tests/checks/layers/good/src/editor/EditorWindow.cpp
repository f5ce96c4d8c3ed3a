#include "AM_ViewMan.h"  // the editor floor owns the whole view manager
