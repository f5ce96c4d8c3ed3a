/*
 * Defines three constant name tables, each one row longer than its count constant; a row holds up
 * to 31 characters and the terminator.
 */
#include "AM_FilterEffectNames.h"

const char filterEffectNames[kFilterEffectCount + 1][32] = {
    "blur",     "hsv",  "gamma", "noise",   "b+c", "turbulence",
    "gradient", "mask", "glow",  "texture", ""};

const char effectParameterNames[kEffectParameterCount + 1][32] = {
    "scale",      "blur",    "contrast",   "brightness", "gamma", "perlinAlpha",
    "perlinBeta", "perlinN", "WorleySeed", "WorleyZoom", ""};

const char geometryValueNames[kGeometryValueCount + 1][32] = {
    "x", "y", "w", "h", "value", "frames", "width", "height", ""};
