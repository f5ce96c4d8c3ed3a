/*
 * Checks how dialog requests turn into zenity command lines and how exit status and output turn
 * back into answers. The static translation functions are tested alone first; later tests run real
 * child processes. Those write a small shell script into a temporary home, hand its path to a
 * provider and compare the answer with what the script printed. The display variables are input
 * too: without one the answer is NotShown, so a test that expects its script to run sets one
 * first. The last test calls the process runner directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AM_ChildProcess.h"
#include "AM_DialogProvider.h"
#include "ScopedEnv.h"
#include "TempHome.h"

namespace dialog_provider_test_cpp {
namespace {

namespace fs = std::filesystem;
using namespace AM_Platform;

namespace {

using Args = std::vector<std::string>;
using trx_test::ScopedEnv;

// A file that cannot be opened gives an empty string, so a script that never ran shows up as a
// mismatch in the caller's comparison.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A stand-in for the dialog program: records its arguments one per line, prints the given
// answer and exits with the given status.
fs::path writeFakeDialogProgram(const fs::path& folder, const std::string& answer, int status) {
  const fs::path program = folder / "fake-zenity";
  // The temporary stream closes the file at the end of this statement; Linux refuses to execute a
  // file that is still open for writing. The answer is pasted between single quotes, so it must
  // not contain one itself, while a line break in it is printed as it is. The script truncates
  // "args" on each run, so only the last call's arguments remain.
  std::ofstream(program) << "#!/bin/sh\n"
                         << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                         << (folder / "args").string() << "\"\nprintf '%s' '" << answer
                         << "'\nexit " << status << "\n";
  // A newly written file has no execute permission, and without it the script could not be
  // started.
  fs::permissions(program, fs::perms::owner_all);
  return program;
}

}  // namespace

// A single button gives a plain box whose kind comes from the icon. From two buttons on it is a
// question, even with the Warning icon: the first button is OK, the last is Cancel and the middle
// one becomes an extra button. The markup switch keeps text such as "<b>&" literal.
TEST(ZenityDialogProvider, MessageArgumentsByButtonCount) {
  MessageRequest one{"Caption", "Text <b>&", {"Fine"}, DialogIcon::Error};
  EXPECT_EQ(
      ZenityDialogProvider::messageArguments(one),
      (Args{"--error", "--ok-label=Fine", "--title=Caption", "--text=Text <b>&", "--no-markup"}));
  MessageRequest two{"C", "T", {"OK", "Cancel"}, DialogIcon::None};
  EXPECT_EQ(ZenityDialogProvider::messageArguments(two),
            (Args{"--question", "--ok-label=OK", "--cancel-label=Cancel", "--title=C", "--text=T",
                  "--no-markup"}));
  MessageRequest three{"C", "T", {"Replace", "Keep Both", "Stop"}, DialogIcon::Warning};
  EXPECT_EQ(ZenityDialogProvider::messageArguments(three),
            (Args{"--question", "--ok-label=Replace", "--cancel-label=Stop",
                  "--extra-button=Keep Both", "--title=C", "--text=T", "--no-markup"}));
}

TEST(ZenityDialogProvider, AnswersFromExitStatusAndOutput) {
  const MessageRequest one{"C", "T", {"OK"}, DialogIcon::None};
  const MessageRequest three{"C", "T", {"Yes", "No", "Cancel"}, DialogIcon::None};
  struct Case {
    const MessageRequest* request;
    int status;
    const char* output;
    MessageAnswer::Kind kind;
    std::size_t button;
  };
  // Status 1 is ambiguous, so the output and the button count decide. With three buttons, "No\n"
  // names button 1, and empty output means the last button, 2. With one button there is nothing to
  // cancel, so the same status means Closed.
  const Case cases[] = {
      {&one, 0, "", MessageAnswer::Kind::Button, 0},
      {&one, 1, "", MessageAnswer::Kind::Closed, 0},
      {&three, 0, "", MessageAnswer::Kind::Button, 0},
      {&three, 1, "No\n", MessageAnswer::Kind::Button, 1},
      {&three, 1, "", MessageAnswer::Kind::Button, 2},  // Cancel, Escape or closing
      {&three, 255, "", MessageAnswer::Kind::NotShown, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + c.output);
    const auto a = ZenityDialogProvider::messageAnswer(*c.request, c.status, c.output);
    EXPECT_EQ(a.kind, c.kind);
    // The button column counts only for this kind; the zeros in the other rows are not compared.
    if (c.kind == MessageAnswer::Kind::Button) {
      EXPECT_EQ(a.button, c.button);
    }
    if (c.kind == MessageAnswer::Kind::NotShown) {
      EXPECT_FALSE(a.error.empty());
    }
  }
}

TEST(ZenityDialogProvider, ChooserArguments) {
  // The start folder is given without a trailing slash but expected with one, which marks the path
  // as a folder to open in.
  ChooserRequest folder{"Select Trommelux.data", true, fs::path("/home/me/plugins"), std::nullopt};
  EXPECT_EQ(ZenityDialogProvider::chooserArguments(folder),
            (Args{"--file-selection", "--title=Select Trommelux.data", "--directory",
                  "--filename=/home/me/plugins/"}));
  ChooserRequest file{"Open", false, std::nullopt, FileFilter{"Presets", {".qvp", ".fxp"}}};
  EXPECT_EQ(ZenityDialogProvider::chooserArguments(file),
            (Args{"--file-selection", "--title=Open", "--file-filter=Presets | *.qvp *.fxp"}));
  // A filter without patterns must drop the whole option, not leave a name with an empty list.
  file.filter = FileFilter{"Nothing", {}};
  EXPECT_EQ(ZenityDialogProvider::chooserArguments(file),
            (Args{"--file-selection", "--title=Open"}));
}

TEST(ZenityDialogProvider, RunsTheProgramWithAnArgumentVector) {
  trx_test::TempHome home;
  ScopedEnv display("DISPLAY", ":99");
  // Quotes, dollars and semicolons reach the program untouched: no shell reads them.
  const std::string title = "Select 'x' \"$HOME\"; rm -rf /";
  ZenityDialogProvider chooser(writeFakeDialogProgram(home.root(), "/picked/Träume.data\n", 0));
  const auto picked = chooser.choose({title, true, std::nullopt, std::nullopt});
  EXPECT_TRUE(picked.error.empty()) << picked.error;
  // The line break that ends the program's output is not part of the path.
  EXPECT_EQ(picked.path, fs::path("/picked/Träume.data"));
  // Reading "args" has to come before the next fake program runs, because that one writes to the
  // same file.
  EXPECT_EQ(readFile(home.root() / "args"),
            "--file-selection\n--title=" + title + "\n--directory\n");

  ZenityDialogProvider cancelled(writeFakeDialogProgram(home.root(), "", 1));
  const auto none = cancelled.choose({"T", true, std::nullopt, std::nullopt});
  // Cancelling is no failure: both the path and the error stay empty, which is how a caller tells
  // it from a broken program.
  EXPECT_FALSE(none.path);
  EXPECT_TRUE(none.error.empty());

  ZenityDialogProvider extra(writeFakeDialogProgram(home.root(), "Keep Both\n", 1));
  const auto answer =
      extra.showMessage({"C", "T", {"Replace", "Keep Both", "Stop"}, DialogIcon::None});
  EXPECT_EQ(answer.kind, MessageAnswer::Kind::Button);
  EXPECT_EQ(answer.button, 1u);
}

TEST(ZenityDialogProvider, WithoutDisplayOrProgramNothingIsShown) {
  {
    // Either variable is enough to show a dialog, so both must be absent. The block ends these
    // overrides before DISPLAY is set below.
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ZenityDialogProvider provider;
    const auto a = provider.showMessage({"C", "T", {"OK"}, DialogIcon::None});
    EXPECT_EQ(a.kind, MessageAnswer::Kind::NotShown);
    EXPECT_NE(a.error.find("DISPLAY"), std::string::npos);
  }
  ScopedEnv display("DISPLAY", ":99");
  // A display is set here, so the missing program is the only reason left for the error.
  ZenityDialogProvider missing("/nonexistent/zenity");
  const auto c = missing.choose({"T", true, std::nullopt, std::nullopt});
  EXPECT_FALSE(c.path);
  EXPECT_NE(c.error.find("not installed"), std::string::npos);
}

TEST(ZenityDialogProvider, AProgramThatFailsGivesTheReason) {
  trx_test::TempHome home;
  ScopedEnv display("DISPLAY", ":99");
  const auto writeScript = [&](const char* name, const std::string& text) {
    const fs::path program = home.root() / name;
    std::ofstream(program) << text;
    fs::permissions(program, fs::perms::owner_all);
    return program.string();
  };
  // "$$" is the shell's own process id, so the script ends by a signal and leaves no exit status
  // to translate.
  const std::string killed = writeScript("killed", "#!/bin/sh\nkill -9 $$\n");
  // The file exists and is executable, so the failure comes only when the system tries to start it
  // and finds no interpreter.
  const std::string unstartable = writeScript("no-interpreter", "#!/nonexistent/interpreter\n");
  struct Case {
    const char* name;
    std::string program;
    std::string error;  // the start of the answer's error
  } cases[] = {
      {"killed", killed, killed + " was killed"},
      {"not started", unstartable, "cannot start " + unstartable + ": "},
  };
  for (const auto& c : cases) {
    ZenityDialogProvider provider(c.program);
    const auto message = provider.showMessage({"C", "T", {"OK"}, DialogIcon::None});
    EXPECT_EQ(message.kind, MessageAnswer::Kind::NotShown) << c.name;
    // Searching backwards from position 0 tests for a prefix; the rest of the text is left open
    // because the system's reason follows it.
    EXPECT_EQ(message.error.rfind(c.error, 0), 0u) << c.name << ": " << message.error;
    const auto chosen = provider.choose({"T", true, std::nullopt, std::nullopt});
    EXPECT_FALSE(chosen.path) << c.name;
    EXPECT_EQ(chosen.error.rfind(c.error, 0), 0u) << c.name << ": " << chosen.error;
  }
  // A status other than OK (0) or cancelled (1) is an error of the chooser too.
  ZenityDialogProvider failing(writeFakeDialogProgram(home.root(), "/ignored\n", 5));
  // The program printed a path, but status 5 outranks it and the output is dropped.
  const auto chosen = failing.choose({"T", true, std::nullopt, std::nullopt});
  EXPECT_FALSE(chosen.path);
  EXPECT_EQ(chosen.error, "the dialog program ended with status 5");
}

// A Wayland session without X has WAYLAND_DISPLAY and no DISPLAY; the dialog program talks to
// either.
TEST(ZenityDialogProvider, AWaylandSessionShowsDialogs) {
  trx_test::TempHome home;
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
  ZenityDialogProvider provider(writeFakeDialogProgram(home.root(), "", 0));
  const auto a = provider.showMessage({"C", "T", {"OK", "Cancel"}, DialogIcon::Warning});
  EXPECT_EQ(a.kind, MessageAnswer::Kind::Button) << a.error;
  EXPECT_EQ(a.button, 0u);
  // The provider already exists, so this also proves that the environment is consulted at each
  // call. An empty value counts as no display, although the program would have answered with OK.
  ScopedEnv noWayland("WAYLAND_DISPLAY", "");
  const auto none = provider.showMessage({"C", "T", {"OK"}, DialogIcon::None});
  EXPECT_EQ(none.kind, MessageAnswer::Kind::NotShown);
}

TEST(ChildProcess, CollectsOutputAndStatus) {
  const auto r = runChildProcess({"sh", "-c", "printf 'a b'; exit 3"});
  EXPECT_FALSE(r.startError);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitStatus, 3);
  EXPECT_EQ(r.output, "a b");
  EXPECT_TRUE(runChildProcess({"no-such-program-anywhere"}).startError);
  // An empty argument list is reported as a start error, just like an unknown program.
  EXPECT_TRUE(runChildProcess({}).startError);
}

}  // namespace
}  // namespace dialog_provider_test_cpp
