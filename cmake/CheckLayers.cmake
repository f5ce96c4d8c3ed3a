# Checks that every quoted include under src/ goes the way the layers allow (run by ctest as
# "layers.includes": cmake -DROOT=<project root> -P CheckLayers.cmake). The layer tables of
# docs/ARCHITECTURE.md say the same in words; change both together.
#
# A folder's files may include headers of the folders listed for it and of their own folder. Inside
# the engine every source may include any engine header, but a header only those of its own part
# and of the parts listed for it, so the parts stay stacked.
#
# graphics/agg, the drawing back end on AGG, FreeType and libpng, may include graphics; the rest
# of graphics includes neither its headers nor those of AGG, FreeType or libpng.
#
# view, the platform-neutral view framework, reads the engine's records and preference stores:
# of the engine it includes only the headers of the parts base, preferences, parameters (the
# modulation matrices), intercom (the InterCom ring's lock) and midi (the MIDI-assign map and its
# file), never the engine instance, and of graphics not the back end. controls, the standard
# controls on the view framework, and browser, the preset browser's model, and curves, the
# data-block editors, both on the controls, keep to the same rule.
#
# controls, curves, patching and browser see the editor through the narrow interface
# AM_IViewParts.h (the view manager handed out in parts), never through the whole view manager:
# none of their files includes AM_ViewMan.h.
#
# tests/checks/layers holds a tree with planted violations of the last rule, on which the check must
# fail (layers.check_finds_planted_includes).
cmake_minimum_required(VERSION 3.25)
set(layer_rules
  "platform="
  "foundation=platform"
  "params=platform foundation"
  "script=platform foundation params"
  "engine=platform foundation params script dsp nks"
  "dsp=platform foundation"
  "archive=platform foundation"
  "nks=platform foundation params"
  "presets=platform foundation nks"
  "graphics=platform foundation"
  "editor=platform foundation params nks presets graphics archive view controls browser curves patching"
  "modules=platform foundation params script dsp nks engine"
  "product=platform foundation params script dsp nks engine modules"
  "sdk=platform foundation"
  "view=platform foundation params graphics presets engine archive"
  "controls=platform foundation params graphics presets engine archive view"
  "browser=platform foundation params graphics presets engine archive view controls"
  "patching=platform foundation params graphics presets engine archive view controls"
  "curves=platform foundation params dsp graphics presets engine archive view controls"
  "formats=platform foundation params script dsp nks engine modules product sdk graphics presets archive view controls browser curves patching editor"
)
set(engine_header_rules
  "base="
  "midi=base"
  "circuits=base midi"
  "parameters=base midi circuits"
  "voices=base midi circuits parameters"
  "state=base midi circuits parameters"
  "preferences=base midi circuits parameters"
  "intercom=base midi circuits parameters"
  "instance=base midi circuits parameters voices state preferences intercom"
)

function(rule_lookup rules key out)
  set(found "")
  set(known FALSE)
  foreach(rule IN LISTS rules)
    string(FIND "${rule}" "=" eq)
    string(SUBSTRING "${rule}" 0 ${eq} name)
    if(name STREQUAL key)
      math(EXPR start "${eq} + 1")
      string(SUBSTRING "${rule}" ${start} -1 allowed)
      separate_arguments(found UNIX_COMMAND "${allowed}")
      set(known TRUE)
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
  set(${out}_KNOWN ${known} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${ROOT}/src" "${ROOT}/src/*.h" "${ROOT}/src/*.cpp")
# Where each header lives; a header name must be unique, since includes name headers bare.
set(errors "")
foreach(file IN LISTS files)
  if(file MATCHES "\\.h$")
    get_filename_component(name "${file}" NAME)
    get_filename_component(dir "${file}" DIRECTORY)
    if(DEFINED home_${name})
      list(APPEND errors "two headers named ${name}: src/${home_${name}} and src/${dir}")
    endif()
    set(home_${name} "${dir}")
  endif()
endforeach()

foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" layer "${file}")
  get_filename_component(dir "${file}" DIRECTORY)
  rule_lookup("${layer_rules}" "${layer}" allowed)
  if(NOT allowed_KNOWN)
    list(APPEND errors "src/${file}: the folder ${layer} has no layer rule")
    continue()
  endif()
  # A format uses only its own plug-in interface layer (formats/aax: sdk/aax).
  string(REGEX REPLACE "^formats/([^/]+)/.*" "\\1" format_name "${file}")
  set(engine_part "")
  if(layer STREQUAL "engine" AND file MATCHES "\\.h$")
    string(REGEX REPLACE "^engine/([^/]+)/.*" "\\1" engine_part "${file}")
    rule_lookup("${engine_header_rules}" "${engine_part}" part_allowed)
    if(NOT part_allowed_KNOWN)
      list(APPEND errors "src/${file}: the engine part ${engine_part} has no rule")
      continue()
    endif()
  endif()
  set(graphics_base FALSE)
  if(layer STREQUAL "graphics" AND NOT file MATCHES "^graphics/agg/")
    set(graphics_base TRUE)
    file(STRINGS "${ROOT}/src/${file}" system_includes
         REGEX "^[ \t]*#[ \t]*include[ \t]*<(agg_|ft2build|freetype/|png\\.h|pngconf|zlib)")
    foreach(line IN LISTS system_includes)
      list(APPEND errors "src/${file} includes a back-end library header: ${line}")
    endforeach()
  endif()
  file(STRINGS "${ROOT}/src/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    get_filename_component(name "${included}" NAME)
    if(NOT DEFINED home_${name})
      continue()  # a dependency's header
    endif()
    set(target "${home_${name}}")
    string(REGEX MATCH "^[^/]+" target_layer "${target}")
    if(NOT target_layer STREQUAL layer AND NOT target_layer IN_LIST allowed)
      list(APPEND errors "src/${file} includes ${name} of ${target_layer}")
    elseif(layer MATCHES "^(controls|curves|patching|browser)$" AND name STREQUAL "AM_ViewMan.h")
      list(APPEND errors "src/${file} includes AM_ViewMan.h (the editor's parts: AM_IViewParts.h)")
    elseif(layer STREQUAL "formats" AND target MATCHES "^sdk/" AND
           NOT target STREQUAL "sdk/${format_name}")
      list(APPEND errors "src/${file} includes ${name} of ${target}")
    elseif(graphics_base AND target MATCHES "^graphics/agg")
      list(APPEND errors "src/${file} includes ${name} of graphics/agg")
    elseif(layer MATCHES "^(view|controls|browser|curves|patching)$" AND target MATCHES "^graphics/agg")
      list(APPEND errors "src/${file} includes ${name} of graphics/agg")
    elseif(layer MATCHES "^(view|controls|browser|curves|patching)$" AND target_layer STREQUAL "engine" AND
           NOT target MATCHES "^engine/(base|preferences|parameters|intercom|midi)$")
      list(APPEND errors "src/${file} includes ${name} of ${target}")
    elseif(engine_part AND target_layer STREQUAL "engine")
      string(REGEX REPLACE "^engine/([^/]+).*" "\\1" target_part "${target}")
      if(NOT target_part STREQUAL engine_part AND NOT target_part IN_LIST part_allowed)
        list(APPEND errors "src/${file} includes ${name} of engine/${target_part}")
      endif()
    endif()
  endforeach()
endforeach()

if(errors)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "${count} files follow the layers")
