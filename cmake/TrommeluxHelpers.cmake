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

# trx_add_test(<name> LABEL <subsystem> SOURCES ... [DEPS ...] [EXTRA_LABELS ...])
# One GoogleTest executable per test group; every case is registered with CTest under the label
# and the extra labels. Executables labelled "tsan" also run in the ThreadSanitizer build
# (TROMMELUX_TSAN), which builds only those (target trx_tsan_tests).
if(TROMMELUX_TSAN AND NOT TARGET trx_tsan_tests)
  add_custom_target(trx_tsan_tests)
endif()

# Test code is compiled without optimisation in debug builds: the code under test keeps its own
# flags, and the test sources, which are most of the compile time, build twice as fast.
# Each test case runs in a process of its own, so start-up counts: without position-independent
# relocation a test executable starts in half the time (ThreadSanitizer keeps its default).
set(TROMMELUX_TEST_FLAGS $<$<CONFIG:Debug>:-O0>)
if(NOT TROMMELUX_TSAN)
  set(TROMMELUX_TEST_LINK_FLAGS -no-pie)
endif()

function(trx_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS;EXTRA_LABELS" ${ARGN})
  set(labels ${ARG_LABEL} ${ARG_EXTRA_LABELS})
  if(TROMMELUX_TSAN AND NOT "tsan" IN_LIST labels)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TROMMELUX_WARNINGS} ${TROMMELUX_TEST_FLAGS})
  target_link_options(${name} PRIVATE ${TROMMELUX_TEST_LINK_FLAGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} trx_test_main)
  if(ARG_EXTRA_LABELS)
    # Discovered tests cannot carry more than one label (the generated script splits the list),
    # so these are registered from their sources.
    gtest_add_tests(TARGET ${name}
      SOURCES ${ARG_SOURCES}
      TEST_PREFIX "${ARG_LABEL}."
      TEST_LIST registered)
    set_tests_properties(${registered} PROPERTIES LABELS "${labels}")
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${ARG_LABEL}
      TEST_PREFIX "${ARG_LABEL}.")
  endif()
  if(TROMMELUX_TSAN)
    add_dependencies(trx_tsan_tests ${name})
  endif()
endfunction()
