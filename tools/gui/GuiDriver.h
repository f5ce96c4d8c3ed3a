#pragma once
// GuiDriver: the editor without a window, as trommelux-gui runs it. It builds a view manager over
// an offscreen drawing context (the memory context for pixel-exact pictures, or the AGG context
// with FreeType text), a parameter provider (a --params file, the product engine, or none), the
// top objects as the editor builds them (the edit root pane "editRootControl" with the root view
// "root"), loads a GUI description, runs a script of commands and writes a picture, a tree dump
// and the log.
//
//   GuiOptions options;
//   options.setupFile = "panel.txt";
//   options.pngFile = "panel.png";
//   GuiDriver driver(options);
//   std::string error;
//   if (driver.run(error) != 0) fprintf(stderr, "%s\n", error.c_str());
//
// Script commands, one per line, tokenised like GUI description lines (paths relative to the
// script's folder):
//
//   load FILE [PARENT]     loadSetup of the file, with every "*placeholder*" replaced by PARENT
//   layer NAME INDEX       the control's selectLayer
//   show NAME / hide NAME  the control's setVisible on all layers
//   png FILE / tree FILE   the picture or the tree dump at that moment
//
// Thread: one thread (the editor thread's role).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class AM_Context;
class AM_ViewControl;
class GuiParameterSource;
class GuiViewInterface;
class GuiViewMan;

struct GuiOptions {
  bool agg = true;  // else the memory context
  std::string paramsFile;
  bool engine = false;
  std::string dataDir;
  std::string setupFile;
  std::int32_t width = 1200;
  std::int32_t height = 600;
  std::string scriptFile;
  std::string pngFile;
  std::string treeFile;
};

class GuiDriver {
 public:
  explicit GuiDriver(const GuiOptions& options);
  ~GuiDriver();
  GuiDriver(const GuiDriver&) = delete;
  GuiDriver& operator=(const GuiDriver&) = delete;

  // Everything the options ask for, in order. 0, or 2 with a message for a file that cannot be
  // read or written or a wrong script line.
  int run(std::string& error);

  bool load(const std::filesystem::path& file, const char* parentName, std::string& error);
  bool writePng(const std::filesystem::path& file, std::string& error);
  bool writeTree(const std::filesystem::path& file, std::string& error);
  bool runScript(const std::filesystem::path& file, std::string& error);
  GuiViewMan* viewMan() const { return mViewMan.get(); }

 private:
  bool setUp(std::string& error);
  AM_ViewControl* findControl(const char* name, std::string& error);

  GuiOptions mOptions;
  std::unique_ptr<GuiParameterSource> mSource;
  std::unique_ptr<GuiViewInterface> mInterface;
  std::unique_ptr<AM_Context> mScreen;
  std::unique_ptr<GuiViewMan> mViewMan;
};
