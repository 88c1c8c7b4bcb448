# Two instrumented builds: address and undefined behaviour together (every
# test); and the thread sanitizer (preset clang-tsan), which cannot be
# combined with the address sanitizer: CI builds and runs only the test
# programs that start threads under it (label threads, cmake/Testing.cmake),
# compiled without optimisation, which halves their compile time and, their
# tests waiting on servers and clocks, costs their run nothing that was
# measured. CALDER_SANITIZER_LINK_OPTIONS:
# what a program built outside the tree links with against its
# instrumented libraries (the sanitizers' runtime).
set(CALDER_SANITIZER_LINK_OPTIONS "")
if(CALDER_SANITIZE)
  set(_calder_san -fsanitize=address,undefined -fno-sanitize-recover=undefined
                  -fno-omit-frame-pointer)
  add_compile_options(${_calder_san})
  add_link_options(${_calder_san})
  set(CALDER_SANITIZER_LINK_OPTIONS ${_calder_san})
  # GCC's uninitialised-use analysis runs on the instrumented code, where the
  # sanitizers' checks split the paths it follows: GCC 12 then reports the
  # moves inside the standard library's std::regex and std::function as
  # uses of uninitialised members. The same analysis runs without the
  # instrumentation in the optimised GCC builds, which keep the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
if(CALDER_SANITIZE_THREAD)
  if(CALDER_SANITIZE)
    message(FATAL_ERROR "CALDER_SANITIZE_THREAD and CALDER_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(CALDER_SANITIZER_LINK_OPTIONS -fsanitize=thread)
endif()
