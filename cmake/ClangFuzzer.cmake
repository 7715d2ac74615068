# libFuzzer targets, built with clang beside the main compiler's targets. Each source is compiled
# on its own, through ccache when there is one, so the objects build in parallel, are rebuilt only
# when they or the headers they include change, and come from the cache in a fresh tree.
#
# vantrel_add_clang_fuzzer(<name> SOURCES <files...> [INCLUDES <dirs...>] [DEFINES <defs...>]
#                          [OPTIONS <compile flags...>] [LIBS <link flags...>] [DEPENDS <targets...>])
# builds bin/<name> with the target <name> (part of ALL). Relative sources are taken from the
# current source folder; generated ones are given with their path in the build tree. The caller
# tests whether VANTREL_CLANGXX was found. Included by VantrelProject.cmake.
find_program(VANTREL_CLANGXX NAMES clang++ clang++-14)

function(vantrel_add_clang_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;INCLUDES;DEFINES;OPTIONS;LIBS;DEPENDS" ${ARGN})
  set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  list(TRANSFORM ARG_INCLUDES PREPEND -I OUTPUT_VARIABLE include_flags)
  list(TRANSFORM ARG_DEFINES PREPEND -D OUTPUT_VARIABLE define_flags)
  set(object_dir "${CMAKE_CURRENT_BINARY_DIR}/${name}.dir")
  file(MAKE_DIRECTORY "${object_dir}")
  set(objects)
  set(index 0)
  foreach(source IN LISTS ARG_SOURCES)
    if(NOT source MATCHES "\\.(cpp|cc)$")  # headers listed among a library's sources
      continue()
    endif()
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(stem "${source}" NAME_WE)
    # The index keeps two sources of one name apart.
    set(object "${object_dir}/${index}_${stem}.o")
    add_custom_command(OUTPUT "${object}"
      COMMAND ${CCACHE_PROGRAM} ${VANTREL_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer-no-link ${sanitizers}
              ${ARG_OPTIONS} ${define_flags} ${include_flags} -MD -MF "${object}.d" -c "${source}" -o "${object}"
      DEPENDS "${source}"
      DEPFILE "${object}.d"
      COMMENT "Compiling ${stem} for the ${name} fuzz target with clang"
      VERBATIM)
    list(APPEND objects "${object}")
    math(EXPR index "${index} + 1")
  endforeach()
  set(binary "${CMAKE_BINARY_DIR}/bin/${name}")
  add_custom_command(OUTPUT "${binary}"
    COMMAND ${VANTREL_CLANGXX} -fsanitize=fuzzer ${sanitizers} ${objects} ${ARG_LIBS} -o "${binary}"
    DEPENDS ${objects}
    COMMENT "Linking the ${name} fuzz target with clang"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS "${binary}")
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
endfunction()
