# One library (or program) per folder. Sources are found by globbing so that a
# new file needs no CMake edit: every .cpp outside a tests/ folder belongs to the
# target; under tests/, files ending in _test.cpp are tests and the other .cpp
# files there are shared test support linked into each of the folder's test
# programs. The tests of a folder form up to three programs:
#   <target>_unit_tests   *_test.cpp
#   <target>_data_tests   *_data_test.cpp   need the real Outlook files (label "data")
#   <target>_scale_tests  *_scale_test.cpp, *_scale_data_test.cpp: large stores,
#                         label "scale" (and "data"), a timeout of their own
#   <target>_gui_tests    *_gui_test.cpp with gui_test_main.cpp: windows driven as a
#                         person would, run on the offscreen platform at scale 1
#                         and 1.5 (label "gui") and under xvfb-run on xcb (label
#                         "xvfb"); each run saves its window pictures in
#                         window-states/<run>/ of the folder's build tree
# Each test suite is one CTest entry (<program>:<Suite>): a suite's fixture is
# made once, the suites run side by side, and a failure's output names its case.
#
# Include roots: a target sees its own folder and the folders of what it links,
# nothing else. Each target gets a folder in the build tree holding one link
# named after its source folder (build/include/<target>/platform/pst ->
# <source>/platform/pst), so "#include "platform/pst/..."" keeps its spelling
# while an include of a folder the target does not link fails to build.

set(TARVEL_SCALE_TIMEOUT 1500 CACHE STRING "Seconds a scale test program may run")
set(TARVEL_TEST_TIMEOUT 900 CACHE STRING "Seconds any other test program may run")

function(_tarvel_collect dir out_sources out_unit out_data out_scale out_support)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(sources)
  set(unit)
  set(data)
  set(scale)
  set(support)
  set(gui)
  foreach(f IN LISTS all)
    file(RELATIVE_PATH rel "${dir}" "${f}")
    if(rel MATCHES "(^|/)tests/")
      if(f MATCHES "(_gui_test|/gui_test_main)\\.cpp$")
        list(APPEND gui "${f}")
      elseif(f MATCHES "_scale(_data)?_test\\.cpp$")
        list(APPEND scale "${f}")
      elseif(f MATCHES "_data_test\\.cpp$")
        list(APPEND data "${f}")
      elseif(f MATCHES "_test\\.cpp$")
        list(APPEND unit "${f}")
      else()
        list(APPEND support "${f}")
      endif()
    elseif(NOT rel MATCHES "(^|/)(fuzz|bench)/")
      list(APPEND sources "${f}")
    endif()
  endforeach()
  set(${out_sources} "${sources}" PARENT_SCOPE)
  set(${out_unit} "${unit}" PARENT_SCOPE)
  set(${out_data} "${data}" PARENT_SCOPE)
  set(${out_scale} "${scale}" PARENT_SCOPE)
  set(${out_support} "${support}" PARENT_SCOPE)
  set(_tarvel_gui_files "${gui}" PARENT_SCOPE)
endfunction()

# The window tests: one program, run once per platform and scale. Each run
# takes a minute or two: ctest starts them with the data suites (COST), ahead
# of the unit suites, until it has recorded the real times. The runs share the
# program's folder, where a test may put an interface language for a while
# (the "locale" folder beside the program): they take turns (RESOURCE_LOCK).
function(_tarvel_gui_tests target links gui support)
  if(NOT TARVEL_BUILD_TESTS OR NOT gui)
    return()
  endif()
  set(exe ${target}_gui_tests)
  add_executable(${exe} ${gui} ${support})
  set_target_properties(${exe} PROPERTIES UNITY_BUILD_BATCH_SIZE ${TARVEL_UNITY_TEST_BATCH})
  target_link_libraries(${exe} PRIVATE ${target} ${links} tarvel_testsupport Qt6::Test GTest::gtest GTest::gmock)
  set(shots "${CMAKE_CURRENT_BINARY_DIR}/window-states")
  set(run_dir "${PROJECT_BINARY_DIR}/test-runs/${exe}")
  file(MAKE_DIRECTORY "${run_dir}")
  add_test(NAME ${exe}.offscreen COMMAND ${exe} WORKING_DIRECTORY "${run_dir}")
  set_tests_properties(${exe}.offscreen PROPERTIES LABELS gui TIMEOUT ${TARVEL_TEST_TIMEOUT} COST 50 RESOURCE_LOCK ${exe}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TARVEL_SHOTS=${shots}/offscreen-1")
  add_test(NAME ${exe}.offscreen-scale-1.5 COMMAND ${exe} WORKING_DIRECTORY "${run_dir}")
  set_tests_properties(${exe}.offscreen-scale-1.5 PROPERTIES LABELS gui TIMEOUT ${TARVEL_TEST_TIMEOUT} COST 50 RESOURCE_LOCK ${exe}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=1.5;TARVEL_SHOTS=${shots}/offscreen-1.5")
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    add_test(NAME ${exe}.xvfb COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1200x24" $<TARGET_FILE:${exe}>
      WORKING_DIRECTORY "${run_dir}")
    set_tests_properties(${exe}.xvfb PROPERTIES LABELS xvfb TIMEOUT ${TARVEL_TEST_TIMEOUT} COST 50 RESOURCE_LOCK ${exe}
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;TARVEL_SHOTS=${shots}/xvfb-1")
  endif()
endfunction()

# The include root of <target>: a folder holding only a link to this source
# folder under its own path.
function(_tarvel_include_root target out)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  get_filename_component(parent "${root}/${rel}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT IS_SYMLINK "${root}/${rel}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${rel}" SYMBOLIC)
  endif()
  set(${out} "${root}" PARENT_SCOPE)
endfunction()

# tarvel_add_test(<program> LABELS <labels...> [TIMEOUT <seconds>]): one CTest
# entry per test suite of the program (<program>:<Suite>), listed once the
# program is built. Each runs in an empty folder of the program's own in the
# build tree, so that nothing a test writes by accident lands in the source tree.
function(tarvel_add_test exe)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${TARVEL_TEST_TIMEOUT})
  endif()
  set(run_dir "${PROJECT_BINARY_DIR}/test-runs/${exe}")
  file(MAKE_DIRECTORY "${run_dir}")
  set(suites "${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites.cmake")
  string(REPLACE ";" "," labels "${ARG_LABELS}")
  add_custom_command(TARGET ${exe} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "PROGRAM=$<TARGET_FILE:${exe}>" -D "NAME=${exe}" -D "OUTPUT=${suites}"
            -D "LABELS=${labels}" -D "TIMEOUT=${ARG_TIMEOUT}" -D "RUN_DIR=${run_dir}"
            -P "${PROJECT_SOURCE_DIR}/cmake/TarvelTestSuites.cmake"
    VERBATIM)
  # Until the program is built, one entry says so.
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${exe}_include.cmake")
  file(WRITE "${include}"
    "if(EXISTS [==[${suites}]==])\n"
    "  include([==[${suites}]==])\n"
    "else()\n"
    "  add_test([==[${exe}_NOT_BUILT]==] [==[${exe}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()

function(_tarvel_tests target links unit data scale support)
  if(NOT TARVEL_BUILD_TESTS)
    return()
  endif()
  foreach(kind unit data scale)
    set(files "${${kind}}")
    if(NOT files)
      continue()
    endif()
    set(exe ${target}_${kind}_tests)
    add_executable(${exe} ${files} ${support})
    set_target_properties(${exe} PROPERTIES UNITY_BUILD_BATCH_SIZE ${TARVEL_UNITY_TEST_BATCH})
    # A folder's tests see what the folder itself sees.
    target_link_libraries(${exe} PRIVATE ${target} ${links} tarvel_testsupport
      GTest::gtest GTest::gmock GTest::gtest_main)
    if(kind STREQUAL "scale")
      set(labels scale)
      if(files MATCHES "_data_test\\.cpp")
        list(APPEND labels data)
      endif()
      tarvel_add_test(${exe} LABELS ${labels} TIMEOUT ${TARVEL_SCALE_TIMEOUT})
    else()
      tarvel_add_test(${exe} LABELS ${kind})
    endif()
  endforeach()
endfunction()

# The test programs <target> has (of its unit, data, scale and window tests).
function(_tarvel_test_programs target out)
  set(programs)
  foreach(kind unit data scale gui)
    if(TARGET ${target}_${kind}_tests)
      list(APPEND programs ${target}_${kind}_tests)
    endif()
  endforeach()
  set(${out} "${programs}" PARENT_SCOPE)
endfunction()

# tarvel_tests_run(<target> <program>...): the test programs of <target> start
# these programs of the build (testing_support::builtProgram, readerFailures'
# pstcheck): linking a test program builds them first, so that its first run,
# or one of a test program built alone, finds them. Only the link waits for
# them (a target-level dependency would hold back the test files' compiles
# too, which on a small machine lengthens the build). A program may be
# defined in a folder added later.
function(tarvel_tests_run target)
  _tarvel_test_programs(${target} tests)
  foreach(exe IN LISTS tests)
    foreach(program IN LISTS ARGN)
      set_property(TARGET ${exe} APPEND PROPERTY LINK_DEPENDS "$<TARGET_FILE:${program}>")
    endforeach()
  endforeach()
endfunction()

# tarvel_library(<target> [PUBLIC deps...] [PRIVATE deps...]): PUBLIC are the
# libraries the target's headers include, PRIVATE the ones only its .cpp files do.
function(tarvel_library target)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  _tarvel_collect("${CMAKE_CURRENT_SOURCE_DIR}" sources unit data scale support)
  _tarvel_include_root(${target} root)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${root}")
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${root}")
    target_link_libraries(${target} INTERFACE ${ARG_PUBLIC})
  endif()
  _tarvel_tests(${target} "${ARG_PRIVATE}" "${unit}" "${data}" "${scale}" "${support}")
endfunction()

# tarvel_program(<target> [PRIVATE deps...]): a program whose code lives in a
# library <target>_lib, so that its tests can reach everything but main().
# The file holding main() must be called main.cpp. Nothing links a program's
# library but the program and its tests, so its dependencies stay private.
function(tarvel_program target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "PRIVATE" ${ARGN})
  _tarvel_collect("${CMAKE_CURRENT_SOURCE_DIR}" sources unit data scale support)
  _tarvel_include_root(${target}_lib root)
  set(main "${CMAKE_CURRENT_SOURCE_DIR}/main.cpp")
  list(REMOVE_ITEM sources "${main}")
  if(sources)
    add_library(${target}_lib STATIC ${sources})
    target_include_directories(${target}_lib PUBLIC "${root}")
    target_link_libraries(${target}_lib PRIVATE ${ARG_PRIVATE})
  else()
    add_library(${target}_lib INTERFACE)
    target_include_directories(${target}_lib INTERFACE "${root}")
  endif()
  add_executable(${target} "${main}")
  target_link_libraries(${target} PRIVATE ${target}_lib ${ARG_PRIVATE})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  # Programs land in one folder so that tests and tools find each other.
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
  _tarvel_tests(${target}_lib "${ARG_PRIVATE}" "${unit}" "${data}" "${scale}" "${support}")
  _tarvel_gui_tests(${target}_lib "${ARG_PRIVATE}" "${_tarvel_gui_files}" "${support}")
endfunction()

# tarvel_tests_link(<target> <libraries>...): the test programs of <target>
# also link these, for tests that read back or set up with a library the
# folder's own code does not need.
function(tarvel_tests_link target)
  _tarvel_test_programs(${target} tests)
  foreach(exe IN LISTS tests)
    target_link_libraries(${exe} PRIVATE ${ARGN})
  endforeach()
endfunction()

# tarvel_tests_share(<target> <folder>...): the test programs of <target> also
# compile the test support of these folders (the files of their tests/ that
# are no tests), for tests that build on another folder's fixtures.
function(tarvel_tests_share target)
  set(files)
  foreach(folder IN LISTS ARGN)
    _tarvel_collect("${PROJECT_SOURCE_DIR}/${folder}" sources unit data scale support)
    list(APPEND files ${support})
  endforeach()
  _tarvel_test_programs(${target} tests)
  foreach(exe IN LISTS tests)
    target_sources(${exe} PRIVATE ${files})
  endforeach()
endfunction()
