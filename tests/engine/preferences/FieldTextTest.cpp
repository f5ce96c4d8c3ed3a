#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AM_PreferencesView.h"
#include "AM_ThreadId.h"
#include "AM_ThreadName.h"
#include "AM_ValueNames.h"
#include "LogCapture.h"
#include "MidiAssignMap.h"
#include "ModSourceName.h"
#include "ParameterInfo.h"
#include "PreferenceRecord.h"
#include "ProductIdentity.h"
#include "TestEngine.h"

namespace field_text_test_cpp {
namespace {

namespace {

// A routine that keeps a text in a field of fixed size, as the caller sees the kept text.
struct Cutter {
  const char* name;
  std::size_t room;  // bytes of text the field keeps (its size less the terminator)
  std::function<std::string(const std::string&)> keep;
};

std::vector<Cutter> cutters() {
  return {
      {"preference record", 31,
       [](const std::string& text) {
         char field[32];
         PreferenceRecord::copyField(field, text.c_str());
         return std::string(field);
       }},
      {"product identity", 31,
       [](const std::string& text) {
         return std::string(makeProductIdentity(text.c_str(), "", "", "", false).name);
       }},
      {"parameter long name", 59,
       [](const std::string& text) {
         ParameterInfo record{};
         copyParameterText(record.longName, sizeof record.longName, text.c_str());
         return std::string(record.longName);
       }},
      {"modulation source", 23,
       [](const std::string& text) {
         ModSourceName entry;
         setModSourceName(entry, text.c_str());
         return std::string(entry.text);
       }},
      {"value name", 31,
       [](const std::string& text) { return std::string(makeValueName(text.c_str()).text); }},
      {"preference author", 127,
       [](const std::string& text) {
         AM_PreferencesView::setAuthor(text.c_str());
         const std::string kept = AM_PreferencesView::author();
         AM_PreferencesView::setAuthor(nullptr);  // the text is process-wide
         return kept;
       }},
      {"MIDI-assign page", 23,
       [](const std::string& text) {
         MidiAssignMap map;
         map.parseText(("Page1:" + text + ", 0, 0, 0, 0\n").c_str(), nullptr);
         const auto page = map.pageAt(0);
         return page ? std::string(page->name) : std::string("<no page>");
       }},
      {"thread name", 15,
       [](const std::string& text) {
         std::string named;
         std::thread([&] {
           AM_STD::setThreadName(AM_STD::currentThreadId(), text.c_str());
           char name[32] = {};
           pthread_getname_np(pthread_self(), name, sizeof name);
           named = name;
         }).join();
         return named;
       }},
  };
}

// A text of n ASCII letters.
std::string letters(std::size_t n) { return std::string(n, 'x'); }

}  // namespace

// Texts are cut to their fields byte-wise; a cut inside a UTF-8 sequence would leave invalid
// UTF-8 in memory and in every file written from it. A cut keeps whole characters (and a letter
// with its combining accents), and leaves a text that fits alone.
TEST(FieldText, CutsKeepWholeCharacters) {
  trx_test::LogCapture log;
  const std::string e = "\xC3\xA9";              // é, 2 bytes
  const std::string euro = "\xE2\x82\xAC";       // €, 3 bytes
  const std::string smile = "\xF0\x9F\x98\x80";  // 😀, 4 bytes
  const std::string accent = "\xCC\x81";         // combining acute accent, 2 bytes
  struct Case {
    const char* name;
    std::function<std::string(std::size_t room)> text;
    std::function<std::string(std::size_t room)> kept;
  };
  const Case cases[] = {
      {"2-byte character across the end", [&](std::size_t r) { return letters(r - 1) + e; },
       [](std::size_t r) { return letters(r - 1); }},
      {"3-byte character across the end", [&](std::size_t r) { return letters(r - 2) + euro; },
       [](std::size_t r) { return letters(r - 2); }},
      {"4-byte character across the end", [&](std::size_t r) { return letters(r - 1) + smile; },
       [](std::size_t r) { return letters(r - 1); }},
      {"many 2-byte characters",
       [&](std::size_t r) {
         std::string t;
         while (t.size() <= r) t += e;
         return t;
       },
       [&](std::size_t r) {
         std::string t;
         while (t.size() + e.size() <= r) t += e;
         return t;
       }},
      {"accent across the end", [&](std::size_t r) { return letters(r - 2) + "e" + accent; },
       [](std::size_t r) { return letters(r - 2); }},
      {"exactly full", [&](std::size_t r) { return letters(r - 4) + smile; },
       [&](std::size_t r) { return letters(r - 4) + smile; }},
  };
  for (const Cutter& cutter : cutters()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(cutter.name) + ": " + c.name);
      EXPECT_EQ(cutter.keep(c.text(cutter.room)), c.kept(cutter.room));
    }
  }
}

}  // namespace
}  // namespace field_text_test_cpp
