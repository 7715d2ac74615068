# Run by ctest before it runs any test (see vantrel_add_test_suites): lists the tests of one
# GoogleTest program and adds a CTest entry per test suite, so that each suite runs in one process.
# An entry is named "<program>/<suite>": programs built from the same test sources (one per
# language or scale) have suites of the same name, and ctest gives the properties set for a name
# to every entry of that name. A suite of more than tests_per_entry tests is dealt round-robin
# into several entries ("<program>/<suite>#1", "#2", ...) so that parallel runs stay balanced.
# With GTEST_FILTER set in ctest's environment (GoogleTest's own syntax: patterns joined by ':',
# negative ones after '-'), only the tests it matches are added.

set(tests_per_entry 40)
# The exit status of a program whose tests were all skipped (testsupport/TestRunStatus.h).
set(all_skipped_exit_code 77)

# The regular expression of a GoogleTest filter's patterns, joined by ':' ("" for none).
function(filter_patterns_to_regex patterns out)
  string(REGEX REPLACE "([].+^$()[{}|\\\\])" "\\\\\\1" regex "${patterns}")
  string(REPLACE "*" ".*" regex "${regex}")
  string(REPLACE "?" "." regex "${regex}")
  string(REPLACE ":" "|" regex "${regex}")
  if(NOT regex STREQUAL "")
    set(regex "^(${regex})$")
  endif()
  set(${out} "${regex}" PARENT_SCOPE)
endfunction()

# Keeps in the list named by <tests_var> the full test names that GTEST_FILTER selects.
function(keep_filtered_tests tests_var)
  if(NOT DEFINED ENV{GTEST_FILTER})
    return()
  endif()
  string(FIND "$ENV{GTEST_FILTER}" "-" dash)
  if(dash EQUAL -1)
    set(positive "$ENV{GTEST_FILTER}")
    set(negative "")
  else()
    string(SUBSTRING "$ENV{GTEST_FILTER}" 0 ${dash} positive)
    math(EXPR after "${dash} + 1")
    string(SUBSTRING "$ENV{GTEST_FILTER}" ${after} -1 negative)
  endif()
  if(positive STREQUAL "")
    set(positive "*")
  endif()
  filter_patterns_to_regex("${positive}" keep)
  filter_patterns_to_regex("${negative}" drop)
  set(kept)
  foreach(test IN LISTS ${tests_var})
    if(test MATCHES "${keep}" AND (drop STREQUAL "" OR NOT test MATCHES "${drop}"))
      list(APPEND kept "${test}")
    endif()
  endforeach()
  set(${tests_var} "${kept}" PARENT_SCOPE)
endfunction()

# Adds the entries of one suite; <tests> are its full test names ("Suite.Test"), <all_of_suite>
# whether they are all the suite holds. Reads the ARG_ values of discover_test_suites.
function(add_suite_entries suite tests all_of_suite)
  list(LENGTH tests count)
  math(EXPR entries "(${count} + ${tests_per_entry} - 1) / ${tests_per_entry}")
  foreach(entry RANGE 1 ${entries})
    set(names)
    math(EXPR first "${entry} - 1")
    foreach(index RANGE ${first} ${count} ${entries})
      if(index LESS count)
        list(GET tests ${index} name)
        list(APPEND names "${name}")
      endif()
    endforeach()
    if(entries EQUAL 1 AND all_of_suite)
      set(filter "${suite}.*")
    else()
      list(JOIN names ":" filter)
    endif()
    get_filename_component(program_name "${ARG_PROGRAM}" NAME)
    set(entry_name "${program_name}/${suite}")
    if(entries GREATER 1)
      string(APPEND entry_name "#${entry}")
    endif()
    list(LENGTH names entry_count)
    math(EXPR timeout "${ARG_TIMEOUT} * ${entry_count}")
    add_test("${entry_name}" "${ARG_PROGRAM}" "--gtest_filter=${filter}")
    set_tests_properties("${entry_name}" PROPERTIES WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
                         TIMEOUT ${timeout} SKIP_RETURN_CODE ${all_skipped_exit_code})
    # The program stops a test that runs past the time limit of one test (testsupport/TestTimeLimit.h).
    set(environment "VANTREL_TEST_TIME_LIMIT=${ARG_TIMEOUT}" ${ARG_ENVIRONMENT})
    set_tests_properties("${entry_name}" PROPERTIES ENVIRONMENT "${environment}")
    foreach(property LABELS ENVIRONMENT_MODIFICATION)
      if(ARG_${property})
        set_tests_properties("${entry_name}" PROPERTIES ${property} "${ARG_${property}}")
      endif()
    endforeach()
  endforeach()
endfunction()

# discover_test_suites(PROGRAM <file> LIST_FILE <file> WORKING_DIRECTORY <dir> TIMEOUT <seconds per test>
#                      [LABELS ...] [ENVIRONMENT ...] [ENVIRONMENT_MODIFICATION ...])
# LIST_FILE keeps the program's test list until the program is built again.
function(discover_test_suites)
  cmake_parse_arguments(ARG "" "PROGRAM;LIST_FILE;WORKING_DIRECTORY;TIMEOUT"
                        "LABELS;ENVIRONMENT;ENVIRONMENT_MODIFICATION" ${ARGN})
  if(NOT EXISTS "${ARG_LIST_FILE}" OR NOT "${ARG_LIST_FILE}" IS_NEWER_THAN "${ARG_PROGRAM}")
    # The filter given overrides a GTEST_FILTER of the environment, which must not shorten the list.
    execute_process(COMMAND "${ARG_PROGRAM}" --gtest_list_tests --gtest_filter=*
                    WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}" TIMEOUT 60
                    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "Listing the tests of ${ARG_PROGRAM} failed (${result}):\n${listing}${errors}")
    endif()
    file(WRITE "${ARG_LIST_FILE}" "${listing}")
  endif()
  file(READ "${ARG_LIST_FILE}" listing)
  # Drop the printed type and value parameters ("  # GetParam() = ..."), which may hold any character.
  string(REGEX REPLACE "  +#[^\n]*" "" listing "${listing}")
  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")

  # A suite line ("Suite.") followed by its indented test lines ("  Test").
  set(suites)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(tests_of_${suite})
    elseif(line MATCHES "^  ([^ ]+)$" AND DEFINED suite)
      list(APPEND tests_of_${suite} "${suite}.${CMAKE_MATCH_1}")
    endif()
  endforeach()
  foreach(suite IN LISTS suites)
    set(tests "${tests_of_${suite}}")
    keep_filtered_tests(tests)
    if(tests)
      set(all_of_suite FALSE)
      if("${tests}" STREQUAL "${tests_of_${suite}}")
        set(all_of_suite TRUE)
      endif()
      add_suite_entries("${suite}" "${tests}" ${all_of_suite})
    endif()
  endforeach()
endfunction()
