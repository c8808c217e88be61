# zenvaro_add_test(NAME SOURCES ... LIBS ...): one GoogleTest binary whose cases
# each become a ctest test. Tests run from the source tree's root so fixtures
# are found by relative path.
# Every such binary also joins the target unit_tests, which builds them all.
# A binary's sources compile in batches, one translation unit each: the tests
# of a floor instantiate the same Asio and GoogleTest templates, and a batch
# does that once.
if(NOT TARGET unit_tests)
  add_custom_target(unit_tests)
endif()
function(zenvaro_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  add_dependencies(unit_tests ${name})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS unit)
endfunction()
