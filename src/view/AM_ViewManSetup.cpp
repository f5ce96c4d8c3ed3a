// The view manager's side of reading GUI descriptions: the reader (AM_ViewSetupReader) reads the
// lines and bounds the files; the view manager answers what the reader asks (AM_ViewManReaderHost
// below), chooses the main setup when no file is named, shows the fallback page and makes the
// tree visible after a file was read.
#include <algorithm>
#include <cstring>
#include <string>

#include "AM_ColourSetup.h"
#include "AM_DebugLog.h"
#include "AM_GraphicSetup.h"
#include "AM_RootView.h"
#include "AM_ViewMan.h"
#include "SetupLine.h"

// The reader's calls into the view manager; one is made where a parse or a load starts. Every
// call that a platform subclass may replace goes through the view manager's virtual operation.
class AM_ViewManReaderHost final : public AM_ViewSetupReader::Host {
 public:
  // Keeps a reference and owns nothing, so a host must not outlive its view manager. parseSetup()
  // and loadSetup() each make one on the stack for a single call.
  explicit AM_ViewManReaderHost(AM_ViewMan& viewMan) : v(viewMan) {}

  AM_ViewControl* setupRoot() override { return v.mRoot; }
  AM_ViewControl* createSetupControl(const char* type, const AM_Rect* bounds) override {
    return v.createControl(type, bounds);
  }
  // Compares the manager by address, so a control that belongs to another editor's view manager is
  // not taken for one of this tree.
  bool isOwnControl(const AM_ViewControl& control) override { return control.getViewMan() == &v; }
  void setControlProperty(AM_ViewControl& control, const char* name, std::int32_t id,
                          const char* value) override {
    control.setProperty(name, id, value);
  }
  void connectControlParameter(AM_ViewControl& control, const char* port, const char* module,
                               const char* parameter, const char* valueString) override {
    control.connectParameter(port, module, parameter, valueString);
  }
  void connectListener(AM_ViewControl& listener, const char* port, AM_ViewControl& source,
                       const char* sourcePort) override {
    // A missing port name becomes -1 and a missing source port becomes null; the connection is
    // made only when both ends were found, and is otherwise dropped silently.
    const std::int32_t index = port ? listener.getPortIndexByName(port) : -1;
    ParameterPort* target = sourcePort ? source.getPortByName(sourcePort) : nullptr;
    if (index >= 0 && target) listener.listenToPort(index, target);
  }
  void readGraphicLine(SetupLine& line, bool notWrittenBack) override {
    // Passes the current skin variant along, which is why loadTheme() and loadScript() set it
    // before the file is read.
    readGraphicSetupLine(v, line, notWrittenBack, v.mSkins.variant());
  }
  void readColourLine(SetupLine& line, bool notWrittenBack) override {
    readColourSetupLine(v, line, notWrittenBack);
  }
  void setDefault(const char* type, const char* property, const char* value,
                  std::int32_t id) override {
    // Defaults from a GUI description are stored with kind 2, and the bool false keeps each line
    // from causing a save.
    v.setPreference(type, property, value, id, 2, false);
  }
  void readViewProperty(const char* name, std::int32_t id, const char* value) override {
    v.readViewProperty(name, id, value);
  }
  void broadcastDotLine(SetupLine& line, std::int32_t tokenCount) override {
    v.broadcastDotLine(line, tokenCount);
  }
  void includeScript(const char* name) override { v.loadScript(name); }
  void addAlternative(const char* fileName, const char* name) override {
    v.addAlternative(fileName, name, 0, 0);
  }
  // Returns false only for an unknown name. True means the theme was found and its load started,
  // not that the file could be read.
  bool loadTheme(const char* name) override {
    const AM_ViewAlternative* alternative = v.findAlternative(name);
    if (!alternative) return false;
    // Set before loading, since the graphic lines of the theme are read with this variant.
    v.mSkins.setVariant(alternative->skinVariant);
    // Copies: loading may add alternatives, which moves the list.
    const std::filesystem::path path = alternative->path;
    // A theme with a variant has its own file and is loaded from its path, not editable. Variant 0
    // goes through loadScript(), which resolves the name in the Scripts folder and refuses names
    // that lead out of it.
    if (v.mSkins.variant() != 0)
      v.loadSetup(path, 0, nullptr);
    else
      v.loadScript(path.string().c_str());
    return true;
  }
  bool isAlternativeFile(const std::filesystem::path& path) override {
    return v.alternativeOfFile(path) != nullptr;
  }
  void parseFileText(const char* text, std::int32_t length, bool editable) override {
    v.parseSetup(text, length, editable);
  }
  void showFallbackPage(const char* message) override { v.createFallbackPane(message, false); }
  // The message is passed as an argument, not as the format, so a percent sign in a file name is
  // printed as it is.
  void report(const std::string& message) override { AM_STD::debugPrintf("%s", message.c_str()); }

 private:
  AM_ViewMan& v;
};

// Files come back here through the host's parseFileText(), so text from memory and text from a
// file take the same way into the reader.
void AM_ViewMan::parseSetup(const char* text, std::int32_t length, bool editable) {
  AM_ViewManReaderHost host(*this);
  mReader.parse(host, text, length, editable);
}

// Reads one description file into the tree. An empty path together with editable -1 asks for the
// main setup, which is then loaded as editable; if none is set, the fallback page appears instead.
// In the other cases any nonzero editable counts as true.
void AM_ViewMan::loadSetup(const std::filesystem::path& pathIn, std::int32_t editable,
                           const char* parentName) {
  mDrawing.resetOverlaySuspensions();
  std::filesystem::path path = pathIn;
  if (path.empty() && editable == -1) {
    const std::optional<std::filesystem::path> main = getPath(kPathMainSetup);
    editable = 1;
    if (!main) {
      AM_STD::debugPrintf("ERROR(AM_ViewMan::loadSetup): view setup path invalid.");
      createFallbackPane("Installation Issue: No GUI resources", false);
      return;
    }
    path = *main;
  }
  AM_ViewManReaderHost host(*this);
  // The root is shown only after a successful read, so a failed one leaves its visibility
  // unchanged.
  if (mReader.readFile(host, path, editable != 0, parentName) && mRootView)
    mRootView->setVisible(true, AM_ViewControl::kAllLayers, false);
}

// Parses text from memory, with parentName put in for the placeholder. Without a parent the text
// is parsed as it stands; with a parent but no placeholder in the text, nothing is parsed.
void AM_ViewMan::parseSetupWithPlaceholder(const char* text, bool editable,
                                           const char* parentName) {
  if (!text) return;
  // The replacement works in place, so it is done on a copy and the caller's text stays untouched.
  std::string copy(text);
  if (parentName && !AM_ViewSetupReader::replacePlaceholders(copy, parentName)) {
    AM_STD::debugPrintf("'*placeholder*' not found but parent set in loadSetup!");
    return;
  }
  // The reader takes a 32-bit length, so the size is capped before the cast: 3,000,000,000 bytes
  // would become 2,147,483,647 instead of a negative number.
  parseSetup(copy.c_str(), std::int32_t(std::min<std::size_t>(copy.size(), 0x7FFFFFFF)), editable);
}

// Passes 1 or 0 for editable, never -1, so loadSetup() does not turn to the main setup here. A
// missing inject path is logged and leaves the tree as it is.
void AM_ViewMan::injectSetup(bool editable, const char* parentName) {
  const std::optional<std::filesystem::path> inject = getPath(kPathInject);
  if (!inject) {
    AM_STD::debugPrintf("ERROR(AM_ViewMan::injectSetup): could not load inject file.");
    return;
  }
  loadSetup(*inject, editable ? 1 : 0, parentName);
}
