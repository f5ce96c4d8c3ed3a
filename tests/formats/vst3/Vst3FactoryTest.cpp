/*
 * Checks how a host finds and creates the plug-in class: the factory's records, its reference
 * count, instance creation by class id, and the module entry and exit calls. The factory is one
 * shared object obtained with a creator function and a four-character code that ends up in the
 * class id. Each test gives back every reference it takes, so the shared factory is gone before
 * the next test asks for it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AM_PluginLocation.h"
#include "AM_VST3_Factory.h"
#include "Vst3TestHost.h"

namespace vst3_factory_test_cpp {
namespace {

namespace {

using trx_test::ProductEnvironment;

// The creator the factory calls for a new instance. Converting through IComponent settles which
// base pointer is returned as FUnknown.
vst3::FUnknown* createTestProcessor() {
  return static_cast<vst3::IComponent*>(new trx_test::TestVst3Processor());
}

// A field of the record: its text, and zero bytes after it up to the end.
::testing::AssertionResult fieldIs(const char* field, std::size_t size, const std::string& text) {
  // Reads up to the first zero, so the field must be terminated within its size.
  if (std::string(field) != text)
    return ::testing::AssertionFailure() << "'" << field << "' is not '" << text << "'";
  // Starts at the terminator itself. As the records are filled with 0x5A beforehand, a field
  // written without clearing its tail fails here.
  for (std::size_t i = text.size(); i < size; ++i)
    if (field[i] != 0) return ::testing::AssertionFailure() << "byte " << i << " is not zero";
  return ::testing::AssertionSuccess();
}

// The three factory interfaces describe the same single class, so name, version text and
// categories must agree between the narrow and the wide records.
TEST(Vst3Factory, FactoryAndClassInfoBytes) {
  ProductEnvironment env;
  vst3::IPluginFactory* factory = AM_VST3_Factory::get(&createTestProcessor, fourCharCode("KqTx"));
  vst3::PFactoryInfo info;
  std::memset(&info, 0x5A, sizeof info);
  ASSERT_EQ(factory->getFactoryInfo(&info), vst3::kResultOk);
  EXPECT_TRUE(fieldIs(info.vendor, sizeof info.vendor, "Qorv"));
  EXPECT_EQ(std::string(info.email).rfind("mailto:", 0), 0u);
  EXPECT_EQ(info.flags, 16);
  EXPECT_EQ(factory->countClasses(), 1);

  // Each successful queryInterface adds a reference, which is why f2 and f3 are released
  // separately from the factory.
  vst3::IPluginFactory2* f2 = nullptr;
  ASSERT_EQ(
      factory->queryInterface(vst3::IPluginFactory2::iid.data(), reinterpret_cast<void**>(&f2)),
      vst3::kResultOk);
  vst3::PClassInfo2 c;
  std::memset(&c, 0x5A, sizeof c);
  ASSERT_EQ(f2->getClassInfo2(0, &c), vst3::kResultOk);
  // The last four bytes are the code passed to get, so another code gives another class id.
  const unsigned char cid[16] = {0x69, 0x5B, 0x9D, 0xD3, 0xAF, 0xD6, 0xFA, 0x42,
                                 0x12, 0x34, 0x56, 0x78, 'K',  'q',  'T',  'x'};
  EXPECT_EQ(std::memcmp(c.cid, cid, 16), 0);
  EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
  EXPECT_TRUE(fieldIs(c.category, sizeof c.category, "Audio Module Class"));
  EXPECT_TRUE(fieldIs(c.name, sizeof c.name, "Trommelux"));
  EXPECT_EQ(c.classFlags, 2u);
  EXPECT_TRUE(fieldIs(c.subCategories, sizeof c.subCategories, "Instrument|Qorv"));
  // An empty text makes fieldIs demand zeros throughout the field; the vendor is given in the
  // factory's record instead.
  EXPECT_TRUE(fieldIs(c.vendor, sizeof c.vendor, ""));
  EXPECT_TRUE(fieldIs(c.version, sizeof c.version, "1.0.2"));
  EXPECT_TRUE(fieldIs(c.sdkVersion, sizeof c.sdkVersion, "VST 3.7.0"));
  EXPECT_EQ(f2->getClassInfo2(1, &c), vst3::kInvalidArgument);

  vst3::IPluginFactory3* f3 = nullptr;
  ASSERT_EQ(
      factory->queryInterface(vst3::IPluginFactory3::iid.data(), reinterpret_cast<void**>(&f3)),
      vst3::kResultOk);
  vst3::PClassInfoW w;
  ASSERT_EQ(f3->getClassInfoUnicode(0, &w), vst3::kResultOk);
  EXPECT_EQ(trx_test::utf8(w.name), "Trommelux");
  EXPECT_EQ(trx_test::utf8(w.sdkVersion), "VST 3.7.0");
  EXPECT_EQ(std::string(w.subCategories), "Instrument|Qorv");
  f3->release();
  f2->release();
  factory->release();
}

// Each call to get adds a reference to the one factory, and release returns how many remain. After
// the zero, a and b must no longer be used.
TEST(Vst3Factory, OneFactoryWithItsReferenceCount) {
  ProductEnvironment env;
  vst3::IPluginFactory* a = AM_VST3_Factory::get(&createTestProcessor, fourCharCode("KqTx"));
  vst3::IPluginFactory* b = AM_VST3_Factory::get(&createTestProcessor, fourCharCode("KqTx"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(static_cast<AM_VST3_Factory*>(a)->refCount(), 2u);
  EXPECT_EQ(b->release(), 1u);
  EXPECT_EQ(a->release(), 0u);
  // The host let go of it: the next call makes a fresh one with one reference.
  vst3::IPluginFactory* c = AM_VST3_Factory::get(&createTestProcessor, fourCharCode("KqTx"));
  EXPECT_EQ(static_cast<AM_VST3_Factory*>(c)->refCount(), 1u);
  c->release();
}

TEST(Vst3Factory, CreatesTheClassOnlyForItsId) {
  ProductEnvironment env;
  vst3::IPluginFactory* factory = AM_VST3_Factory::get(&createTestProcessor, fourCharCode("KqTx"));
  const vst3::Uid cid = AM_VST3_Factory::classId(fourCharCode("KqTx"));
  // Starts as a non-null value so that the check for null below proves a failed call clears it.
  void* obj = reinterpret_cast<void*>(1);
  vst3::Uid other = cid;
  // Flips a single bit of the last byte, 'x' to 'y', so an id that differs this little must still
  // be refused.
  other.bytes[15] ^= 1;
  EXPECT_EQ(factory->createInstance(other.data(), vst3::IComponent::iid.data(), &obj),
            vst3::kNoInterface);
  EXPECT_EQ(obj, nullptr);

  ASSERT_EQ(factory->createInstance(cid.data(), vst3::IComponent::iid.data(), &obj),
            vst3::kResultOk);
  auto* component = static_cast<vst3::IComponent*>(obj);
  // The caller owns the only reference.
  EXPECT_EQ(component->addRef(), 2u);
  EXPECT_EQ(component->release(), 1u);
  vst3::IEditController* controller = nullptr;
  ASSERT_EQ(component->queryInterface(vst3::IEditController::iid.data(),
                                      reinterpret_cast<void**>(&controller)),
            vst3::kResultOk);
  // Component and controller are one object with one count: the query raised it to 2, and
  // releasing the controller leaves the component's reference.
  EXPECT_EQ(controller->release(), 1u);
  EXPECT_EQ(component->release(), 0u);
  factory->release();
}

// The location must be installed before enter, which takes the module folder from it: the file
// name is dropped and the final slash stays. It is a local object, so it is uninstalled before the
// test ends.
TEST(Vst3Factory, ModuleEntryKeepsTheModuleFolder) {
  AM_Platform::FakePluginLocation location(
      "/opt/plug-ins/Trommelux.vst3/Contents/x86_64-linux/Trommelux.so");
  AM_Platform::installPluginLocation(&location);
  // The handle is only stored and compared, so any address will do.
  int handle = 0;
  EXPECT_TRUE(AM_VST3_Module::enter(&handle));
  EXPECT_EQ(AM_VST3_Module::handle(), &handle);
  EXPECT_EQ(AM_VST3_Module::folder().string(),
            "/opt/plug-ins/Trommelux.vst3/Contents/x86_64-linux/");
  EXPECT_TRUE(AM_VST3_Module::exit());
  AM_Platform::installPluginLocation(nullptr);
}

}  // namespace

}  // namespace
}  // namespace vst3_factory_test_cpp
