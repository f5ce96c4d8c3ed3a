# Shared helpers for the per-subsystem CMakeLists files.

set(TROMMELUX_WARNINGS -Wall -Wextra)
# A plug-in names every library it needs (-Wl,--no-undefined), except under clang's sanitizers:
# clang links their runtime into programs only, and a plug-in takes its symbols from the host
# that loads it (GCC's plug-ins link the runtime's shared library themselves).
set(TROMMELUX_NO_UNDEFINED -Wl,--no-undefined)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (TROMMELUX_SANITIZE OR TROMMELUX_TSAN OR TROMMELUX_FUZZ))
  set(TROMMELUX_NO_UNDEFINED)
endif()
# The libraries are position-independent (they end up inside the plug-ins), and GCC then assumes
# that any function with external linkage may be replaced at load time: it inlines none that is
# not declared inline, not even a small helper called from its own file. Nothing is ever replaced
# (the plug-ins export only their entry points), so the optimising builds say so; debug builds
# keep every call, for breakpoints.
set(TROMMELUX_LIBRARY_FLAGS $<$<NOT:$<CONFIG:Debug>>:-fno-semantic-interposition>)

# Unity batches: the files of one library or test executable are compiled a few at a time in one
# translation unit, so the standard library, GoogleTest and our headers are parsed, instantiated
# and emitted once per batch instead of once per file. Names local to a file must therefore be
# unique within its library. A test file keeps everything after its includes in a namespace named
# after the file, with an anonymous one inside (FooBarTest.cpp: "namespace foo_bar_test_cpp {
# namespace {"), so helpers of batched test files never collide.
# The batch files include the sources by a path relative to themselves, so the compiler cache
# hits for a clone in any folder, and sanitizer reports still name the source file and line.
# Turn the options off to compile every file on its own (scripts/check-unity-off builds so: it
# shows a missing include that a batch hides; "--names" finds clashing names). Not batched: the
# oscillator kernel's files (compile options of their own, per file and per instruction set: a
# library names them NO_UNITY) and the VST 3 wrapper (its files use the interface's namespace,
# whose names clash with ours). The editor's X11 files batch apart from the rest of it (Xlib's
# macros, None among them, break the other files' headers: UNITY_APART).
# The controls name their tables of ports, colours and graphics after the control
# (kKnobPorts, kLabelColourNames) for this.
option(TROMMELUX_UNITY_LIBS "Compile the files of a library in unity batches" ON)
option(TROMMELUX_UNITY_TESTS "Compile the test files of an executable in unity batches" ON)
# 64 files a batch makes every library and test executable one batch: a second batch repeats
# the first one's parsing and instantiation (about 8 % of a two-batch target's compile CPU).
set(TROMMELUX_UNITY_BATCH 64 CACHE STRING "Files per unity batch")
set(TROMMELUX_UNITY_EXCLUDE "/src/formats/vst3/")

# Precompiled headers: the standard headers that most files include (and GoogleTest for the
# tests), parsed once per build instead of once per batch. A precompiled header is only valid
# for the options it was made with, so one is made for all libraries, one for all test
# executables and one for the programs, and a target whose own options differ (trx_modules' -O2)
# gets none. The compiler cache keeps hitting with its pch sloppiness (scripts/common.sh) and
# -fpch-preprocess. Off by default: measured on sanitizer compiles (docs/PERFORMANCE.md), the instrumented
# code generation is most of each step, and loading a header of 86 to 115 MB cost about what the
# parsing saved.
option(TROMMELUX_PCH "Precompile the standard headers (and GoogleTest for the tests)" OFF)
set(TROMMELUX_PCH_HEADERS <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint>
    <cstdio> <cstdlib> <cstring> <filesystem> <functional> <limits> <map> <memory> <mutex>
    <optional> <string> <string_view> <system_error> <unordered_map> <utility> <vector>)
set(TROMMELUX_TEST_PCH_HEADERS ${TROMMELUX_PCH_HEADERS} <fstream> <random> <set> <sstream>
    <thread> <gtest/gtest.h>)
if(TROMMELUX_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_LAUNCHER)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
endif()
# The owners of the shared headers are object libraries of one empty file with the options of the
# targets that reuse them (position-independent like the static libraries; -fPIE like the test
# executables), made where the first of those targets is, with the build's options all set.
if(TROMMELUX_PCH)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/trx_pch/empty.cpp" CONTENT "")
endif()

# trx_unity_batches(<name> <out-var> <sources...>): the batch files of a target.
function(trx_unity_batches name out_var)
  set(batches)
  set(content)
  set(count 0)
  set(index 0)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${name}_unity")
  foreach(source IN LISTS ARGN)
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH relative "${dir}" "${source}")
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL TROMMELUX_UNITY_BATCH)
      file(GENERATE OUTPUT "${dir}/batch_${index}.cpp" CONTENT "${content}")
      list(APPEND batches "${dir}/batch_${index}.cpp")
      set(content)
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  if(count GREATER 0)
    file(GENERATE OUTPUT "${dir}/batch_${index}.cpp" CONTENT "${content}")
    list(APPEND batches "${dir}/batch_${index}.cpp")
  endif()
  set(${out_var} ${batches} PARENT_SCOPE)
endfunction()

# Gives the libraries the shared precompiled header once all their options are known (at the end
# of the configuration): a library with options of its own keeps compiling without one. The
# programs in tools/ (the checking host's files are among the heaviest of a build, and it is built
# three times) share one of their own, and their static libraries the libraries' one.
function(trx_library_pch)
  get_property(libraries GLOBAL PROPERTY TRX_PCH_LIBRARIES)
  get_property(tool_dirs DIRECTORY "${PROJECT_SOURCE_DIR}/tools" PROPERTY SUBDIRECTORIES)
  set(programs)
  foreach(dir IN LISTS tool_dirs)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        list(APPEND libraries ${target})
      elseif(type STREQUAL "EXECUTABLE")
        list(APPEND programs ${target})
      endif()
    endforeach()
  endforeach()
  get_target_property(shared trx_library_pch COMPILE_OPTIONS)
  foreach(name IN LISTS libraries)
    get_target_property(options ${name} COMPILE_OPTIONS)
    if(options STREQUAL shared)
      target_precompile_headers(${name} REUSE_FROM trx_library_pch)
    endif()
  endforeach()
  add_library(trx_program_pch OBJECT "${CMAKE_BINARY_DIR}/trx_pch/empty.cpp")
  set_target_properties(trx_program_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(trx_program_pch PRIVATE -fPIE ${TROMMELUX_WARNINGS})
  target_precompile_headers(trx_program_pch PRIVATE ${TROMMELUX_PCH_HEADERS} <fstream> <random>
                            <set> <thread>)
  get_target_property(shared trx_program_pch COMPILE_OPTIONS)
  list(REMOVE_ITEM shared -fPIE)
  foreach(name IN LISTS programs)
    get_target_property(options ${name} COMPILE_OPTIONS)
    if(options STREQUAL shared)
      target_precompile_headers(${name} REUSE_FROM trx_program_pch)
    endif()
  endforeach()
endfunction()
if(TROMMELUX_PCH)
  cmake_language(DEFER CALL trx_library_pch)
endif()

# trx_add_library(<name> SOURCES ... [NO_UNITY ...] [UNITY_APART ...] [DEPS ...])
# One static library per subsystem folder; its public headers live beside the sources.
# NO_UNITY names sources (also listed in SOURCES) that are compiled on their own: files with
# compile options of their own, which a batch would not carry. UNITY_APART names sources batched
# only among themselves: files whose system headers define macros that break the other files'
# headers (Xlib's None, Bool, Status).
function(trx_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;NO_UNITY;UNITY_APART" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(TROMMELUX_UNITY_LIBS)
    foreach(kind IN ITEMS NO_UNITY UNITY_APART)
      set(${kind})
      foreach(source IN LISTS ARG_${kind})
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        list(APPEND ${kind} "${path}")
      endforeach()
    endforeach()
    set(batched)
    set(apart)
    foreach(source IN LISTS sources)
      get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      if(NOT path MATCHES "\\.cpp$" OR path MATCHES "${TROMMELUX_UNITY_EXCLUDE}")
        continue()
      endif()
      if(path IN_LIST UNITY_APART)
        list(APPEND apart ${source})
      elseif(NOT path IN_LIST NO_UNITY)
        list(APPEND batched ${source})
      endif()
    endforeach()
    foreach(group IN ITEMS batched apart)
      list(LENGTH ${group} count)
      if(count GREATER 1)
        list(REMOVE_ITEM sources ${${group}})
        set(batch_name ${name})
        if(group STREQUAL "apart")
          set(batch_name ${name}_apart)
        endif()
        trx_unity_batches(${batch_name} batches ${${group}})
        list(APPEND sources ${batches})
      endif()
    endforeach()
  endif()
  if(TROMMELUX_PCH AND NOT TARGET trx_library_pch)
    add_library(trx_library_pch OBJECT "${CMAKE_BINARY_DIR}/trx_pch/empty.cpp")
    target_compile_options(trx_library_pch PRIVATE ${TROMMELUX_WARNINGS} ${TROMMELUX_LIBRARY_FLAGS})
    target_precompile_headers(trx_library_pch PRIVATE ${TROMMELUX_PCH_HEADERS})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TROMMELUX_WARNINGS} ${TROMMELUX_LIBRARY_FLAGS})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY TRX_PCH_LIBRARIES ${name})
endfunction()

# trx_add_test(<name> LABEL <subsystem> SOURCES ... [DEPS ...] [EXTRA_LABELS ...] [ONE_PROCESS]
#              [SKIP_PATTERN <text>] [RESOURCE_LOCK <name>] [NO_UNITY])
# One GoogleTest executable per test group; every test suite (all cases of one TEST/TEST_F name)
# is one CTest test, named "<label>.<suite>" and carrying the label and the extra labels.
# ONE_PROCESS adds the test "<label>.<name>_in_one_process", which runs every case of the
# executable in one process, in their order: cases that share process-wide state (generators,
# caches, registries) must not depend on which ran before them. A process per suite instead of
# per case: process start-up under the sanitizers cost ten times the tests. Executables labelled
# "tsan" also run in the ThreadSanitizer build
# (TROMMELUX_TSAN), which builds only those (target trx_tsan_tests). A suite whose output holds
# SKIP_PATTERN (the reason its cases skip, e.g. no display) is reported as skipped, not passed.
# Suites of executables that name one RESOURCE_LOCK never run at the same time (windows on the
# shared display cover each other, and a covered window's pixels cannot be read back).
if(TROMMELUX_TSAN AND NOT TARGET trx_tsan_tests)
  add_custom_target(trx_tsan_tests)
endif()

# Test code is compiled without optimisation in debug builds: the code under test keeps its own
# flags, and the test sources, which are most of the compile time, build twice as fast.
# Each test suite runs in a process of its own, so start-up counts: without position-independent
# relocation a test executable starts in half the time (ThreadSanitizer keeps its default).
set(TROMMELUX_TEST_FLAGS $<$<CONFIG:Debug>:-O0>)
if(NOT TROMMELUX_TSAN)
  set(TROMMELUX_TEST_LINK_FLAGS -no-pie)
endif()

# trx_test_environment(<test target> <NAME>=<path>...): paths every test of the executable finds
# in its environment (tests/support/TestPaths.h), generator expressions allowed. Paths of the
# build or the source tree go this way, not into compile definitions: those would make the
# compiled text depend on the clone's folder, and a second clone would miss the compiler cache.
function(trx_test_environment name)
  set_property(TARGET ${name} APPEND PROPERTY TRX_TEST_ENVIRONMENT ${ARGN})
endfunction()

# NO_UNITY compiles an executable's test files one by one: where one file's headers define macros
# that break the next file's (Xlib's None).
function(trx_add_test name)
  cmake_parse_arguments(ARG "ONE_PROCESS;NO_UNITY" "LABEL;SKIP_PATTERN;RESOURCE_LOCK"
                        "SOURCES;DEPS;EXTRA_LABELS" ${ARGN})
  set(labels ${ARG_LABEL} ${ARG_EXTRA_LABELS})
  if(TROMMELUX_TSAN AND NOT "tsan" IN_LIST labels)
    return()
  endif()
  # Only test files (*Test.cpp) are batched; product sources and support files a test compiles
  # itself keep their own translation units and flags.
  set(sources ${ARG_SOURCES})
  set(test_files ${ARG_SOURCES})
  list(FILTER test_files INCLUDE REGEX "Test\\.cpp$")
  list(LENGTH test_files test_file_count)
  if(TROMMELUX_UNITY_TESTS AND NOT ARG_NO_UNITY AND test_file_count GREATER 1)
    list(REMOVE_ITEM sources ${test_files})
    trx_unity_batches(${name} batches ${test_files})
    list(APPEND sources ${batches})
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${TROMMELUX_WARNINGS} ${TROMMELUX_TEST_FLAGS})
  if(TARGET trx_test_pch)
    target_precompile_headers(${name} REUSE_FROM trx_test_pch)
  endif()
  target_link_options(${name} PRIVATE ${TROMMELUX_TEST_LINK_FLAGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} trx_test_main)
  # One CTest test per test suite, found when ctest starts (cmake/TrommeluxSuites.cmake).
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
    "set(TRX_EXECUTABLE \"$<TARGET_FILE:${name}>\")
set(TRX_WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\")
set(TRX_PREFIX \"${ARG_LABEL}.\")
set(TRX_LABELS \"${labels}\")
set(TRX_SKIP_PATTERN \"${ARG_SKIP_PATTERN}\")
set(TRX_RESOURCE_LOCK \"${ARG_RESOURCE_LOCK}\")
set(TRX_ENVIRONMENT \"$<TARGET_GENEX_EVAL:${name},$<TARGET_PROPERTY:${name},TRX_TEST_ENVIRONMENT>>\")
include(\"${PROJECT_SOURCE_DIR}/cmake/TrommeluxSuites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
  if(ARG_ONE_PROCESS)
    add_test(NAME "${ARG_LABEL}.${name}_in_one_process" COMMAND ${name}
             WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    set_tests_properties("${ARG_LABEL}.${name}_in_one_process" PROPERTIES LABELS "${labels}"
                         ENVIRONMENT "$<TARGET_GENEX_EVAL:${name},$<TARGET_PROPERTY:${name},TRX_TEST_ENVIRONMENT>>")
    if(ARG_RESOURCE_LOCK)
      set_tests_properties("${ARG_LABEL}.${name}_in_one_process" PROPERTIES
                           RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
    endif()
  endif()
  if(TROMMELUX_TSAN)
    add_dependencies(trx_tsan_tests ${name})
  endif()
endfunction()
