# One instrumented build for CI: address and undefined behaviour together.
if(CALDER_SANITIZE)
  set(_calder_san -fsanitize=address,undefined -fno-sanitize-recover=undefined
                  -fno-omit-frame-pointer)
  add_compile_options(${_calder_san})
  add_link_options(${_calder_san})
endif()
