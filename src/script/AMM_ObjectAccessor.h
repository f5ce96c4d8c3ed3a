#pragma once
// AMM_ObjectAccessor: what an object path of a script («OSC1.Detune.max», «Module[2].id»)
// resolves to. The compiler hands the path text to its keyword manager (KeyWordMan), which
// resolves the module and parameter names once and answers an accessor; the machine then
// reads and writes through it at run time with the values of the path's index expressions.
// This is the seam where the parameter layer plugs its modules and parameters in: it derives
// its property accessors from this class and answers them from its keyword manager.
//
// Path text as the compiler passes it: words separated by "."; a word that carried an index in
// the source («Module[k]») ends in "@" ("Module@.id"). Before every read or write the machine
// fills indexValues[k] from the low 16 bits of the int register indexRegisters[k] (-1: the
// word has no index; its value is then 0).
//
// AM_AudioObjectMethod: the accessor of an object method call («Osc1.reset(1, 2)»). The
// machine stores the call's arguments into its slots by the signature letters ("F" float, "I"
// int, "f" and "i" a whole float or int array passed as its slot number) and then runs the
// method through readFloat or readInt, by the result letter.
//
// Accessors are made while a section compiles and owned by the keyword manager's accessor list
// until the preset text has been read. Deleting an accessor deletes the accessors linked behind
// it.
//
// Thread: the thread that reads the preset text.
#include <cstdint>

class AMM_ObjectAccessor {
 public:
  static constexpr int kPathWords = 8;
  static constexpr std::int32_t kFloatValue = 0;
  static constexpr std::int32_t kIntValue = 1;

  explicit AMM_ObjectAccessor(std::int32_t valueKind);
  virtual ~AMM_ObjectAccessor();
  AMM_ObjectAccessor(const AMM_ObjectAccessor&) = delete;
  AMM_ObjectAccessor& operator=(const AMM_ObjectAccessor&) = delete;

  virtual std::int32_t readInt() = 0;
  virtual float readFloat() = 0;
  virtual void writeInt(std::int32_t value) = 0;
  virtual void writeFloat(float value) = 0;

  // kFloatValue or kIntValue: the kind the compiler gives the path's value.
  std::int32_t valueKind() const { return mValueKind; }
  // Fills indexValues from the registers named by indexRegisters (registers 0 to 127).
  void fillIndexValues(const std::int32_t* intRegisters);

  AMM_ObjectAccessor* next = nullptr;
  std::int16_t indexValues[kPathWords] = {};
  std::int8_t indexRegisters[kPathWords] = {-1, -1, -1, -1, -1, -1, -1, -1};

 protected:
  std::int32_t mValueKind;
};

class AM_AudioObjectMethod : public AMM_ObjectAccessor {
 public:
  static constexpr int kMaxLetters = 16;  // result letter and at most 15 arguments

  // `signature`: the result letter ("F" or "I") followed by one letter per argument.
  explicit AM_AudioObjectMethod(const char* signature);

  // Method arguments are passed through the slots; writes have no meaning for a method.
  void writeInt(std::int32_t) override {}
  void writeFloat(float) override {}

  std::int32_t letterCount() const { return mLetterCount; }
  char letter(std::int32_t k) const { return k >= 0 && k < mLetterCount ? mLetters[k] : '\0'; }
  const char* letters() const { return mLetters; }

  // Argument k (from 1) as the machine stored it.
  union Slot {
    float f;
    std::int32_t i;
    std::int64_t raw;
  };
  Slot arguments[kMaxLetters] = {};
  std::int32_t moduleCount = 0;

 private:
  char mLetters[kMaxLetters + 1] = {};
  std::int32_t mLetterCount = 0;
};
