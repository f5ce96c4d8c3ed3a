# The linker. Links are a large part of a sanitizer build's time (every test executable and every
# plug-in pulls in most of the static libraries, instrumented), and GNU ld is the slowest of the
# linkers GCC can drive. TROMMELUX_LINKER chooses: "auto" (the default) takes mold, else lld (both
# Debian packages, scripts/install-deps installs them), else the toolchain's default; "mold", "lld"
# or "gold" insist on that one; "default" keeps the toolchain's own.
set(TROMMELUX_LINKER auto CACHE STRING "Linker: auto, mold, lld, gold or default")
set_property(CACHE TROMMELUX_LINKER PROPERTY STRINGS auto mold lld gold default)

if(NOT TROMMELUX_LINKER STREQUAL "default")
  include(CheckCXXSourceCompiles)
  if(TROMMELUX_LINKER STREQUAL "auto")
    set(candidates mold lld)
  else()
    set(candidates ${TROMMELUX_LINKER})
  endif()
  set(chosen "")
  foreach(linker IN LISTS candidates)
    # A real link of a program, not only the flag: a compiler that knows the option but finds no
    # such linker fails here.
    set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=${linker})
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("int main() { return 0; }" TRX_LINKER_WORKS_${linker})
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    unset(CMAKE_REQUIRED_QUIET)
    if(TRX_LINKER_WORKS_${linker})
      set(chosen ${linker})
      break()
    endif()
  endforeach()
  if(chosen)
    add_link_options(-fuse-ld=${chosen})
    message(STATUS "Linker: ${chosen}")
  elseif(TROMMELUX_LINKER STREQUAL "auto")
    message(STATUS "Linker: the toolchain's default (neither mold nor lld works here)")
  else()
    message(FATAL_ERROR "TROMMELUX_LINKER=${TROMMELUX_LINKER}, but the compiler cannot link with it")
  endif()
endif()
