# Start-up cost of the kelvo program: every shared library is mapped and its symbols looked up at each
# start, before main runs. With KELVO_STATIC_DEPS the libraries that only this project uses (SQLite,
# minizip, the Vorbis decoder and Ogg) are linked from the static archives Debian's -dev packages ship,
# so the loader has fewer libraries to map and fewer symbols to look up at start. The graphics stack
# stays shared: pango is only shipped shared, and a static copy of a library pango also loads would be
# a second copy of its state. Off by default and in the sanitizer builds; on in the release preset. A
# missing archive falls back to the shared library.
option(KELVO_STATIC_DEPS "Link SQLite, minizip, Vorbis and Ogg statically into kelvo" OFF)
if(KELVO_SANITIZE OR KELVO_TSAN OR KELVO_FUZZ)
  set(KELVO_STATIC_DEPS OFF)
endif()

# kelvo_dependency(OUT PKG_TARGET ARCHIVES a b ... [WITH items...]): sets OUT to what to link for a
# library: PKG_TARGET, or with KELVO_STATIC_DEPS an interface target of the archives lib<a>.a ... (in
# link order) with PKG_TARGET's include directories, followed by the WITH items they need.
function(kelvo_dependency out pkg_target)
  cmake_parse_arguments(ARG "" "" "ARCHIVES;WITH" ${ARGN})
  set(${out} ${pkg_target} PARENT_SCOPE)
  if(NOT KELVO_STATIC_DEPS)
    return()
  endif()
  set(paths)
  foreach(name ${ARG_ARCHIVES})
    find_library(KELVO_ARCHIVE_${name} NAMES lib${name}.a)
    if(NOT KELVO_ARCHIVE_${name})
      message(STATUS "lib${name}.a not found: ${pkg_target} is linked shared")
      return()
    endif()
    list(APPEND paths ${KELVO_ARCHIVE_${name}})
  endforeach()
  string(MAKE_C_IDENTIFIER "kelvo_static_${out}" target)
  add_library(${target} INTERFACE)
  get_target_property(includes ${pkg_target} INTERFACE_INCLUDE_DIRECTORIES)
  if(includes)
    target_include_directories(${target} SYSTEM INTERFACE ${includes})
  endif()
  get_target_property(options ${pkg_target} INTERFACE_COMPILE_OPTIONS)
  if(options)
    target_compile_options(${target} INTERFACE ${options})
  endif()
  target_link_libraries(${target} INTERFACE ${paths} ${ARG_WITH})
  foreach(name ${ARG_ARCHIVES})
    set_property(GLOBAL APPEND PROPERTY KELVO_STATIC_ARCHIVES lib${name}.a)
  endforeach()
  set(${out} ${target} PARENT_SCOPE)
endfunction()

# For the program itself: none of the archives' symbols exported (the program is linked with -rdynamic
# for its own symbols' names in stack traces; the archives' would only lengthen the loader's tables).
# The C++ runtime stays shared: ICU, which is shared, loads it anyway.
function(kelvo_static_program target)
  if(NOT KELVO_STATIC_DEPS)
    return()
  endif()
  get_property(excluded GLOBAL PROPERTY KELVO_STATIC_ARCHIVES)
  list(JOIN excluded ":" excluded)
  target_link_options(${target} PRIVATE "LINKER:--exclude-libs,${excluded}")
endfunction()
