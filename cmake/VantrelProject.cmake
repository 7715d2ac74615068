# Settings shared by every module: language level, warnings, sanitizers, ccache, tests.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

option(VANTREL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VANTREL_TESTS "Build the tests" ON)
option(VANTREL_FUZZ "Build the fuzz targets (scripts/fuzz): every library with clang's fuzzer coverage" OFF)
option(VANTREL_TSAN "Build with ThreadSanitizer (scripts/tsan)" OFF)
if((VANTREL_SANITIZE AND (VANTREL_FUZZ OR VANTREL_TSAN)) OR (VANTREL_FUZZ AND VANTREL_TSAN))
  message(FATAL_ERROR "VANTREL_SANITIZE, VANTREL_FUZZ and VANTREL_TSAN exclude each other.")
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/ClangFuzzer.cmake)

# Every deliverable and plug-in lands in one folder so the program finds its libraries and plug-ins.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
set(CMAKE_BUILD_RPATH "${CMAKE_BINARY_DIR}/bin")
set(CMAKE_INSTALL_RPATH "$ORIGIN")
# The test libraries land where the program loads them: "<base folder>/plugins".
set(VANTREL_PLUGIN_DIR "${CMAKE_BINARY_DIR}/bin/plugins")
# The test data as the community service serves it: its folders are the synchronised folders.
set(VANTREL_TEST_DATA_MIRROR "${CMAKE_BINARY_DIR}/mirror")

add_compile_options(-Wall -Wextra)
# GCC 12 reports string concatenation in optimised builds as overlapping copies inside the
# standard library (a known false positive of -Wrestrict).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()
if(VANTREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VANTREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VANTREL_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++.")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  enable_testing()
  # Every fuzz target, so that scripts/fuzz builds them and what they link, nothing else.
  add_custom_target(fuzz_targets)
endif()
if(VANTREL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

find_package(Threads REQUIRED)

if(VANTREL_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
endif()

# vantrel_add_test_suites(<program> [TIMEOUT <seconds>] [LABELS <labels...>] [ENVIRONMENT <VAR=value...>]
#                         [ENVIRONMENT_MODIFICATION <VAR=op:value...>])
# Gives a GoogleTest program one CTest entry per test suite, listed when ctest runs
# (cmake/discover_test_suites.cmake): one process per suite rather than per test spares the
# sanitizers' start-up and leak check of each test. TIMEOUT is the time limit of one test (300 s
# when not given), which the program itself keeps (testsupport/TestTimeLimit.h); an entry's limit is
# that times its tests.
function(vantrel_add_test_suites program)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS;ENVIRONMENT;ENVIRONMENT_MODIFICATION" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(arguments "")
  foreach(key LABELS ENVIRONMENT ENVIRONMENT_MODIFICATION)
    if(ARG_${key})
      string(APPEND arguments "\n    ${key}")
      foreach(value IN LISTS ARG_${key})
        string(APPEND arguments " [==[${value}]==]")
      endforeach()
    endif()
  endforeach()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${program}_suites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"if(EXISTS [==[$<TARGET_FILE:${program}>]==])
  include([==[${PROJECT_SOURCE_DIR}/cmake/discover_test_suites.cmake]==])
  discover_test_suites(PROGRAM [==[$<TARGET_FILE:${program}>]==]
    LIST_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${program}_tests.txt]==]
    WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==] TIMEOUT ${ARG_TIMEOUT}${arguments})
else()
  add_test(${program}_NOT_BUILT ${program}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# vantrel_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <seconds>])
# One GoogleTest program, run by CTest a test suite at a time (vantrel_add_test_suites). TIMEOUT
# is the time limit of each of its tests.
function(vantrel_add_test name)
  if(NOT VANTREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/testsupport/TestMain.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/testsupport)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  vantrel_add_test_suites(${name} TIMEOUT "${ARG_TIMEOUT}" LABELS ${ARG_LABELS})
endfunction()

# vantrel_add_plugin(<name> SOURCES <files...> LIBS <targets...>)
# A test library loaded at run time: no "lib" prefix, hidden symbols, and the static libraries it
# links kept inside it, so that only its exported factories leave it.
function(vantrel_add_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                           LIBRARY_OUTPUT_DIRECTORY "${VANTREL_PLUGIN_DIR}")
  target_link_options(${name} PRIVATE "LINKER:--exclude-libs,ALL")
endfunction()

# vantrel_add_subfolders(): adds every subfolder of the calling folder that holds a
# CMakeLists.txt, in name order, so that a module's libraries join without editing a list.
function(vantrel_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
