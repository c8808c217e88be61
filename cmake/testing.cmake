# zenvaro_add_test(NAME SOURCES ... LIBS ...): one GoogleTest binary whose cases
# each become a ctest test. Tests run from the source tree's root so fixtures
# are found by relative path.
function(zenvaro_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS unit)
endfunction()
