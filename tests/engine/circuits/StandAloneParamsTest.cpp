/*
 * Checks a module that keeps a host pointer and two parameters, an integer choice and a text
 * chunk. One test adds it to an engine, engages that engine and then compares the parameter
 * records and values seen through engine-wide indices with the module's own storage. The other
 * builds the module without an engine and hands it raw memory to see what buffer set-up writes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "AM_StandAloneParams.h"
#include "CircuitTestSupport.h"

namespace stand_alone_params_test_cpp {
namespace {

using trx_test::CircuitEngine;

TEST(StandAloneParams, PublishesTheInterfaceChoice) {
  CircuitEngine engine(2);
  auto* host = reinterpret_cast<AM_StandAloneHost*>(&engine);  // any address: kept, never used
  auto* params = engine.add(new AM_StandAloneParams(&engine, host), engine.paraMan());
  EXPECT_STREQ(params->getName(), "StdAlne: StandAloneParams");
  EXPECT_EQ(params->standAloneHost(), host);
  EXPECT_EQ(params->getChannelCount(), 2);
  EXPECT_NE(params->typeFlags() & AM_AudioObject::k_typeAudioModule, 0u);
  EXPECT_EQ(params->modSourceCount(), 0);
  engine.engage();

  const std::int32_t ifIndex = engine.indexOf(params, 0);
  const std::int32_t listIndex = engine.indexOf(params, 1);
  const ParameterInfo* ifRecord = engine.getParameterInfo(ifIndex, false);
  const ParameterInfo* listRecord = engine.getParameterInfo(listIndex, false);
  ASSERT_NE(ifRecord, nullptr);
  ASSERT_NE(listRecord, nullptr);
  EXPECT_STREQ(ifRecord->shortName, "IF");
  EXPECT_STREQ(ifRecord->longName, "Audio Interface");
  EXPECT_EQ(ifRecord->valueType, k_int);
  EXPECT_EQ(ifRecord->maxValue, 100.f);
  EXPECT_EQ(ifRecord->flags, 0x180u);
  EXPECT_STREQ(listRecord->shortName, "IFList");
  EXPECT_STREQ(listRecord->longName, "Interface List");
  EXPECT_EQ(listRecord->valueType, k_chunkText);
  EXPECT_EQ(listRecord->maxValue, 2048.f);
  EXPECT_EQ(listRecord->defaultValue, 1.f);

  engine.setParameterValue(ifIndex, 7.f, false);
  EXPECT_EQ(*static_cast<std::int32_t*>(params->getParameterPointer(0)), 7);
  // The list text is the same whatever the stored text says.
  engine.paraMan()->setParameterValueComplex(listIndex, "ASIO,Core", 10);
  // The module's block keeps the written text, while a read through the engine gives a fixed one;
  // the length 10 is nine characters and the terminator.
  EXPECT_STREQ(static_cast<char*>(params->getParameterPointer(1)), "ASIO,Core");
  EXPECT_STREQ(static_cast<const char*>(engine.getParameterValueComplex(listIndex)),
               "comma separated,list");
  EXPECT_EQ(params->getParameterData(0), nullptr);
  EXPECT_EQ(params->getParameterStructSize(), 4 + 2048);
  EXPECT_EQ(params->getDataBlockSize(), 4);
}

TEST(StandAloneParams, BufferSetUpClearsTheFirstDataWord) {
  AM_StandAloneParams params(nullptr, nullptr);
  alignas(16) std::uint8_t data[16];
  // Room for the 4 + 2048 = 2052 parameter bytes, rounded up to the next multiple of 16.
  alignas(16) std::uint8_t block[2064];
  // The fill pattern is not zero, so a zero word afterwards can only come from assignBuffers, and
  // the byte behind it must still show the pattern.
  std::memset(data, 0xAB, sizeof data);
  std::uint8_t* dataCursor = data;
  std::uint8_t* parameterCursor = block;
  params.assignBuffers(dataCursor, parameterCursor, nullptr);
  std::uint32_t first;
  std::memcpy(&first, data, 4);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(data[4], 0xAB);
}

}  // namespace
}  // namespace stand_alone_params_test_cpp
