# libFuzzer targets, built with clang when TOOLKIT_FUZZ is on (preset "fuzz").
#
# add_fuzzer(<name> <source> ... [LIBS <library> ...])
#
# Builds the fuzzer <name> (its LLVMFuzzerTestOneInput in the sources) into
# ${TOOLKIT_FUZZER_DIR} and adds two CTest tests, labelled "fuzz":
#   fuzz.<name>.replay  runs every input of tests/fuzz/corpus/<name> (the
#                       seeds) and tests/fuzz/regressions/<name> (inputs that
#                       once failed) once;
#   fuzz.<name>.run     fuzzes for TOOLKIT_FUZZ_SECONDS, starting from both,
#                       with tests/fuzz/<name>.dict when it exists. New inputs
#                       go to the build tree, never into the sources.
# The libraries of the code under test are compiled with coverage
# instrumentation and the sanitizers of the whole build (address,undefined).
set(TOOLKIT_FUZZ_SECONDS 60 CACHE STRING "Seconds each fuzzer runs in the tests")
set(TOOLKIT_FUZZER_DIR ${PROJECT_BINARY_DIR}/fuzzers)
set(TOOLKIT_FUZZ_SOURCE_DIR ${PROJECT_SOURCE_DIR}/tests/fuzz)

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "TOOLKIT_FUZZ needs clang (libFuzzer): configure with the preset \"fuzz\"")
endif()
add_compile_options(-fsanitize=fuzzer-no-link)
add_custom_target(fuzzers)

function(add_fuzzer name)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  add_executable(${name} ${F_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TOOLKIT_FUZZER_DIR})
  add_dependencies(fuzzers ${name})

  set(seeds ${TOOLKIT_FUZZ_SOURCE_DIR}/corpus/${name})
  set(regressions ${TOOLKIT_FUZZ_SOURCE_DIR}/regressions/${name})
  set(found ${PROJECT_BINARY_DIR}/fuzz-corpus/${name})
  set(artifacts ${PROJECT_BINARY_DIR}/fuzz-artifacts/${name}/)
  set(dictionary)
  if(EXISTS ${TOOLKIT_FUZZ_SOURCE_DIR}/${name}.dict)
    set(dictionary -dict=${TOOLKIT_FUZZ_SOURCE_DIR}/${name}.dict)
  endif()
  file(MAKE_DIRECTORY ${found} ${artifacts})

  add_test(NAME fuzz.${name}.replay COMMAND ${name} -runs=0 -artifact_prefix=${artifacts} ${seeds} ${regressions})
  add_test(NAME fuzz.${name}.run
           COMMAND ${name} -max_total_time=${TOOLKIT_FUZZ_SECONDS} -timeout=10 -print_final_stats=1
                   -artifact_prefix=${artifacts} ${dictionary} ${found} ${seeds} ${regressions})
  math(EXPR limit "${TOOLKIT_FUZZ_SECONDS} + 120")
  set_tests_properties(fuzz.${name}.replay fuzz.${name}.run PROPERTIES LABELS fuzz TIMEOUT ${limit})
  set_tests_properties(fuzz.${name}.run PROPERTIES DEPENDS fuzz.${name}.replay)
endfunction()
