# Helpers for the project's own targets.

# nexora_library(NAME SOURCES... [DEPENDS targets...]): one static library per subsystem folder.
function(nexora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${NEXORA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  # Most of a source file's compile time goes to parsing the headers it includes: compiled
  # eight files to a unit, a library takes a fraction of the compiler's time. A file's local
  # helpers are named for the file; a type of the file's anonymous namespace may be used in
  # the file's own classes (the unit only looks like a header to the compiler).
  if(NEXORA_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Stand-ins for outside programs are built into one folder; tests find them through the
# NEXORA_STANDINS_BIN definition (a Wine path).
set(NEXORA_STANDINS_BIN ${CMAKE_BINARY_DIR}/standins/bin)

# nexora_test(NAME SOURCES... [DEPENDS targets...] [STANDINS targets...] [TIMEOUT seconds]
#             [FIXTURES names...] [ENVIRONMENT var=value...] [AREAS area=filter...]): one
# GoogleTest program, one CTest entry, run under Wine. STANDINS are stand-in targets the program
# needs built. Each AREAS entry runs the tests its GoogleTest filter picks ("A.*:B.*") as a CTest
# entry of its own, NAME_area, so that a long program runs in parallel pieces; the entry NAME
# runs the rest. Entries that share a RESOURCE_LOCKS name never run at the same time (state
# shared through the Wine prefix, such as a stand-in's COM registration).
function(nexora_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT"
                        "SOURCES;DEPENDS;STANDINS;FIXTURES;ENVIRONMENT;AREAS;RESOURCE_LOCKS"
                        ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY NEXORA_TEST_PROGRAMS ${name})
  get_property(labelled DIRECTORY PROPERTY NEXORA_TEST_ENTRIES_LABELLED)
  if(NOT labelled)
    set_property(DIRECTORY PROPERTY NEXORA_TEST_ENTRIES_LABELLED TRUE)
    cmake_language(DEFER CALL nexora_label_test_entries)
  endif()
  # Test code is mostly GoogleTest macros: unoptimised and with one precompiled header it builds
  # several times faster; the code under test keeps its optimised build.
  target_compile_options(${name} PRIVATE ${NEXORA_WARNINGS} -O0)
  # The first test program makes the precompiled header and the others reuse it: they are
  # compiled with the same options, and a header made once saves a minute of a small machine's
  # build per program. -Winvalid-pch says so should one ever fall back to parsing the headers.
  get_property(pch_owner GLOBAL PROPERTY NEXORA_TEST_PCH_OWNER)
  if(pch_owner)
    target_precompile_headers(${name} REUSE_FROM ${pch_owner})
  else()
    target_precompile_headers(${name} PRIVATE <windows.h> <gtest/gtest.h> <string> <vector>
                              ${PROJECT_SOURCE_DIR}/tests/testpaths.h)
    set_property(GLOBAL PROPERTY NEXORA_TEST_PCH_OWNER ${name})
  endif()
  target_compile_options(${name} PRIVATE -Winvalid-pch)
  # Each test file parses the same GoogleTest and support headers and instantiates the same
  # templates, and each unit pays for loading the precompiled header: compiled as one unit, a test
  # program takes a fraction of the compiler's time it takes in units of eight files (a quarter,
  # measured on the largest), which matters most on a small machine without a compiler cache.
  # Each test file keeps its code in a namespace named for the file, so its helpers stay its own.
  if(NEXORA_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gmock GTest::gtest_main)
  # Every CTest entry of the program (its own add_test calls too) runs it through wine-test, so
  # that a process it leaves running cannot hold CTest's output pipe open.
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "${PROJECT_SOURCE_DIR}/scripts/wine-test;${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()
  target_compile_definitions(${name} PRIVATE
    [[NEXORA_STANDINS_BIN=NexoraTestPath("NEXORA_STANDINS_BIN")]]
    [[NEXORA_SOURCE_DIR=NexoraTestPath("NEXORA_SOURCE_DIR")]]
    [[NEXORA_BUILD_DIR=NexoraTestPath("NEXORA_BUILD_DIR")]])
  if(ARG_STANDINS)
    add_dependencies(${name} ${ARG_STANDINS})
  endif()
  set(entries ${name})
  set(rest "")
  foreach(area ${ARG_AREAS})
    string(REGEX MATCH "^([^=]+)=(.+)$" matched "${area}")
    if(NOT matched)
      message(FATAL_ERROR "nexora_test(${name}): AREAS entry '${area}' is not area=filter")
    endif()
    set(entry ${name}_${CMAKE_MATCH_1})
    add_test(NAME ${entry} COMMAND ${name} --gtest_color=no --gtest_filter=${CMAKE_MATCH_2})
    list(APPEND entries ${entry})
    if(rest)
      string(APPEND rest ":")
    endif()
    string(APPEND rest "${CMAKE_MATCH_2}")
  endforeach()
  if(rest)
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no --gtest_filter=-${rest})
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  endif()
  nexora_wine_path(source_dir ${PROJECT_SOURCE_DIR})
  nexora_wine_path(build_dir ${CMAKE_BINARY_DIR})
  nexora_wine_path(standins_bin ${NEXORA_STANDINS_BIN})
  foreach(entry ${entries})
    set_tests_properties(${entry} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    if(ARG_FIXTURES)
      set_tests_properties(${entry} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
    endif()
    if(ARG_RESOURCE_LOCKS)
      set_tests_properties(${entry} PROPERTIES RESOURCE_LOCK "${ARG_RESOURCE_LOCKS}")
    endif()
    set_tests_properties(${entry} PROPERTIES ENVIRONMENT
      "NEXORA_SOURCE_DIR=${source_dir};NEXORA_BUILD_DIR=${build_dir};NEXORA_STANDINS_BIN=${standins_bin};${ARG_ENVIRONMENT}")
  endforeach()
endfunction()

# Converts a host path to the Windows path that Wine maps it to (drive Z:).
function(nexora_wine_path out host_path)
  string(REPLACE "/" "\\" p "${host_path}")
  set(${out} "Z:${p}" PARENT_SCOPE)
endfunction()

# Every CTest entry that runs a test program is labelled with the program (ctest -L '^NAME$' runs
# all of its entries, also those a folder adds with add_test: their names begin with the
# program's, and the longest such name wins) and counts the exit code 77 as skipped (an entry that
# scripts/test-one's pattern left without a test). nexora_test defers it to the end of its folder.
# It also gives the entries named in NEXORA_TEST_COSTS their cost.
function(nexora_label_test_entries)
  get_property(programs GLOBAL PROPERTY NEXORA_TEST_PROGRAMS)
  get_property(entries DIRECTORY PROPERTY TESTS)
  foreach(entry ${entries})
    set(best "")
    foreach(program ${programs})
      string(LENGTH "${program}" length)
      string(LENGTH "${best}" best_length)
      if((entry STREQUAL program OR entry MATCHES "^${program}_") AND length GREATER best_length)
        set(best ${program})
      endif()
    endforeach()
    if(best)
      set_tests_properties(${entry} PROPERTIES LABELS ${best} SKIP_RETURN_CODE 77)
    endif()
    # CTest starts the costliest entries first. A fresh build has no record of past runs, so the
    # long entries carry their cost (NEXORA_TEST_COSTS, entry=seconds) and do not start last, and
    # every other entry that may share the machine costs 1: the entries that run alone (cost 0)
    # come last, one after another, instead of each waiting in the middle of the run for every
    # running entry to end while the other slots stay idle.
    get_test_property(${entry} RUN_SERIAL alone)
    if(NOT alone)
      set(entry_cost 1)
      foreach(cost ${NEXORA_TEST_COSTS})
        if(cost MATCHES "^${entry}=([0-9]+)$")
          set(entry_cost ${CMAKE_MATCH_1})
        endif()
      endforeach()
      set_tests_properties(${entry} PROPERTIES COST ${entry_cost})
    endif()
  endforeach()
endfunction()
