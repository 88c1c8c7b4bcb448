// The result of every exported call of the connectivity library.
//
// The numbers are part of the exported interface; the names are also what
// the method trace prints for a returned code.
#pragma once

#include <cstdint>

enum ORVEX_Retcode : std::int32_t {
  ORVEX_OK = 0,
  ORVEX_NOT_OK = 1,
  ORVEX_DATA_TRUNC = 2,  // the buffer was too small; the length indicator tells the full length
  ORVEX_OVERFLOW = 3,
  ORVEX_SUCCESS_WITH_INFO = 4,
  ORVEX_BUFFER_FULL = 5,
  ORVEX_NEED_DATA = 99,
  ORVEX_NO_DATA_FOUND = 100,
  ORVEX_INVALID_OBJECT = -10909,
};
