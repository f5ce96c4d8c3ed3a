#pragma once
// Pieces the formatter shares with the debug log. Not for other callers.
#include <cstdint>
#include <string>

#include "AM_Format.h"

namespace AM_STD::detail {

// Hexadecimal digits without leading zeros ("0" for zero); no NUL.
int hexToText(char* target, std::uint32_t value, bool upper);

// Parses the rest of a "%." form (f points behind the "."). On success f moves behind the
// "f" and decimals holds the count (two when none is written). On failure "format mismatch
// error" goes to standard output and f points behind the digits.
bool parseDecimalCount(const char*& f, int& decimals);

// The "%S" text in the ANSI code page: "NULL" for a missing string object, nothing for an
// empty text or one above 10000 characters. A string without text is an assertion.
int wideToAnsi(const FormatSlot& slot, std::string& out);

// Walks a format for the formatter and the log, which differ only in where characters go,
// how floats are written and what other letters after "%" mean. Out provides:
//   literal(c)            a character of the format itself
//   text(c)               a character of a "%s" or "%S" argument
//   item(p, n)            a whole number, note or character item
//   fixed(tmp, v, n)      writes the text of a float with n decimals into tmp, returns its length
//   other(spec, args)     any letter after "%" outside the shared table
// Throws the argument list's texts when arguments are missing or of the wrong kind.
template <class Out>
void walkFormat(Out& out, const char* format, ArgList& args) {
  char tmp[kFixedTextRoom];
  const char* f = format;
  while (*f) {
    const char c = *f++;
    if (c != '%') {
      out.literal(c);
      continue;
    }
    const char spec = *f;
    if (spec == '\0') return;  // a lone "%" at the end is dropped
    ++f;
    switch (spec) {
      case '%':
        out.literal('%');
        break;
      case 'd':
        out.item(tmp, std::size_t(intToText(tmp, args.nextInt(), 1)));
        break;
      case 'u':
        out.item(tmp, std::size_t(uintToText(tmp, std::uint32_t(args.nextInt()))));
        break;
      case 'x':
      case 'X':
        out.item(tmp, std::size_t(hexToText(tmp, std::uint32_t(args.nextInt()), spec == 'X')));
        break;
      case 'c': {
        const char ch = char(args.nextInt() & 0xFF);
        out.item(&ch, 1);
        break;
      }
      case 's': {
        const FormatSlot& slot = args.nextPtr();
        if (slot.kind != FormatSlot::Kind::Text && slot.kind != FormatSlot::Kind::CharTarget &&
            slot.kind != FormatSlot::Kind::Null)
          throw "Error in getNextPtr";
        const char* p = static_cast<const char*>(slot.p);
        if (!p) p = "NULL";
        const std::size_t limit = slot.p ? slot.size : 4;
        for (std::size_t i = 0; i < limit && p[i] != '\0'; ++i) out.text(p[i]);
        break;
      }
      case 'S': {
        const FormatSlot& slot = args.nextPtr();
        if (slot.kind != FormatSlot::Kind::Wide) throw "Error in getNextPtr";
        std::string ansi;
        wideToAnsi(slot, ansi);
        for (char ch : ansi) out.text(ch);
        break;
      }
      case 'f':
        out.item(tmp, std::size_t(out.fixed(tmp, args.nextDouble(), 2)));
        break;
      case '.': {
        int decimals = 2;
        if (parseDecimalCount(f, decimals))
          out.item(tmp, std::size_t(out.fixed(tmp, args.nextDouble(), decimals)));
        break;
      }
      case 'm':
      case 'M':
        out.item(tmp, std::size_t(noteToText(tmp, args.nextInt())));
        break;
      default:
        out.other(spec, args);
        break;
    }
  }
}

}  // namespace AM_STD::detail
