# zenvaro_add_test(NAME SOURCES ... LIBS ...): one GoogleTest binary whose cases
# each become a ctest test. Tests run from the source tree's root so fixtures
# are found by relative path.
# Every such binary also joins the target unit_tests, which builds them all.
if(NOT TARGET unit_tests)
  add_custom_target(unit_tests)
endif()
function(zenvaro_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  add_dependencies(unit_tests ${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS unit)
endfunction()
