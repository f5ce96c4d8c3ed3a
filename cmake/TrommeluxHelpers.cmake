# Shared helpers for the per-subsystem CMakeLists files.

set(TROMMELUX_WARNINGS -Wall -Wextra)

# trx_add_library(<name> SOURCES ... [DEPS ...])
# One static library per subsystem folder; its public headers live beside the sources.
function(trx_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TROMMELUX_WARNINGS})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# trx_add_test(<name> LABEL <subsystem> SOURCES ... [DEPS ...] [EXTRA_LABELS ...] [ONE_PROCESS]
#              [SKIP_PATTERN <text>])
# One GoogleTest executable per test group; every test suite (all cases of one TEST/TEST_F name)
# is one CTest test, named "<label>.<suite>" and carrying the label and the extra labels.
# ONE_PROCESS adds the test "<label>.<name>_in_one_process", which runs every case of the
# executable in one process, in their order: cases that share process-wide state (generators,
# caches, registries) must not depend on which ran before them. A process per suite instead of
# per case: process start-up under the sanitizers cost ten times the tests. Executables labelled
# "tsan" also run in the ThreadSanitizer build
# (TROMMELUX_TSAN), which builds only those (target trx_tsan_tests). A suite whose output holds
# SKIP_PATTERN (the reason its cases skip, e.g. no display) is reported as skipped, not passed.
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

function(trx_add_test name)
  cmake_parse_arguments(ARG "ONE_PROCESS" "LABEL;SKIP_PATTERN" "SOURCES;DEPS;EXTRA_LABELS" ${ARGN})
  set(labels ${ARG_LABEL} ${ARG_EXTRA_LABELS})
  if(TROMMELUX_TSAN AND NOT "tsan" IN_LIST labels)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TROMMELUX_WARNINGS} ${TROMMELUX_TEST_FLAGS})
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
include(\"${PROJECT_SOURCE_DIR}/cmake/TrommeluxSuites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
  if(ARG_ONE_PROCESS)
    add_test(NAME "${ARG_LABEL}.${name}_in_one_process" COMMAND ${name}
             WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    set_tests_properties("${ARG_LABEL}.${name}_in_one_process" PROPERTIES LABELS "${labels}")
  endif()
  if(TROMMELUX_TSAN)
    add_dependencies(trx_tsan_tests ${name})
  endif()
endfunction()
