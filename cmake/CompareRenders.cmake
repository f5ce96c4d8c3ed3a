# Renders the same notes through the engine and through the VST3 bundle with trommelux-host and
# checks that the two WAV files are the same bytes (run by ctest:
# cmake -DHOST=<trommelux-host> -DBUNDLE=<Trommelux.vst3> -DOUT=<folder> -P CompareRenders.cmake).
set(notes "0:57:100:0.5,0.5:64:90:0.5,1:69:110:0.5,1:76:80:0.5")
file(MAKE_DIRECTORY "${OUT}")
foreach(kind engine plugin)
  set(args --notes "${notes}" --tail 0.5 --rate 44100 --block 100 -o "${OUT}/${kind}.wav")
  if(kind STREQUAL "plugin")
    list(APPEND args --plugin "${BUNDLE}")
  endif()
  execute_process(COMMAND "${HOST}" ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "trommelux-host (${kind}) failed (${rc}):\n${err}")
  endif()
  # Two silent renders would match too: the notes must sound.
  if(NOT out MATCHES "peak -?([0-9]+)\\.[0-9] dBFS" OR CMAKE_MATCH_1 GREATER 40)
    message(FATAL_ERROR "the ${kind} render is silent or missing: ${out}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/engine.wav" "${OUT}/plugin.wav"
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the render through the plug-in differs from the engine's")
endif()
file(SIZE "${OUT}/engine.wav" size)
message(STATUS "plug-in and engine render the same ${size} bytes")
