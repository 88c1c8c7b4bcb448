# The warnings of our own code. Every preset and CI turn them into errors
# (CALDER_WERROR); a build configured by hand without a preset only reports
# them, so that a newer compiler's new warnings do not stop it.
option(CALDER_WERROR "Treat warnings as errors (ON in every preset and in CI)" OFF)

add_compile_options(
  -Wall -Wextra -Wpedantic
  -Wshadow -Wnon-virtual-dtor -Wcast-align -Wold-style-cast
  -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
  $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual>
  # clang checks the marks of platform/thread_safety.h: what a mutex
  # guards and what a function requires held.
  $<$<CXX_COMPILER_ID:Clang>:-Wthread-safety>)
if(CALDER_WERROR)
  add_compile_options(-Werror)
endif()
# GCC 12's link-time optimiser runs the string bounds checks again on code
# inlined across files and reports writes that no path reaches (a short
# string's copy into its own buffer, a field writer's loop a caller's
# precision never enters); the same code compiled file by file at -O2 and
# -O3 passes them. The release preset links with that optimiser.
if(CMAKE_INTERPROCEDURAL_OPTIMIZATION AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_link_options(-Wno-stringop-overflow -Wno-stringop-overread)
endif()
