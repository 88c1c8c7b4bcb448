# What keeps the build fast as the tree grows:
# * CALDER_UNITY: each library and test program compiles its sources in
#   batches of CALDER_UNITY_BATCH files, so that the shared headers (the
#   template library, the test framework) are read and their templates
#   compiled once a batch instead of once a file. Off by default, where an
#   edit should recompile one file; CI turns it on, and the presets' own
#   builds keep every file compiling alone.
# * CALDER_PCH: the test programs share one precompiled test framework
#   header (every test includes it anyway). With GCC only where the test
#   programs' own sources compile without optimisation
#   (CALDER_TEST_COMPILE_OPTIONS holds -O0, as in GCC's optimised check
#   build, which has no debug information): there it saves a seventh of a
#   test file's compile time, while with -g its header (about 100 MB) costs
#   about as much to load as the header costs to read, and GCC 12 at -O2
#   reports standard-library string bounds in some tests with it that it
#   does not report without.
# * CALDER_LLD: programs and shared libraries link with LLVM's linker when it
#   is installed (scripts/setup installs it): it links a test program in a
#   fifth of the time the system's default linker takes, and the test
#   programs are many. Not in a GCC build with link-time optimisation (the
#   release preset): LLVM's linker cannot read GCC's intermediate objects
#   and would link the programs without their code.
# * ccache, when it is installed, for the rebuilds of a developer's tree.
option(CALDER_UNITY "Compile the sources of each target in batches (unity build)" OFF)
set(CALDER_UNITY_BATCH 8 CACHE STRING "Source files in one unity batch")
# The test programs compile in batches too; off, each test file compiles
# alone (what a search for a batch's warning wants).
option(CALDER_UNITY_TESTS "Compile the test programs in unity batches too (with CALDER_UNITY)" ON)
option(CALDER_PCH "Precompile the test framework header for the test programs" ON)
option(CALDER_CCACHE "Compile through ccache when it is installed" ON)
option(CALDER_LLD "Link with ld.lld when it is installed" ON)

if(CALDER_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${CALDER_UNITY_BATCH})
endif()

if(CALDER_LLD AND NOT (CMAKE_INTERPROCEDURAL_OPTIMIZATION AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"))
  find_program(CALDER_LLD_PROGRAM ld.lld)
  if(CALDER_LLD_PROGRAM)
    add_link_options(-fuse-ld=lld)
    set(CALDER_LINKS_WITH_LLD ON)
  endif()
endif()

if(CALDER_CCACHE)
  find_program(CALDER_CCACHE_PROGRAM ccache)
  if(CALDER_CCACHE_PROGRAM)
    # The precompiled header needs these to be cached at all.
    set(_calder_launcher ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${CALDER_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${_calder_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_calder_launcher})
  endif()
endif()

# calder_use_test_pch(<target>): compiles the test program <target> with the
# precompiled test framework header, which the first test program builds and
# the others reuse (the test programs share their compile options).
function(calder_use_test_pch target)
  if(NOT CALDER_PCH)
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT "-O0" IN_LIST CALDER_TEST_COMPILE_OPTIONS)
      return()
    endif()
  endif()
  get_property(_owner GLOBAL PROPERTY CALDER_TEST_PCH_OWNER)
  if(_owner)
    target_precompile_headers(${target} REUSE_FROM ${_owner})
  else()
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
    set_property(GLOBAL PROPERTY CALDER_TEST_PCH_OWNER ${target})
  endif()
endfunction()
