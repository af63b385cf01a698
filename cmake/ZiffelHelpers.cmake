# ziffel_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# A GoogleTest executable whose cases CTest discovers; the working directory is the source
# folder of the test, so fixtures can be named relative to it. The programs' messages are the
# English ones there (LC_ALL=C.UTF-8) whatever the developer's locale. ZIFFEL_SHARED_DEFAULT
# names the outside test corpus found at configure time; a ZIFFEL_SHARED set when the tests run
# wins.
function(ziffel_test name)
  if(NOT ZIFFEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set(sanitizer_properties "")
  if(ZIFFEL_SANITIZE)  # reaches the programs a test starts too
    set(sanitizer_properties ENVIRONMENT_MODIFICATION
        "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES ${sanitizer_properties}
               ENVIRONMENT "ZIFFEL_SHARED_DEFAULT=${ZIFFEL_SHARED_DIR};ZIFFEL_BIN=${CMAKE_BINARY_DIR};LC_ALL=C.UTF-8;LANGUAGE="
    DISCOVERY_TIMEOUT 60)
endfunction()

# Where the outside test corpus may live (../shared beside the checkout); the tests that read it
# are skipped when it is not there.
if(NOT ZIFFEL_SHARED_DIR)
  get_filename_component(ZIFFEL_SHARED_DIR ${CMAKE_SOURCE_DIR}/../shared ABSOLUTE)
endif()
set(ZIFFEL_SHARED_DIR ${ZIFFEL_SHARED_DIR} CACHE PATH "Folder holding testdata/ made by independent tools")

# ziffel_add_subfolders(): adds every sub-folder of the current folder that has a CMakeLists.txt,
# in name order, so a module joins the build by its folder alone.
function(ziffel_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(dir IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# ziffel_fuzz_target(NAME SOURCES a.cpp b.cpp): a libFuzzer target with the address and
# undefined-behaviour sanitizers, built only by a compiler that has libFuzzer (clang); not a test.
function(ziffel_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  if(NOT DEFINED CACHE{ZIFFEL_HAVE_LIBFUZZER})
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
    set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
    check_cxx_source_compiles(
      "#include <cstdint>\n#include <cstddef>\nextern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }"
      ZIFFEL_HAVE_LIBFUZZER)
  endif()
  if(ZIFFEL_HAVE_LIBFUZZER)
    add_executable(${name} ${F_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  endif()
endfunction()
