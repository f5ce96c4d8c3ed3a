#pragma once
// The entry points an AAX host finds in the plug-in library (the only symbols it exports, with
// getPlugName): start-up and shut-down, registration of the library's effects into the host's
// collection, the unload question and the interface version.
//
// Thread: [host], on the thread that loads the library.
#include <cstdint>

#include "AAX_Descriptions.h"
#include "AAX_Types.h"

#define AM_AAX_EXPORT extern "C" __attribute__((visibility("default")))

// The version of the interface layer the library was built against.
inline constexpr std::uint64_t AM_AAX_LAYER_VERSION = 1;

AM_AAX_EXPORT AAX_Result ACFStartup();
AM_AAX_EXPORT AAX_Result ACFShutdown();
// Describes the library's effects into the host's collection (GetEffectDescriptions).
AM_AAX_EXPORT AAX_Result ACFRegisterPlugin(AAX_Collection* collection);
// The library registers no components beyond its effects and makes no objects outside their
// create callbacks: both answer -20004 and leave their outputs null.
AM_AAX_EXPORT AAX_Result ACFRegisterComponent(void** component);
AM_AAX_EXPORT AAX_Result ACFGetClassFactory(std::uint32_t classId, void** factory);
// 0 when no instance of the library lives any more, else 1.
AM_AAX_EXPORT AAX_Result ACFCanUnloadNow();
AM_AAX_EXPORT AAX_Result ACFGetSDKVersion(std::uint64_t* version);
