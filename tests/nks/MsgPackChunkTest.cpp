// The NKS chunk model: the key store and its errors, reading msgpack maps (key order, skipped and
// refused values, arrays), the validation rules, the bank chain of NKS_Data, and hostile bodies.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AM_Exception.h"
#include "LogCapture.h"
#include "NKSTestSupport.h"
#include "NKS_Chunks.h"
#include "NKS_Data.h"

namespace msg_pack_chunk_test_cpp {
namespace {

using trx_test::as;
using trx_test::bytesOf;
using trx_test::isLibraryError;
using trx_test::LogCapture;
using trx_test::thrown;
using Info = SoundInfoChunkProperty;
using Slot = ParameterAssignmetChunkProperty;
using Packer = msgpack::packer<msgpack::sbuffer>;

namespace {

// A msgpack body built with msgpack's own packer (it may choose any form: we read them all).
MsgPackStream body(const std::function<void(Packer&)>& build) {
  // pack_map and pack_array write only a header. The callback must then pack as many elements as
  // it declared, and nothing here checks that it does. Bodies that are cut short or hold no object
  // can therefore be built the same way as sound ones.
  MsgPackStream stream;
  Packer packer(stream);
  build(packer);
  return stream;
}

// The handle owns the memory behind the decoded object. Callers write objectOf(x).get() inside the
// call that uses the object, so the temporary handle lives until that call returns; an object kept
// beyond the statement would dangle.
msgpack::object_handle objectOf(const MsgPackStream& stream) {
  return msgpack::unpack(stream.data(), stream.size());
}

// A literal that may hold zero bytes.
template <std::size_t N>
std::string lit(const char (&text)[N]) {
  // N counts the terminating zero of the literal, so N - 1 drops that one byte and keeps the zeros
  // inside. Converting the literal straight to std::string would stop at the first zero and lose
  // the rest of a length such as 00 10 00 00.
  return std::string(text, N - 1);
}

// Keeps the order of entries(), so a comparison with a list checks the order of the keys as well
// as which ones are present.
std::vector<std::string> keysOf(const MsgPackChunk& chunk) {
  std::vector<std::string> keys;
  for (const auto& entry : chunk.entries()) keys.push_back(entry.definition().key());
  return keys;
}

}  // namespace

// The misuse cases share one info and one slot chunk, captured by reference. The "unset key" row
// therefore depends on no other row managing to store "section", and the check after the loop
// covers the refused calls on info together.
TEST(MsgPackChunk, KeyStoreRefusesMisuseWithItsMessages) {
  SoundInfoChunk info;
  ParameterAssignmetChunk slot;
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string expected;
  };
  const Case cases[] = {
      {"no definition", [&] { info.setStringValue(nullptr, "x"); },
       as<ValueTypeException>("def = NULL")},
      {"int into a string key", [&] { info.setIntValue(&Info::name, 1); },
       as<ValueTypeException>("Error: setIntValue \"name\" is not a int property ")},
      {"float into a string key", [&] { slot.setFloatValue(&Slot::name, 1.f); },
       as<ValueTypeException>("Error: setFloatValue \"name\" is not a float property ")},
      {"bool into a string key", [&] { info.setBoolValue(&Info::vendor, true); },
       as<ValueTypeException>("Error: setBoolValue \"vendor\" is not a bool property ")},
      {"string into an int key", [&] { slot.setStringValue(&Slot::id, "7"); },
       as<ValueTypeException>("Error: setStringValue \"id\" is not a string property ")},
      {"string into an array key", [&] { info.setStringValue(&Info::bankchain, "x"); },
       as<ValueTypeException>("Error: setStringValue \"bankchain\" is not a string property ")},
      {"a key of another chunk", [&] { info.setStringValue(&Slot::name, "x"); },
       as<ValueTypeException>("def key \"name\" not known")},
      {"reading an int key as text", [&] { slot.getStringValue(&Slot::id); },
       as<ValueTypeException>("Error: getStringValue \"id\" is not a string property ")},
      {"reading an unset key", [&] { slot.getStringValue(&Slot::section); },
       as<ValueNotSetException>("Error: getStringValue \"section\" is not set")},
  };
  for (const Case& c : cases) EXPECT_EQ(thrown(c.call), c.expected) << c.what;
  EXPECT_TRUE(info.entries().empty()) << "a refused value adds no entry";

  // A value set again replaces the entry; UUID and uuid are two keys.
  info.setStringValue(&Info::UUID, "A");
  info.setStringValue(&Info::uuid, "b");
  info.setStringValue(&Info::UUID, "C");
  // Order of first setting and byte order both put "UUID" before "uuid" ('U' is 0x55, 'u' is
  // 0x75). The comparison therefore proves two entries and no third one for the repeated set, but
  // not which ordering the store uses.
  EXPECT_EQ(keysOf(info), (std::vector<std::string>{"UUID", "uuid"}));
  EXPECT_EQ(info.getStringValue(&Info::UUID), "C");
  // The lookup starts from the definition of "name" yet finds a different key, so it searches the
  // whole key set and not just the definition it is called on. It compares case exactly, and an
  // unknown key gives a null pointer.
  EXPECT_EQ(Info::name.findDefinition("uuid"), &Info::uuid);
  EXPECT_EQ(Info::name.findDefinition("Uuid"), nullptr);
}

TEST(MsgPackChunk, ParseTakesKeysInByteOrderAndStopsAtANestedMap) {
  LogCapture log;
  // Packed as vendor, author, name, the pairs must come out as author, name, vendor, which shows
  // that parseMap does not follow the order of the body.
  const MsgPackStream ordered = body([](Packer& p) {
    p.pack_map(3);
    p.pack("vendor"), p.pack("Qorv");
    p.pack("author"), p.pack("Ann");
    p.pack("name"), p.pack("Pad");
  });
  SoundInfoChunk info;
  EXPECT_TRUE(info.parseMap(objectOf(ordered).get()));
  EXPECT_EQ(keysOf(info), (std::vector<std::string>{"author", "name", "vendor"}));

  // In byte order the keys are author, comment, deviceType, name, vendor. The map under "comment"
  // is thus met second, and only "author" is stored before the read stops. It is an empty map, so
  // its kind alone ends the read, not its contents.
  const MsgPackStream nested = body([](Packer& p) {
    p.pack_map(5);
    p.pack("author"), p.pack("Ann");
    p.pack("comment"), p.pack_map(0);
    p.pack("name"), p.pack("Pad");
    p.pack("vendor"), p.pack("Qorv");
    p.pack("deviceType"), p.pack("INST");
  });
  SoundInfoChunk stopped;
  EXPECT_FALSE(stopped.parseMap(objectOf(nested).get()));
  EXPECT_TRUE(log.contains("Error! no subchunk defined for key comment"));
  // Nothing after "comment" in byte order was read.
  EXPECT_EQ(keysOf(stopped), (std::vector<std::string>{"author"}));
  SoundInfoChunk validated;
  // unpack validates what parseMap left behind. "name" sorts after "comment" and was not read, so
  // the stopped parse reaches the caller as a missing required property.
  EXPECT_EQ(
      thrown([&] { validated.unpack(nested, nested.size()); }),
      as<ValueNotSetException>("Error! doValidateState missing required property \"name\"\n\n"));
}

// Three outcomes are told apart: the value is stored, it is skipped while later keys are still
// read, or the whole read throws. The second pair, "vflag", is the probe for the middle one,
// because it is reached only if the first pair did not end the parse.
TEST(MsgPackChunk, ValuesOfOtherKindsAreSkippedLoggedOrRefused) {
  LogCapture log;
  struct Case {
    const char* what;
    std::function<void(Packer&)> value;
    const char* key;
    bool readsAsSlotId;       // the slot's "id" holds -5 afterwards
    bool throwsLibraryError;  // the whole read fails
    // Null means that the log is not checked for this row, not that it has to stay empty.
    const char* logged;
  };
  // The integer rows show the order of the checks. 2147483648 is one above the 32-bit maximum and
  // throws even under the string key "name", so the conversion comes before the type of the key
  // matters; -2147483649 is one below the minimum and throws under "id". A far larger number under
  // the unknown key "idx" is only logged, because the missing definition ends the handling of that
  // pair before a conversion.
  const Case cases[] = {
      {"negative int", [](Packer& p) { p.pack(-5); }, "id", true, false, nullptr},
      {"float under an int key", [](Packer& p) { p.pack(2.5); }, "id", false, false, nullptr},
      {"float32 under a string key", [](Packer& p) { p.pack(2.5f); }, "name", false, false,
       nullptr},
      {"string under an int key", [](Packer& p) { p.pack("5"); }, "id", false, false, nullptr},
      {"nil", [](Packer& p) { p.pack_nil(); }, "section", false, false,
       "can't find property with matching type for name section"},
      {"bin", [](Packer& p) { p.pack_bin(1), p.pack_bin_body("x", 1); }, "name", false, false,
       "can't find property with matching type for name name"},
      {"int above 32 bits under a string key", [](Packer& p) { p.pack(std::uint64_t(1) << 31); },
       "name", false, true, nullptr},
      {"int below 32 bits", [](Packer& p) { p.pack(-(std::int64_t(1) << 31) - 1); }, "id", false,
       true, nullptr},
      {"int above 32 bits under an unknown key", [](Packer& p) { p.pack(std::uint64_t(1) << 40); },
       "idx", false, false,
       "Error! MsgPackChunk::parseMap couldn't find definition for key \"idx\""},
  };
  for (const Case& c : cases) {
    // One capture serves all rows. Without clearing it, a message logged by an earlier row could
    // satisfy a later one.
    log.clear();
    const MsgPackStream stream = body([&](Packer& p) {
      p.pack_map(2);
      p.pack(c.key);
      c.value(p);
      p.pack("vflag"), p.pack(true);  // sorts after every key used here
    });
    ParameterAssignmetChunk slot;
    // Gives "name" a known value beforehand, so that the rows which put a wrong kind under "name"
    // can show that a skipped value leaves the old one in place.
    slot.setStringValue(&Slot::name, "unassigned");
    const std::string error = thrown([&] { slot.unpack(stream, stream.size()); });
    EXPECT_EQ(isLibraryError(error), c.throwsLibraryError) << c.what << ": " << error;
    if (c.throwsLibraryError) continue;
    EXPECT_EQ(error, "") << c.what;
    const MsgPackKeyValuePair* id = slot.findEntry(Slot::id);
    // findEntry gives null for a key that was not stored, which is the normal result for the rows
    // other than the first, so the null test has to come before intValue().
    EXPECT_EQ(id != nullptr && id->intValue() == -5, c.readsAsSlotId) << c.what;
    EXPECT_EQ(slot.getStringValue(&Slot::name), "unassigned") << c.what;
    EXPECT_TRUE(slot.findEntry(Slot::vflag)->boolValue()) << c.what << ": later keys are read";
    if (c.logged) {
      EXPECT_TRUE(log.contains(c.logged)) << c.what;
    }
  }
}

TEST(MsgPackChunk, ArraysFillTheChunkListsAndWrongElementsFail) {
  LogCapture log;
  const MsgPackStream stream = body([](Packer& p) {
    p.pack_map(6);
    p.pack("bankchain"), p.pack(std::vector<std::string>{"a", "b", "c", "d", "e"});
    p.pack("deviceType"), p.pack("INST");
    p.pack("modes"), p.pack(std::vector<std::string>{"Analog"});
    // An array under a string key is logged and skipped, unlike a nested map, which stops the
    // read. The keys after it ("types", "vendor") are still taken, and only the required "name"
    // ends up missing.
    p.pack("name"), p.pack(std::vector<std::string>{"not", "a", "name"});
    p.pack("types"), p.pack_array(3);
    p.pack(std::vector<std::string>{"Bass", "Synth"});
    p.pack(std::vector<std::string>{"Drums"});
    p.pack(std::vector<std::string>{"Synth Pad", "Basic", "ignored"});
    p.pack("vendor"), p.pack("Qorv");
  });
  SoundInfoChunk info;
  // unpack throws from validation, after the parse has finished. The chunk keeps what it read, and
  // the checks below rely on that.
  EXPECT_EQ(
      thrown([&] { info.unpack(stream, stream.size()); }),
      as<ValueNotSetException>("Error! doValidateState missing required property \"name\"\n\n"));
  EXPECT_TRUE(log.contains("Error: unexpected array, key name"));
  EXPECT_EQ(info.bankChain(), (std::vector<std::string>{"a", "b", "c", "d", "e"}))
      << "reading keeps more than three";
  EXPECT_EQ(info.modes(), (std::vector<std::string>{"Analog"}));
  // An inner types array gives at most its first two strings, so "ignored" is dropped. A
  // single-string array stays at one and is not padded.
  EXPECT_EQ(info.types(), (std::vector<std::vector<std::string>>{
                              {"Bass", "Synth"}, {"Drums"}, {"Synth Pad", "Basic"}}));
  // Supplies the one required property that was missing; pack validates too and would otherwise
  // throw the same error.
  info.setStringValue(&Info::name, "Pad");
  MsgPackStream packed;
  info.pack(packed);
  SoundInfoChunk again;
  EXPECT_TRUE(again.unpack(packed, packed.size()));
  // The chunk itself sets no limit of three on the bank chain. That limit is applied by the
  // setters of NKS_Data, so a file with a longer chain survives being read and written again.
  EXPECT_EQ(again.bankChain().size(), 5u) << "and packing writes all";

  struct Case {
    const char* what;
    std::function<void(Packer&)> build;
  };
  // Each body breaks one rule of structure and must fail with the msgpack library's error, not
  // with one of our own exceptions. The cut string declares 10 bytes and supplies 3.
  const Case refused[] = {
      {"a string instead of an inner types array",
       [](Packer& p) { p.pack_map(1), p.pack("types"), p.pack(std::vector<std::string>{"Bass"}); }},
      {"a number among the first two type strings",
       [](Packer& p) {
         // The number sits in second place, within the two strings that are read from an inner
         // array.
         p.pack_map(1), p.pack("types"), p.pack_array(1), p.pack_array(2), p.pack("a"), p.pack(1);
       }},
      {"a number in the bank chain",
       [](Packer& p) { p.pack_map(1), p.pack("bankchain"), p.pack_array(1), p.pack(1); }},
      {"a number as a map key", [](Packer& p) { p.pack_map(1), p.pack(1), p.pack("x"); }},
      {"not a map", [](Packer& p) { p.pack(std::vector<std::string>{"name"}); }},
      {"no object at all", [](Packer&) {}},
      {"a string cut short",
       [](Packer& p) { p.pack_map(1), p.pack("name"), p.pack_str(10), p.pack_str_body("abc", 3); }},
  };
  for (const Case& c : refused) {
    const MsgPackStream bad = body(c.build);
    SoundInfoChunk chunk;
    EXPECT_TRUE(isLibraryError(thrown([&] { chunk.unpack(bad, bad.size()); }))) << c.what;
  }
}

TEST(MsgPackChunk, ControllerPagesReadAtMostEightSlotsEach) {
  const MsgPackStream stream = body([](Packer& p) {
    p.pack_map(2);
    // An unknown key holding an array must not keep "ni8" behind it from being read.
    p.pack("extra"), p.pack_array(0);
    p.pack("ni8"), p.pack_array(2);
    // The first page has nine slots with the ids 0 to 8, of which the one with id 8 is dropped, so
    // the last slot kept holds 7. The second page has one empty map and checks what a slot without
    // keys reads as.
    p.pack_array(9);
    for (int i = 0; i < 9; ++i) {
      p.pack_map(2);
      p.pack("id"), p.pack(i);
      p.pack("section"), p.pack("S" + std::to_string(i));
    }
    p.pack_array(1);
    p.pack_map(0);
  });
  ControllerAssignmentChunk chunk;
  EXPECT_TRUE(chunk.unpack(stream, stream.size()));
  ASSERT_EQ(chunk.pages().size(), 2u);
  ASSERT_EQ(chunk.pages()[0].size(), 8u);
  EXPECT_EQ(chunk.pages()[0][7].findEntry(Slot::id)->intValue(), 7);
  // The slot came from an empty map, so "unassigned" is the value a slot has for its name when the
  // body gives none.
  EXPECT_EQ(chunk.pages()[1][0].getStringValue(&Slot::name), "unassigned");

  // The header counts the slots written: a page read with one slot is written with one.
  MsgPackStream packed;
  chunk.pack(packed);
  // 0x91 is an array of one slot, 0x81 a map of one pair, 0xa4 and 0xaa strings of 4 and 10 bytes.
  // A page header fixed at eight would put 0x98 in front of the lone slot. The next check finds
  // that 0x98 for the full first page.
  EXPECT_NE(bytesOf(packed).find("\x91\x81\xa4name\xaaunassigned"), std::string::npos);
  EXPECT_NE(bytesOf(packed).find("\x98"), std::string::npos);

  // The page is an array as it should be, but its only slot is a string where a map is required.
  const MsgPackStream notMaps = body([](Packer& p) {
    p.pack_map(1), p.pack("ni8"), p.pack_array(1), p.pack(std::vector<std::string>{"slot"});
  });
  ControllerAssignmentChunk refused;
  EXPECT_TRUE(isLibraryError(thrown([&] { refused.unpack(notMaps, notMaps.size()); })));
}

TEST(MsgPackChunk, ValidationRules) {
  // The section rule: a name may not be given again by the next section-carrying slot of a page.
  const auto pageOf = [](std::vector<const char*> sections) {
    // Builds one page of eight slots named "unassigned". A null in the list, or a list shorter
    // than eight, leaves the section unset, whereas "" sets an empty one; the cases below need
    // that difference.
    ControllerAssignmentChunk chunk;
    auto& page = chunk.pages().emplace_back(8);
    for (std::size_t i = 0; i < page.size(); ++i) {
      page[i].setStringValue(&Slot::name, "unassigned");
      if (i < sections.size() && sections[i]) page[i].setStringValue(&Slot::section, sections[i]);
    }
    return chunk;
  };
  const std::string filterTwice = as<NotStandardConformException>(
      "Two controllers with same section name \"Filter\" next to each other, on the same page. NI "
      "really doesn't like that.. Death by snu snu!!");
  // In the first case slot 2 has no section and is passed over, so "Filter" in slot 3 is compared
  // with slot 1 and refused. With "Amp" in slot 2 the same name is allowed again. Two empty names
  // in a row are no repetition.
  struct Case {
    std::vector<const char*> sections;
    std::string error;
  } cases[] = {
      {{nullptr, "Filter", nullptr, "Filter"}, filterTwice},
      {{"Filter", "Filter"}, filterTwice},
      {{nullptr, "Filter", "Amp", "Filter"}, ""},
      {{"Osc", nullptr, nullptr, "Filter"}, ""},
      {{"", ""}, ""},
  };
  for (const Case& c : cases) {
    MsgPackStream stream;
    const ControllerAssignmentChunk chunk = pageOf(c.sections);
    // pack runs the validation itself, so a page that breaks the rule cannot be written without
    // the exception.
    EXPECT_EQ(thrown([&] { chunk.pack(stream); }), c.error);
  }
  // Two pages may each begin with the same section.
  ControllerAssignmentChunk twoPages = pageOf({"Osc"});
  // The argument refers into the vector that is growing. std::vector::push_back has to handle that
  // even when it reallocates, so no copy is needed first.
  twoPages.pages().push_back(twoPages.pages()[0]);
  EXPECT_TRUE(twoPages.validate());

  // Shared by the remaining pack calls and not cleared, because only the errors are looked at and
  // not the bytes.
  MsgPackStream stream;
  EXPECT_EQ(thrown([&] { ControllerAssignmentChunk().pack(stream); }),
            as<ValueNotSetException>("no pages!"));

  SoundInfoChunk info;
  info.setStringValue(&Info::name, "Pad");
  info.setStringValue(&Info::vendor, "Qorv");
  info.setStringValue(&Info::deviceType, "INST");
  const std::string noBank = as<ValueNotSetException>("bankChain has to have at least one entry\n");
  EXPECT_EQ(thrown([&] { info.pack(stream); }), noBank);
  // The rule looks at the first entry: an empty one is refused with the same message as an empty
  // list, even though a second entry has text.
  info.bankChain() = {"", "Second"};
  EXPECT_EQ(thrown([&] { info.pack(stream); }), noBank);
  info.bankChain() = {"First"};
  EXPECT_EQ(thrown([&] { info.pack(stream); }), "");

  // The plug-in info is valid only with its id, and says so without throwing.
  const MsgPackStream empty = body([](Packer& p) { p.pack_map(0); });
  PluginInfoChunk plugin;
  EXPECT_FALSE(plugin.unpack(empty, empty.size()));
  plugin.setIntValue(&PluginInfoChunkProperty::VST_magic, 1);
  EXPECT_TRUE(plugin.doValidateState());
}

TEST(MsgPackChunk, DataKeepsABankChainOfAtMostThree) {
  NKS_Data data;
  data.setBankChain("Only", 2);  // beyond the end: appended as entry 0
  EXPECT_EQ(data.soundInfo().bankChain(), (std::vector<std::string>{"Only"}));
  data.setBankChain("First", 0);
  data.addBankChain("Second");
  data.addBankChain("Third");
  // A fourth entry is dropped without an exception, unlike the index of 3 further down, which
  // throws.
  data.addBankChain("Fourth");
  EXPECT_EQ(data.soundInfo().bankChain(), (std::vector<std::string>{"First", "Second", "Third"}));
  data.setBankChain("Last", 2);
  EXPECT_EQ(data.soundInfo().bankChain().back(), "Last");
  // The bound is the fixed index 2 and not the current length: index 2 was accepted on an empty
  // list above, and 3 is refused on a full one.
  EXPECT_EQ(thrown([&] { data.setBankChain("x", 3); }),
            as<IndexOutOfBoundsException>("max index is 2"));

  EXPECT_EQ(data.pluginState(), nullptr);
  data.setPluginState("abc", 3);
  // The state is read by pointer and length, since it is raw bytes that need not end in zero.
  EXPECT_EQ(std::string(data.pluginState(), data.pluginStateLength()), "abc");
  // Replaces the stored state with a buffer of two bytes that the caller fills through the
  // returned pointer. The length changes with it, so nothing of "abc" shows.
  char* state = data.allocPluginState(2);
  state[0] = 'x';
  state[1] = 'y';
  EXPECT_EQ(std::string(data.pluginState(), data.pluginStateLength()), "xy");
}

// Hostile bodies of a megabyte: declared counts the bytes cannot hold, nesting a megabyte deep,
// and lists longer than the caps. Each read must fail with a standard exception (msgpack's or
// ours) at once, without reserving what the header claims; a legitimate megabyte string reads.
TEST(MsgPackChunk, HostileBodiesFailWithoutReservingWhatTheyClaim) {
  const std::size_t megabyte = 1 << 20;
  // Puts 1048576 copies of one byte behind the head. The byte is chosen to be a valid element:
  // 0xa0 is an empty string, 0x90 an empty array, 0x91 an array of one that opens another level,
  // and 'x' is string content.
  const auto withTail = [&](std::string head, char fill) {  // head: use lit() for zero bytes
    MsgPackStream stream;
    head.append(megabyte, fill);
    stream.write(head.data(), head.size());
    return stream;
  };
  struct Case {
    const char* what;
    MsgPackStream stream;
    const char* ourMessage;  // null: the msgpack library's error
  };
  // The count ff ff ff ff claims 4294967295 elements where about a million bytes follow, so the
  // library runs out of input. The count 00 10 00 00 is 1048576, exactly the number of fill bytes,
  // so those bodies are well formed and only our cap of 4096 can refuse them. The first letters of
  // "bankchain" are written as \x62\x61 because 'b' and 'a' are hex digits and would be taken into
  // the escape before them.
  Case cases[] = {
      {"array32 of 4 billion", withTail("\x81\xa9\x62\x61nkchain\xdd\xff\xff\xff\xff", '\xa0'),
       nullptr},
      {"map32 of 4 billion", withTail("\xdf\xff\xff\xff\xff", '\xa0'), nullptr},
      {"str32 of 4 GB", withTail("\x81\xa4name\xdb\xff\xff\xff\xff", 'x'), nullptr},
      {"a megabyte of nesting", withTail("\x81\xa5types", '\x91'), nullptr},
      {"too many bank-chain entries",
       withTail(lit("\x81\xa9\x62\x61nkchain\xdd\x00\x10\x00\x00"), '\xa0'),
       "Broken NKS file (more than 4096 entries under \"bankchain\")"},
      {"too many types", withTail(lit("\x81\xa5types\xdd\x00\x10\x00\x00"), '\x90'),
       "Broken NKS file (more than 4096 entries under \"types\")"},
  };
  for (Case& c : cases) {
    SoundInfoChunk chunk;
    const std::string error = thrown([&] { chunk.unpack(c.stream, c.stream.size()); });
    if (c.ourMessage)
      EXPECT_EQ(error, as<FormatException>(c.ourMessage)) << c.what;
    else
      EXPECT_TRUE(isLibraryError(error)) << c.what << ": " << error;
  }

  // Again a well-formed body: 1048576 empty pages, one for each fill byte, against a cap of 1024.
  MsgPackStream pages = withTail(lit("\x81\xa3ni8\xdd\x00\x10\x00\x00"), '\x90');
  ControllerAssignmentChunk controllers;
  EXPECT_EQ(thrown([&] { controllers.unpack(pages, pages.size()); }),
            as<FormatException>("Broken NKS file (more than 1024 controller pages)"));

  // A megabyte of unknown keys is read, and logs a bounded number of lines.
  LogCapture log;
  const MsgPackStream unknown = body([](Packer& p) {
    p.pack_map(150000);
    for (int i = 0; i < 150000; ++i) p.pack("key" + std::to_string(i)), p.pack(i);
  });
  ASSERT_GT(unknown.size(), megabyte);
  SoundInfoChunk skipped;
  // Calls parseMap directly, because unpack would go on to validate and throw for the missing
  // required properties.
  skipped.parseMap(objectOf(unknown).get());
  EXPECT_TRUE(skipped.entries().empty());
  const std::string logged = log.text();
  std::size_t lines = 0;
  for (std::size_t at = logged.find("couldn't find definition"); at != std::string::npos;
       at = logged.find("couldn't find definition", at + 1))
    ++lines;
  // 64 messages are logged one by one and the other 150000 - 64 = 149936 are summed up in a single
  // line, so the log does not grow with the number of unknown keys.
  EXPECT_EQ(lines, 64u);
  EXPECT_TRUE(log.contains("Error! MsgPackChunk::parseMap held back 149936 more messages"));

  SoundInfoChunk big;
  big.setStringValue(&Info::name, "Pad");
  big.setStringValue(&Info::vendor, "Qorv");
  big.setStringValue(&Info::deviceType, "INST");
  big.setStringValue(&Info::comment, std::string(megabyte, 'c'));
  // pack refuses a chunk without a bank chain, so the round trip of the long comment needs this
  // entry as well as the required strings above.
  big.bankChain() = {"Bank"};
  MsgPackStream packed;
  big.pack(packed);
  SoundInfoChunk back;
  EXPECT_TRUE(back.unpack(packed, packed.size()));
  EXPECT_EQ(back.getStringValue(&Info::comment).size(), megabyte);
}

}  // namespace
}  // namespace msg_pack_chunk_test_cpp
