// Trace printers of the structures that prepared statements hand to and
// receive from applications: the ODBC numeric structure and the
// descriptors of the internal-table and shared-memory interface.
//
// The internal-table descriptors are read through views that the caller
// fills from its own structures, so that these printers do not depend on
// the interface types. Numbers print in decimal unless said; pointers as
// the stream prints pointers; 16-bit versions as the stream prints short
// numbers (signed in decimal, unsigned under hex and oct). Nothing
// allocates or raises except through the stream's own exception mask.
#pragma once

#include <cstdint>

#include "interfaces/orvex/host_type.h"
#include "zqt/base/iosfwd.h"

namespace ORVEX {

// The printed fields of an internal-table descriptor.
struct ItabDescriptorView {
  std::uint32_t lsize;
  std::uint32_t bsize;
  std::uint64_t initialBref;
  std::uint64_t initialSref;
  std::uint64_t initialXsref;
  std::uint16_t fcnt;
};

// The version of a shared-memory parameter record and the fields of its
// shared-memory descriptor.
struct ShmDescriptorView {
  std::int16_t major;
  std::int16_t minor;
  std::int32_t shmId;
  const void* shmPtr;
  std::uint64_t shmOffset;
  std::uint64_t shmSize;
  std::int32_t shmInstanceId;
};

// A BRISC internal-table parameter record.
struct BriscItabView {
  std::int16_t major;
  std::int16_t minor;
  const void* descriptor;
  const void* memory;
  const void* userData;
  const void* callback;
  bool tableComplete;
};

// "SQL_NUMERIC_STRUCT(precision=", precision, "(ignored for input)",
// ", scale=", scale, ", sign=", sign, ", val=", the 16 value bytes in hex,
// ")".
zqtc::ostream& printNumericStruct(zqtc::ostream& out, const OdbcNumeric& value);

// "ITAB(lsize=", lsize, ", bsize=", bsize, ", initial_bref=0x", ...,
// ", initial_sref=0x", ..., ", initial_xsref=0x", ... (hexadecimal),
// ", fcnt=", fcnt (decimal again), ")".
zqtc::ostream& printItabDescriptor(zqtc::ostream& out, const ItabDescriptorView& descriptor);

// "KTX VERSION: major.minor" and a line end, then "SHM_DESC(shmId=", ...,
// ", shmPtr=[", pointer, "], shmOffset=", ..., ", shmSize=", ...,
// ", shmInstanceId=", ..., ")" and a line end.
zqtc::ostream& printShmDescriptor(zqtc::ostream& out, const ShmDescriptorView& descriptor);

// "BRISC ITAB:" and a line end, then one line each for "  MAJOR: ",
// "  MINOR: ", "  DESCRIPTOR: [", "  MEMORY: [", "  USERDATA: [",
// "  TABLECOMPLETE: " (true or false) and "  CALLBACK: [".
zqtc::ostream& printBriscItab(zqtc::ostream& out, const BriscItabView& itab);

}  // namespace ORVEX
