# Runs the vocabulary check (cmake/CheckVocabulary.cmake) on two small trees and judges its report:
# on bad/ it must fail and name exactly the lines marked "// found" (and nothing of the
# vocabulary header there, which spells its numbers out); on good/, the same decodes written
# with names, it must pass. cmake -DCHECK=<CheckVocabulary.cmake> -DFIXTURES=<this folder> -P ...
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${FIXTURES}/bad -P "${CHECK}"
                RESULT_VARIABLE bad_result OUTPUT_VARIABLE bad_out ERROR_VARIABLE bad_out)
if(bad_result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree of decodes by hand:\n${bad_out}")
endif()
string(REGEX MATCHALL "src/[^:\n]+:[0-9]+:" reported "${bad_out}")

file(GLOB_RECURSE planted RELATIVE "${FIXTURES}/bad" "${FIXTURES}/bad/src/*")
set(expected "")
foreach(file IN LISTS planted)
  file(STRINGS "${FIXTURES}/bad/${file}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "// found")
      list(APPEND expected "${file}:${number}:")
    endif()
  endforeach()
endforeach()
list(SORT expected)
list(SORT reported)
if(NOT expected)
  message(FATAL_ERROR "no line of ${FIXTURES}/bad is marked // found")
endif()
if(NOT reported STREQUAL expected)
  list(JOIN reported "\n  " reported_text)
  list(JOIN expected "\n  " expected_text)
  message(FATAL_ERROR "the check reported\n  ${reported_text}\nnot the planted lines\n  "
                      "${expected_text}\nits output:\n${bad_out}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${FIXTURES}/good -P "${CHECK}"
                RESULT_VARIABLE good_result OUTPUT_VARIABLE good_out ERROR_VARIABLE good_out)
if(NOT good_result EQUAL 0)
  message(FATAL_ERROR "the check refused decodes written with names:\n${good_out}")
endif()
list(LENGTH expected count)
message(STATUS "the check found the ${count} planted decodes and passed their named forms")
