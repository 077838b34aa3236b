# Runs one fuzz target as a test: its seeds are written afresh, then the
# target runs over them and the kept crash inputs; with libFuzzer for a few
# seconds of new inputs besides, without it over those inputs once.
#   cmake -DFUZZER=<program> -DWORK=<folder> -DREGRESSIONS=<folder>
#         -DMODE=libfuzzer|replay -DSECONDS=<n> -P run_fuzz_target.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${FUZZER} -zorv_write_seeds=${WORK}/seeds RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} could not write its seeds: ${rc}")
endif()
set(inputs ${WORK}/seeds)
if(IS_DIRECTORY ${REGRESSIONS})
  list(APPEND inputs ${REGRESSIONS})
endif()
if(MODE STREQUAL "libfuzzer")
  # New inputs go into the first folder; a crash is kept in the work folder.
  file(MAKE_DIRECTORY ${WORK}/corpus)
  execute_process(COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=20 -rss_limit_mb=2560
                          -print_final_stats=1 -artifact_prefix=${WORK}/ ${WORK}/corpus ${inputs}
                  RESULT_VARIABLE rc)
else()
  execute_process(COMMAND ${FUZZER} ${inputs} RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${rc}); the input that failed is kept in ${WORK}")
endif()
