/*
 * An empty base class for others to derive from, including nothing.
 */
#pragma once
class AM_IViewParts {};
