#include "GuiDriver.h"

#include <cstring>
#include <fstream>

#include "AM_AGG_Context.h"
#include "AM_MemoryContext.h"
#include "AM_OffscreenViewMan.h"
#include "AM_RootView.h"
#include "AM_ViewTreeDump.h"
#include "AM_View_Interface.h"
#include "AM_View_Pane.h"
#include "GuiParameterSource.h"
#include "PngWriter.h"
#include "SetupLine.h"

// The view manager of the driver: offscreen contexts of the chosen back end.
class GuiViewMan final : public AM_OffscreenViewMan {
 public:
  GuiViewMan(AM_View_Interface* viewInterface, AM_Context* screen, bool agg)
      : AM_OffscreenViewMan(viewInterface, screen), mAgg(agg) {}
  AM_Context* createOffscreenContext(std::int32_t width, std::int32_t height) override {
    if (!mAgg) return AM_OffscreenViewMan::createOffscreenContext(width, height);
    return new AM_AGG_Context(width > 0 ? width : 0, height > 0 ? height : 0);
  }

 private:
  bool mAgg;
};

// The format layer's part for the driver: the source's values and setter.
class GuiViewInterface final : public AM_View_Interface {
 public:
  explicit GuiViewInterface(GuiParameterSource* source) : mSource(source) {}
  AM_IParameterProvider* getAudioMan() override { return mSource; }
  void attachViewMan(AM_ViewMan* viewMan) override {
    if (mSource) copyModuleTable(*mSource);
    AM_View_Interface::attachViewMan(viewMan);
  }
  void* getParameterValuePointer(std::int32_t index) override {
    return mSource ? mSource->valuePointer(index) : nullptr;
  }
  void view_setParameter(std::int32_t index, void* value) override {
    if (mSource) mSource->setValueFrom(index, value);
    AM_View_Interface::view_setParameter(index, value);
  }
  float getParameterCurve(std::int32_t index) override {
    return mSource ? mSource->curve(index) : 0.5f;
  }

 private:
  GuiParameterSource* mSource;
};

GuiDriver::GuiDriver(const GuiOptions& options) : mOptions(options) {}

GuiDriver::~GuiDriver() {
  if (mViewMan) mViewMan->beforeDelete();
  mViewMan.reset();
  mInterface.reset();
  mSource.reset();
}

bool GuiDriver::setUp(std::string& error) {
  if (!mOptions.paramsFile.empty()) {
    mSource = GuiParamsFile::read(mOptions.paramsFile, error);
    if (!mSource) return false;
  } else if (mOptions.engine) {
    mSource = std::make_unique<GuiEngineSource>();
  }
  if (mOptions.agg) {
    auto screen = std::make_unique<AM_AGG_Context>();
    screen->resize(mOptions.width, mOptions.height);
    mScreen = std::move(screen);
  } else {
    mScreen = std::make_unique<AM_MemoryContext>(mOptions.width, mOptions.height);
  }
  mInterface = std::make_unique<GuiViewInterface>(mSource.get());
  mViewMan = std::make_unique<GuiViewMan>(mInterface.get(), mScreen.get(), mOptions.agg);
  ProcessDescription description;
  if (mSource) {
    description = mSource->processDescription();
  } else {
    std::strcpy(description.displayName, "Trommelux");
    std::strcpy(description.componentName, "Trommelux");
    std::strcpy(description.productName, "Trommelux");
  }
  mViewMan->setProcessDescription(description);
  if (!mOptions.dataDir.empty()) {
    const std::filesystem::path data = mOptions.dataDir;
    mViewMan->setPath(AM_ViewMan::kPathScripts, data / "Scripts");
    mViewMan->setPath(AM_ViewMan::kPathImages, data / "Images");
    mViewMan->setPath(AM_ViewMan::kPathFonts, data / "Fonts");
    AM_AGG_Context::setFontsFolder((data / "Fonts").string());
  }
  mViewMan->registerVocabulary();
  AM_View_Pane* editRoot =
      mViewMan->createEditRoot(AM_Rect{0.0f, 0.0f, float(mOptions.width), float(mOptions.height)});
  editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
  return true;
}

bool GuiDriver::load(const std::filesystem::path& file, const char* parentName,
                     std::string& error) {
  std::ifstream probe(file, std::ios::binary);
  if (!probe || std::filesystem::is_directory(file)) {
    error = file.string() + ": cannot be read";
    return false;
  }
  mViewMan->loadSetup(file, 0, parentName);
  // As after the editor's own loading: the whole tree shown by its layers, nothing editable.
  if (AM_ViewControl* root = mViewMan->getRoot()) {
    root->setVisible(true, AM_ViewControl::kAllLayers, false);
    root->setEditable(false);
  }
  return true;
}

bool GuiDriver::writePng(const std::filesystem::path& file, std::string& error) {
  AM_Context& screen = *mScreen;
  screen.resize(mOptions.width, mOptions.height);
  screen.clear();
  screen.setOrigin(0.0f, 0.0f);
  const AM_Rect all{0.0f, 0.0f, float(mOptions.width), float(mOptions.height)};
  screen.setClip(all);
  if (AM_ViewControl* root = mViewMan->getRoot()) {
    AM_Rect bounds;
    root->copyBounds(bounds);
    root->drawInRect(&screen, bounds, true, true, true);
  }
  std::string reason;
  if (!::writePng(screen, file, reason)) {
    error = file.string() + ": " + reason;
    return false;
  }
  return true;
}

bool GuiDriver::writeTree(const std::filesystem::path& file, std::string& error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << dumpControlTree(mViewMan->getRoot());
  out.close();
  if (!out) {
    error = file.string() + ": cannot be written";
    return false;
  }
  return true;
}

AM_ViewControl* GuiDriver::findControl(const char* name, std::string& error) {
  AM_ViewControl* control = AM_ViewControl::findControlByName(mViewMan->getRoot(), name);
  if (!control) error = std::string("no control named ") + name;
  return control;
}

bool GuiDriver::runScript(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in || std::filesystem::is_directory(file)) {
    error = file.string() + ": cannot be read";
    return false;
  }
  const std::filesystem::path folder = file.parent_path();
  auto resolve = [&](const char* name) {
    const std::filesystem::path path(name);
    return path.is_absolute() ? path : folder / path;
  };
  std::string text;
  std::int32_t lineNumber = 0;
  while (std::getline(in, text)) {
    ++lineNumber;
    SetupLine line;
    std::int32_t position = 0;
    line.tokenize(position, text.c_str(), std::int32_t(text.size()));
    const std::int32_t count = line.tokenCount();
    const std::string command = line.token(0);
    if (command.empty()) continue;
    auto fail = [&](const std::string& what) {
      error = file.string() + " line " + std::to_string(lineNumber) + ": " + what;
      return false;
    };
    auto argument = [&](std::int32_t i) { return i < count ? line.token(i) : ""; };
    if (command == "load") {
      if (!*argument(1)) return fail("load FILE [PARENT]");
      const char* parent = *argument(2) ? argument(2) : nullptr;
      if (!load(resolve(argument(1)), parent, error)) return fail(error);
    } else if (command == "layer") {
      char* end = nullptr;
      const long index = std::strtol(argument(2), &end, 10);
      if (!*argument(1) || !*argument(2) || *end) return fail("layer NAME INDEX");
      AM_ViewControl* control = findControl(argument(1), error);
      if (!control) return fail(error);
      control->selectLayer(std::int32_t(index));
    } else if (command == "show" || command == "hide") {
      if (!*argument(1)) return fail(command + " NAME");
      AM_ViewControl* control = findControl(argument(1), error);
      if (!control) return fail(error);
      control->setVisible(command == "show", AM_ViewControl::kAllLayers, false);
    } else if (command == "png") {
      if (!*argument(1)) return fail("png FILE");
      if (!writePng(resolve(argument(1)), error)) return fail(error);
    } else if (command == "tree") {
      if (!*argument(1)) return fail("tree FILE");
      if (!writeTree(resolve(argument(1)), error)) return fail(error);
    } else {
      return fail("unknown command " + command);
    }
  }
  return true;
}

int GuiDriver::run(std::string& error) {
  if (!setUp(error)) return 2;
  if (!mOptions.setupFile.empty() && !load(mOptions.setupFile, nullptr, error)) return 2;
  if (!mOptions.scriptFile.empty() && !runScript(mOptions.scriptFile, error)) return 2;
  if (!mOptions.pngFile.empty() && !writePng(mOptions.pngFile, error)) return 2;
  if (!mOptions.treeFile.empty() && !writeTree(mOptions.treeFile, error)) return 2;
  return 0;
}
