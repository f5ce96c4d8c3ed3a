// The view manager as an addressee: object messages, the engine's InterCom subjects, text entry,
// MIDI learn blocks to "MidiC", and the command table (presets, undo, alignment, opening
// addresses and folders only of the allowed kinds).
#include <gtest/gtest.h>

#include <cstring>

#include "AM_PreferencesView.h"
#include "AM_ViewMessages.h"
#include "InputTestSupport.h"
#include "LogCapture.h"
#include "MidiAssignMap.h"
#include "RecordingOpener.h"
#include "TempFolder.h"

namespace editor_messages_test_cpp {
namespace {

using input_test::Desk;
using input_test::Recorder;

namespace {

// Packs four characters into one number with the first in the top byte, so "nepr" becomes
// 0x6E657072. Taking an array of five lets only literals of four characters and their terminator
// compile, and the cast through uint8_t keeps a negative char from filling the higher bytes.
constexpr std::uint32_t code(const char (&text)[5]) {
  return (std::uint32_t(std::uint8_t(text[0])) << 24) |
         (std::uint32_t(std::uint8_t(text[1])) << 16) |
         (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

}  // namespace

TEST(EditorMessages, ObjectMessagesRefreshProbeAndTypeKeys) {
  Desk d(true);
  d.viewMan->setEditMode(true);
  d.add("A", {10, 10, 30, 30}, -1, nullptr, true);
  // The click lands inside A (10 to 40 on both axes) and selects it, so the key event that follows
  // has a control to move by one, from x 10 to 11.
  d.click(20, 20);
  d.viewMan->handleKeyEvent(29, 0);
  // The move is committed to the history first, so that the undo typed below has a step to take
  // back.
  d.viewMan->commitUndo();
  ASSERT_FLOAT_EQ(d.find("A")->bounds().x, 11.0f);
  // "@^u": alt and shift with 'u' is undo.
  d.viewMan->receive(nullptr, AM_ViewMessage::kToolKey, 0, const_cast<char*>("@^u"));
  EXPECT_FLOAT_EQ(d.find("A")->bounds().x, 10.0f);
  // A plain request and a preset list's load refresh every parameter; the list's news that its
  // presets changed does not.
  const struct {
    // A list name with argument 1 stands for a load, with argument 0 for changed presets; a null
    // name is the plain request.
    std::int32_t argument;
    const char* list;
    bool refreshed;
  } refreshes[] = {{0, nullptr, true}, {1, "Presets", true}, {0, "Presets", false}};
  for (const auto& r : refreshes) {
    SCOPED_TRACE(testing::Message() << r.argument << " " << (r.list ? r.list : "-"));
    d.viewMan->onTimer();  // takes any request
    // A request left over from the row before would let the second row pass without doing anything
    // and make the third fail, so each row must start with none.
    ASSERT_FALSE(d.viewMan->isParameterRefreshRequested());
    d.viewMan->receive(nullptr, AM_ViewMessage::kRefreshParameters, r.argument,
                       const_cast<char*>(r.list));
    EXPECT_EQ(d.viewMan->isParameterRefreshRequested(), r.refreshed);
  }
  std::int32_t probe = 0;
  // The answer comes back through the data pointer: the receiver writes 1 into the integer it is
  // handed.
  d.viewMan->receive(nullptr, AM_ViewMessage::kProbe, 0, &probe);
  EXPECT_EQ(probe, 1);
}

TEST(EditorMessages, InterComSubjectsOfTheEngine) {
  Desk d;
  view_test::TestInterCom interCom;
  interCom.addTo(d.provider);
  d.viewInterface.interCom = &interCom;
  d.viewInterface.attachViewMan(d.viewMan.get());
  // An audio-preference report is stored without being sent back; one without ':' is dropped.
  trx_test::LogCapture log;
  // The body is split at the ':' into the preference's name and its value, here "NKS Auto Map" and
  // "YES", stored under "AudioPrefs".
  d.viewMan->receiveCom("COM_AUDIO_PREF_STATE_REPORT", "NKS Auto Map:YES");
  EXPECT_STREQ(d.viewMan->getPreference("AudioPrefs", "NKS Auto Map", 0), "YES");
  d.viewMan->receiveCom("COM_AUDIO_PREF_STATE_REPORT", "no delimiter");
  EXPECT_TRUE(
      log.contains("AM_ViewMan::receiveCom failed to parse COM_AUDIO_PREF_STATE_REPORT "
                   "no delimiter"));
  // Checked after both reports: neither the stored one nor the dropped one may have sent a message
  // back to the engine.
  EXPECT_TRUE(interCom.sent.empty());
  // The clipboard goes back cut to 959 characters, to the addressee the body names.
  d.viewMan->clipboard = std::string(1000, 'c');
  d.viewMan->receiveCom("REQUEST_STRING_FROM_CLIPBOARD", "Browser");
  ASSERT_EQ(interCom.sent.size(), 1u);
  // The message is framed as addressee after "\@", subject after "\#" and text after "\+"; of the
  // 1000 characters only the text is cut, not the frame.
  EXPECT_EQ(interCom.sent[0],
            "\\@Browser\\#STRING_FROM_CLIPBOARD_PASTED\\+" + std::string(959, 'c'));
  d.viewMan->receiveCom("COPY_STRING_TO_CLIPBOARD", "copied");
  EXPECT_EQ(d.viewMan->clipboard, "copied");
  // Latency: a box and the preference.
  d.viewMan->receiveCom("COM_LATENCY_EMERGENCY", "");
  EXPECT_EQ(d.viewMan->queuedMessageBoxCount(), 1);
  EXPECT_STREQ(d.viewMan->getPreference("AudioPrefs", "BaseLatencyBuffer16", 0), "YES");
}

TEST(EditorMessages, TextEntryEndsWithItsOwnerHearingOfIt) {
  Desk d(true);
  d.viewMan->setEditMode(true);
  Recorder* k = d.add("Knob1", {10, 10, 30, 30}, -1, nullptr, true);
  char buffer[8] = "abc";
  EXPECT_TRUE(d.viewMan->requestTextInput(k, buffer, 8, buffer));
  EXPECT_FALSE(d.viewMan->requestTextInput(k, buffer, 8, buffer));  // one at a time
  // The size of 8 counts the terminator, so seven characters fit and "longer than eight" ends
  // after the space as "longer ".
  EXPECT_TRUE(d.viewMan->setTextEntryText("longer than eight"));
  EXPECT_STREQ(buffer, "longer ");
  // An ordinary character is not consumed here and leaves the entry open. Return (13) is consumed
  // and ends it, which is why a second return finds no entry and answers false.
  EXPECT_FALSE(d.viewMan->handleTextInputKey('x', 0));
  EXPECT_TRUE(d.viewMan->handleTextInputKey(13, 0));
  EXPECT_EQ(d.viewMan->textEntryState(), 0);
  EXPECT_FALSE(d.viewMan->handleTextInputKey(13, 0));
  // A double-click rename takes the edited name, but never one with a quote.
  d.viewMan->handleMouseDoubleClick({20, 20}, 0);
  d.viewMan->setTextEntryOpen();
  d.viewMan->setTextEntryText("Cutoff");
  d.viewMan->handleTextInputKey(13, 0);
  EXPECT_STREQ(k->getName(), "Cutoff");
  // The name is "Cutoff" from the round before, so a refused or abandoned text shows as a name
  // that has not changed.
  d.viewMan->handleMouseDoubleClick({20, 20}, 0);
  d.viewMan->setTextEntryOpen();
  d.viewMan->setTextEntryText("It's");
  d.viewMan->handleTextInputKey(13, 0);
  EXPECT_STREQ(k->getName(), "Cutoff");
  // Escape leaves the name.
  d.viewMan->handleMouseDoubleClick({20, 20}, 0);
  d.viewMan->setTextEntryOpen();
  d.viewMan->setTextEntryText("Other");
  d.viewMan->handleTextInputKey(27, 0);
  EXPECT_STREQ(k->getName(), "Cutoff");
}

TEST(EditorMessages, MidiLearnSendsBlocksToMidiC) {
  Desk d;
  const std::int32_t core = d.provider.addModule("PCore");
  const std::int32_t midiC =
      d.provider.addParameter(core, "MidiC", "MIDI Learn Cmd", k_chunk, 0, 32, 0);
  d.viewInterface.attachViewMan(d.viewMan.get());
  // Reads back the first two integers of the last block written to "MidiC": the parameter's index,
  // then the command. The checks below see 1 for learn, 3 for add, 0 for unlearn and 4 for clear
  // all.
  auto block = [&]() {
    const auto* ints = static_cast<const std::int32_t*>(d.provider.valuePointer(midiC));
    return std::make_pair(ints[0], ints[1]);
  };
  auto parameter = [&](std::int32_t i) { return d.viewInterface.getParameterInfo(i, false); };
  d.viewMan->midiLearnParameter(parameter(3));
  EXPECT_EQ(block(), std::make_pair(3, 1));
  EXPECT_TRUE(d.viewMan->isInMidiLearnSelection(parameter(3)));
  // Parameter 3 already holds the first place and 4 to 10 take the other seven, so 11 finds the
  // list full: its block still goes out, but it is not kept.
  for (std::int32_t i = 4; i < 12; ++i) {
    d.viewMan->addMidiLearnParameter(parameter(i));
    EXPECT_EQ(block(), std::make_pair(i, 3));
  }
  // The ninth addition was sent but the list holds 8.
  EXPECT_EQ(d.viewMan->midiLearnCount(), 8);
  EXPECT_FALSE(d.viewMan->isInMidiLearnSelection(parameter(11)));
  d.viewMan->midiUnlearnParameter(parameter(5));
  EXPECT_EQ(block(), std::make_pair(5, 0));
  // Unlearning one parameter empties the whole learn list, not just that parameter's place, which
  // 5 was only one of.
  EXPECT_EQ(d.viewMan->midiLearnCount(), 0);
  d.viewMan->clearAllMidiAssigns();
  EXPECT_EQ(block(), std::make_pair(0, 4));
  d.viewMan->cancelMidiLearn();
  // Cancelling reuses the learn command with -1 in place of a parameter index.
  EXPECT_EQ(block(), std::make_pair(-1, 1));
  // Without "MidiC" nothing changes, not even the list.
  Desk plain;
  // The list is filled directly, without a block, so that there is an entry which learning
  // parameter 3 would otherwise replace.
  plain.viewMan->setMidiLearnSelection(plain.viewInterface.getParameterInfo(2, false));
  plain.viewMan->midiLearnParameter(plain.viewInterface.getParameterInfo(3, false));
  EXPECT_TRUE(
      plain.viewMan->isInMidiLearnSelection(plain.viewInterface.getParameterInfo(2, false)));
}

TEST(EditorMessages, NextPresetWithAltStepsAHundredMore) {
  view_test::TestPresetLists lists;
  Desk d;
  auto* list = dynamic_cast<view_test::TestPresetList*>(
      d.viewInterface.createPresetList("Presets", "", 0, 0));
  ASSERT_NE(list, nullptr);
  d.viewMan->handleMouseDown({390, 290}, 8);  // alt at the last event
  d.viewMan->handleMouseUp({390, 290});
  // The command carries no modifiers, so alt is taken from the mouse event above. The null name
  // reaches the one list created here.
  EXPECT_TRUE(d.viewMan->dispatchCommand(code("nepr"), nullptr, nullptr));
  // The steps are made on the timer, not in the command itself. 150 ticks leave room for all 101
  // (1 plus 100) even at one step a tick, and would also show any step too many.
  for (int i = 0; i < 150; ++i) d.viewMan->onTimer();
  EXPECT_EQ(std::count(list->calls.begin(), list->calls.end(), "next"), 101);
  // A mouse event without modifiers clears the remembered alt; otherwise "pvpr" would step back by
  // 101 instead of 1.
  d.viewMan->handleMouseDown({390, 290}, 0);
  d.viewMan->handleMouseUp({390, 290});
  d.viewMan->dispatchCommand(code("pvpr"), "Presets", nullptr);
  for (int i = 0; i < 5; ++i) d.viewMan->onTimer();
  EXPECT_EQ(std::count(list->calls.begin(), list->calls.end(), "previous"), 1);
  EXPECT_FALSE(d.viewMan->dispatchCommand(code("nepr"), "NoSuchList", nullptr));
}

TEST(EditorMessages, OnlyWebAddressesAndExistingFoldersAreOpened) {
  trx_test::TempFolder folder("opener");
  // Records what would be opened, so the test can count the calls.
  trx_test::RecordingOpener opener;
  Desk d;
  struct Case {
    const char* command;
    std::string argument;
    bool opens;
  } cases[] = {
      {"_web", "https://example.org/manual", true},
      {"_web", "http://example.org", true},
      {"_web", "file:///x", false},
      {"_lnk", "xterm", false},
      {"_lnk", "https://", false},
      {"_lnk", "https://example.org/\nrm", false},
      {"_dir", folder.root().string(), true},
      {"_dir", (folder / "missing").string(), false},
      {"_dir", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.argument);
    opener.opened.clear();
    const char* name = c.command;
    // The command is only a pointer here, which code() does not accept, so the same packing is
    // done by hand, first character in the top byte.
    const std::uint32_t command = (std::uint32_t(std::uint8_t(name[0])) << 24) |
                                  (std::uint32_t(std::uint8_t(name[1])) << 16) |
                                  (std::uint32_t(std::uint8_t(name[2])) << 8) |
                                  std::uint32_t(std::uint8_t(name[3]));
    // Both the answer and the opener are checked, since a refused argument must neither report
    // success nor reach the opener.
    EXPECT_EQ(d.viewMan->dispatchCommand(command, c.argument.c_str(), nullptr), c.opens);
    EXPECT_EQ(opener.opened.size(), c.opens ? 1u : 0u);
  }
}

TEST(EditorMessages, AlignAndTransformTheSelectionAsOneUndoStep) {
  Desk d(true);
  d.viewMan->setEditMode(true);
  std::vector<AM_ViewControl*> controls{d.add("A", {40, 10, 20, 20}, -1, nullptr, true),
                                        d.add("B", {10, 50, 20, 30}, -1, nullptr, true),
                                        d.add("C", {70, 90, 10, 10}, -1, nullptr, true)};
  for (AM_ViewControl* c : controls) d.viewMan->selectControl(c, true);
  EXPECT_TRUE(d.viewMan->dispatchCommand(code("alnl"), nullptr, nullptr));
  // The edge taken is that of A, which was selected first, and not the leftmost one: B moves right
  // from 10 to 40 and C left from 70 to 40.
  for (AM_ViewControl* c : controls) EXPECT_FLOAT_EQ(c->bounds().x, 40.0f);
  // Two controls moved but the history holds one step, so the single undo below brings both back.
  EXPECT_EQ(d.viewMan->undoHistoryLength(), 1);
  d.viewMan->undo();
  EXPECT_FLOAT_EQ(controls[1]->bounds().x, 10.0f);
  EXPECT_FLOAT_EQ(controls[2]->bounds().x, 70.0f);
  // One control only: nothing to align to.
  d.viewMan->selectControl(nullptr, false);
  // The selection is emptied first because passing true adds to it; without that all three would
  // still be selected and "alnt" would have something to align to.
  d.viewMan->selectControl(controls[0], true);
  EXPECT_FALSE(d.viewMan->dispatchCommand(code("alnt"), nullptr, nullptr));
  // Unknown codes do nothing.
  EXPECT_FALSE(d.viewMan->dispatchCommand(code("zzzz"), nullptr, nullptr));
}

TEST(EditorMessages, TheMidiLearnOverlayShowsAssignsAndLearning) {
  Desk d;
  Recorder* k = d.add("K", {10, 10, 40, 40}, 2);
  // Draws the overlay on a cleared screen and answers the pixel at (30, 30), the middle of the
  // control, which spans 10 to 50 on both axes.
  auto centre = [&]() {
    d.screen.clear();
    k->drawMidiLearnOverlay(&d.screen);
    std::uint32_t v;
    std::memcpy(&v, d.screen.buffer() + (std::size_t(30) * d.screen.stride() + 30) * 4, 4);
    return v;
  };
  // Reads the pixel at (12, 30), just inside the left edge, without drawing. It shows what the
  // last call of centre() drew, so that call has to come first.
  auto frame = [&]() {
    std::uint32_t v;
    std::memcpy(&v, d.screen.buffer() + (std::size_t(30) * d.screen.stride() + 12) * 4, 4);
    return v;
  };
  const std::uint32_t empty = centre();
  const std::uint32_t unset = frame();
  // An assign of the parameter fills the frame; one in a "selected" mode does not.
  MidiAssignMap* map = d.viewMan->getPreferencesView()->midiAssignMap();
  ASSERT_NE(map, nullptr);
  MidiAssign selected;
  selected.parameter = 2;
  selected.valueMode = 6;
  // The "selected" assign goes in before the normal one, since once the frame is filled it could
  // no longer be seen that this one fills nothing.
  map->appendAssign(selected);
  EXPECT_EQ(centre(), empty);
  MidiAssign normal;
  normal.parameter = 2;
  normal.valueMode = 1;
  map->appendAssign(normal);
  EXPECT_NE(centre(), empty);
  // Being learnt: the frame's colour changes.
  d.viewMan->setMidiLearnSelection(d.viewInterface.getParameterInfo(2, false));
  // Called only to draw again with the new selection; frame() would otherwise read the picture
  // from before it.
  centre();
  EXPECT_NE(frame(), unset);
}

}  // namespace
}  // namespace editor_messages_test_cpp
