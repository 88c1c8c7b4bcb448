# calder_quick_start(target START ARGUMENTS...): the program links the C++
# runtime (libstdc++ and libgcc) into itself in the optimised builds, so
# that starting it maps and relocates no shared C++ runtime: its symbol
# look-ups were a quarter of a `kelp --version`. What the programs load at
# run time (the Vaultcore library, OpenSSL through the crypto layer's table)
# talks to them through C entries only, so that a runtime of its own beside
# theirs shares nothing with them. The debug and sanitizer builds keep the
# shared runtime.
#
# OpenSSL is loaded on first use only (crypto/shared/openssl/) and LZ4 is
# linked from its static library (the transport): with the program tests,
# the program run with the START arguments (its version or usage text) is
# checked to load neither libcrypto, libssl nor liblz4.
function(calder_quick_start target)
  cmake_parse_arguments(Q "" "" "START" ${ARGN})
  target_link_options(${target} PRIVATE
                      $<$<CONFIG:Release,RelWithDebInfo>:-static-libstdc++ -static-libgcc>)
  if(CALDER_PROGRAM_TESTS AND Q_START)
    add_test(NAME ${target}_start_loads_no_openssl_or_lz4
             COMMAND ${PROJECT_SOURCE_DIR}/cmake/start_loads_no_openssl_or_lz4.sh
                     $<TARGET_FILE:${target}> ${Q_START})
    set_tests_properties(${target}_start_loads_no_openssl_or_lz4 PROPERTIES TIMEOUT 60)
  endif()
endfunction()
