# mistrel_fuzz(NAME SOURCES ... DEPENDS ... MAX_LEN n [RSS_MB m] [TIMEOUT s])
# adds one fuzz target: a source defining LLVMFuzzerTestOneInput, the areas
# it links, and the largest input that fits its reader. Its seeds live in
# fuzz/corpus/NAME/, its regression inputs in tests/Fuzz/NAME/.
#
# With MISTREL_FUZZ (the fuzz preset) it makes the libFuzzer program NAME,
# lists it for scripts/fuzz.sh and adds the CTest test fuzz.NAME, which
# fuzzes it for MISTREL_FUZZ_SECONDS. In the normal build it makes the
# GoogleTest program fuzz_replay_NAME, which runs the same function over the
# seeds and the regression inputs.
set(MISTREL_FUZZ_SECONDS 15 CACHE STRING "Seconds each fuzz target runs under ctest")
set(MISTREL_FUZZ_LIST "${CMAKE_BINARY_DIR}/fuzz/targets.txt")
if(MISTREL_FUZZ)
  file(WRITE "${MISTREL_FUZZ_LIST}" "# name max_len rss_limit_mb timeout_s\n")
  add_custom_target(fuzz_targets)
else()
  include(${PROJECT_SOURCE_DIR}/cmake/GoogleTest.cmake)
endif()

function(mistrel_fuzz name)
  cmake_parse_arguments(ARG "" "MAX_LEN;RSS_MB;TIMEOUT" "SOURCES;DEPENDS" ${ARGN})
  if(NOT ARG_MAX_LEN)
    message(FATAL_ERROR "mistrel_fuzz(${name}): MAX_LEN is required")
  endif()
  if(NOT ARG_RSS_MB)
    set(ARG_RSS_MB 2048)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 10)
  endif()

  if(MISTREL_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests
                                               ${PROJECT_SOURCE_DIR}/fuzz)
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_targets ${name})
    file(APPEND "${MISTREL_FUZZ_LIST}" "${name} ${ARG_MAX_LEN} ${ARG_RSS_MB} ${ARG_TIMEOUT}\n")
    add_test(NAME fuzz.${name}
             COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fuzz.sh ${name} ${MISTREL_FUZZ_SECONDS})
    math(EXPR limit "${MISTREL_FUZZ_SECONDS} * 2 + 120")
    set_tests_properties(fuzz.${name} PROPERTIES
      ENVIRONMENT "FUZZ_BUILD_DIR=${CMAKE_BINARY_DIR};FUZZ_NO_BUILD=1"
      TIMEOUT ${limit}
      LABELS fuzz)
  else()
    mistrel_test(fuzz_replay_${name}
      SOURCES ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/Replay.cpp
      DEPENDS ${ARG_DEPENDS})
    target_include_directories(fuzz_replay_${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
    target_compile_definitions(fuzz_replay_${name} PRIVATE
      MISTREL_FUZZ_TARGET="${name}"
      MISTREL_FUZZ_SUITE=FuzzReplay_${name}
      MISTREL_SOURCE_DIR_FALLBACK="${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
