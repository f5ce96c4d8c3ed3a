#include "view/AM_ViewMan.h"  // found
