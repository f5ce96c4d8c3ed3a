// The product's side of its AAX plug-in library: when the library is loaded, the wrapper learns
// the product's definition table and makes Trommelux_AudioMan engines. Built into the library
// only (trx_add_aax_bundle), not into the wrapper's static library.
#include "AM_AAX_Parameters.h"
#include "Trommelux_AudioMan.h"

namespace {

// GCC 12 takes the engine's destroying operator delete for a mismatch with operator new when it
// sees both in one function.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
AM_AudioMan* makeProductEngine(std::uint32_t pluginId) { return new Trommelux_AudioMan(pluginId); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

struct InstallProduct {
  InstallProduct() {
    Trommelux::installDefinitionTable();
    AM_AAX_Parameters::setEngineFactory(&makeProductEngine);
  }
} gInstallProduct;

}  // namespace
