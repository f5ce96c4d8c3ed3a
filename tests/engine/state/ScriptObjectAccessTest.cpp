// Scripts reaching a real module tree through the parameter manager's keywords: object paths
// compiled and run by the script machine, module methods, and the by-path operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AMM_ObjectProperty.h"
#include "AM_ModuleMethod.h"
#include "LogCapture.h"
#include "ParamKeyWords.h"
#include "ScriptError.h"
#include "ScriptMachine.h"
#include "ScriptVariable.h"
#include "TestEngine.h"

namespace script_object_access_test_cpp {
namespace {

using trx_test::param;
using trx_test::TestEngine;
using trx_test::TestModule;

namespace {

// Local indexes of the oscillators' parameters.
enum OscParam : std::int32_t {
  // These numbers are positions in oscTable, so both lists must change together. The tests also
  // put them into scripts as Osc1.Parameter[k], and kOscParams, here 16, is the count that
  // numParameters must report.
  kDetune,
  kWave,
  kLevel,
  kGain1,
  kGain2,
  kGain3,
  kBand1Q1,
  kBand1Q2,
  kBand2Q1,
  kBand2Q2,
  kSecret,
  kPerInstance,
  kGuarded,
  kHidden,
  kText,
  kSource,
  kOscParams
};

// The gains and band values have defaults that differ from one another, so a read that lands on a
// neighbour shows up as a wrong number.
std::vector<ParameterInfo> oscTable() {
  std::vector<ParameterInfo> t;
  t.push_back(param("Det", "Detune", k_float, -12.f, 12.f, 0.f, k_automatable));
  t.push_back(param("Wav", "Wave", k_int, 0.f, 3.f, 0.f));
  t.push_back(param("Lvl", "Level", k_meter, 0.f, 1.f, 0.f));
  t.push_back(param("G1", "Gain1", k_float, 0.f, 1.f, 0.1f));
  t.push_back(param("G2", "Gain2", k_float, 0.f, 1.f, 0.2f));
  t.push_back(param("G3", "Gain3", k_float, 0.f, 1.f, 0.3f));
  // The order of these four lets two indexes find an entry by stride: Band[b].Q[q] is kBand1Q1 +
  // (b - 1) * 2 + (q - 1). Band[2].Q[1] is thus 6 + 2 + 0 = 8, which is kBand2Q1. Another entry in
  // between would break the pattern.
  t.push_back(param("B1Q1", "Band1 Q1", k_float, 0.f, 10.f, 1.1f));
  t.push_back(param("B1Q2", "Band1 Q2", k_float, 0.f, 10.f, 1.2f));
  t.push_back(param("B2Q1", "Band2 Q1", k_float, 0.f, 10.f, 2.1f));
  t.push_back(param("B2Q2", "Band2 Q2", k_float, 0.f, 10.f, 2.2f));
  // From here to Text, each parameter has its own reason for refusing a script's write: preset
  // only, per instance, barred by an extended flag, internal, or not a number. The write test goes
  // through all of them.
  t.push_back(param("Sec", "Secret", k_float, 0.f, 1.f, 0.f, k_presetOnly));
  t.push_back(param("Inst", "PerInstance", k_float, 0.f, 1.f, 0.f, k_instance));
  t.push_back(param("Grd", "Guarded", k_float, 0.f, 1.f, 0.f));
  t.back().extFlags = k_extNoScriptSet;
  t.push_back(param("Hid", "Hidden", k_float, 0.f, 1.f, 0.f, k_internal));
  // Sixteen bytes hold 15 characters and the closing zero, which is where the limit of 15 in
  // OscModule comes from.
  t.push_back(param("Txt", "Text", k_chunkText, 0.f, 16.f, 0.f));
  t.push_back(param("Src", "Source", k_int, 0.f, 0.f, 0.f, k_modSource));
  return t;
}

// A method of the oscillators: «Osc[k].nudge(x)» answers the addressed module's id * 1000 + x,
// -1 when the index names no module.
class NudgeMethod final : public AM_ModuleMethod {
 public:
  NudgeMethod() : AM_ModuleMethod("FF") {}
  // The script's own argument is at index 1 of the arguments. With osc2 as module 3,
  // Osc[2].nudge(0.5) gives 3 * 1000 + 0.5 = 3000.5. The factor keeps module and argument apart in
  // one number, so a test sees at once which module was addressed.
  float readFloat() override {
    AM_AudioObject* m = selectedModule();
    return m ? float(m->getModuleId()) * 1000.f + arguments[1].f : -1.f;
  }
  std::int32_t readInt() override { return std::int32_t(readFloat()); }
};

// An oscillator with a method and a text chunk it serves by path: «.Text.length» reads its
// length, «.Text.fill» writes that many "x", «.Text.append» appends the text handed over.
class OscModule final : public TestModule {
 public:
  OscModule(AM_AudioMan* engine, const char* name) : TestModule(engine, name, oscTable()) {}

  // A null answer means that the module has no such method, and the script then fails to compile
  // with kUnknownObject. The object is created anew for each request and not kept here, so it
  // passes to the caller.
  AM_ModuleMethod* createMethod(const char* name, std::int32_t wordsAfterModule) override {
    if (std::strcmp(name, "nudge") != 0 || wordsAfterModule != 1) return nullptr;
    return new NudgeMethod;
  }
  // The words are the path split at its dots, so words[2] is the operation after module and
  // parameter, and the count must be exactly 3. False tells the caller that the path is not
  // served, in which case the result is left alone.
  bool getDataByPath(std::int32_t k, const char* const* words, std::int32_t count,
                     float& result) override {
    if (k != kText || count != 3 || std::strcmp(words[2], "length") != 0) return false;
    result = float(std::strlen(text()));
    return true;
  }
  bool setDataByPath(std::int32_t k, const char* const* words, std::int32_t count,
                     float value) override {
    if (k != kText || count != 3 || std::strcmp(words[2], "fill") != 0) return false;
    // The value is held between 0 and 15 before it becomes a length: 3 gives "xxx", 40 gives 15
    // letters and a negative number gives an empty text.
    const std::string filled(std::size_t(std::min(std::max(value, 0.f), 15.f)), 'x');
    std::strcpy(text(), filled.c_str());
    return true;
  }
  bool callDataMethod(std::int32_t k, const char* const* words, std::int32_t count, void* first,
                      void*, void*) override {
    if (k != kText || count != 3 || std::strcmp(words[2], "append") != 0 || !first) return false;
    // The bound is the room that is left, not the size of the buffer. After "xxx" it is 15 - 3 =
    // 12, and strncat adds the closing zero beyond that count, in the sixteenth byte.
    std::strncat(text(), static_cast<const char*>(first), 15 - std::strlen(text()));
    return true;
  }
  // This points straight at the stored chunk, so writes through it bypass the manager and its
  // flags. The pointer comes from the engine's table, so the module must be part of an engaged
  // engine.
  char* text() { return static_cast<char*>(getParameterPointer(kText)); }
};

// The test product: two oscillators, an effect whose modulation target selector points at other
// parameters, and a modulation-source module that no voice uses.
struct Product {
  // All modules are added before engage, and their order decides their ids. The engine has two
  // modules of its own in front, so osc1 gets 2, osc2 3, the effect 4 and the source 5. Scripts
  // address a module by the part of its name after the colon, as in Effects for "FX: Effects".
  Product() {
    osc1 = engine.add(new OscModule(&engine, "OSC1: Osc1"));
    osc2 = engine.add(new OscModule(&engine, "OSC2: Osc2"));
    // Mix carries k_modTarget while Drive Amount does not, and Route starts at -1, no target. The
    // write test needs this to tell an accepted target from a refused one.
    fx = engine.add(new TestModule(&engine, "FX: Effects",
                                   {param("Mix", "Mix", k_float, 0.f, 100.f, 50.f, k_modTarget),
                                    param("Rte", "Route", k_target, -1.f, 0.f, -1.f),
                                    param("Drv", "Drive Amount", k_float, 0.f, 1.f, 0.25f)}));
    lfo = engine.add(new TestModule(&engine, "LFO1: Lfo",
                                    {param("Rt", "Rate", k_float, 0.f, 10.f, 1.f)},
                                    AM_AudioObject::k_typeModSource, 1));
    engine.engage();
  }

  ParamKeyWords& keywords() { return engine.paraMan()->keyWords(); }
  AM_ParaMan& paraMan() { return *engine.paraMan(); }
  std::int32_t index(const AM_AudioObject* m, std::int32_t k) const { return engine.indexOf(m, k); }
  float value(const AM_AudioObject* m, std::int32_t k) {
    return engine.paraMan()->getParamValue(index(m, k), false);
  }
  void set(const AM_AudioObject* m, std::int32_t k, float v) {
    engine.paraMan()->setParam(index(m, k), v, 44100.f, true);
  }

  trx_test::LogCapture log;  // first, so that it outlives the engine
  TestEngine engine;
  OscModule* osc1 = nullptr;
  OscModule* osc2 = nullptr;
  TestModule* fx = nullptr;
  TestModule* lfo = nullptr;
};

// One preset text's machine on the product's keywords.
struct Script {
  // The machine works on the product's keywords, so the Product must outlive every Script made on
  // it.
  explicit Script(Product& p) : machine(p.keywords()) {}
  // Compiling and running are one step that returns nothing, so a test has to ask error() before
  // it relies on any variable.
  void run(const std::string& text) { machine.compileAndRun(text, 1); }
  std::int32_t error() const { return machine.lastError(); }
  const ScriptVariable* variable(const char* name) const {
    const ScriptVariable* v = machine.variables().find(name);
    if (!v) ADD_FAILURE() << "no variable " << name;
    return v;
  }
  // A missing variable is recorded as a failure, but the test goes on with -999, so the remaining
  // checks still report.
  float f(const char* name) const {
    const ScriptVariable* v = variable(name);
    return v ? machine.variables().floatValue(v->slot) : -999.f;
  }
  std::int32_t i(const char* name) const {
    const ScriptVariable* v = variable(name);
    return v ? machine.variables().intValue(v->slot) : -999;
  }

  ScriptMachine machine;
};

TEST(ScriptEngineAccess, EngineAndModulePropertiesRead) {
  Product p;
  Script s(p);
  s.run(
      "int n = Global.numModules; int all = Global.numParameters; int first = Module[0].id;"
      "int second = Osc[2].id; int own = Osc1.numParameters; int on = Osc1.active;"
      "int lfoOn = Lfo.active; int k = 4; int byIndex = Module[k].numParameters;"
      "int none = Module[99].id; int noOsc = Osc[3].id;"
      "Global.numModules = 1; Osc1.id = 77; int after = Global.numModules;");
  ASSERT_EQ(s.error(), 0) << p.log.text();
  EXPECT_EQ(s.i("n"), p.engine.getNumModuleInfos());
  // The product adds four modules and the engine brings two.
  EXPECT_EQ(s.i("n"), 6);
  EXPECT_EQ(s.i("all"), p.paraMan().parameterCount());
  EXPECT_EQ(s.i("first"), 0);
  EXPECT_EQ(s.i("second"), p.osc2->getModuleId());
  EXPECT_EQ(s.i("own"), kOscParams);
  EXPECT_EQ(s.i("on"), 1);
  EXPECT_EQ(s.i("lfoOn"), 0);  // a source no voice uses does not run
  // The script's k is 4, the id of the effect, which has three parameters. The index is a variable
  // here, so the module is looked up while the script runs.
  EXPECT_EQ(s.i("byIndex"), 3);
  // An index without a module is no script error: it reads as 0 and leaves a line in the log.
  EXPECT_EQ(s.i("none"), 0);
  EXPECT_TRUE(p.log.contains("NO MODULE FOUND! 99"));
  EXPECT_EQ(s.i("noOsc"), 0);
  // The assignments to numModules and id compile and run without an error, and simply have no
  // effect.
  EXPECT_EQ(s.i("after"), 6);  // module properties cannot be written
  EXPECT_EQ(p.osc1->getModuleId(), 2);
}

TEST(ScriptEngineAccess, NamedAndNumberedParametersRead) {
  Product p;
  p.set(p.osc1, kDetune, 1.5f);
  p.set(p.osc2, kDetune, -2.25f);
  p.set(p.osc1, kWave, 2.f);
  *static_cast<float*>(p.osc1->getParameterPointer(kLevel)) = 0.5f;  // the engine's meter
  Script s(p);
  s.run(
      "float d1 = Osc1.Detune; float d2 = Osc[2].Detune; float d3 = Osc[3].Detune;"
      "float d0 = Osc[0].Detune; float g2 = Osc1.Gain[2]; float g0 = Osc1.Gain[0];"
      "float g4 = Osc1.Gain[4]; float q21 = Osc2.Band[2].Q[1]; float q12 = Osc1.Band[1].Q[2];"
      "float qMax = Osc1.Band[2].Q[2].max; float q = Osc1.Band1.Q2; float qs = Osc1.Band1.Q[2];"
      "float qp = Osc1.Band[2].Q1; float mx = Osc1.Detune.max; float mn = Osc1.Detune.min;"
      "int type = Osc1.Wave.type; int id = Osc2.Detune.id; int mid = Osc2.Detune.moduleID;"
      "int ms = Osc1.Source.modSource; int notMs = Osc1.Wave.modSource; int wave = Osc1.Wave;"
      "float level = Osc1.Level; float loose = Effects.DriveAmount; float blanks = "
      "Effects.Drive_Amount;");
  ASSERT_EQ(s.error(), 0) << p.log.text();
  EXPECT_EQ(s.f("d1"), 1.5f);
  EXPECT_EQ(s.f("d2"), -2.25f);
  EXPECT_EQ(s.f("d3"), 0.f);  // there is no Osc3
  // Index 0 is taken as the first element, so Osc[0] reads the same as Osc1, and Gain[0] the same
  // as Gain1. An index past the end, such as Gain[4], reads 0.
  EXPECT_EQ(s.f("d0"), 1.5f);
  EXPECT_FLOAT_EQ(s.f("g2"), 0.2f);
  EXPECT_FLOAT_EQ(s.f("g0"), 0.1f);
  EXPECT_EQ(s.f("g4"), 0.f);
  EXPECT_FLOAT_EQ(s.f("q21"), 2.1f);
  EXPECT_FLOAT_EQ(s.f("q12"), 1.2f);
  EXPECT_EQ(s.f("qMax"), 10.f);
  // The next three mix fixed names with indexes. Whether a number is part of the name or in
  // brackets, the path must reach the same entry.
  EXPECT_FLOAT_EQ(s.f("q"), 1.2f);
  EXPECT_FLOAT_EQ(s.f("qs"), 1.2f);
  EXPECT_FLOAT_EQ(s.f("qp"), 2.1f);
  EXPECT_EQ(s.f("mx"), 12.f);
  EXPECT_EQ(s.f("mn"), -12.f);
  EXPECT_EQ(s.i("type"), std::int32_t(k_int));
  EXPECT_EQ(s.i("id"), p.index(p.osc2, kDetune));
  EXPECT_EQ(s.i("mid"), p.osc2->getModuleId());
  EXPECT_EQ(s.i("ms"), 1);
  EXPECT_EQ(s.i("notMs"), 0);
  EXPECT_EQ(s.i("wave"), 2);
  EXPECT_EQ(s.f("level"), 0.5f);
  // The parameter's name is "Drive Amount" with a blank, which a script cannot write in a path. It
  // may leave the blank out or put an underscore in its place.
  EXPECT_FLOAT_EQ(s.f("loose"), 0.25f);
  EXPECT_FLOAT_EQ(s.f("blanks"), 0.25f);
  // In the table the two bands start two entries apart, and the Qs within a band are one apart.
  // The gains are one apart and have no second index.
  EXPECT_TRUE(p.log.contains("found 2 x Band1 Q1, striding 2 [2 x 1], in 1 * Osc1"))
      << p.log.text();
  EXPECT_TRUE(p.log.contains("found 3 x Gain1, striding 1 [1 x 0], in 1 * Osc1"));
}

TEST(ScriptEngineAccess, ParametersByIndexRead) {
  Product p;
  p.set(p.osc2, kDetune, 4.f);
  const std::int32_t detune2 = p.index(p.osc2, kDetune);
  Script s(p);
  // The global index depends on how many parameters the engine places in front, so it is spliced
  // into the script as a number. Global.Parameter takes that table-wide index, whereas Parameter
  // on a module counts from the module's own first entry.
  s.run("int g = " + std::to_string(detune2) +
        "; int osc2 = " + std::to_string(p.osc2->getModuleId()) +
        ";"
        "float first = Osc2.Parameter[0]; float lo = Osc1.Parameter[0].min;"
        "int type = Osc1.Parameter[1].type; int id = Osc2.Parameter[0].id;"
        "float beyond = Osc1.Parameter[99]; float negative = Osc1.Parameter[-1];"
        "float viaModule = Module[osc2].Parameter[0]; float viaArray = Osc[2].Parameter[0];"
        "float global = Global.Parameter[g]; int globalId = Global.Parameter[g].id;"
        "float globalOut = Global.Parameter[30000];");
  ASSERT_EQ(s.error(), 0) << p.log.text();
  EXPECT_EQ(s.f("first"), 4.f);
  EXPECT_EQ(s.f("lo"), -12.f);
  EXPECT_EQ(s.i("type"), std::int32_t(k_int));
  EXPECT_EQ(s.i("id"), detune2);
  // Indexes off either end, here 99 and -1 and further down 30000, read 0 and do not stop the
  // script.
  EXPECT_EQ(s.f("beyond"), 0.f);
  EXPECT_EQ(s.f("negative"), 0.f);
  EXPECT_EQ(s.f("viaModule"), 4.f);
  EXPECT_EQ(s.f("viaArray"), 4.f);
  EXPECT_EQ(s.f("global"), 4.f);
  EXPECT_EQ(s.i("globalId"), detune2);
  EXPECT_EQ(s.f("globalOut"), 0.f);
  EXPECT_TRUE(p.log.contains("Module 'OSC2: Osc2' has 16 Params, 0 is 'Detune'"));
}

TEST(ScriptEngineAccess, WritesGoThroughTheManagerWhereAScriptMayWrite) {
  Product p;
  *static_cast<float*>(p.osc1->getParameterPointer(kLevel)) = 0.5f;
  const std::int32_t mix = p.index(p.fx, 0);
  const std::int32_t detune = p.index(p.osc1, kDetune);
  Script s(p);
  // Besides the plain writes, this assigns to a limit, to an oscillator that does not exist and to
  // a gain past the end. None of these may end in a script error, because the statements after
  // them still have to run.
  s.run(
      "Osc1.Detune = 3; Osc[2].Detune = -4; Osc1.Gain[3] = 0.75; Osc1.Wave = 1.6;"
      "Osc2.Band[2].Q[2] += 1; Osc1.Detune.max = 100; Osc[3].Detune = 1; Osc1.Gain[9] = 1;"
      "Osc1.Parameter[" +
      std::to_string(kGain1) + "] = 0.5; Effects.Route = " + std::to_string(mix) + ";");
  ASSERT_EQ(s.error(), 0) << p.log.text();
  EXPECT_EQ(p.value(p.osc1, kDetune), 3.f);
  EXPECT_EQ(p.osc1->floatAt(kDetune), 3.f);  // reached the module's value at once
  EXPECT_EQ(p.value(p.osc2, kDetune), -4.f);
  EXPECT_EQ(p.value(p.osc1, kGain3), 0.75f);
  EXPECT_EQ(p.osc1->intAt(kWave), 1);  // an int path takes the script's value as an int
  // Adding in place reads the default 2.2 first and writes back 2.2 + 1 = 3.2.
  EXPECT_FLOAT_EQ(p.value(p.osc2, kBand2Q2), 3.2f);
  EXPECT_EQ(p.value(p.osc1, kGain1), 0.5f);
  EXPECT_EQ(p.paraMan().record(detune)->maxValue, 12.f);
  // Mix is accepted as a target since it is a float that carries k_modTarget.
  EXPECT_EQ(p.value(p.fx, 1), float(mix));
  EXPECT_TRUE(p.log.contains("setting Parameter " + std::to_string(detune) + " (Detune) to 3.00"));

  // What a script may not write, by name and by index alike.
  struct Case {
    const char* path;
    std::int32_t local;
  };
  const Case refused[] = {{"Level", kLevel},     {"Secret", kSecret}, {"PerInstance", kPerInstance},
                          {"Guarded", kGuarded}, {"Hidden", kHidden}, {"Text", kText}};
  for (const Case& c : refused) {
    const float before = p.value(p.osc1, c.local);
    // Each attempt has a script of its own, so an error in the one by name cannot keep the one by
    // index from running. The value 0.9 lies within the range of every parameter in the list, so
    // the range is not what turns it away.
    Script named(p);
    named.run(std::string("Osc1.") + c.path + " = 0.9;");
    Script byIndex(p);
    byIndex.run("Osc1.Parameter[" + std::to_string(c.local) + "] = 0.9;");
    EXPECT_EQ(p.value(p.osc1, c.local), before) << c.path;
  }
  EXPECT_EQ(p.osc1->floatAt(kLevel), 0.5f);  // the meter kept the engine's value

  // A target selector takes only the index of a continuous parameter that can be modulated.
  Script target(p);
  // Detune is a float but lacks k_modTarget. Route already holds Mix's index, so both a wrongly
  // accepted write and a fall back to -1 would be noticed.
  target.run("Effects.Route = " + std::to_string(detune) +
             "; Effects.Parameter[1] = " + std::to_string(detune) + ";");
  EXPECT_EQ(p.value(p.fx, 1), float(mix));
}

TEST(ScriptEngineAccess, PathsThatResolveToNothingAreCompileErrors) {
  // An unknown name, a missing second index or a word too many fails when the text is compiled. An
  // index out of range is different, as the read tests show: it compiles and reads 0. Module[0]
  // offers properties and Parameter[n], but no parameters by name.
  const char* paths[] = {
      "Nothing.Detune",
      "Osc1.Nothing",
      "Osc1.Band[1].Q",
      "Osc1.Detune.bogus",
      "Osc1.Parameter[0].bogus",
      "Osc1.Band1.Q1.bogus",
      "Osc1.Detune.a.b.c",
      "Module[0].Detune",
      "Module[0].Parameter[0].Q.max",
      "Module[0].Band1.Q1",
      "Osc1.Parameter[0].Q.max",
      "Global.bogus",
      "Global.Parameter[0].x",
      "Nothing[1].Detune",
      "Osc[1].Nothing",
  };
  Product p;
  for (const char* path : paths) {
    Script s(p);
    s.run(std::string("float v = ") + path + ";");
    EXPECT_EQ(s.error(), ScriptError::kUnknownObject) << path;
  }
}

TEST(ScriptEngineAccess, ModuleMethodsAddressTheModulesOfTheirPath) {
  Product p;
  Script s(p);
  s.run("float a = Osc[2].nudge(0.5); float b = Osc1.nudge(1); float c = Osc[7].nudge(1);");
  ASSERT_EQ(s.error(), 0) << p.log.text();
  EXPECT_EQ(s.f("a"), float(p.osc2->getModuleId()) * 1000.f + 0.5f);
  EXPECT_EQ(s.f("b"), float(p.osc1->getModuleId()) * 1000.f + 1.f);
  // Osc[7] fits the pattern of the oscillators and compiles. Only when the method runs does
  // selectedModule find nothing, which gives -1.
  EXPECT_EQ(s.f("c"), -1.f);
  EXPECT_TRUE(p.log.contains("Adding to AM_AudioObjectMethod: 'OSC2: Osc2'"));
  // Three different reasons lead to the same error: a module without methods, a method that
  // createMethod turns down, and a module that does not exist.
  for (const char* call : {"Effects.nudge(1)", "Osc1.other(1)", "Nothing.nudge(1)"}) {
    Script bad(p);
    bad.run(std::string("float v = ") + call + ";");
    EXPECT_EQ(bad.error(), ScriptError::kUnknownObject) << call;
  }
}

TEST(ScriptEngineAccess, AccessorsLastOnePresetTextAndTheNextTextStartsAfresh) {
  Product p;
  {
    Script s(p);
    s.run("float v = Osc1.Detune; float w = Osc1.nudge(1);");
    // The keywords hold the accessors that compiling created. They remain after the run, while the
    // script exists, and the end of this block releases them.
    EXPECT_NE(p.keywords().accessors(), nullptr);
  }
  EXPECT_EQ(p.keywords().accessors(), nullptr);
  Script next(p);
  next.run("Osc1.Detune = 2; float v = Osc1.Detune;");
  EXPECT_EQ(next.error(), 0);
  EXPECT_EQ(next.f("v"), 2.f);
}

TEST(ScriptEngineAccess, ReadByPath) {
  Product p;
  p.set(p.osc1, kDetune, 1.5f);
  *static_cast<float*>(p.osc1->getParameterPointer(kLevel)) = 0.5f;
  std::strcpy(p.osc1->text(), "abc");
  const std::int32_t detune = p.index(p.osc1, kDetune);
  struct Case {
    std::string path;
    bool ok;
    float result;
  };
  // True does not mean that the path was found: an unknown module, parameter or property gives
  // true with a result of 1. False leaves the result as it was. A number directly after Parameter
  // is a table-wide index, so Osc2.Parameter with Detune's index of osc1 reads 1.5 from osc1,
  // whatever module the path names.
  const Case cases[] = {
      {"Osc1.Detune", true, 1.5f},
      {"Osc1.Detune.max", true, 12.f},
      {"Osc1.Detune.min", true, -12.f},
      {"Osc1.Detune.id", true, float(detune)},
      {"Osc1.Text.type", true, float(k_chunkText)},
      {"Osc1.Source.isModSource", true, 1.f},
      {"Osc1.Wave.isModSource", true, 0.f},
      {"Osc1.Detune.bogus", true, 1.f},
      {"Osc1.Level", true, 0.f},  // meters read 0 here
      {"Osc1.id", true, float(p.osc1->getModuleId())},
      {"Osc1.NumParameters", true, float(kOscParams)},
      {"Osc2.Parameter" + std::to_string(detune), true, 1.5f},
      {"Osc1.Parameter0", false, -5.f},
      {"Osc1.Nope", true, 1.f},
      {"Nobody.Detune", true, 1.f},
      {"Modulator.count", true, float(p.paraMan().modSourceCount())},
      {"Modulator.none", true, 0.f},
      {"Modulator.Lfo", true, 1.f},
      {"Modulator.Bogus", false, -5.f},
      {"Osc1.Text.length", true, 3.f},
      {"Osc1.Text", true, 1.f},  // the module does not read it without a word
      {"Osc1.Text.other", true, 1.f},
  };
  for (const Case& c : cases) {
    // No path in the list yields -5, so finding it afterwards proves that the call did not touch
    // the result.
    float result = -5.f;
    EXPECT_EQ(p.keywords().readByPath(c.path.c_str(), result), c.ok) << c.path;
    EXPECT_EQ(result, c.result) << c.path;
  }
  EXPECT_TRUE(p.log.contains("Couldn't find ParameterID"));
  EXPECT_TRUE(p.log.contains("ERROR: No Modulator with that name: Bogus"));
}

TEST(ScriptEngineAccess, WriteAndCallByPath) {
  Product p;
  ParamKeyWords& k = p.keywords();
  // The record is editable so that the test can set k_written by hand and watch it being cleared.
  ParameterInfo* text = p.paraMan().editableRecord(p.index(p.osc1, kText));
  const float mix = p.value(p.fx, 0);

  EXPECT_TRUE(k.writeByPath("Osc1.Detune", 2.5f));
  EXPECT_EQ(p.osc1->floatAt(kDetune), 2.5f);
  EXPECT_TRUE(k.writeByPath("Osc1.Wave", 2.7f));
  EXPECT_EQ(p.osc1->intAt(kWave), 2);  // cut, not rounded
  EXPECT_FALSE(k.writeByPath("Osc1.Text", 1.f));
  EXPECT_TRUE(p.log.contains("ERROR: Can't write numerical value to  Osc1.Text"));
  EXPECT_FALSE(k.writeByPath("Osc1.Level", 1.f));
  EXPECT_FALSE(k.writeByPath("Osc1.Parameter0", 1.f));
  // As with reading, a name that is not found returns true although nothing is written, and only
  // the log tells. The same goes for the property path Effects.Mix.max below, after which Mix must
  // still have its old value.
  EXPECT_TRUE(k.writeByPath("Osc1.Nope", 1.f));
  EXPECT_TRUE(p.log.contains("ERROR: Can't find writable Parameter Nope in Module Osc1"));
  EXPECT_TRUE(k.writeByPath("Nobody.Mix", 1.f));
  EXPECT_TRUE(k.writeByPath("Effects.Mix.max", 1.f));
  EXPECT_TRUE(p.log.contains("ERROR: Can't write to Effects.Mix.max"));
  EXPECT_EQ(p.value(p.fx, 0), mix);

  // The flag is set first, so finding it cleared afterwards shows that a successful write by path
  // resets it.
  text->flags |= k_written;
  EXPECT_TRUE(k.writeByPath("Osc1.Text.fill", 3.f));
  EXPECT_STREQ(p.osc1->text(), "xxx");
  EXPECT_EQ(text->flags & k_written, 0u);

  // The call takes pointers to non-const data, so the text is an array and not a literal.
  char more[] = "yz";
  text->flags |= k_written;
  EXPECT_TRUE(k.callByPath("Osc1.Text.append", more, nullptr, nullptr));
  EXPECT_STREQ(p.osc1->text(), "xxxyz");
  EXPECT_EQ(text->flags & k_written, 0u);
  // Calls by path answer false for every miss, unlike writes: too few words, an unknown module or
  // parameter, or a parameter without such a method. The text is compared once more at the end to
  // show that none of them changed it.
  EXPECT_FALSE(k.callByPath("Osc1", more, nullptr, nullptr));
  EXPECT_FALSE(k.callByPath("Osc1.Text", more, nullptr, nullptr));
  EXPECT_FALSE(k.callByPath("Nobody.Text.append", more, nullptr, nullptr));
  EXPECT_FALSE(k.callByPath("Osc1.Detune.append", more, nullptr, nullptr));
  EXPECT_TRUE(p.log.contains("ERROR: No method for Osc1.Detune.append"));
  EXPECT_FALSE(k.callByPath("Osc1.Nope.append", more, nullptr, nullptr));
  EXPECT_TRUE(p.log.contains("ERROR: Can't find method for Nope in Module Osc1"));
  EXPECT_STREQ(p.osc1->text(), "xxxyz");

  // The position is held by the manager and the keywords pass it through, so both must report the
  // same number.
  k.setReadPosition(42);
  EXPECT_EQ(p.paraMan().readerPosition(), 42);
  EXPECT_EQ(k.getReadPosition(), 42);
}

}  // namespace

}  // namespace
}  // namespace script_object_access_test_cpp
