# The common set-up of a libFuzzer configuration (a project of its own that
# builds only the sources its target exercises): C++20, clang, the
# project's warnings, includes from the root, and address and
# undefined-behaviour sanitizers on every source. The including project
# sets CALDER_ROOT first; CALDER_FUZZ_FLAGS holds the sanitizer flags for
# its link options.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the fuzz build needs clang++ (-DCMAKE_CXX_COMPILER=clang++)")
endif()
include(${CALDER_ROOT}/cmake/Warnings.cmake)
include_directories(${CALDER_ROOT})
set(CALDER_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -g)
add_compile_options(${CALDER_FUZZ_FLAGS})
find_package(Threads REQUIRED)
