# zenvaro_add_test(NAME SOURCES ... LIBS ... [TSAN_SUITES suites...]): one
# GoogleTest binary whose cases each become a ctest test labelled unit. Tests
# run from the source tree's root so fixtures are found by relative path.
# Every such binary also joins the target unit_tests, which builds them all.
# A binary's sources compile in batches, one translation unit each: the tests
# of a floor instantiate the same Asio and GoogleTest templates, and a batch
# does that once.
#
# TSAN_SUITES names the suites (the part of a case's name before the dot)
# whose tasks meet on several threads: their cases are labelled tsan as well,
# and the binary joins the target tsan_tests, which the ThreadSanitizer
# stage of scripts/test builds and runs (ctest -L '^tsan$').
if(NOT TARGET unit_tests)
  add_custom_target(unit_tests)
  add_custom_target(tsan_tests)
endif()
function(zenvaro_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;TSAN_SUITES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  add_dependencies(unit_tests ${name})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS unit)
  if(ARG_TSAN_SUITES)
    add_dependencies(tsan_tests ${name})
    # The cases are known only when ctest reads the list the discovery wrote
    # (<name>_TESTS); this file, read after it, labels the suites' cases.
    list(JOIN ARG_TSAN_SUITES "|" suites)
    set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_tsan_labels.cmake)
    file(WRITE ${label_file}
      "foreach(test IN LISTS ${name}_TESTS)\n"
      "  if(test MATCHES \"^(${suites})\\\\.\")\n"
      "    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"unit;tsan\")\n"
      "  endif()\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
  endif()
endfunction()
