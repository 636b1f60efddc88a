# One library (or program) per folder. Sources are found by globbing so that a
# new file needs no CMake edit: every .cpp outside a tests/ folder belongs to the
# target; under tests/, files ending in _test.cpp are unit tests, files ending in
# _data_test.cpp need the real Outlook files (label "data"), and the other .cpp
# files there are shared test support linked into both test programs.
# Files ending in _gui_test.cpp drive windows: they form a test program of
# their own (with gui_test_main.cpp) that runs on the offscreen platform at
# scale 1 and 1.5 (label "gui") and under xvfb-run on xcb (label "xvfb").

function(_tarvel_collect dir out_sources out_unit out_data out_support)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(sources)
  set(unit)
  set(data)
  set(support)
  set(gui)
  foreach(f IN LISTS all)
    file(RELATIVE_PATH rel "${dir}" "${f}")
    if(rel MATCHES "(^|/)tests/")
      if(f MATCHES "(_gui_test|/gui_test_main)\\.cpp$")
        list(APPEND gui "${f}")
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
  set(${out_support} "${support}" PARENT_SCOPE)
  set(_tarvel_gui_files "${gui}" PARENT_SCOPE)
endfunction()

# One test program over the window tests, run once per platform and scale;
# each run writes the pictures of the window states into its own folder.
function(_tarvel_gui_tests target gui support)
  if(NOT gui)
    return()
  endif()
  set(exe ${target}_gui_tests)
  add_executable(${exe} ${gui} ${support})
  target_link_libraries(${exe} PRIVATE ${target} tarvel_testsupport Qt6::Test GTest::gtest GTest::gmock)
  set(shots "${CMAKE_CURRENT_BINARY_DIR}/window-states")
  add_test(NAME ${exe}.offscreen COMMAND ${exe})
  set_tests_properties(${exe}.offscreen PROPERTIES LABELS gui
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TARVEL_SHOTS=${shots}/offscreen-1")
  add_test(NAME ${exe}.offscreen-scale-1.5 COMMAND ${exe})
  set_tests_properties(${exe}.offscreen-scale-1.5 PROPERTIES LABELS gui
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=1.5;TARVEL_SHOTS=${shots}/offscreen-1.5")
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    add_test(NAME ${exe}.xvfb COMMAND ${XVFB_RUN} -a -s "-screen 0 1600x1200x24" $<TARGET_FILE:${exe}>)
    set_tests_properties(${exe}.xvfb PROPERTIES LABELS xvfb
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;TARVEL_SHOTS=${shots}/xvfb-1")
  endif()
endfunction()

function(_tarvel_tests target unit data support)
  foreach(kind unit data)
    set(files "${${kind}}")
    if(files)
      set(exe ${target}_${kind}_tests)
      add_executable(${exe} ${files} ${support})
      target_link_libraries(${exe} PRIVATE ${target} tarvel_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
      gtest_discover_tests(${exe}
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${kind} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
  endforeach()
endfunction()

# tarvel_library(<target> [PUBLIC deps...] [PRIVATE deps...])
function(tarvel_library target)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  _tarvel_collect("${CMAKE_CURRENT_SOURCE_DIR}" sources unit data support)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_PUBLIC})
  endif()
  _tarvel_tests(${target} "${unit}" "${data}" "${support}")
endfunction()

# tarvel_program(<target> [PRIVATE deps...]): a program whose code lives in a
# library <target>_lib, so that its tests can reach everything but main().
# The file holding main() must be called main.cpp.
function(tarvel_program target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "PRIVATE" ${ARGN})
  _tarvel_collect("${CMAKE_CURRENT_SOURCE_DIR}" sources unit data support)
  set(main "${CMAKE_CURRENT_SOURCE_DIR}/main.cpp")
  list(REMOVE_ITEM sources "${main}")
  if(sources)
    add_library(${target}_lib STATIC ${sources})
    target_include_directories(${target}_lib PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target}_lib PUBLIC ${ARG_PRIVATE})
  else()
    add_library(${target}_lib INTERFACE)
    target_include_directories(${target}_lib INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target}_lib INTERFACE ${ARG_PRIVATE})
  endif()
  add_executable(${target} "${main}")
  target_link_libraries(${target} PRIVATE ${target}_lib)
  if(ARG_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  # Programs land in one folder so that tests and tools find each other.
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
  _tarvel_tests(${target}_lib "${unit}" "${data}" "${support}")
  _tarvel_gui_tests(${target}_lib "${_tarvel_gui_files}" "${support}")
endfunction()
