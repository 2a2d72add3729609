# Runs the fuzz target once on every seed and every checked-in reproducer.
# Usage: cmake -DFUZZER=<fuzz target> -DSEEDS=<folder> -DREGRESSIONS=<folder> [-DPATTERN=<seeds' glob>] -P replay.cmake
if(NOT PATTERN)
  set(PATTERN "*.fox")
endif()
file(GLOB seeds LIST_DIRECTORIES false ${SEEDS}/${PATTERN})
file(GLOB regressions LIST_DIRECTORIES false ${REGRESSIONS}/*)
list(FILTER regressions EXCLUDE REGEX "/README[^/]*$")
if(NOT seeds)
  message(FATAL_ERROR "no seeds in ${SEEDS}: build the fuzz_seeds target first")
endif()
list(LENGTH seeds seed_count)
list(LENGTH regressions regression_count)
message(STATUS "replaying ${seed_count} seeds and ${regression_count} reproducers")
execute_process(
  COMMAND ${FUZZER} -timeout=10 -rss_limit_mb=2048 ${seeds} ${regressions}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the fuzz target failed on a replayed input (status ${status})")
endif()
