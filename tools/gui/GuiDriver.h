#pragma once
// GuiDriver: the editor without a window, as trommelux-gui runs it. It builds a view manager over
// an offscreen drawing context (the memory context for pixel-exact pictures, or the AGG context
// with FreeType text), a parameter provider (a --params file, the product engine, or none), the
// top objects as the editor builds them (the edit root pane "editRootControl" with the root view
// "root"), loads a GUI description, runs a script of commands and writes a picture, a tree dump,
// a trace of the calls that leave the editor (GuiTrace.h) and the log.
//
// With a data folder (--data) the editor starts as in a host: initialize reads the main setup of
// the Scripts folder (or shows the message page), the user's themes and preferences. The
// preferences are kept in a temporary data folder's "Support" folder that is removed at the end,
// or in the folder --support names. Its "Presets" list is then the product's (ModulePresetList) on
// the preset library of the data folder; without one a fake list stands in (GuiPresetList.h).
//
// Pop-up menus: a menu no "menu" line answered before it opened stays open as the editor's own
// pop-up (AM_EditorMenu) at the last press and shows in the picture at its place, a submenu in
// place of its parent level as the editor shows it. While it is open it holds the pointer and
// the keys as its window would: a release on a row chooses it (a submenu's row opens that
// level), moves highlight rows, the wheel scrolls a level taller than the picture, a press
// outside it or Escape closes it with no choice; "menu" answers it by the item's text or path.
// A menu shown with an initial item opens with that item's row hovered under the press (the log
// says "menu initial N PATH"), the picture standing for the screen.
//
// With GuiOptions::aggViewMan (--viewman agg) the view manager is the editor's own (AGG, no
// window): its pop-ups open offscreen, "menu" given while one is open clicks the chosen item's
// row (a submenu's row first), and "text", "enter" and "escape" act on its edit field or text
// box as typed keys.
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
//   png FILE / tree FILE   the picture (the dirty regions drawn first) or the tree dump
//   tick [N]               N timer steps (1 without N)
//   waitjobs               timer steps, 25 ms apart, until the sound-set job a drop or paste
//                          started (with --data) has ended and the library is ready again, at
//                          most 60 s; the trace gets "jobs done" or "jobs still running"
//   set MODULE:PARAM VALUE an engine-side change, delivered to the editor as a format layer does
//   chunk MODULE:PARAM HEXBYTES|@FILE  a chunk parameter's bytes set as the engine sets them
//                          (hex pairs, or a file's bytes; zero-filled to the chunk's size, more
//                          bytes than that are an error), delivered to the editor
//   control NAME [PORT] VALUE  the control's setValue (PORT: an index or a port name; 0)
//   intercom ADDRESSEES SUBJECT [BODY]  a message of the engine to the editor, queued
//   pref SECTION KEY VALUE [NAME ...]  a preference set (and its listeners told); the names
//                          become the values the preferences page offers for it (without
//                          names: the product's own list for a preference it knows)
//   scale S                the interface scale
//   progress TEXT PERCENT INDEX COUNT [done]  a sound-set job's progress as its worker reports
//                          it; the first report of a job (or one after a finished job) hands
//                          the job to the information lines (message 62)
//   scanhold FRACTION      the "Presets" list's library (with --data) rescans its presets and
//                          is held at the first progress it publishes at or past FRACTION, so
//                          that the browser's indicator shows the scan under way; the log says
//                          "scan held at P"; scanrelease lets it go on and waits for its end
//   focus                  the editor gets the keyboard focus: the "Presets" list (with --data,
//                          the product's on the real library) looks for other processes' changes
//   folders FILE           that list's current preset, shown and selected folder, library status
//                          and folder tree (tree paths, "open", counts) written to the file
//   loadpreset PATH        the "Presets" list loads the preset file (with --data, the
//                          product's list and readers: the state goes to setStateInfo, and
//                          with --engine the engine reads it as the plug-ins' do); the
//                          trace and the log get "preset loaded PATH" or "preset not loaded
//                          PATH"
//   next / previous        that list loads its next (previous) preset, on into the folders
//                          after (before) the one on show, once a running scan has ended; the
//                          trace gets "next INDEX FILE FOLDER" ("previous ..."): the index the
//                          list answered (-1: a wrap or nothing loaded), the current preset's
//                          file name and the folder on show
//   dropfolder SOURCE TARGET  that list's folder at the tree path SOURCE dragged out as a folder
//                          and dropped on the folder at TARGET ("\\" the root) through the
//                          list's drop: the trace gets the feedback, the dialogs, "drop taken"
//                          or "drop refused" and a line "wrote PATH" per written path
//   answer TEXT            the button the next dialog box gets (by its text); every box is
//                          traced ("dialog CAPTION | TEXT | BUTTONS -> ANSWER"), one without an
//                          answer is closed, an answer that names no button ends the script
//   presets FOLDER         the fake "Presets" list's current folder (its ".qvp" files are the
//                          folder's presets, by name)
//   library STATUS [IDENTITY]  the fake list's library status (6: ready) and the identity text
//                          its drags name
//   dragfiles X Y PATH... [EFFECTS] [from IDENTITY]  files dragged into the editor at X Y: the
//                          source allows the EFFECTS bits (1 copy, 2 move, 4 link; 1 without)
//                          and names its identity; the trace gets the feedback ("dragfeedback
//                          KIND TEXT", "%1" replaced)
//   dragover X Y [MODS]    the drag moves (MODS held), feedback traced
//   drop X Y               the drop there ("drop taken" or "drop refused"); the drag ends
//   clock MS               advances the information lines' clock (it starts at 0 once a
//                          progress or clock command ran) by MS milliseconds
//   down X Y [MODS]        a mouse-down at window coordinates (MODS: shift, context, ctrl, alt
//                          joined by "+", or the modifier word 0-15)
//   drag X Y / up X Y      a drag of the held button / its release (a timer step follows it)
//   click X Y [MODS]       down and up at one point
//   dblclick X Y [MODS]    a double click
//   move X Y               a mouse move without a button
//   wheel X Y DELTA [MODS] a wheel event (DELTA -1 or +1 per notch); over an open pop-up
//                          menu it scrolls the menu
//   lost                   the window loses the pointer (its grab broke, it was hidden): the
//                          press and the wheel gesture end without a release
//   close                  the editor closes as a host closes it, in the middle of whatever
//                          runs; no command may follow, nor a picture or tree at the end
//   key KEY [MODS]         a key: one character, or its code (8 backspace, 9 tab, 13 Enter,
//                          27 escape, 28 left, 29 right, 30 up, 31 down)
//   save                   writes the GUI back over the setup loaded last (design mode: what
//                          was loaded editable); a failure ends the script
//   text STRING            the text of the open text entry (cut to its length)
//   enter / escape         ends the open text entry: committed / cancelled
//   clipboard TEXT         the clipboard's text (the editor reads and writes it)
//   menu CHOICE            answers the open pop-up menu, else the next one: an item path
//                          "Parameters/OSC1/Cutoff", a unique prefix of an item's text, #N (the
//                          item index) or none; the log lists the items of every menu shown
//                          ("menu N PATH") and the choice ("menu chosen N PATH"); without an
//                          answer a menu stays open (above)
//   play NOTES SECONDS [FILE]  with --engine: the engine renders the note list (the render
//                          host's form, "0:69:100:0.5,...") and SECONDS after it, the editor's
//                          timer step running after every 25 ms of audio; FILE gets the left
//                          output as raw little-endian 32-bit floats at the engine's rate
//   pushed                 with the AGG context: what the drawing pushed to the window since the
//                          start or the last "pushed", traced as "pushed COUNT PIXELS" and, when
//                          COUNT is not 0, " within X Y W H" (the box round them, window pixels)
//
// With --design (GuiOptions::design) the process description's design byte is set: setups load
// editable and the editor is in edit mode.
//
// Thread: one thread (the editor thread's role).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AM_ArchiveProgress.h"
#include "AM_GraphicsTypes.h"
#include "AM_PluginLocation.h"
#include "AM_PopupWindow.h"

class AM_Context;
namespace AM_DragDrop {
class Session;
}
class AM_ViewControl;
class AM_ViewMan;
struct ParameterInfo;
class GuiAggViewMan;
struct GuiAnswers;
struct GuiScanHold;
class GuiDialogs;
class GuiEngineSource;
class GuiParameterSource;
class GuiPushRecorder;
class GuiTrace;
class GuiTracingOpener;
class GuiViewInterface;
class GuiViewMan;

struct GuiOptions {
  bool agg = true;  // else the memory context
  // The editor's own view manager (AGG, its pop-ups and edit fields drawn) instead of the
  // offscreen one.
  bool aggViewMan = false;
  std::string paramsFile;
  bool engine = false;
  bool design = false;
  std::string dataDir;
  std::string supportDir;
  // With dataDir: the folder the editor's plug-in folder is made in, kept at the end (without
  // it a temporary folder that is removed at exit).
  std::string rootDir;
  std::string traceFile;
  std::string setupFile;
  std::int32_t width = 1200;
  std::int32_t height = 600;
  std::string scriptFile;
  std::string pngFile;
  std::string treeFile;
};

class ModulePresetList;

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
  bool writeText(const std::filesystem::path& file, const std::string& text, std::string& error);
  // The "Presets" list when it is the product's (with --data); null otherwise.
  ModulePresetList* libraryList() const;
  bool runScript(const std::filesystem::path& file, std::string& error);
  AM_ViewMan* viewMan() const { return mViewMan.get(); }
  // How long the product engine took to be built and engaged (--engine; 0 without), which a host
  // has done before it opens the editor.
  double engineMilliseconds() const { return mEngineMilliseconds; }
  // The product engine's source (--engine), or null.
  GuiEngineSource* engineSource() const;
  // One drawing pass into the window: the regions waiting for it, or with `whole` the whole
  // editor (what the benchmarks of opening and redrawing measure).
  void drawFrame(bool whole);
  // The script commands as --help lists them: each with its arguments, then what it does.
  static std::string commandHelp();
  // What "pushed" traces (empty without the AGG context), the rectangles forgotten.
  std::string takePushedReport();

 private:
  struct Call;
  struct Command;
  // The command table: name, usage, counts of arguments and handler of every script command.
  static const std::vector<Command>& commands();
  // Handlers of the table that more than one command shares, or too long for a row.
  static bool showOrHide(GuiDriver& driver, const Call& call);
  static bool setChunk(GuiDriver& driver, const Call& call);
  // A chunk parameter's current bytes into a file (what an editor sent, for the checks).
  static bool dumpChunk(GuiDriver& driver, const Call& call);
  static bool playNotes(GuiDriver& driver, const Call& call);
  // The clipboard's text, as a copy left it, into a file.
  static bool dumpClipboard(GuiDriver& driver, const Call& call);
  // The chunk parameter the call's first argument names (MODULE:PARAM); null when it names none
  // (the call has failed then).
  static const ParameterInfo* chunkParameter(GuiDriver& driver, const Call& call);
  static bool setControl(GuiDriver& driver, const Call& call);
  static bool pressEvent(GuiDriver& driver, const Call& call);
  static bool pointerEvent(GuiDriver& driver, const Call& call);
  // While a pop-up menu is open it holds the pointer and the keys, as its window would: the
  // event (window pixels) goes to it and true is answered; false without an open menu.
  bool popupTakesPointer(AM_PopupListener::Pointer kind, const AM_Point& at);
  bool popupTakesKey(std::int32_t key);
  bool popupTakesWheel(float notches);
  static bool typeText(GuiDriver& driver, const Call& call);
  static bool endText(GuiDriver& driver, const Call& call);
  static bool reportProgress(GuiDriver& driver, const Call& call);
  // "loadpreset PATH": the "Presets" list's load of a preset file, its outcome traced.
  static bool loadPreset(GuiDriver& driver, const Call& call);
  // "save NAME": the "Presets" list saves the engine's state as that preset; the trace tells
  // how it ended.
  static bool savePreset(GuiDriver& driver, const Call& call);
  // "next" / "previous": the "Presets" list steps to the next or previous preset, traced.
  bool stepPreset(const Call& call, bool forward);
  // The drag commands (and the fake list's folder and library); they check their own counts.
  static bool runDragCommand(GuiDriver& driver, const Call& call);
  bool setUp(std::string& error);
  // The data folder of the folder service (temporary, its "Support" maybe a link to --support).
  // Links the folder name of --data (when it has one) into the driver's data folder.
  bool linkDataFolderPart(const std::filesystem::path& dataFolder, const char* name,
                          std::string& error);
  bool setUpSupport(std::string& error);
  AM_ViewControl* findControl(const char* name, std::string& error);
  // One script line's command (the tokens after the command name), through the command table;
  // false with an error.
  bool runCommand(const std::string& command, const std::vector<std::string>& arguments,
                  const std::filesystem::path& folder, std::string& error);
  // runCommand, then the answer of a menu the command opened.
  bool runScriptCommand(const std::string& command, const std::vector<std::string>& arguments,
                        const std::filesystem::path& folder, std::string& error);
  // The value names of a preference a "pref" line seeded (its arguments).
  void attachPreferenceValues(const std::vector<std::string>& args);
  // The window's size follows the editor's (after initialize and scale changes).
  void sizeScreen(std::int32_t width, std::int32_t height);
  // Every information line of the editor reads mClockMs from now on.
  void useFakeClock();
  void traceDragFeedback();

  GuiOptions mOptions;
  std::unique_ptr<GuiTrace> mTrace;
  std::unique_ptr<GuiTracingOpener> mOpener;
  std::filesystem::path mTempRoot;
  std::unique_ptr<AM_Platform::FakePluginLocation> mPluginLocation;
  std::unique_ptr<GuiParameterSource> mSource;
  std::unique_ptr<GuiViewInterface> mInterface;
  std::unique_ptr<AM_Context> mScreen;
  std::unique_ptr<GuiAnswers> mAnswers;
  std::unique_ptr<GuiDialogs> mDialogs;
  std::unique_ptr<AM_ViewMan> mViewMan;
  GuiAggViewMan* mAggViewMan = nullptr;
  // The picture: the screen context, or the AGG view manager's window context.
  AM_Context* mScreenContext = nullptr;
  // The window's side of an AGG screen context: the rectangles the drawing pushed to it.
  std::unique_ptr<GuiPushRecorder> mPushed;
  std::shared_ptr<AM_FileArchive::SharedProgress> mJob;
  std::shared_ptr<double> mClockMs = std::make_shared<double>(0.0);
  std::unique_ptr<AM_DragDrop::Session> mDrag;
  // A library scan held at a progress ("scanhold"), let go by "scanrelease" or the driver's end.
  std::shared_ptr<GuiScanHold> mScanHold;
  double mEngineMilliseconds = 0.0;
  bool mClosed = false;  // "close" ran
};
