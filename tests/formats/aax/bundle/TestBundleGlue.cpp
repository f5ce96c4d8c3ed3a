// The product glue of the test bundle: the AAX plug-in library built the way the product's is,
// with the test product's definition table and engine factory in place of the product's.
#include "AAXTestProduct.h"
#include "AM_AAX_Parameters.h"

namespace {

struct InstallTestProduct {
  InstallTestProduct() {
    AM_PluginDefinitions::install(trx_test::aaxDefinitionTable());
    AM_AAX_Parameters::setEngineFactory(&trx_test::makeAAXTestProduct);
  }
} gInstall;

}  // namespace
