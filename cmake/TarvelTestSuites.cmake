# Run after a test program is built: lists its test suites and writes one
# CTest entry per suite, so that a suite's fixture is made once and the suites
# of one program still run side by side.
# -D PROGRAM=<exe> -D NAME=<ctest prefix> -D OUTPUT=<file> -D LABELS=<a,b>
# -D TIMEOUT=<s> -D RUN_DIR=<folder>
cmake_policy(SET CMP0057 NEW)
if(NOT DEFINED ENV{ASAN_OPTIONS})
  set(ENV{ASAN_OPTIONS} detect_leaks=0)
endif()
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${RUN_DIR}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
string(REPLACE "," ";" LABELS "${LABELS}")
# ctest starts the costlier entries first. Until a run has recorded the real
# times (a fresh clone), the suites over the real files and the large stores
# take minutes where a unit suite takes seconds: started first, they do not
# hold up the end of a run on a small machine.
set(cost 1)
if("scale" IN_LIST LABELS)
  set(cost 100)
elseif("data" IN_LIST LABELS)
  set(cost 50)
endif()
set(text "")
foreach(line IN LISTS lines)
  # Suites stand at the start of a line and end in '.', cases are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND text
      "add_test([==[${NAME}:${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==] --gtest_brief=1)\n"
      "set_tests_properties([==[${NAME}:${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${RUN_DIR}]==]"
      " LABELS [==[${LABELS}]==] TIMEOUT ${TIMEOUT} COST ${cost} ENVIRONMENT QT_QPA_PLATFORM=offscreen)\n")
  endif()
endforeach()
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
