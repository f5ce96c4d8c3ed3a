// trommelux-gui: the editor without a window. Builds a GUI from a GUI description text over a
// parameter provider, runs a script of commands and writes a PNG picture, a tree dump and the
// debug log; no display is needed. Every later editor test drives the editor through it, and a
// person can look at a layout without a host.
//
//   trommelux-gui --setup panel.txt --png panel.png --tree panel.tree
//   trommelux-gui --context memory --params params.txt --script steps.txt
//   trommelux-gui --engine --data Trommelux.data --script steps.txt --trace calls.txt
//
// Exit status 0, or 2 with a message for a wrong command line or a file that cannot be read or
// written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AM_DebugLog.h"
#include "AM_DebugOutput.h"
#include "GuiDriver.h"

namespace {

// The text stops after the heading for the script commands, since main prints
// GuiDriver::commandHelp() right behind it; anything added at the end here would land between that
// heading and its list.
constexpr const char* kHelp = R"(usage: trommelux-gui [options]

  --context agg|memory  drawing back end: AGG with FreeType text (default), or the software
                        memory context (pixel-exact pictures, no text)
  --viewman offscreen|agg
                        the view manager: the offscreen one (default; pop-ups are answered
                        from the script), or the editor's own over a recorded window: pop-up
                        menus and edit fields are drawn (png shows them), "menu" clicks the
                        open menu's item row, "text" types into the edit field
  --params FILE         parameters from a file: one line per module or parameter,
                          module NAME ['DISPLAY NAME']
                          param MODULE SHORT 'LONG NAME' TYPE MIN MAX DEFAULT [CURVE [FLAGS]]
                        (modules and parameters numbered in file order; TYPE and FLAGS decimal
                        or 0x hex; CURVE 0.5 and FLAGS 0 when left out; a chunk's maximum is
                        its byte size)
  --engine              parameters of the product engine, engaged as the render host does
  --data DIR            DIR/Scripts, DIR/Images and DIR/Fonts are the editor's folders, and the
                        editor starts as in a host: the main setup (or the message page), the
                        user's themes (in the support folder's "Themes") and preferences;
                        DIR/Wavetables, when there is one, is the product's "Wavetables" folder
                        (linked into the data folder under --root, which keeps what is written)
  --support DIR         with --data: the support folder (preferences, the default look, themes),
                        both the data folder's and the user's settings folder; a temporary one
                        that is removed at the end without it
  --root DIR            with --data: the folder the editor's plug-in file, data folder (its
                        presets and preset database) and home folder (its Trash) are made in,
                        kept at the end; a temporary one that is removed at the end without it
  --setup FILE          the GUI description loaded under the root view "root"
  --size WxH            the editor's size (default 1200x600; with --data the loaded GUI's)
  --script FILE         commands, one per line (paths relative to the script's folder), as
                        listed under "Script commands" below
  --design              the design byte: setups load editable, the editor is in edit mode
  --trace FILE          one line per call that leaves the editor, in order:
                          view_setParameter INDEX MODULE:SHORT VALUE   (a chunk: its size; a
                          MIDI-learn command to PCore:MidiC: PARAMETER COMMAND)
                          edit begin|end INDEX
                          intercom ADDRESSEES SUBJECT BODY
                          list NAME CALL
                          setStateInfo MODULE BYTES   (the state's text goes to the log,
                                                        and to the engine with --engine)
                          open address|folder|document TEXT   (what the desktop would be
                                                                asked to open; never opened)
                          window WxH   (the window size a new scale asks the host for)
  --png FILE            the picture at the end
  --tree FILE           the tree dump at the end
  --log FILE            the debug log (default: standard error)
  --help                this text

Tree dump: one line per control, depth first (a control, its children, its following
siblings), starting at the root control:

  <indent><type> <name> <x> <y> <w> <h> mask=<hex> visible=<0|1> layers=<current>/<count> flags=<hex>[ port=<Module>:<Parameter>]...[ text=<text>][ value=<text>]

indent: two blanks per level; type: the type name in single quotes, - without one (the root
view); name in single quotes; absolute bounds with two decimals; the layer mask and the editing
flags in lower-case hexadecimal; one port field per bound port; text only for labels;
value only for readouts, choices, the preset bar and the preset savers (the text they show:
the value, the preset's name).

Script commands (events are in window coordinates; MODS: shift, context, ctrl, alt joined by
"+", or the modifier word 0-15; png draws the waiting regions first; a failing command ends the
script with its line number):
)";

int usage(const std::string& problem) {
  std::fprintf(stderr, "trommelux-gui: %s\n(trommelux-gui --help lists the options)\n",
               problem.c_str());
  return 2;
}

// Reads a size such as 1200x600 in two strtol calls: the first stops at the x, the second must
// stop at the end of the text. width and height are written only after every check has passed, so
// on false they keep what they held.
bool parseSize(const char* text, std::int32_t& width, std::int32_t& height) {
  char* end = nullptr;
  const long w = std::strtol(text, &end, 10);
  // end == text means that no digit was read, as in x600; the separator may be in either case.
  if (end == text || (*end != 'x' && *end != 'X')) return false;
  const char* rest = end + 1;
  const long h = std::strtol(rest, &end, 10);
  if (end == rest || *end != 0) return false;
  // The range is tested while the numbers are still long: strtol answers an overflow with LONG_MAX
  // or LONG_MIN, which fails here, and what passes fits the 32-bit casts below.
  if (w < 1 || h < 1 || w > 8192 || h > 8192) return false;
  width = std::int32_t(w);
  height = std::int32_t(h);
  return true;
}

// The debug log into a file of the user's choice.
class FileDebugOutput final : public AM_Platform::DebugOutput {
 public:
  // Takes over a file that is already open and not null; the destructor closes it, so the caller
  // must not.
  explicit FileDebugOutput(std::FILE* file) : mFile(file) {}
  ~FileDebugOutput() override { std::fclose(mFile); }
  void write(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), mFile);
    // Flushed after each write, so that the log holds everything written so far if the program
    // stops abruptly.
    std::fflush(mFile);
  }

 private:
  std::FILE* mFile;
};

}  // namespace

// Reads the options into GuiOptions, checks their combinations once all are known, installs the
// log and then leaves the work to one GuiDriver. The exit status is 2 from usage, 0 after the
// help, or whatever run returned.
int main(int argc, char** argv) {
  GuiOptions options;
  std::string logFile;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    // Steps i onto the option's value and returns it, so the loop's ++i then moves past it. It may
    // be called once per option and only where hasValue holds: with --png panel.png, i goes from
    // the index of --png to that of panel.png.
    auto value = [&]() -> const char* { return argv[++i]; };
    // Help wins as soon as it is reached; options after it are not looked at, though a mistake
    // before it has already ended the program.
    if (option == "--help") {
      std::fputs(kHelp, stdout);
      std::fputs(GuiDriver::commandHelp().c_str(), stdout);
      return 0;
    }
    if (option == "--engine") {
      options.engine = true;
      continue;
    }
    if (option == "--design") {
      options.design = true;
      continue;
    }
    // The options without a value are dealt with above, so from here on one is required. An
    // unknown option in last place also ends here, which is why the message names both cases.
    if (!hasValue) return usage(option + " needs a value, or is unknown");
    if (option == "--context") {
      const std::string kind = value();
      if (kind != "agg" && kind != "memory") return usage("--context is agg or memory");
      options.agg = kind == "agg";
    } else if (option == "--viewman") {
      const std::string kind = value();
      if (kind != "agg" && kind != "offscreen") return usage("--viewman is offscreen or agg");
      options.aggViewMan = kind == "agg";
    } else if (option == "--params") {
      options.paramsFile = value();
    } else if (option == "--data") {
      options.dataDir = value();
    } else if (option == "--support") {
      options.supportDir = value();
    } else if (option == "--root") {
      options.rootDir = value();
    } else if (option == "--trace") {
      options.traceFile = value();
    } else if (option == "--setup") {
      options.setupFile = value();
    } else if (option == "--size") {
      if (!parseSize(value(), options.width, options.height))
        return usage("--size is WxH, each 1 to 8192");
    } else if (option == "--script") {
      options.scriptFile = value();
    } else if (option == "--png") {
      options.pngFile = value();
    } else if (option == "--tree") {
      options.treeFile = value();
    } else if (option == "--log") {
      logFile = value();
    } else {
      return usage("unknown option " + option);
    }
  }
  // Checked after the loop, so the order of the options on the command line does not matter.
  if (options.engine && !options.paramsFile.empty())
    return usage("--params and --engine exclude each other");
  if (!options.supportDir.empty() && options.dataDir.empty())
    return usage("--support needs --data");
  if (!options.rootDir.empty() && options.dataDir.empty()) return usage("--root needs --data");

  // Declared outside the driver's block so that it outlives the driver: AM_Platform is given a
  // bare pointer, and the log must stay alive until that pointer is replaced below.
  std::unique_ptr<FileDebugOutput> log;
  if (!logFile.empty()) {
    std::FILE* file = std::fopen(logFile.c_str(), "wb");
    if (!file) return usage(logFile + ": cannot be written");
    log = std::make_unique<FileDebugOutput>(file);
    // Installed before the driver is built, so that messages from its constructor can already
    // reach the file.
    AM_Platform::installDebugOutput(log.get());
  }
  int status = 0;
  {
    // The block ends the driver's life before the log is uninstalled, so that what its destructor
    // logs can still go to the file.
    GuiDriver driver(options);
    std::string error;
    status = driver.run(error);
    if (status != 0) std::fprintf(stderr, "trommelux-gui: %s\n", error.c_str());
  }
  // Must come before log is destroyed on return, or a late message would go to a dead object.
  // Without --log it is called all the same.
  AM_Platform::installDebugOutput(nullptr);
  return status;
}
