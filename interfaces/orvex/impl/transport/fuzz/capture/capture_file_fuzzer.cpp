// libFuzzer target: a pair of capture files of any bytes, played back. The
// first input byte picks the sizes of the reads of replies, the next two
// (little-endian) the length of the send file; the send file follows, the
// receive file is the rest. Both are opened for replay as a channel opens
// them, then the initialization request is skipped and requests (the send
// file's own bytes as the generated packet) and replies (into buffers of
// exactly the asked size) are replayed until a record is refused. Each
// reply read is also compared with the send file both ways round, which
// must give the same answer. No input may make the reader look past a record or a
// buffer (the sanitizers report it), allocate more than the files hold,
// crash or loop without end; refusals are the capture errors and are taken
// here.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "interfaces/orvex/impl/transport/capture_replay.h"
#include "interfaces/orvex/impl/transport/connection_uri.h"
#include "platform/testing/fuzz_scratch_directory.h"
#include "zqt/base/allocator.h"
#include "zqt/base/exception.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace {

zqtc::string& base() {
  static zqtc::string theBase;
  return theBase;
}

void writeFile(const zqtc::string& path, const std::uint8_t* data, std::size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  if (std::fclose(file) != 0) std::abort();
}

constexpr std::size_t kReadSizes[] = {8, 56, 1, 24, 100, 4096};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string directory = std::string(fuzzDirectoryBase()) + "/capture_file_fuzzer.XXXXXX";
  if (mkdtemp(directory.data()) == nullptr) std::abort();
  base() = directory.c_str();
  base() += "/t";
  setenv(ORVEX::CaptureReplay::REPLAY_ENVIRONMENT, "1", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t sizes = data[0];
  std::size_t sendLength = static_cast<std::size_t>(data[1] | data[2] << 8);
  data += 3;
  size -= 3;
  if (sendLength > size) sendLength = size;
  const std::uint8_t* send = data;
  writeFile(base() + "_send.bin", send, sendLength);
  writeFile(base() + "_recv.bin", data + sendLength, size - sendLength);
  zqtc::allocator& allocator = zqtc::allocator::get_default();
  zqtc::string text("vexa:remote://h/CAPTUREREPLAYSTATE=replay&CAPTUREREPLAYTESTNAME=", allocator);
  text += base();
  const ORVEX::ConnectionURI uri(text.c_str(), allocator);
  ORVEX::CaptureReplay replay(allocator);
  try {
    replay.open(uri, "fuzz");
    replay.skipRequest();
    for (std::size_t step = 0; step < 64; ++step) {
      zqtc::vector<std::uint8_t> reply(kReadSizes[(sizes >> (step % 4) * 2) % 6], allocator);
      replay.replayReply(reply.data(), reply.size());
      if (ORVEX::CaptureReplay::compareRequests(reply.data(), reply.size(), send, sendLength) !=
          ORVEX::CaptureReplay::compareRequests(send, sendLength, reply.data(), reply.size())) {
        __builtin_trap();
      }
      replay.replayRequest(send, sendLength);
    }
  } catch (const zqtc::exception&) {
  }
  replay.close();
  return 0;
}
