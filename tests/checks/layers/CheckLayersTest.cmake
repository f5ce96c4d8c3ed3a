# Runs the layer check (cmake/CheckLayers.cmake) on two small trees and judges its report: on bad/
# it must fail and name exactly the files whose include line is marked "// found" (a control, a
# curve editor's header, a patching file through a folder-qualified name, a preset-browser file
# with a spaced directive include the whole view manager); on good/, where the same files include
# only the narrow interface and the editor floor includes the view manager, it must pass.
# cmake -DCHECK=<CheckLayers.cmake> -DFIXTURES=<this folder> -P CheckLayersTest.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${FIXTURES}/bad -P "${CHECK}"
                RESULT_VARIABLE bad_result OUTPUT_VARIABLE bad_out ERROR_VARIABLE bad_out)
if(bad_result EQUAL 0)
  message(FATAL_ERROR "the check passed files that include AM_ViewMan.h:\n${bad_out}")
endif()
string(REGEX MATCHALL "src/[^ \n]+ includes AM_ViewMan.h" reported "${bad_out}")
list(TRANSFORM reported REPLACE " includes AM_ViewMan.h$" "")

file(GLOB_RECURSE planted RELATIVE "${FIXTURES}/bad" "${FIXTURES}/bad/src/*")
set(expected "")
foreach(file IN LISTS planted)
  file(STRINGS "${FIXTURES}/bad/${file}" lines REGEX "// found")
  if(lines)
    list(APPEND expected "${file}")
  endif()
endforeach()
list(SORT expected)
list(SORT reported)
if(NOT expected)
  message(FATAL_ERROR "no line of ${FIXTURES}/bad is marked // found")
endif()
if(NOT reported STREQUAL expected)
  list(JOIN reported "\n  " reported_text)
  list(JOIN expected "\n  " expected_text)
  message(FATAL_ERROR "the check reported\n  ${reported_text}\nnot the planted files\n  "
                      "${expected_text}\nits output:\n${bad_out}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${FIXTURES}/good -P "${CHECK}"
                RESULT_VARIABLE good_result OUTPUT_VARIABLE good_out ERROR_VARIABLE good_out)
if(NOT good_result EQUAL 0)
  message(FATAL_ERROR "the check refused files that include only the narrow interface:\n${good_out}")
endif()
list(LENGTH expected count)
message(STATUS "the check found the ${count} planted includes and passed the narrow ones")
