#pragma once
// Test support: a keyword manager with a few objects, so that object paths, indexes, writes and
// method calls can be compiled and run without the parameter layer.
//
//   "Test.value"      float, read and written
//   "Test.count"      int, read and written
//   "Test.meter"      float, read only (writes are dropped)
//   "Test.boom"       float whose read fails an assertion (throws its text)
//   "Osc@.Detune"     float per oscillator k (1 to 3; 0 also the first), others read 0
//   "Test.sum(F,F)"   method "FFF": a + b
//   "Test.fill(i,I)"  method "Iii": the array slot and an int; answers the slot number
//   "Test.ping()"     method "I" without arguments: counts its calls
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AMM_ObjectAccessor.h"
#include "KeyWordMan.h"

namespace trx_test {

struct TestObjects {
  float value = 0.0f;
  std::int32_t count = 0;
  float meter = 0.25f;
  float detune[3] = {0.0f, 0.0f, 0.0f};
  std::int32_t pings = 0;
  std::vector<std::string> resolved;  // every path asked for
  std::int16_t lastIndex = 0;
};

class TestProperty final : public AMM_ObjectAccessor {
 public:
  enum class Which { Value, Count, Meter, Detune, Boom };
  TestProperty(TestObjects& objects, Which which)
      : AMM_ObjectAccessor(which == Which::Count ? kIntValue : kFloatValue),
        mObjects(objects),
        mWhich(which) {}
  std::int32_t readInt() override {
    return mWhich == Which::Count ? mObjects.count : static_cast<std::int32_t>(readFloat());
  }
  float readFloat() override {
    switch (mWhich) {
      case Which::Value:
        return mObjects.value;
      case Which::Count:
        return float(mObjects.count);
      case Which::Meter:
        return mObjects.meter;
      case Which::Detune: {
        float* slot = detuneSlot();
        return slot ? *slot : 0.0f;
      }
      case Which::Boom:
        throw "Assert failed at TestKeyWords.h: \"boom\"";
    }
    return 0.0f;
  }
  void writeInt(std::int32_t v) override {
    if (mWhich == Which::Count)
      mObjects.count = v;
    else
      writeFloat(float(v));
  }
  void writeFloat(float v) override {
    switch (mWhich) {
      case Which::Value:
        mObjects.value = v;
        break;
      case Which::Count:
        mObjects.count = static_cast<std::int32_t>(v);
        break;
      case Which::Meter:
      case Which::Boom:
        break;  // display only
      case Which::Detune:
        if (float* slot = detuneSlot()) *slot = v;
        break;
    }
  }

 private:
  float* detuneSlot() {
    std::int32_t k = indexValues[0];
    mObjects.lastIndex = indexValues[0];
    if (k == 0) k = 1;  // numbered modules count from 1; 0 also selects the first
    return k >= 1 && k <= 3 ? &mObjects.detune[k - 1] : nullptr;
  }
  TestObjects& mObjects;
  Which mWhich;
};

class TestMethod final : public AM_AudioObjectMethod {
 public:
  TestMethod(TestObjects& objects, const char* signature, int which)
      : AM_AudioObjectMethod(signature), mObjects(objects), mWhich(which) {}
  std::int32_t readInt() override {
    if (mWhich == 1) return arguments[1].i * 100 + arguments[2].i;
    if (mWhich == 2) return ++mObjects.pings;
    return static_cast<std::int32_t>(readFloat());
  }
  float readFloat() override {
    if (mWhich == 0) return arguments[1].f + arguments[2].f;
    return float(readInt());
  }

 private:
  TestObjects& mObjects;
  int mWhich;
};

class TestKeyWords final : public KeyWordMan {
 public:
  TestObjects objects;

  AMM_ObjectAccessor* getObjectAccessor(const char* path) override {
    objects.resolved.emplace_back(path);
    const std::int32_t words = splitDottedName(this, path);
    if (words != 2) return nullptr;
    const std::string module = pathWord(0);
    const std::string property = pathWord(1);
    AMM_ObjectAccessor* accessor = nullptr;
    if (module == "Test" && property == "value")
      accessor = new TestProperty(objects, TestProperty::Which::Value);
    else if (module == "Test" && property == "count")
      accessor = new TestProperty(objects, TestProperty::Which::Count);
    else if (module == "Test" && property == "meter")
      accessor = new TestProperty(objects, TestProperty::Which::Meter);
    else if (module == "Test" && property == "boom")
      accessor = new TestProperty(objects, TestProperty::Which::Boom);
    else if (module == "Osc@" && property == "Detune")
      accessor = new TestProperty(objects, TestProperty::Which::Detune);
    if (accessor) addAccessor(accessor);
    return accessor;
  }
  AM_AudioObjectMethod* getObjectMethod(const char* path) override {
    objects.resolved.emplace_back(path);
    if (splitDottedName(this, path) != 2 || std::strcmp(pathWord(0), "Test") != 0) return nullptr;
    const std::string name = pathWord(1);
    AM_AudioObjectMethod* method = nullptr;
    if (name == "sum") method = new TestMethod(objects, "FFF", 0);
    if (name == "fill") method = new TestMethod(objects, "IiI", 1);
    if (name == "ping") method = new TestMethod(objects, "I", 2);
    if (name == "bad") method = new TestMethod(objects, "FX", 0);
    if (method) addAccessor(method);
    return method;
  }

  std::int32_t getReadPosition() override { return mReadPosition; }
  void setReadPosition(std::int32_t position) override { mReadPosition = position; }
  bool readByPath(const char* path, float& result) override {
    if (std::strcmp(path, "Test.value") != 0) return false;
    result = objects.value;
    return true;
  }
  bool writeByPath(const char* path, float value) override {
    if (std::strcmp(path, "Test.value") != 0) return false;
    objects.value = value;
    return true;
  }

 private:
  std::int32_t mReadPosition = 0;
};

}  // namespace trx_test
