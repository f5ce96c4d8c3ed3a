#pragma once
// AM_ViewSetupReader: the GUI description reader. A text is read line by line with the setup
// line tokenizer; each line is one keyword with name='value' attributes:
//
//   CONTROL type='Knob' name='K1' bounds='10.00 20.00 48.00 48.00' parent='root'
//   layerMask='ffffffff' PROPERTY control='K1' name='colours' id='0' value='red' PARAMETER
//   control='K1' port='Value' module='Filt' parameter='Cut'
//
// The reader builds the tree itself (a CONTROL line's control goes under its parent) and keeps
// two cursors between lines: the control read or named last and its nearest container. A
// PROPERTY line looks for its control there first, then in the container's subtree, then in the
// whole tree, so that two panes with children of the same name bind each line to the child read
// just before it. Everything that is not the tree's shape goes through a Host that the view
// manager implements: making a control of a type, a control's properties, parameters and
// listeners, colour, graphic, default and view-property lines, INCLUDE, ALTERNATIVE and THEME,
// the fallback page and the log.
//
//   AM_ViewManReaderHost host(viewMan);               // a Host, made where the call starts
//   reader.parse(host, text, length, editable);       // a text
//   if (reader.readFile(host, path, editable, nullptr)) ...   // a file, bounded (below)
//
// The reader never stops early: a faulty line is skipped (or reported) and the next one is read.
// Files come from the data folder and from user theme folders, so they are outside input: the
// line record keeps 32 tokens, 1023 bytes, 16 numbers of 127 characters and drops the rest;
// files nest at most AM_ViewSetupLoad::kMaxIncludeDepth deep, are never re-entered while they
// are read and are read once per load (the load bookkeeping the reader owns); controls nest at
// most kMaxControlDepth deep; and every control lookup by name goes through
// AM_ViewControl::findControlByName (the view manager's name index for its tree), so a large or
// unordered file is read in linear time.
//
// A control that leaves the tree must not stay a cursor: the view manager asks namesControl and
// resets the cursors to the root.
//
// Thread: [editor].
#include <cstdint>
#include <filesystem>
#include <string>

#include "AM_ViewSetupLoad.h"

struct AM_Rect;
class AM_ViewControl;
class SetupLine;

class AM_ViewSetupReader {
 public:
  // Controls nest at most this deep below the root control.
  static constexpr std::int32_t kMaxControlDepth = 64;

  // What the reader asks of the editor while it reads.
  class Host {
   public:
    // The root control: every search by name starts there, and a control whose parent is
    // missing goes under it. Null before the editor has one.
    virtual AM_ViewControl* setupRoot() = 0;
    // A new control of a registered type with the bounds (null: the default size), owned by
    // the caller; null, reported by the host, for a type it does not know.
    virtual AM_ViewControl* createSetupControl(const char* type, const AM_Rect* bounds) = 0;
    // Whether a control belongs to the host's tree (one of another editor is reported).
    virtual bool isOwnControl(const AM_ViewControl& control) = 0;
    // PROPERTY, PARAMETER and LISTENER lines of a found control; any text may be null.
    virtual void setControlProperty(AM_ViewControl& control, const char* name, std::int32_t id,
                                    const char* value) = 0;
    virtual void connectControlParameter(AM_ViewControl& control, const char* port,
                                         const char* module, const char* parameter,
                                         const char* valueString) = 0;
    virtual void connectListener(AM_ViewControl& listener, const char* port, AM_ViewControl& source,
                                 const char* sourcePort) = 0;
    // Lines whose objects are not controls. notWrittenBack: read from a text that is not
    // editable, so a design-mode save does not write them.
    virtual void readGraphicLine(SetupLine& line, bool notWrittenBack) = 0;
    virtual void readColourLine(SetupLine& line, bool notWrittenBack) = 0;
    virtual void setDefault(const char* type, const char* property, const char* value,
                            std::int32_t id) = 0;
    virtual void readViewProperty(const char* name, std::int32_t id, const char* value) = 0;
    // A line starting with "." is handed to whoever listens; it is otherwise skipped.
    virtual void broadcastDotLine(SetupLine& line, std::int32_t tokenCount) = 0;
    // INCLUDE: a file of the Scripts folder by its name (the host confines it there and reads it
    // with readFile). ALTERNATIVE: a selectable skin. THEME: loads the skin of that name; false
    // when there is none.
    virtual void includeScript(const char* name) = 0;
    virtual void addAlternative(const char* fileName, const char* name) = 0;
    virtual bool loadTheme(const char* name) = 0;
    // Whether a file is a selectable skin's (it then becomes the current setup when included).
    virtual bool isAlternativeFile(const std::filesystem::path& path) = 0;
    // A file's text, read the way the host reads texts (usually by calling parse).
    virtual void parseFileText(const char* text, std::int32_t length, bool editable) = 0;
    // A file that cannot be shown: the host shows its message page instead.
    virtual void showFallbackPage(const char* message) = 0;
    // One line of the log: a faulty line or file, a file refused or loaded.
    virtual void report(const std::string& message) = 0;

   protected:
    ~Host() = default;
  };

  // Reads a text of length bytes (no NUL needed). editable: the controls, colours and graphics
  // it makes are the design's, written back by a save; otherwise they are marked immutable.
  // The cursors start at the root.
  void parse(Host& host, const char* text, std::int32_t length, bool editable);
  // Reads a file: refused (reported) when it is being read already, would nest too deep or was
  // read in this load; a missing, empty or unreadable file shows the fallback page. With a
  // parent name every "*placeholder*" is replaced by it first, and a file without one is not
  // read. True when the text was parsed.
  bool readFile(Host& host, const std::filesystem::path& path, bool editable,
                const char* parentName);
  // Replaces every "*placeholder*" by the parent name, the search going on behind each inserted
  // name (so a name that itself holds the placeholder cannot make it run without end). False
  // when the text holds none.
  static bool replacePlaceholders(std::string& text, const char* parentName);

  // The cursors, reset to a root (null at teardown).
  AM_ViewControl* lastControl() const { return mLastControl; }
  AM_ViewControl* lastContainer() const { return mLastContainer; }
  bool namesControl(const AM_ViewControl* control) const {
    return mLastControl == control || mLastContainer == control;
  }
  void resetCursors(AM_ViewControl* root) { mLastControl = mLastContainer = root; }

  // The bookkeeping of the load being read (and of the last one: where a save writes).
  AM_ViewSetupLoad& load() { return mLoad; }
  const AM_ViewSetupLoad& load() const { return mLoad; }

 private:
  void parseLine(Host& host, SetupLine& line, bool editable);
  // One reader a line kind, all of one signature so that a table picks them by keyword; most
  // do not need the editable flag.
  using LineReader = void (AM_ViewSetupReader::*)(Host& host, SetupLine& line, bool editable);
  struct LineKind {
    const char* keyword;
    const char* otherSpelling;  // null: none
    LineReader read;
  };
  static const LineKind kLineKinds[];
  void readControlLine(Host& host, SetupLine& line, bool editable);
  void readPropertyLine(Host& host, SetupLine& line, bool editable);
  void readParameterLine(Host& host, SetupLine& line, bool editable);
  void readListenerLine(Host& host, SetupLine& line, bool editable);
  void readDefaultLine(Host& host, SetupLine& line, bool editable);
  void readViewPropertyLine(Host& host, SetupLine& line, bool editable);
  void readIncludeLine(Host& host, SetupLine& line, bool editable);
  void readAlternativeLine(Host& host, SetupLine& line, bool editable);
  void readThemeLine(Host& host, SetupLine& line, bool editable);
  // Graphic and colour lines of a description that is not edited are never written back.
  void readGraphicLine(Host& host, SetupLine& line, bool editable);
  void readColourLine(Host& host, SetupLine& line, bool editable);
  // The cursor of that name, else the first of that name in the container's subtree, then the
  // tree's.
  AM_ViewControl* findForProperty(AM_ViewControl* root, const char* name);
  // The control becomes the last one, its nearest container (else the root) the container.
  void setCursors(AM_ViewControl* control, AM_ViewControl* root);

  AM_ViewControl* mLastControl = nullptr;
  AM_ViewControl* mLastContainer = nullptr;
  AM_ViewSetupLoad mLoad;
};
