// The NKS conversation on the vendor-specific channel: the property requests a host makes, and
// the key lights, key levels and controller pages the plug-in tells a host that takes them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "NKS_Chunks.h"
#include "VstTestHost.h"

namespace vst_nks_test_cpp {
namespace {

using namespace vst2;
using namespace trx_test;

namespace {

// Puts the request class in the upper 16 bits and the property number in the lower 16, the layout
// told() takes apart again: class 0x1234 with property 12 gives 0x1234000C. The property has to
// fit 16 bits, or it would spill into the class.
constexpr VstInt32 code(std::uint32_t kind, std::int32_t property) {
  return VstInt32((kind << 16) | std::uint32_t(property));
}

class VstNks : public VstFixture {
 protected:
  VstIntPtr vendor(VstInt32 index, VstIntPtr value, void* ptr) {
    return VstTestHost::call(effect, effVendorSpecific, index, value, ptr);
  }
  // The "KI" messages sent so far, as (property, bytes).
  std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> told() {
    // The class and length checks below run while collecting, so a test that calls told() verifies
    // them too, even when it only compares the result.
    std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> messages;
    for (const HostCall& c : host.callsOf(audioMasterVendorSpecific)) {
      EXPECT_EQ(std::uint32_t(c.index) >> 16, AM_VST_Edit::kClassTell);
      // The recording host copies the bytes only for a non-null pointer and a positive length, so
      // a length sent without data shows up here as a mismatch.
      EXPECT_EQ(std::size_t(c.value), c.data.size());
      messages.push_back({c.index & 0xFFFF, c.data});
    }
    return messages;
  }
  // Key k is bit k % 8 of byte k / 8. The bits go into the engine's chunk before the notice,
  // because the notice itself carries no key, only a 0.
  void pressKeys(const std::uint8_t (&bits)[16]) {
    std::memcpy(product->keys->getParameterPointer(vcc::kKeys), bits, 16);
    wrapper->hostCallback(AM_VST_Edit::kNotifyKeysPressed, 0);
  }
};

}  // namespace

TEST_F(VstNks, PropertyRequests) {
  using E = AM_VST_Edit;
  struct Case {
    VstInt32 index;
    VstIntPtr value;
    bool withData;
    VstIntPtr answer;
    std::vector<std::uint8_t> written;  // the leading bytes of the data afterwards
  };
  // All rows run on one effect in this order, so the gets that expect starting values stand before
  // the sets. For a set, the value is the byte count: property 13 takes 4 and refuses 8, property
  // 32 the reverse.
  const std::vector<Case> cases = {
      // get
      {code(E::kClassGet, 12), 0, true, 1, {3, 0, 0, 0, 0xEE}},
      {code(E::kClassGet, 13), 0, true, 1, {0, 0, 0, 0, 0xEE}},
      {code(E::kClassGet, 28), 0, true, 1, {1, 0xEE}},
      {code(E::kClassGet, 32), 0, true, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0xEE}},
      {code(E::kClassGet, 12), 0, false, 0, {}},
      {code(E::kClassGet, 34), 0, true, 0, {0xEE}},
      {code(E::kClassGet, 99), 0, true, 0, {0xEE}},
      // info: the type code as 8 bytes, then the settable mark
      {code(E::kClassInfo, 12), 0, true, 1, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE}},
      {code(E::kClassInfo, 13), 0, true, 1, {4, 0, 0, 0, 0, 0, 0, 0, 1, 0xEE}},
      {code(E::kClassInfo, 28), 0, true, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE}},
      {code(E::kClassInfo, 32), 0, true, 1, {8, 0, 0, 0, 0, 0, 0, 0, 1, 0xEE}},
      {code(E::kClassInfo, 32), 0, false, 1, {}},
      {code(E::kClassInfo, 34), 0, true, 0, {0xEE}},
      // set
      {code(E::kClassSet, 13), 4, true, 1, {}},
      {code(E::kClassSet, 13), 8, true, 0, {}},
      {code(E::kClassSet, 13), 4, false, 0, {}},
      {code(E::kClassSet, 32), 8, true, 1, {}},
      {code(E::kClassSet, 32), 4, true, 0, {}},
      {code(E::kClassSet, 34), 0, false, 1, {}},
      {code(E::kClassSet, 34), 3, true, 1, {}},
      {code(E::kClassSet, 12), 4, true, 0, {}},
      {code(E::kClassSet, 28), 1, true, 0, {}},
      // other classes
      {code(E::kClassTell, 12), 0, true, 0, {0xEE}},
      {code(0x1234, 12), 0, true, 0, {0xEE}},
  };
  for (const Case& c : cases) {
    std::uint8_t data[16];
    // The 0xEE fill shows where writing stopped: a row ending in 0xEE expects that byte untouched.
    std::memset(data, 0xEE, sizeof data);
    if (c.index >> 16 == E::kClassSet) {
      std::memset(data, 0, sizeof data);
      // Low byte first, this reads as 2 at a width of 4 bytes as well as 8.
      data[0] = 2;
    }
    EXPECT_EQ(vendor(c.index, c.value, c.withData ? data : nullptr), c.answer)
        << std::hex << c.index << " value " << c.value;
    for (std::size_t i = 0; i < c.written.size(); ++i)
      EXPECT_EQ(data[i], c.written[i]) << std::hex << c.index << " byte " << i;
  }
}

TEST_F(VstNks, NothingIsToldToAHostThatCannotTakeIt) {
  const std::uint8_t keys[16] = {0xFF};
  pressKeys(keys);
  wrapper->hostCallback(AM_VST_Edit::kNotifyKeyLevels, 50);
  // A page with a real parameter, so that silence cannot come from having nothing to send.
  product->layout = {{"Page", {{"Main", {{"Attack", product->getParameterInfo(0, false)}}}}}};
  wrapper->hostCallback(AM_VST_Edit::kNotifyControllerPages, 0);
  EXPECT_TRUE(told().empty());
  // The host was asked what it can do and, with canDo empty, answered 0.
  EXPECT_FALSE(host.callsOf(audioMasterCanDo).empty());
}

TEST_F(VstNks, KeyLightsTellOnlyTheChangedKeysInOrder) {
  // The fixture has already made the effect, so the wrapper has to ask for this ability after its
  // creation.
  host.canDo.insert("NIMKPIVendorSpecificCallbacks");
  std::uint8_t keys[16] = {};
  // 57 = 7 * 8 + 1, hence bit 1 of byte 7.
  keys[7] = 0x02;  // key 57 held
  pressKeys(keys);
  // Each message is the key and 127 for pressed or 0 for released. The extra parentheses keep the
  // commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(told(), (decltype(told()){{0x13, {57, 127}}}));
  // Empties only the host's record; the wrapper still remembers the keys it last compared, which
  // the next step relies on.
  host.clear();
  keys[7] = 0x10;   // 57 released, 60 pressed
  keys[15] = 0x80;  // 127 pressed
  pressKeys(keys);
  EXPECT_EQ(told(), (decltype(told()){{0x13, {57, 0}}, {0x13, {60, 127}}, {0x13, {127, 127}}}));
  host.clear();
  // Key 60 released and 61 pressed, both in byte 7: ascending, one message each.
  keys[7] = 0x20;
  pressKeys(keys);
  EXPECT_EQ(told(), (decltype(told()){{0x13, {60, 0}}, {0x13, {61, 127}}}));
  host.clear();
  pressKeys(keys);  // nothing changed
  EXPECT_TRUE(told().empty());
  EXPECT_EQ(wrapper->nksKeyState()[7], 0x20);
  // A refused message is not sent again.
  host.vendorAnswer = 0;
  keys[0] = 0x01;
  pressKeys(keys);
  // The host records a refused message too, so it is dropped before the repeat is checked.
  host.clear();
  pressKeys(keys);
  EXPECT_TRUE(told().empty());
}

TEST_F(VstNks, KeyLevelsGoToEveryKey) {
  host.canDo.insert("NIMKPIVendorSpecificCallbacks");
  wrapper->hostCallback(AM_VST_Edit::kNotifyKeyLevels, 50);
  const auto messages = told();
  // Stops the test here on a wrong count, since the loop indexes 128 messages.
  ASSERT_EQ(messages.size(), 128u);
  for (std::size_t key = 0; key < 128; ++key)
    EXPECT_EQ(messages[key],
              (std::pair<std::int32_t, std::vector<std::uint8_t>>{0x14, {std::uint8_t(key), 7}}));
  host.clear();
  wrapper->hostCallback(AM_VST_Edit::kNotifyKeyLevels, 100);
  // The last message's second byte is the level: 50 arrived as 7, 100 arrives as 15.
  EXPECT_EQ(told().back().second[1], 15);
}

TEST_F(VstNks, ControllerPagesArePackedForTheHost) {
  host.canDo.insert("NIMKPIVendorSpecificCallbacks");
  // No pages: nothing a host could use, so nothing is sent.
  wrapper->hostCallback(AM_VST_Edit::kNotifyControllerPages, 0);
  EXPECT_TRUE(told().empty());
  ASSERT_EQ(product->layoutRequests.size(), 1u);
  // The layout is requested once, as request 5 with 8 slots a page, even though it comes back
  // empty.
  EXPECT_EQ(product->layoutRequests[0], (std::pair<std::int32_t, std::int32_t>{5, 8}));

  const ParameterInfo* attack = product->getParameterInfo(product->indexOf(product->env, 0), false);
  // The second slot has no parameter, so packing has to cope with a null one.
  product->layout = {{"Page", {{"Envelope", {{"Attack", attack}, {"Empty", nullptr}}}}}};
  wrapper->hostCallback(AM_VST_Edit::kNotifyControllerPages, 0);
  const auto messages = told();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, 0x22);
  MsgPackStream expected;
  ControllerAssignmentChunk::buildPages(product->layout).pack(expected);
  // Both sides use the same packing code, so this proves that the message carries the packed bytes
  // whole and unaltered.
  EXPECT_EQ(messages[0].second,
            std::vector<std::uint8_t>(
                reinterpret_cast<const std::uint8_t*>(expected.data()),
                reinterpret_cast<const std::uint8_t*>(expected.data()) + expected.size()));
  // The unpacked pages name the slot.
  ControllerAssignmentChunk back;
  // Reads the pages back from the bytes the host recorded, not from the expected stream.
  MsgPackStream stream;
  stream.write(reinterpret_cast<const char*>(messages[0].second.data()), messages[0].second.size());
  back.unpack(stream, stream.size());
  ASSERT_EQ(back.pages().size(), 1u);
}

}  // namespace
}  // namespace vst_nks_test_cpp
