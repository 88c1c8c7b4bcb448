# calder_quick_start(target START ARGUMENTS...): the program links the C++
# runtime (libstdc++ and libgcc) into itself in the optimised builds, so
# that starting it maps and relocates no shared C++ runtime: its symbol
# look-ups were a quarter of a `kelp --version`. What the programs load at
# run time (the Vaultcore library, OpenSSL through the crypto layer's table)
# talks to them through C entries only, so that a runtime of its own beside
# theirs shares nothing with them. The debug and sanitizer builds keep the
# shared runtime.
#
# Linked by GNU ld, the program keeps its relative relocations packed
# (-z pack-relative-relocs, a bitmap of the words to move where each had an
# entry of 24 bytes): kelp's 12,000 of them were 290 KB that the loader read
# and walked at every start. ld.lld of this toolchain writes them without
# the C library's version mark that the loader asks for, so its links keep
# the entries.
#
# The static runtime takes fegetround and fesetround from the maths library
# (its floating-point text conversions), the only functions of it that the
# programs use: the two come from its static archive (two instructions each,
# nothing they call besides the C library's stack check), so that a start
# opens and maps no libm. The C library follows them, so that ldexp (which
# both libraries export, the same function) binds to it, and --as-needed
# lets the shared maths library that the compiler driver names fall off the
# program's list.
#
# OpenSSL is loaded on first use only (crypto/shared/openssl/) and LZ4 is
# linked from its static library (the transport): with the program tests,
# the program run with the START arguments (its version or usage text) is
# checked to load neither libcrypto, libssl nor liblz4 (nor libm in the
# optimised builds).
function(calder_quick_start target)
  cmake_parse_arguments(Q "" "" "START" ${ARGN})
  target_link_options(${target} PRIVATE
                      $<$<CONFIG:Release,RelWithDebInfo>:-static-libstdc++ -static-libgcc>)
  target_link_options(${target} PRIVATE
                      $<$<CONFIG:Release,RelWithDebInfo>:-Wl,--as-needed,--undefined=fegetround,--undefined=fesetround>)
  target_link_libraries(${target} PRIVATE
                        $<$<CONFIG:Release,RelWithDebInfo>:-Wl,--push-state,-Bstatic,-lm,--pop-state,-lc>)
  if(NOT CALDER_LINKS_WITH_LLD)
    target_link_options(${target} PRIVATE
                        $<$<CONFIG:Release,RelWithDebInfo>:-Wl,-z,pack-relative-relocs>)
  endif()
  if(CALDER_PROGRAM_TESTS AND Q_START)
    add_test(NAME ${target}_start_loads_no_openssl_or_lz4
             COMMAND ${PROJECT_SOURCE_DIR}/cmake/start_loads_no_openssl_or_lz4.sh
                     $<TARGET_FILE:${target}> ${Q_START})
    set_tests_properties(
      ${target}_start_loads_no_openssl_or_lz4
      PROPERTIES TIMEOUT 60
                 ENVIRONMENT CALDER_START_WITHOUT_LIBM=$<BOOL:$<CONFIG:Release,RelWithDebInfo>>)
  endif()
endfunction()
