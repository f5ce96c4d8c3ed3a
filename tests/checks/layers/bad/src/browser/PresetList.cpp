#include "AM_ViewMan.h"  // found
