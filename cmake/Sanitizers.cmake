# One instrumented build for CI: address and undefined behaviour together.
if(CALDER_SANITIZE)
  set(_calder_san -fsanitize=address,undefined -fno-sanitize-recover=undefined
                  -fno-omit-frame-pointer)
  add_compile_options(${_calder_san})
  add_link_options(${_calder_san})
  # GCC's uninitialised-use analysis runs on the instrumented code, where the
  # sanitizers' checks split the paths it follows: GCC 12 then reports the
  # moves inside the standard library's std::regex and std::function as
  # uses of uninitialised members. The same analysis runs without the
  # instrumentation in the optimised GCC builds, which keep the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
