# Checks that no compile definition names a folder of this clone (run by ctest as
# "build.definitions_hold_no_folders": cmake -DROOT=<project root> -DBUILD=<build folder> -P
# CheckDefinitions.cmake). The compiler cache maps the paths of a command line and of the
# included files to the project root, but not the text of a definition: one that holds the
# clone's folder makes its files miss the cache in every other clone. Tests get such paths in
# their environment (trx_test_environment). Benchmarks, run by hand and not by CI, may keep them.
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${BUILD}/build.ninja")
  message(STATUS "not a Ninja build: nothing to check")
  return()
endif()
file(STRINGS "${BUILD}/build.ninja" lines REGEX "^(build [^:]+\\.o:|  DEFINES = )")
# The folders as regular expressions (a folder's name may hold "+" or ".").
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" root_pattern "${ROOT}")
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" build_pattern "${BUILD}")
set(object "")
set(found "")
foreach(line IN LISTS lines)
  if(line MATCHES "^build ([^:]+\\.o):")
    set(object "${CMAKE_MATCH_1}")
    continue()
  endif()
  if(object MATCHES "^bench/")
    continue()
  endif()
  string(FIND "${line}" "${ROOT}/" in_root)
  string(FIND "${line}" "${BUILD}/" in_build)
  if(NOT in_root EQUAL -1 OR NOT in_build EQUAL -1)
    string(REGEX MATCHALL "-D[A-Za-z0-9_]+=[^ ]*(${root_pattern}|${build_pattern})/[^ ]*" definitions
           "${line}")
    list(JOIN definitions " " definitions)
    list(APPEND found "  ${object}: ${definitions}")
  endif()
endforeach()
if(found)
  list(JOIN found "\n" report)
  message(FATAL_ERROR "compile definitions hold a folder of this clone:\n${report}")
endif()
