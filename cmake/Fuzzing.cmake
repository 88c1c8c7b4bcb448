# The libFuzzer targets, built inside the sanitizer build from its own
# objects (CALDER_FUZZ: on with clang and CALDER_SANITIZE, when the tests are
# built): no configuration of their own compiles the sources a second time.
#
# calder_fuzzer(<name> SOURCES <files...> LIBS <targets...>
#               COVERAGE <libraries...>)
# builds the fuzzer <name> from SOURCES (the target's folder is its
# library's fuzz/ folder), linked with LIBS as a test would be. The
# COVERAGE libraries, the code whose coverage guides the fuzzer, are
# compiled with libFuzzer's coverage instrumentation
# (-fsanitize=fuzzer-no-link). That changes nothing for their other users:
# the sanitizer runtime that every program of this build links supplies
# the instrumentation's hooks as functions that do nothing.
# scripts/fuzz builds the fuzzers with the build and runs them.
if(CALDER_SANITIZE AND CALDER_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CALDER_FUZZ ON)
else()
  set(CALDER_FUZZ OFF)
endif()

function(calder_fuzzer name)
  if(NOT CALDER_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;COVERAGE" ${ARGN})
  foreach(library ${F_COVERAGE})
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
  endforeach()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # Its own batch: the fuzzer's single source needs none.
  set_property(TARGET ${name} PROPERTY UNITY_BUILD OFF)
endfunction()
