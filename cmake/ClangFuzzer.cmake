# libFuzzer targets, built in the fuzz tree (VANTREL_FUZZ, scripts/fuzz) with clang, through ccache
# like every other target. Included by VantrelProject.cmake.
#
# vantrel_add_fuzzer(<name> SOURCES <files...> [LIBS <targets...>] SEEDS <folder> [MAX_LEN <bytes>])
# A fuzz target: its own sources linked with the library targets it reads through, which that
# tree compiles with the fuzzer's coverage and the sanitizers. Its CTest entry (label "fuzz")
# runs it for VANTREL_FUZZ_SECONDS from the seeds in <folder>, keeping new inputs in a scratch
# corpus of the build tree; any crash, sanitizer report or leak fails it, and the input that
# caused it is written beside that corpus. Does nothing in the other trees.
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
