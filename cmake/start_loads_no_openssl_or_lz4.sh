#!/bin/sh
# start_loads_no_openssl_or_lz4.sh PROGRAM [ARGUMENTS...]: runs the program
# under the system loader's trace of the files it loads (LD_DEBUG=files)
# and fails when libcrypto, libssl or liblz4 is among them, at the start or
# later in the run: OpenSSL is loaded on first use, LZ4 is linked in. The
# trace must name the C library, or it was not written at all. With
# CALDER_START_WITHOUT_LIBM=1 (the optimised builds, which link the C++
# runtime and the two functions it takes from the maths library into the
# program) libm is refused too.
trace=$(LD_DEBUG=files "$@" 2>&1 >/dev/null)
if ! printf '%s\n' "$trace" | grep -q 'file=libc\.so\.6'; then
  echo "no trace of the loader from: $*"
  exit 1
fi
if printf '%s\n' "$trace" | grep -E 'file=lib(crypto|ssl|lz4)\.so'; then
  echo "loads OpenSSL or LZ4: $*"
  exit 1
fi
if [ "${CALDER_START_WITHOUT_LIBM:-0}" = 1 ] && printf '%s\n' "$trace" | grep -E 'file=libm\.so'; then
  echo "loads the maths library: $*"
  exit 1
fi
echo "loads neither OpenSSL nor LZ4: $*"
