// The numeric structure and the internal-table descriptors in the trace.
#include "interfaces/orvex/impl/trace/descriptor_printers.h"

#include "interfaces/orvex/impl/trace/byte_printers.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

zqtc::ostream& printNumericStruct(zqtc::ostream& out, const OdbcNumeric& value) {
  out << "SQL_NUMERIC_STRUCT(precision=" << std::uint32_t{value.precision} << "(ignored for input)"
      << ", scale=" << std::int32_t{value.scale} << ", sign=" << std::uint32_t{value.sign}
      << ", val=";
  printHex(out, value.val, sizeof value.val);
  return out << ")";
}

zqtc::ostream& printItabDescriptor(zqtc::ostream& out, const ItabDescriptorView& descriptor) {
  out << "ITAB(lsize=" << descriptor.lsize << ", bsize=" << descriptor.bsize << zqtc::hex
      << ", initial_bref=0x" << descriptor.initialBref << ", initial_sref=0x"
      << descriptor.initialSref << ", initial_xsref=0x" << descriptor.initialXsref << zqtc::dec
      << ", fcnt=" << std::uint32_t{descriptor.fcnt};
  return out << ")";
}

zqtc::ostream& printShmDescriptor(zqtc::ostream& out, const ShmDescriptorView& descriptor) {
  out << "KTX VERSION: " << descriptor.major << "." << descriptor.minor << '\n';
  out << "SHM_DESC(shmId=" << descriptor.shmId << ", shmPtr="
      << "[" << descriptor.shmPtr << "]"
      << ", shmOffset=" << descriptor.shmOffset << ", shmSize=" << descriptor.shmSize
      << ", shmInstanceId=" << descriptor.shmInstanceId << ")" << '\n';
  return out;
}

zqtc::ostream& printBriscItab(zqtc::ostream& out, const BriscItabView& itab) {
  out << "BRISC ITAB:" << '\n';
  out << "  MAJOR: " << itab.major << '\n';
  out << "  MINOR: " << itab.minor << '\n';
  out << "  DESCRIPTOR: "
      << "[" << itab.descriptor << "]" << '\n';
  out << "  MEMORY: "
      << "[" << itab.memory << "]" << '\n';
  out << "  USERDATA: "
      << "[" << itab.userData << "]" << '\n';
  out << "  TABLECOMPLETE: " << (itab.tableComplete ? "true" : "false") << '\n';
  out << "  CALLBACK: "
      << "[" << itab.callback << "]" << '\n';
  return out;
}

}  // namespace ORVEX
