#pragma once
#include "AM_ViewMan.h"  // found
