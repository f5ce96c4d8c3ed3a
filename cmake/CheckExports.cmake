# Checks that a plug-in library exports exactly the listed symbols (run by ctest:
# cmake -DLIBRARY=<file> -DEXPECTED="<name>;<name>" -P CheckExports.cmake). Anything more would
# let two builds loaded into one host process bind to each other's code.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND nm -D --defined-only "${LIBRARY}" OUTPUT_VARIABLE listing
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}: ${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(found "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* +[A-Za-z] +(.+)$")
    list(APPEND found "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT found)
set(wanted ${EXPECTED})
list(SORT wanted)
if(NOT found STREQUAL wanted)
  message(FATAL_ERROR "${LIBRARY} exports [${found}], expected [${wanted}]")
endif()
message(STATUS "${LIBRARY} exports ${found}")
