# ziffel_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# A GoogleTest executable whose cases CTest discovers; the working directory is the source
# folder of the test, so fixtures can be named relative to it. ZIFFEL_SHARED_DEFAULT names the
# outside test corpus found at configure time; a ZIFFEL_SHARED set when the tests run wins.
function(ziffel_test name)
  if(NOT ZIFFEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES ENVIRONMENT "ZIFFEL_SHARED_DEFAULT=${ZIFFEL_SHARED_DIR};ZIFFEL_BIN=${CMAKE_BINARY_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# Where the outside test corpus may live (../shared beside the checkout); the tests that read it
# are skipped when it is not there.
if(NOT ZIFFEL_SHARED_DIR)
  get_filename_component(ZIFFEL_SHARED_DIR ${CMAKE_SOURCE_DIR}/../shared ABSOLUTE)
endif()
set(ZIFFEL_SHARED_DIR ${ZIFFEL_SHARED_DIR} CACHE PATH "Folder holding testdata/ made by independent tools")
