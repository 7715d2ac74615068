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

# vantrel_add_fuzzer(<name> SOURCES <files...> LIBS <targets...> SEEDS <folder> [MAX_LEN <bytes>])
# A libFuzzer target of the fuzz tree (VANTREL_FUZZ, scripts/fuzz): its own sources linked with
# the library targets it reads through, which that tree compiles with the fuzzer's coverage and
# the sanitizers. Its CTest entry (label "fuzz") runs it for VANTREL_FUZZ_SECONDS from the seeds
# in <folder>, keeping new inputs in a scratch corpus of the build tree; any crash, sanitizer
# report or leak fails it, and the input that caused it is written beside that corpus.
# Does nothing in the other trees.
set(VANTREL_FUZZ_SECONDS 20 CACHE STRING "How long CTest runs each fuzz target, in seconds")

function(vantrel_add_fuzzer name)
  if(NOT VANTREL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SEEDS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 4096)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets ${name})
  get_filename_component(seeds "${ARG_SEEDS}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}_work")
  file(MAKE_DIRECTORY "${work}/corpus")
  add_test(NAME ${name}
    COMMAND $<TARGET_FILE:${name}> -max_total_time=${VANTREL_FUZZ_SECONDS} -max_len=${ARG_MAX_LEN}
            -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=${work}/
            ${work}/corpus ${seeds})
  math(EXPR limit "${VANTREL_FUZZ_SECONDS} * 3 + 60")
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT ${limit})
endfunction()
