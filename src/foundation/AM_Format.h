#pragma once
// The framework's own formatter and scanner.
//
// AM_STD::sprintf writes messages, menu texts and the values of the text files the program
// keeps; SScanf reads them back. Both take a small fixed set of specifiers and no widths,
// flags or length modifiers:
//   %%  %d %u %x %X %c  %s  %S (AM_String)  %f  %.Nf  %m %M (note name)   [log only: %v]
//
// A call's arguments are first captured into an ArgList of at most 100 slots, each tagged
// with what the C++ argument was, and the engine then reads the slots in order. Reading a
// slot that is missing, or one whose kind does not fit the specifier, throws the constant
// text "Error in getNextInt", "Error in getNextPtr" or "Error in getNextDouble".
//
// Every target is bounded: the formatter writes at most size - 1 characters and a NUL,
// and a "%s" scan stores at most size - 1 characters. Char arrays carry their size with
// them; a plain char* scan target for "%s" must be wrapped in ScanText.
//
// Thread: [any]. Nothing here allocates except AM_STD::format and the temporary of "%S".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

class AM_String;

namespace AM_STD {

// A "%s" scan target with its room in bytes (the NUL included).
struct ScanText {
  char* buffer;
  std::size_t size;
};

struct FormatSlot {
  enum class Kind : std::uint8_t {
    Int,          // any integer, kept whole; "%d" reads its low 32 bits
    Double,       // float or double
    Text,         // const char* (maybe null), readable up to size bytes or a NUL
    Wide,         // the text of an AM_String (or a char16_t text)
    Floats,       // const float* (four floats for "%v")
    IntTarget,    // int32_t* to scan into
    UIntTarget,   // uint32_t* to scan into
    FloatTarget,  // float* to scan into
    CharTarget,   // char* with room of size bytes to scan into
    Null,         // nullptr: a scan target that takes nothing
  };
  Kind kind = Kind::Null;
  union {
    std::int64_t i;
    double d;
    const void* p;
  };
  std::size_t size = 0;  // room of Text and CharTarget slots; SIZE_MAX when unknown

  FormatSlot() : i(0) {}
};

class ArgList {
 public:
  static constexpr int kMaxSlots = 100;

  FormatSlot slots[kMaxSlots];
  int readIndex = 0;
  int slotCount = 0;

  void push(const FormatSlot& slot) {
    if (slotCount < kMaxSlots) slots[slotCount++] = slot;
  }
  // Reading beyond the captured slots, or a slot of the wrong kind, throws the constant text.
  std::int32_t nextInt();       // "Error in getNextInt"
  double nextDouble();          // "Error in getNextDouble"
  const FormatSlot& nextPtr();  // "Error in getNextPtr": Text, Wide, Floats, targets, Null
};

namespace detail {

template <class T>
FormatSlot makeSlot(T&& arg) {
  using D = std::remove_cvref_t<T>;
  FormatSlot s;
  if constexpr (std::is_array_v<D> && std::is_same_v<std::remove_extent_t<D>, char>) {
    // char buf[N]: writable when it is not const (a scan target), always readable.
    s.kind = std::is_const_v<std::remove_reference_t<T>> ? FormatSlot::Kind::Text
                                                         : FormatSlot::Kind::CharTarget;
    s.p = arg;
    s.size = std::extent_v<D>;
  } else if constexpr (std::is_same_v<D, ScanText>) {
    s.kind = FormatSlot::Kind::CharTarget;
    s.p = arg.buffer;
    s.size = arg.buffer ? arg.size : 0;
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    s.kind = FormatSlot::Kind::Null;
    s.p = nullptr;
  } else if constexpr (std::is_same_v<D, const char*>) {
    s.kind = FormatSlot::Kind::Text;
    s.p = arg;
    s.size = SIZE_MAX;
  } else if constexpr (std::is_same_v<D, char*>) {
    // Readable text, or a one-byte "%c" target; "%s" refuses to scan into it without a size.
    s.kind = FormatSlot::Kind::CharTarget;
    s.p = arg;
    s.size = SIZE_MAX;
  } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
    s.kind = FormatSlot::Kind::Text;
    s.p = arg.data();
    s.size = arg.size();
  } else if constexpr (std::is_same_v<D, const AM_String*> || std::is_same_v<D, AM_String*>) {
    // The slot keeps the string's text; size 1 marks that a string object was given at all,
    // so that a null string prints "NULL" while a string without text is an assertion.
    s.kind = FormatSlot::Kind::Wide;
    s.p = arg ? static_cast<const void*>(arg->text()) : nullptr;
    s.size = arg ? 1 : 0;
  } else if constexpr (std::is_same_v<D, const char16_t*> || std::is_same_v<D, char16_t*>) {
    s.kind = FormatSlot::Kind::Wide;
    s.p = arg;
    s.size = 1;
  } else if constexpr (std::is_same_v<D, const float*>) {
    s.kind = FormatSlot::Kind::Floats;
    s.p = arg;
  } else if constexpr (std::is_same_v<D, float*>) {
    s.kind = FormatSlot::Kind::FloatTarget;
    s.p = arg;
  } else if constexpr (std::is_same_v<D, std::int32_t*>) {
    s.kind = FormatSlot::Kind::IntTarget;
    s.p = arg;
  } else if constexpr (std::is_same_v<D, std::uint32_t*>) {
    s.kind = FormatSlot::Kind::UIntTarget;
    s.p = arg;
  } else if constexpr (std::is_floating_point_v<D>) {
    s.kind = FormatSlot::Kind::Double;
    s.d = double(arg);
  } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
    s.kind = FormatSlot::Kind::Int;
    s.i = std::int64_t(arg);
  } else if constexpr (std::is_pointer_v<D>) {
    static_assert(!std::is_pointer_v<D>, "unsupported pointer type for the formatter or scanner");
  } else {
    static_assert(!sizeof(D*), "unsupported argument type for the formatter or scanner");
  }
  return s;
}

}  // namespace detail

// Captures the arguments of a call, in order, into the list (read index 0 afterwards).
template <class... Args>
void captureFormatArgs(ArgList& list, Args&&... args) {
  static_assert(sizeof...(Args) <= ArgList::kMaxSlots, "at most 100 arguments per call");
  list.readIndex = 0;
  list.slotCount = 0;
  (list.push(detail::makeSlot(std::forward<Args>(args))), ...);
}

// The engine: writes the text and a NUL into target (room: size bytes) and returns the number
// of characters written without the NUL. A null target or format logs
// "AM_STD::sprintv target NULL" / "AM_STD::sprintv format NULL" and returns 0; a size of 0
// writes nothing and returns 0.
int sprintv(char* target, std::size_t size, const char* format, ArgList& args);

template <class... Args>
int sprintf(char* target, std::size_t size, const char* format, Args&&... args) {
  ArgList list;
  captureFormatArgs(list, std::forward<Args>(args)...);
  return sprintv(target, size, format, list);
}

template <std::size_t N, class... Args>
int sprintf(char (&target)[N], const char* format, Args&&... args) {
  return sprintf(static_cast<char*>(target), N, format, std::forward<Args>(args)...);
}

// The formatted text as a string (no length limit).
std::string formatv(const char* format, ArgList& args);
template <class... Args>
std::string format(const char* format, Args&&... args) {
  ArgList list;
  captureFormatArgs(list, std::forward<Args>(args)...);
  return formatv(format, list);
}

// Number texts shared with the log. None writes a NUL. intToText and uintToText need at most
// 11 characters (more when minDigits asks for it); fixedToText at most kFixedTextRoom.
int intToText(char* target, std::int32_t value, int minDigits);
int uintToText(char* target, std::uint32_t value);
// Decimals are limited to kMaxDecimals. Magnitudes beyond the 32-bit range are written in full,
// infinities as "inf" and NaN as "NaN".
inline constexpr int kMaxDecimals = 64;
inline constexpr int kFixedTextRoom = 320 + kMaxDecimals;
int fixedToText(char* target, double value, int decimals);
// Note name and octave: 60 gives "C5", 69 "A5", 0 "C0". Needs at most 16 characters.
int noteToText(char* target, std::int32_t note);

// The scanner: counts and returns the conversions made (see the source for the rules).
int scanv(const char* input, const char* format, ArgList& args);

template <class... Targets>
int sscanfArgs(const char* input, const char* format, Targets&&... targets) {
  ArgList list;
  captureFormatArgs(list, std::forward<Targets>(targets)...);
  return scanv(input, format, list);
}

}  // namespace AM_STD

// The scanner under the framework's own name.
inline int SScanf(const char* input, const char* format, AM_STD::ArgList& args) {
  return AM_STD::scanv(input, format, args);
}
