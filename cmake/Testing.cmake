# calder_test(<name> SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest executable from *_test.cpp files that sit beside the
# code they test and registers every test case with CTest.
function(calder_test name)
  if(NOT CALDER_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()

# calder_library(<target> [DEPS <targets...>] [TEST_DEPS <targets...>])
# One static library per subsystem folder: every *.cpp below the folder that
# is not a test; every *_test.cpp below it goes into one test executable
# <target>_tests. Files are found by glob so that adding a file needs no
# edit here.
function(calder_library target)
  cmake_parse_arguments(L "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(_src "")
  set(_tests "")
  foreach(f ${_all})
    if(f MATCHES "_test\\.cpp$")
      list(APPEND _tests ${f})
    elseif(NOT f MATCHES "/(testdata|fuzz)/")
      list(APPEND _src ${f})
    endif()
  endforeach()
  add_library(${target} STATIC ${_src})
  target_link_libraries(${target} PUBLIC ${L_DEPS})
  if(_tests)
    calder_test(${target}_tests SOURCES ${_tests} LIBS ${target} ${L_TEST_DEPS})
  endif()
endfunction()
