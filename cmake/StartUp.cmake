# calder_quick_start(target): the program links the C++ runtime (libstdc++
# and libgcc) into itself in the optimised builds, so that starting it maps
# and relocates no shared C++ runtime: its symbol look-ups were a quarter
# of a `kelp --version`. What the programs load at run time (the Vaultcore
# library) talks to them through C entries only, so that a runtime of its
# own beside theirs shares nothing with them. The debug and sanitizer
# builds keep the shared runtime.
function(calder_quick_start target)
  target_link_options(${target} PRIVATE
                      $<$<CONFIG:Release,RelWithDebInfo>:-static-libstdc++ -static-libgcc>)
endfunction()
