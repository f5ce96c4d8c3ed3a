# Checks that no source decodes a menu command, a parameter flag or value kind, or a modifier by
# its number where a vocabulary header names it (run by ctest as "vocabulary.named":
# cmake -DROOT=<folder holding src> -P CheckVocabulary.cmake). Every finding is printed as
# "<file>:<line>: <what>: <the line>".
#
# The vocabularies: AM_MenuCommand.h (a menu item's command word: kind in the low 16 bits, the
# argument in the high 16), AM_Modifiers.h (AM_Modifier and modifierHeld) and ParameterInfo.h
# (the flag bits k_..., value kinds and valueKind, source kinds and sourceKindOf). Only those
# headers may spell out the numbers; their names are the allow-list below.
#
# What counts as a decode by hand, on a line with its // comment removed:
#  - a command word masked to its low 16 bits, or shifted right by 16, or made by shifting an
#    argument left by 16 and ORing a kind number in ("(id & 0xFFFFu) != 5u", "command >> 16",
#    "(index << 16) | 6u");
#  - a decoded command's kind compared with a number ("command.kind == 5");
#  - a value kind compared with or masked by a number ("valueKind(type) == 4", a variable set
#    from valueKind compared with 3, "valueType & 0x100");
#  - parameter flags masked by a number that ParameterInfo.h names, or that lies inside a field
#    it names ("flags & 0x400u", "flags & (0x100u | 0x1000000u)", "flags & 0x10000u"); bits the
#    header leaves unnamed are not flagged;
#  - a modifier word masked by a number ("modifiers & 4", "(mods & 1u) != 0").
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<folder holding src> -P CheckVocabulary.cmake")
endif()

set(vocabulary_headers
  "src/view/AM_MenuCommand.h"
  "src/view/AM_Modifiers.h"
  "src/params/ParameterInfo.h"
)

# The numbers ParameterInfo.h names for flags; a literal equal to one or inside a multi-bit one
# (the source-kind field, the matrix-slot marks) is a decode by hand. The header is read from the
# checked tree when it holds one, else from the project's own.
set(parameter_header "${ROOT}/src/params/ParameterInfo.h")
if(NOT EXISTS "${parameter_header}")
  get_filename_component(parameter_header "${CMAKE_CURRENT_LIST_DIR}/../src/params/ParameterInfo.h"
                         ABSOLUTE)
endif()
file(STRINGS "${parameter_header}" flag_lines
     REGEX "^inline constexpr std::uint32_t k_[A-Za-z]+ = (0x[0-9A-Fa-f]+|[0-9]+);")
set(named_flags "")
foreach(line IN LISTS flag_lines)
  string(REGEX REPLACE ".* = (0x[0-9A-Fa-f]+|[0-9]+);.*" "\\1" number "${line}")
  math(EXPR number "${number}")
  if(NOT number EQUAL 0)
    list(APPEND named_flags ${number})
  endif()
endforeach()
if(NOT named_flags)
  message(FATAL_ERROR "${parameter_header} names no flags: the check cannot judge flag tests")
endif()

# Whether a number is a named flag or lies inside a named field (all its bits in one name).
function(is_named_flag number out)
  set(named FALSE)
  foreach(flag IN LISTS named_flags)
    math(EXPR outside "${number} & ~${flag}")
    if(outside EQUAL 0 AND NOT number EQUAL 0)
      set(named TRUE)
    endif()
  endforeach()
  set(${out} ${named} PARENT_SCOPE)
endfunction()

set(word "(^|[^A-Za-z0-9_])")
# A variable of its own, not a member (row.kind) of something else.
set(own_word "(^|[^A-Za-z0-9_.>])")
# A menu item's value (item->value, item.value) or a word named for a command.
set(command_word "([-][>]value|[.]value|${word}(command|id|chosen))[)]?")
set(rules
  "menu command kind masked by hand (AM_MenuCommand::decode)|${command_word} *& *0[xX][fF][fF][fF][fF]"
  "menu command argument shifted out by hand (AM_MenuCommand::decode)|${command_word} *>> *16"
  "menu command made by hand (AM_MenuCommand::encode)|<< *16[)]? *[|] *[(]?(std::u?int32_t[(])?([0-9]+[uU]?([^0-9xXa-fA-F.]|$)|k[A-Za-z]*Tag)"
  "menu command kind compared with a number (AM_MenuCommand::Kind)|decode[(].*[)][.]kind *[=!]= *[0-9]"
  "value kind tested by its number (k_float, k_chunk ...)|valueKind[(][^)]*[)][)]? *([=!]=|&|<|>) *[(]?[0-9]"
  "value type tested by its number (k_chunkText ...)|${word}valueType *([=!]=|&) *[(]?[0-9]"
  "modifier tested by its number (modifierHeld, AM_Modifier)|${word}[A-Za-z_]*([Mm]odifiers?|[Mm]ods)[)]? *& *[(]?[0-9]"
)

# Words every decode above contains: a file or line without one is passed over at once.
set(prefilter "0[xX][fF][fF][fF][fF]|>> *16|<< *16|valueKind|valueType|kind *[=!]=|flags[)]? *&|[Mm]odifiers?[)]? *&|[Mm]ods[)]? *&")
# A variable set from valueKind or from a decoded command is judged on the lines that follow.
set(variable_reach 12)
# A file is split into a list of its lines: the characters a CMake list treats specially
# (semicolons, brackets, backslashes) are set aside first and put back in what is printed.
string(ASCII 31 semicolon)
string(ASCII 30 open_bracket)
string(ASCII 29 close_bracket)
string(ASCII 28 backslash)

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/src/*.h" "${ROOT}/src/*.cpp")
list(SORT files)
set(findings "")
foreach(file IN LISTS files)
  if(file IN_LIST vocabulary_headers)
    continue()
  endif()
  file(READ "${ROOT}/${file}" content)
  if(NOT content MATCHES "${prefilter}")
    continue()
  endif()
  string(REPLACE ";" "${semicolon}" content "${content}")
  string(REPLACE "[" "${open_bracket}" content "${content}")
  string(REPLACE "]" "${close_bracket}" content "${content}")
  string(REPLACE "\\" "${backslash}" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(kind_variables "")
  set(command_variables "")
  set(variables_until 0)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "${prefilter}|= *AM_MenuCommand::decode[(]")
      continue()
    endif()
    string(REGEX REPLACE "//.*" "" code "${line}")
    if(number GREATER variables_until)
      set(kind_variables "")
      set(command_variables "")
    endif()
    if(code MATCHES "([A-Za-z_][A-Za-z0-9_]*) *= *valueKind[(]")
      list(APPEND kind_variables "${CMAKE_MATCH_1}")
      math(EXPR variables_until "${number} + ${variable_reach}")
    elseif(code MATCHES "([A-Za-z_][A-Za-z0-9_]*) *= *AM_MenuCommand::decode[(]")
      list(APPEND command_variables "${CMAKE_MATCH_1}")
      math(EXPR variables_until "${number} + ${variable_reach}")
    endif()
    set(what "")
    foreach(rule IN LISTS rules)
      string(FIND "${rule}" "|" bar)
      string(SUBSTRING "${rule}" 0 ${bar} name)
      math(EXPR start "${bar} + 1")
      string(SUBSTRING "${rule}" ${start} -1 pattern)
      if(code MATCHES "${pattern}")
        set(what "${name}")
        break()
      endif()
    endforeach()
    if(NOT what)
      foreach(variable IN LISTS kind_variables)
        if(code MATCHES "${own_word}${variable} *[=!]= *[0-9]")
          set(what "value kind compared with a number (k_float, k_chunk ...)")
        endif()
      endforeach()
      foreach(variable IN LISTS command_variables)
        if(code MATCHES "${own_word}${variable}[.]kind *[=!]= *[0-9]")
          set(what "menu command kind compared with a number (AM_MenuCommand::Kind)")
        endif()
      endforeach()
    endif()
    if(NOT what AND code MATCHES "${word}flags[)]? *& *[(]?([0-9][0-9a-fA-FxXuU |]*)")
      string(REGEX MATCHALL "0[xX][0-9a-fA-F]+|[0-9]+" literals "${CMAKE_MATCH_2}")
      foreach(literal IN LISTS literals)
        math(EXPR value "${literal}")
        is_named_flag(${value} named)
        if(named)
          set(what "parameter flag tested by its number (k_internal, isTransient ...)")
        endif()
      endforeach()
    endif()
    if(what)
      string(STRIP "${code}" shown)
      list(APPEND findings "${file}:${number}: ${what}: ${shown}")
    endif()
  endforeach()
endforeach()

if(findings)
  list(LENGTH findings count)
  list(JOIN findings "\n  " text)
  string(REPLACE "${semicolon}" ";" text "${text}")
  string(REPLACE "${open_bracket}" "[" text "${text}")
  string(REPLACE "${close_bracket}" "]" text "${text}")
  string(REPLACE "${backslash}" "\\" text "${text}")
  message(FATAL_ERROR "${count} decodes by hand where a vocabulary names the number:\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "${count} files use the vocabularies' names")
