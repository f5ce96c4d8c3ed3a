// The exact bytes of NKS metadata bodies: the forms each value is written in, whole chunks in
// their key order, and an independent decode of every kind of body we write.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "NKSTestSupport.h"
#include "NKS_Chunks.h"
#include "NKS_Data.h"
#include "ParameterInfo.h"

namespace msg_pack_encoding_test_cpp {
namespace {

using trx_test::bytesOf;
using trx_test::hexOf;

namespace {

// The bytes are copied out before the local stream goes away, so each case starts from an empty
// stream and compares nothing but its own output.
std::string written(const std::function<void(MsgPackWriter&)>& write) {
  MsgPackStream stream;
  MsgPackWriter writer(stream);
  write(writer);
  return bytesOf(stream);
}

// The header comes as a std::string so that it can hold zero bytes; callers whose header has some
// pass its length explicitly, as in std::string("\xda\x00\x20", 3).
std::string headerAnd(std::string header, std::size_t fill, char c = 'x') {
  return header + std::string(fill, c);
}

}  // namespace

// The rows sit on both sides of each size limit, since an error in choosing a form shows there
// first. 127 is the last value in one byte and 128 takes 0xcc; -32 is the last negative in one
// byte and -33 takes 0xd0. Non-negative numbers use the unsigned forms, so 128 is cc 80 and not a
// signed 16-bit value.
TEST(MsgPackEncoding, EveryValueInItsFixedForm) {
  struct Case {
    const char* what;
    std::function<void(MsgPackWriter&)> write;
    std::string bytes;
  };
  // The lengths mark where the string header changes: 31 bytes still fit the one-byte header, 32
  // to 65535 take 0xda with a 16-bit length, and 65536 takes 0xdb with a 32-bit one. 32, 40 and
  // 255 also show that the 0xd9 form is passed over.
  const std::string s31(31, 'x'), s32(32, 'x'), s40(40, 'x'), s255(255, 'x'), s65535(65535, 'x'),
      s65536(65536, 'x');
  // Expected bytes that contain a zero are built with an explicit length, as a plain literal would
  // be cut there. The smallest int is written as -2147483647 - 1 because 2147483648 does not fit
  // an int before the minus sign is applied.
  const Case cases[] = {
      {"int 0", [](auto& w) { w.integer(0); }, std::string(1, '\0')},
      {"int 127", [](auto& w) { w.integer(127); }, "\x7f"},
      {"int 128", [](auto& w) { w.integer(128); }, "\xcc\x80"},
      {"int 255", [](auto& w) { w.integer(255); }, "\xcc\xff"},
      {"int 256", [](auto& w) { w.integer(256); }, std::string("\xcd\x01\x00", 3)},
      {"int 65535", [](auto& w) { w.integer(65535); }, "\xcd\xff\xff"},
      {"int 65536", [](auto& w) { w.integer(65536); }, std::string("\xce\x00\x01\x00\x00", 5)},
      {"int max", [](auto& w) { w.integer(2147483647); }, "\xce\x7f\xff\xff\xff"},
      {"int -1", [](auto& w) { w.integer(-1); }, "\xff"},
      {"int -32", [](auto& w) { w.integer(-32); }, "\xe0"},
      {"int -33", [](auto& w) { w.integer(-33); }, "\xd0\xdf"},
      {"int -128", [](auto& w) { w.integer(-128); }, "\xd0\x80"},
      {"int -129", [](auto& w) { w.integer(-129); }, "\xd1\xff\x7f"},
      {"int -32768", [](auto& w) { w.integer(-32768); }, std::string("\xd1\x80\x00", 3)},
      {"int -32769", [](auto& w) { w.integer(-32769); }, "\xd2\xff\xff\x7f\xff"},
      {"int min", [](auto& w) { w.integer(-2147483647 - 1); },
       std::string("\xd2\x80\x00\x00\x00", 5)},
      {"true", [](auto& w) { w.boolean(true); }, "\xc3"},
      {"false", [](auto& w) { w.boolean(false); }, "\xc2"},
      {"float 1.5", [](auto& w) { w.real(1.5f); }, std::string("\xca\x3f\xc0\x00\x00", 5)},
      {"float -0.1", [](auto& w) { w.real(-0.1f); }, "\xca\xbd\xcc\xcc\xcd"},
      {"empty string", [](auto& w) { w.string(""); }, "\xa0"},
      {"31 bytes", [&](auto& w) { w.string(s31); }, headerAnd("\xbf", 31)},
      {"32 bytes", [&](auto& w) { w.string(s32); }, headerAnd(std::string("\xda\x00\x20", 3), 32)},
      {"40 bytes", [&](auto& w) { w.string(s40); }, headerAnd(std::string("\xda\x00\x28", 3), 40)},
      {"255 bytes", [&](auto& w) { w.string(s255); },
       headerAnd(std::string("\xda\x00\xff", 3), 255)},
      {"65535 bytes", [&](auto& w) { w.string(s65535); }, headerAnd("\xda\xff\xff", 65535)},
      {"65536 bytes", [&](auto& w) { w.string(s65536); },
       headerAnd(std::string("\xdb\x00\x01\x00\x00", 5), 65536)},
      {"map 0", [](auto& w) { w.mapHeader(0); }, "\x80"},
      {"map 15", [](auto& w) { w.mapHeader(15); }, "\x8f"},
      {"map 16", [](auto& w) { w.mapHeader(16); }, std::string("\xde\x00\x10", 3)},
      {"map 65536", [](auto& w) { w.mapHeader(65536); }, std::string("\xdf\x00\x01\x00\x00", 5)},
      {"array 8", [](auto& w) { w.arrayHeader(8); }, "\x98"},
      {"array 15", [](auto& w) { w.arrayHeader(15); }, "\x9f"},
      {"array 16", [](auto& w) { w.arrayHeader(16); }, std::string("\xdc\x00\x10", 3)},
      {"array 65535", [](auto& w) { w.arrayHeader(65535); }, "\xdc\xff\xff"},
      {"array 65536", [](auto& w) { w.arrayHeader(65536); },
       std::string("\xdd\x00\x01\x00\x00", 5)},
  };
  for (const Case& c : cases) {
    const std::string bytes = written(c.write);
    // Prints only the first eight bytes, which hold the whole header; the longest case would
    // otherwise fill the output with 65536 characters.
    EXPECT_EQ(bytes, c.bytes) << c.what << ": " << hexOf(bytes.substr(0, 8));
  }
}

TEST(MsgPackEncoding, ChunksWriteTheirKeysInListingOrder) {
  using Slot = ParameterAssignmetChunkProperty;
  ParameterAssignmetChunk nameOnly;
  nameOnly.setStringValue(&Slot::name, "unassigned");
  MsgPackStream stream;
  // pack returns the number of bytes written: 1 for the map header, 1 + 4 for "name" and 1 + 10
  // for "unassigned" make 17.
  EXPECT_EQ(nameOnly.pack(stream), 17u);
  EXPECT_EQ(bytesOf(stream), "\x81\xa4name\xaaunassigned");

  // Set in another order, written in the listing order.
  ParameterAssignmetChunk full;
  full.setBoolValue(&Slot::vflag, false);
  full.setStringValue(&Slot::section, "Osc");
  // 200 is above 127, so it appears below as cc c8 and not as a single byte.
  full.setIntValue(&Slot::id, 200);
  full.setBoolValue(&Slot::autoname, true);
  full.setStringValue(&Slot::name, "Pitch");
  // The stream is used again for each chunk; without clearing it, the bytes of the previous body
  // would stand in front of the next.
  stream.clear();
  full.pack(stream);
  EXPECT_EQ(bytesOf(stream),
            "\x85\xa2id\xcc\xc8\xa4name\xa5Pitch\xa7section\xa3Osc"
            "\xa8\x61utoname\xc3\xa5vflag\xc2");

  PluginInfoChunk plugin;
  plugin.setIntValue(&PluginInfoChunkProperty::VST_magic, 0x4b715478);
  stream.clear();
  plugin.pack(stream);
  // The value is above 65535, so it takes the 32-bit form 0xce, with the highest byte first.
  EXPECT_EQ(bytesOf(stream), "\x81\xa9VST.magic\xce\x4b\x71\x54\x78");

  NKS_Data data;
  using Info = SoundInfoChunkProperty;
  data.setSoundInfoString(&Info::vendor, "Qorv");
  data.setSoundInfoString(&Info::name, "Pad");
  data.setSoundInfoString(&Info::deviceType, "INST");
  // Needed for the chunk to be written at all, since pack refuses an empty bank chain.
  data.addBankChain("Trommelux");
  stream.clear();
  // The map header counts three string entries and the bank chain, hence 0x84. Types and modes are
  // left out while they are empty; once both are filled the header becomes 0x86.
  data.soundInfo().pack(stream);
  // Without types and modes the map holds the entries and "bankchain".
  EXPECT_EQ(bytesOf(stream),
            "\x84\xa4name\xa3Pad\xa6vendor\xa4Qorv\xaa"
            "deviceType\xa4INST"
            "\xa9\x62\x61nkchain\x91\xa9Trommelux");
  data.addType("Synth Pad", "Basic");
  // A type given without a second name is written as an inner array of one (0x91) and not as a
  // pair with an empty string.
  data.addType("Bass");
  data.addMode("Analog");
  stream.clear();
  data.soundInfo().pack(stream);
  EXPECT_EQ(bytesOf(stream).substr(0, 1), "\x86");
  EXPECT_NE(bytesOf(stream).find("\xa5types\x92\x92\xa9Synth Pad\xa5\x42\x61sic\x91\xa4\x42\x61ss"
                                 "\xa5modes\x91\xa6\x41nalog"),
            std::string::npos);

  // A built page is eight slots under the array header 0x98.
  const std::vector<AM_ControllerLayoutPage> layout(1);
  // The layout page has no sections, so the eight slots are filler that carries nothing but a
  // name.
  const ControllerAssignmentChunk pages = ControllerAssignmentChunk::buildPages(layout);
  stream.clear();
  pages.pack(stream);
  std::string expected = "\x81\xa3ni8\x91\x98";
  for (int i = 0; i < 8; ++i) expected += "\x81\xa4name\xaaunassigned";
  EXPECT_EQ(bytesOf(stream), expected);
}

// python3-msgpack decodes every kind of body we write to the values we put in, and no body uses
// the one-byte-length string form 0xd9 (strings of 32 to 255 bytes are where it would appear).
TEST(MsgPackEncoding, AnIndependentDecoderReadsEveryBodyWithoutStr8) {
  using Info = SoundInfoChunkProperty;
  // Together with the five characters added to the comment this makes 205 bytes. Like the strings
  // of 40, 33, 32 and 100 below, that lies in the range where 0xd9 would be possible.
  const std::string mid(200, 'm');
  NKS_Data data;
  data.setSoundInfoString(&Info::name, std::string(40, 'n'));
  data.setSoundInfoString(&Info::vendor, "Qorv");
  data.setSoundInfoString(&Info::deviceType, "FX");
  data.setSoundInfoString(&Info::author, "Ann \xc3\xa9");
  data.setSoundInfoString(&Info::comment, mid + "\n\nend");
  data.setSoundInfoString(&Info::UUID, "A-1");
  data.setSoundInfoString(&Info::uuid, "a-1");
  data.addBankChain("Trommelux");
  data.addBankChain(std::string(33, 'b'));
  data.addType("Delay", "Tape");
  data.addType("Surround");
  // Twenty modes are more than the 15 that fit a one-byte array header, so the decoder also meets
  // the 16-bit form.
  for (int i = 0; i < 20; ++i) data.addMode("Mode " + std::to_string(i));

  // The layout refers to these two by pointer, so they have to outlive the call of buildPages. The
  // index 127 still fits one byte, while 70000 needs the 32-bit form.
  ParameterInfo first, second;
  first.publishedIndex = 127;
  second.publishedIndex = 70000;
  std::vector<AM_ControllerLayoutPage> layout(2);
  layout[0].name = "Main";
  layout[0].sections = {{std::string(32, 's'), {{"Cutoff", &first}, {"Empty", nullptr}}},
                        {"Amp", {{std::string(100, 'p'), &second}}}};
  data.controllerAssignments() = ControllerAssignmentChunk::buildPages(layout);
  data.pluginInfo().setIntValue(&PluginInfoChunkProperty::VST_magic, -129);

  MsgPackStream bodies[3];
  data.soundInfo().pack(bodies[0]);
  data.controllerAssignments().pack(bodies[1]);
  data.pluginInfo().pack(bodies[2]);
  // The reports come back in the order of the bodies: 0 is the sound info, 1 the controller pages,
  // 2 the plug-in info.
  const nlohmann::json report =
      trx_test::reportBodies({bytesOf(bodies[0]), bytesOf(bodies[1]), bytesOf(bodies[2])});

  for (const auto& body : report) {
    EXPECT_TRUE(body["whole"].get<bool>()) << "one object fills the body";
    for (const int header : body["headers"]) EXPECT_NE(header, 0xd9);
  }
  const nlohmann::json& info = report[0]["value"];
  EXPECT_EQ(info["name"], std::string(40, 'n'));
  EXPECT_EQ(info["author"], "Ann \xc3\xa9");
  EXPECT_EQ(info["comment"], mid + "\n\nend");
  EXPECT_EQ(info["UUID"], "A-1");
  EXPECT_EQ(info["uuid"], "a-1");
  EXPECT_EQ(info["bankchain"], nlohmann::json({"Trommelux", std::string(33, 'b')}));
  // nlohmann makes an object of a nested list only if each element is a pair starting with a
  // string. The single "Surround" keeps this an array of arrays.
  EXPECT_EQ(info["types"], nlohmann::json({{"Delay", "Tape"}, {"Surround"}}));
  EXPECT_EQ(info["modes"].size(), 20u);
  // Seven strings plus "bankchain", "types" and "modes" make ten, so no further key has slipped
  // in.
  EXPECT_EQ(info.size(), 10u);

  const nlohmann::json& pages = report[1]["value"]["ni8"];
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0][0], nlohmann::json({{"id", 127},
                                         {"name", "Cutoff"},
                                         {"section", std::string(32, 's')},
                                         {"autoname", false},
                                         {"vflag", false}}));
  // A control without a parameter keeps its slot as "unset" and has no id. It has no section
  // either, because only the first slot of a section carries the name.
  EXPECT_EQ(pages[0][1],
            nlohmann::json({{"name", "unset"}, {"autoname", false}, {"vflag", false}}));
  // The section "Amp" starts in the slot right after "Empty"; no slots are left free between
  // sections.
  EXPECT_EQ(pages[0][2]["id"], 70000);
  EXPECT_EQ(pages[0][2]["section"], "Amp");
  // Slots that the layout does not reach are named "unassigned" and have no flags, which sets them
  // apart from the "unset" slot of a control without a parameter.
  EXPECT_EQ(pages[1][7], nlohmann::json({{"name", "unassigned"}}));
  EXPECT_EQ(report[2]["value"], nlohmann::json({{"VST.magic", -129}}));
}

}  // namespace
}  // namespace msg_pack_encoding_test_cpp
