# Fuzz targets: one libFuzzer program for each parser of bytes that come from
# outside (a store, a mail, an RTF body, a message on the import server's
# socket, an option file, an XML file). They are built in a build folder of
# their own with clang (-DTARVEL_FUZZ=ON, which check.sh and scripts/fuzz.sh
# configure): every library is compiled with the fuzzer's coverage and the
# sanitizers, and the programs link libFuzzer.
#
# Each target's source is <folder>/fuzz/<name>_fuzz.cpp; its committed corpus,
# small inputs made by hand and each input a finding came from, lies in
# <folder>/fuzz/corpus/<name>/. Seeds too large for the repository (the real
# stores) are named by folder and read from where the tests find them.
#
# Two CTest entries a target (label fuzz): fuzz.<name>.replay runs every input
# of the corpus and the seed folders once, fuzz.<name>.run fuzzes for
# TARVEL_FUZZ_SECONDS from them. What a run finds, and the inputs it adds, go
# to the build folder, never to the source tree.

set(TARVEL_FUZZ_SECONDS 4 CACHE STRING "Seconds each fuzz target runs in the test run")
set(TARVEL_SHARED_TESTDATA "${PROJECT_SOURCE_DIR}/../shared/testdata" CACHE PATH
  "The shared Outlook test files, seeds of the store targets")
if(DEFINED ENV{TARVEL_SHARED_TESTDATA})
  set(TARVEL_SHARED_TESTDATA "$ENV{TARVEL_SHARED_TESTDATA}")
endif()
if(DEFINED ENV{TARVEL_TESTDATA_CACHE})
  set(_ost_cache "$ENV{TARVEL_TESTDATA_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(_ost_cache "$ENV{XDG_CACHE_HOME}/tarvel/pst-extractor-1.12.0")
else()
  set(_ost_cache "$ENV{HOME}/.cache/tarvel/pst-extractor-1.12.0")
endif()
set(TARVEL_OST_TESTDATA "${_ost_cache}/package/example/testdata" CACHE PATH
  "The real OSTs (scripts/setup.sh --tests), seeds of the OST target")

# The fuzz programs' shared helper (testing/fuzz), seen as "testing/fuzz/...".
set(_fuzz_root "${PROJECT_BINARY_DIR}/include/tarvel_fuzzsupport")
file(MAKE_DIRECTORY "${_fuzz_root}/testing")
if(NOT IS_SYMLINK "${_fuzz_root}/testing/fuzz")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/testing/fuzz" "${_fuzz_root}/testing/fuzz" SYMBOLIC)
endif()
add_library(tarvel_fuzzsupport INTERFACE)
target_include_directories(tarvel_fuzzsupport INTERFACE "${_fuzz_root}")

add_custom_target(fuzz_targets)

# tarvel_fuzz_target(<name> FOLDER <folder> LINK <libs...> [SOURCES <more...>]
#                    [SEEDS <folders...>] [MAX_LEN <bytes>] [TIMEOUT <s>]
#                    [RSS_LIMIT_MB <MiB>] [MALLOC_LIMIT_MB <MiB>])
# SEEDS are folders of inputs read but never written; MAX_LEN the largest
# input the fuzzer makes (libFuzzer's own guess, from the seeds, stops at
# 1 MiB); TIMEOUT the seconds one input may take before it counts as a hang;
# RSS_LIMIT_MB the memory of the process (4096 unless told) and
# MALLOC_LIMIT_MB the largest allocation (the RSS limit unless told) past
# which an input is a finding.
function(tarvel_fuzz_target name)
  cmake_parse_arguments(ARG "" "FOLDER;MAX_LEN;TIMEOUT;RSS_LIMIT_MB;MALLOC_LIMIT_MB" "LINK;SOURCES;SEEDS" ${ARGN})
  set(exe ${name}_fuzz)
  set(dir "${PROJECT_SOURCE_DIR}/${ARG_FOLDER}/fuzz")
  add_executable(${exe} "${dir}/${name}_fuzz.cpp" ${ARG_SOURCES})
  target_link_libraries(${exe} PRIVATE ${ARG_LINK} tarvel_fuzzsupport)
  target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/fuzz")
  add_dependencies(fuzz_targets ${exe})

  set(corpus "${dir}/corpus/${name}")
  set(seeds "${corpus}")
  foreach(s IN LISTS ARG_SEEDS)
    if(IS_DIRECTORY "${s}")
      list(APPEND seeds "${s}")
    endif()
  endforeach()
  if(ARG_RSS_LIMIT_MB)
    set(options -rss_limit_mb=${ARG_RSS_LIMIT_MB})
  else()
    set(options -rss_limit_mb=4096)
  endif()
  if(ARG_MALLOC_LIMIT_MB)
    list(APPEND options -malloc_limit_mb=${ARG_MALLOC_LIMIT_MB})
  endif()
  if(ARG_MAX_LEN)
    list(APPEND options -max_len=${ARG_MAX_LEN})
  endif()
  if(ARG_TIMEOUT)
    list(APPEND options -timeout=${ARG_TIMEOUT})
  else()
    list(APPEND options -timeout=20)
  endif()
  # What scripts/fuzz.sh needs to run the target by hand.
  string(REPLACE ";" " " seed_text "${seeds}")
  string(REPLACE ";" " " option_text "${options}")
  file(WRITE "${PROJECT_BINARY_DIR}/fuzz/${name}.seeds" "${seed_text}\n")
  file(WRITE "${PROJECT_BINARY_DIR}/fuzz/${name}.options" "${option_text}\n")

  set(runs "${PROJECT_BINARY_DIR}/fuzz-runs/${name}")
  file(MAKE_DIRECTORY "${runs}/corpus" "${runs}/findings")
  add_test(NAME fuzz.${name}.replay COMMAND ${exe} ${options} -runs=0 ${seeds} WORKING_DIRECTORY "${runs}")
  # The inputs it finds go to a folder of the build; the committed corpus and
  # the seeds are only read.
  add_test(NAME fuzz.${name}.run
    COMMAND ${exe} ${options} -max_total_time=${TARVEL_FUZZ_SECONDS} -print_final_stats=1
            -artifact_prefix=${runs}/findings/ "${runs}/corpus" ${seeds}
    WORKING_DIRECTORY "${runs}")
  set_tests_properties(fuzz.${name}.replay fuzz.${name}.run PROPERTIES LABELS fuzz TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/testing/lsan.supp")
endfunction()

# The targets. Each names the smallest libraries its parser needs.
tarvel_fuzz_target(xml_parser FOLDER foundation/xml LINK foundation)
tarvel_fuzz_target(option_file FOLDER options/cmdline LINK options)
tarvel_fuzz_target(wire_form FOLDER platform/ipc LINK ipc MAX_LEN 65536)
tarvel_fuzz_target(own_mail_form FOLDER platform/rdo LINK rdo pst tarvel_system)
tarvel_fuzz_target(rtf_readers FOLDER engine/body LINK engine_body)
# An item's values as the import server reads them: lists, sources, attached mails.
tarvel_fuzz_target(request_lists FOLDER importserver LINK halvex_lib engine ipc MAX_LEN 65536)
# An archive unpacked as a source: nothing outside its folder made, read or
# removed, and memory bounded (a sparse entry's hole, a bomb).
tarvel_fuzz_target(archive_unpack FOLDER options/cmdline LINK options RSS_LIMIT_MB 1024 MALLOC_LIMIT_MB 256)
# A store opened to be added to, as the converter opens an existing PST.
tarvel_fuzz_target(pst_append FOLDER platform/pst LINK pst
  SEEDS "${TARVEL_SHARED_TESTDATA}" "${TARVEL_SHARED_TESTDATA}/damaged" MAX_LEN 2400000 TIMEOUT 60)
# A store read through the OST model and libpff with the engine's answers in
# place of libpff's own (engine/ost/libpff_overrides).
tarvel_fuzz_target(ost_store FOLDER engine/ost LINK engine_ost GTest::gtest
  SOURCES "${PROJECT_SOURCE_DIR}/engine/ost/tests/model_walk.cpp"
  SEEDS "${TARVEL_SHARED_TESTDATA}" "${TARVEL_SHARED_TESTDATA}/damaged" "${TARVEL_OST_TESTDATA}"
  MAX_LEN 2400000 TIMEOUT 60)
