/*
 * Checks the text messages that pass between an editor and the engine through AM_InterComObject,
 * in both directions. Inbound, a text written to kMessageIn is split into addressees, subject and
 * body, then handed to class groups (received here by GroupProbe) and to modules
 * (ListeningModule). Outbound, the engine's post calls put texts in a ring, which drain() empties
 * through kQueued and kMessageOut. The fixture adds its modules before it engages the engine, and
 * only then sets the InterCom and hooks up the probe.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AM_InterComObject.h"
#include "LogCapture.h"
#include "TestEngine.h"

namespace inter_com_test_cpp {
namespace {

using trx_test::param;
using trx_test::TestEngine;
using trx_test::TestModule;

namespace {

// A module that keeps the InterCom messages addressed to it.
class ListeningModule : public TestModule {
 public:
  ListeningModule(AM_AudioMan* engine, const char* name)
      : TestModule(engine, name, {param("x", "X", k_float, 0, 1, 0)}) {}
  // Subject and body are joined with a bar so that one comparison checks both. Neither pointer may
  // be null, as both go straight into string operations.
  bool receiveInterCom(const char* subject, const char* body) override {
    received.push_back(std::string(subject) + "|" + body);
    return true;
  }
  std::vector<std::string> received;
};

// An object of a class group that reads the broadcast's texts from its sender.
class GroupProbe : public AM_Object {
 public:
  // The texts come from the sender, not from the payload argument. A sender that is no
  // AM_TextCommandSource leaves "no source" in the list, so a failed cast shows as a mismatch
  // instead of a null access.
  void receive(AM_Object* sender, std::int32_t code, std::int32_t, void*) override {
    if (code != 8) return;
    auto* source = dynamic_cast<AM_TextCommandSource*>(sender);
    received.push_back(source ? std::string(source->commandSubject()) + "|" + source->commandBody()
                              : std::string("no source"));
  }
  std::vector<std::string> received;
};

struct InterComFixture : testing::Test {
  InterComFixture() {
    interCom = engine.add(new AM_InterComObject(&engine), engine.paraMan());
    env = engine.add(new ListeningModule(&engine, "ENV1: Env1"));
    engine.engage();
    engine.setInterCom(interCom);
    // 0x1 is the bit classGroupBit() gives for "AudioMan", so the probe hears messages to that
    // group but not those addressed only to a module.
    probe.setMessageMask(0x1);
    probe.setHost(engine.objectHost());
  }
  // This body runs before any member is destroyed, so the probe leaves the host while the engine
  // still exists.
  ~InterComFixture() override { probe.setHost(nullptr); }

  std::int32_t index(std::int32_t local) const { return engine.indexOf(interCom, local); }
  // The editor's way in: the text parameter "iMSG".
  void send(const std::string& text) {
    engine.paraMan()->setParameterValueComplex(index(AM_InterComObject::kMessageIn), text.c_str(),
                                               std::int32_t(text.size() + 1));
  }
  // The editor's drain: under the ring lock, "MSGqd" then that many "iMSGt".
  std::vector<std::string> drain() {
    std::lock_guard<std::recursive_mutex> guard(AM_InterComObject::ringLock());
    std::vector<std::string> texts;
    // Read once, before the loop, because each read of kMessageOut takes a message out and lowers
    // the count.
    const auto waiting =
        std::int32_t(engine.getParameterValue(index(AM_InterComObject::kQueued), false));
    for (std::int32_t i = 0; i < waiting; ++i) {
      const auto* text = static_cast<const char*>(
          engine.getParameterValueComplex(index(AM_InterComObject::kMessageOut)));
      texts.push_back(text ? text : "<none>");
    }
    return texts;
  }

  trx_test::LogCapture log;
  TestEngine engine;
  AM_InterComObject* interCom = nullptr;
  ListeningModule* env = nullptr;
  GroupProbe probe;
};

}  // namespace

TEST(InterComGrammar, ParsesAddresseesSubjectAndBody) {
  struct Case {
    std::string text;
    std::vector<std::string> addressees;
    std::string subject;
    std::string body;
  };
  const std::string longName(40, 'n');
  // Text before the first mark counts as body, and a repeated mark replaces the earlier value. \q
  // and a lone backslash at the end are no marks and stay in the body. Names of 40 characters are
  // cut to 31, and of ten addressees the first eight are kept.
  const Case cases[] = {
      {"\\@AudioMan,ENV1\\#Hello\\+World", {"AudioMan", "ENV1"}, "Hello", "World"},
      {"abc\\#s", {}, "s", "abc"},
      {"\\+body only", {}, "", "body only"},
      {"\\@a\\#first\\#second\\+b1\\+b2", {"a"}, "second", "b2"},
      {"\\@x\\+a\\qb\\", {"x"}, "", "a\\qb\\"},
      {"\\@" + longName + "\\#" + longName, {std::string(31, 'n')}, std::string(31, 'n'), ""},
      {"\\@1,2,3,4,5,6,7,8,9,10\\#s", {"1", "2", "3", "4", "5", "6", "7", "8"}, "s", ""},
      {"", {}, "", ""},
  };
  for (const Case& c : cases) {
    InterComMessage m;
    AM_InterComObject::parseMessage(c.text.c_str(), 1024, m);
    std::vector<std::string> addressees;
    for (std::int32_t i = 0; i < m.addresseeCount; ++i) addressees.push_back(m.addressees[i]);
    EXPECT_EQ(addressees, c.addressees) << c.text;
    EXPECT_EQ(m.subject, c.subject) << c.text;
    EXPECT_EQ(m.body, c.body) << c.text;
  }
  // Parsing stops at the length it was given.
  InterComMessage m;
  // Two of the five characters are the mark, which leaves "abc".
  AM_InterComObject::parseMessage("\\+abcdef", 5, m);
  EXPECT_EQ(m.body, "abc");
  EXPECT_EQ(AM_InterComObject::classGroupBit("AudioMan"), 0x1u);
  EXPECT_EQ(AM_InterComObject::classGroupBit("ViewSceneObject"), 0x8000u);
  EXPECT_EQ(AM_InterComObject::classGroupBit("ENV1"), 0u);
}

TEST_F(InterComFixture, EditorMessagesReachClassGroupsAndModules) {
  send("\\@AudioMan,ENV1\\#Hello\\+World");
  EXPECT_EQ(probe.received, (std::vector<std::string>{"Hello|World"}));
  EXPECT_EQ(env->received, (std::vector<std::string>{"Hello|World"}));
  // The InterCom gives out its texts only during delivery; a receiver that needs them later has to
  // copy them, as both listeners do.
  EXPECT_EQ(interCom->getSubject(), nullptr);
  EXPECT_EQ(interCom->getBody(), nullptr);

  // An unknown addressee is logged; the others still get the message.
  send("\\@Nobody,ENV1\\#x\\+y");
  EXPECT_TRUE(log.contains("addressee not found for name: \"Nobody\""));
  EXPECT_EQ(env->received.back(), "x|y");
  EXPECT_EQ(probe.received.size(), 1u);

  // Without addressees nothing is delivered; "Preferences" without audio preferences is unknown.
  log.clear();
  send("abc\\#s");
  send("\\@Preferences\\#s\\+b");
  EXPECT_EQ(env->received.size(), 2u);
  EXPECT_TRUE(log.contains("addressee not found for name: \"Preferences\""));
}

TEST_F(InterComFixture, RingKeepsAtMost63MessagesAndDropsTheOldest) {
  for (int i = 1; i <= 64; ++i) engine.messageToInterCom("ViewMan", "n", std::to_string(i).c_str());
  EXPECT_EQ(interCom->queuedCount(), 63);
  EXPECT_FLOAT_EQ(engine.getParameterValue(index(AM_InterComObject::kQueued), false), 63.f);
  std::size_t logged = 0;
  for (std::size_t at = 0;
       (at = log.text().find("Too many messages queued", at)) != std::string::npos; ++at)
    ++logged;
  // Only the 64th post finds 63 messages waiting, so there is one log line and the text numbered 1
  // is the one lost.
  EXPECT_EQ(logged, 1u);

  const std::vector<std::string> texts = drain();
  ASSERT_EQ(texts.size(), 63u);
  EXPECT_EQ(texts.front(), "\\@ViewMan\\#n\\+2");
  EXPECT_EQ(texts.back(), "\\@ViewMan\\#n\\+64");

  // Nothing waits: no text, counters unchanged.
  EXPECT_EQ(engine.getParameterValueComplex(index(AM_InterComObject::kMessageOut)), nullptr);
  EXPECT_EQ(interCom->queuedCount(), 0);
  // Posting after an overflow and a full drain shows that the ring still finds its place. The
  // empty body keeps its mark in the text.
  engine.messageToInterCom("ViewMan", "again", "");
  EXPECT_EQ(drain(), (std::vector<std::string>{"\\@ViewMan\\#again\\+"}));
}

TEST_F(InterComFixture, RecordsCarryTheRunTimeMaxima) {
  const ParameterInfo* in = engine.paraMan()->record(index(AM_InterComObject::kMessageIn));
  const ParameterInfo* out = engine.paraMan()->record(index(AM_InterComObject::kMessageOut));
  const ParameterInfo* queued = engine.paraMan()->record(index(AM_InterComObject::kQueued));
  ASSERT_TRUE(in && out && queued);
  EXPECT_STREQ(in->shortName, "iMSG");
  EXPECT_EQ(in->maxValue, 511.f);
  EXPECT_EQ(in->flags, 0x8001180u);
  EXPECT_STREQ(out->shortName, "iMSGt");
  EXPECT_EQ(out->maxValue, 511.f);
  EXPECT_STREQ(queued->shortName, "MSGqd");
  EXPECT_EQ(queued->valueType, k_meter);
  EXPECT_EQ(queued->maxValue, 64.f);
  EXPECT_EQ(interCom->messageMask() & 0x108u, 0x108u);
  EXPECT_EQ(engine.findModule("iCom"), interCom);
  EXPECT_EQ(engine.findModule("ENV1"), env);
}

TEST_F(InterComFixture, OverlongTextsAreCutToTheMessageSize) {
  const std::string body(2000, 'b');
  interCom->postMessage(std::string(100, 'a').c_str(), nullptr, body.c_str());
  const std::vector<std::string> texts = drain();
  ASSERT_EQ(texts.size(), 1u);
  // The limit covers the finished text with its marks, not the body alone, and equals the maximum
  // in the "iMSG" record.
  EXPECT_EQ(texts[0].size(), 511u);
  EXPECT_EQ(texts[0].substr(0, 2), "\\@");

  // A message without a terminator within its length is read only up to that length.
  std::string unterminated = "\\@ENV1\\#s\\+" + std::string(600, 'z');
  // Marks, addressee and subject take 11 of the 20 characters, so nine z remain.
  interCom->setParameterComplex(AM_InterComObject::kMessageIn, unterminated.data(), 20);
  EXPECT_EQ(env->received.back(), "s|zzzzzzzzz");
  // A write to the outgoing parameter delivers nothing, so the count stays at one.
  interCom->setParameterComplex(AM_InterComObject::kMessageOut, "\\@ENV1\\#t", 10);
  EXPECT_EQ(env->received.size(), 1u);
}

TEST(InterComEngine, PostingWithoutAnInterComIsLogged) {
  trx_test::LogCapture log;
  TestEngine engine;
  engine.engage();
  engine.messageToInterCom("ViewMan", "s", "b");
  engine.messageToInterComFromAudio("ViewMan", "s", "b");
  EXPECT_TRUE(log.contains("AM_AudioMan::messageToInterCom can't send InterCom is NULL"));
}

}  // namespace
}  // namespace inter_com_test_cpp
