# Regenerates the example file and fails when it differs from the committed one.
execute_process(COMMAND ${GENERATOR} ${ACTUAL} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_demo failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${ACTUAL} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "examples/demo.fox is stale: run make_demo examples/demo.fox")
endif()
