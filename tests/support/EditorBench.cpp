/*
 * Carries out the steps of a test editor that do not depend on its template types. The constructor
 * runs before the derived bench's screen and view interface exist, so it works on the provider
 * alone. open() then receives the finished view manager and interface and keeps plain pointers to
 * them. The other methods go through those pointers, so they need open() first and must not be
 * used after close().
 */
#include "EditorBench.h"

#include <cstring>

#include "AM_RootView.h"
#include "AM_ViewTreeDump.h"
#include "AM_View_Pane.h"

namespace trx_test {

EditorBenchCore::EditorBenchCore(const BenchOptions& options) {
  if (options.registerTypes) options.registerTypes();
  if (options.standIns) mStandIns.emplace();
  // With a null module name the id stays -1, and build receives that -1.
  if (options.module) module = provider.addModule(options.module);
  if (options.build) options.build(provider, module);
}

EditorBenchCore::~EditorBenchCore() = default;

void EditorBenchCore::open(AM_ViewMan* viewMan, AM_View_Interface* viewInterface,
                           const BenchOptions& options) {
  mViewMan = viewMan;
  mViewInterface = viewInterface;
  ProcessDescription description;
  std::strncpy(description.productName, options.product.c_str(),
               sizeof description.productName - 1);
  std::strncpy(description.componentName, options.product.c_str(),
               sizeof description.componentName - 1);
  viewMan->setProcessDescription(description);
  viewMan->setDesignEnabled(options.design);
  viewMan->registerVocabulary();
  editRoot = viewMan->createEditRoot(AM_Rect{0, 0, options.width, options.height});
  editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
  if (options.attach) attach();
}

// Does not delete the view manager; the derived bench owns it and resets it right afterwards.
void EditorBenchCore::close(AM_ViewMan* viewMan) {
  if (viewMan) viewMan->beforeDelete();
  mViewMan = nullptr;
}

void EditorBenchCore::attach() { mViewInterface->attachViewMan(mViewMan); }

void EditorBenchCore::parse(const std::string& text, bool editable) {
  mViewMan->parseSetup(text.c_str(), std::int32_t(text.size()), editable);
}

AM_ViewControl* EditorBenchCore::find(const char* name) {
  return AM_ViewControl::findControlByName(mViewMan->getRoot(), name);
}

AM_RootView* EditorBenchCore::rootView() { return mViewMan->getRootView(); }

std::string EditorBenchCore::dump() { return dumpControlTree(mViewMan->getRoot()); }

}  // namespace trx_test
