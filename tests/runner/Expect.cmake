# Runs the runner's check executable (EXE) and passes only when it fails for the class that ran nothing.
execute_process(COMMAND ${EXE} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
    message(FATAL_ERROR "the runner passed a class that ran nothing:\n${out}${err}")
endif()
if(NOT err MATCHES "RunsAfterTheSkip ran none of its 1 test functions")
    message(FATAL_ERROR "the runner failed for another reason (${result}):\n${out}${err}")
endif()
