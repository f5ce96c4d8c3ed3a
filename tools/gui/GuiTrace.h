#pragma once
// GuiTrace: the trace file of trommelux-gui (--trace FILE): one line per call that leaves the
// editor, in order, so that tests and benchmarks read it with a line split:
//
//   view_setParameter INDEX MODULE:SHORT VALUE   a value sent to the parameters (a chunk as its
//                                                byte count; a MIDI-learn command to
//                                                PCore:MidiC as PARAMETER COMMAND)
//   edit begin|end INDEX                         a host edit gesture: an automatable parameter's
//                                                values lie between its begin and end
//   intercom ADDRESSEES SUBJECT BODY             a message of the editor to the engine
//   list NAME CALL [ARGUMENTS]                   a call of the editor to a preset list
//   setStateInfo MODULE BYTES                    a state handed to the engine
//   preset loaded|not loaded PATH                the outcome of a script's "loadpreset"
//   open address|folder|document TEXT            what the desktop was asked to open
//   window WxH                                   the window size a new scale asks the host for
//
// Without a file nothing is written.
//
// Thread: the driver's one thread.
#include <cstdio>
#include <string>

class GuiTrace {
 public:
  GuiTrace() = default;
  ~GuiTrace() { close(); }
  GuiTrace(const GuiTrace&) = delete;
  GuiTrace& operator=(const GuiTrace&) = delete;

  // False when the file cannot be written.
  bool open(const std::string& path) {
    close();
    mFile = std::fopen(path.c_str(), "wb");
    return mFile != nullptr;
  }
  void close() {
    if (mFile) std::fclose(mFile);
    mFile = nullptr;
  }
  void line(const std::string& text) {
    if (!mFile) return;
    std::fwrite(text.data(), 1, text.size(), mFile);
    std::fputc('\n', mFile);
    std::fflush(mFile);
  }

 private:
  std::FILE* mFile = nullptr;
};
