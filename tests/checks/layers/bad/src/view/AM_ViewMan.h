/*
 * An empty class that builds on the view parts it includes.
 */
#pragma once
#include "AM_IViewParts.h"
class AM_ViewMan : public AM_IViewParts {};
