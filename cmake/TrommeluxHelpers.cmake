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

# trx_add_test(<name> LABEL <subsystem> SOURCES ... [DEPS ...])
# One GoogleTest executable per test group; every case is registered with CTest under the label.
function(trx_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_compile_options(${name} PRIVATE ${TROMMELUX_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} trx_platform GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL}
    TEST_PREFIX "${ARG_LABEL}.")
endfunction()
