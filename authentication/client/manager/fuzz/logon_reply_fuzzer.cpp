// libFuzzer target: the server's replies of a logon exchange, of any
// bytes. The first two input bytes (little-endian) are the length of the
// first reply, which follows; the second reply is the rest. A logon driver
// offers the password methods (LDAP included, as to an authenticated
// server) for a user and a password, builds its first request, and
// evaluates the first reply and, when the exchange goes on, the second (the
// final reply with the server's proof). The whole input is also read as a
// token and each of its parameters as a nested one. No input may make a
// reader look past a token (the sanitizers report it), crash or loop
// without end; a refused reply ends the exchange with an error.
#include <cstddef>
#include <cstdint>

#include "authentication/client/manager/manager_initiator.h"
#include "authentication/client/manager/method.h"
#include "authentication/shared/manager/codec_parameter.h"
#include "authentication/shared/manager/codec_parameter_reader.h"
#include "zqt/base/allocator.h"

namespace {

using Authentication::CodecParameterList;
using Authentication::CodecParameterReader;
using Authentication::Client::EvalStatus;
using Authentication::Client::Manager;

// The servers of the seeds ask for a few iterations: a larger count is
// refused before any key is derived.
constexpr std::uint32_t kIterationLimit = 64;

void readNested(const std::uint8_t* data, std::size_t size) {
  CodecParameterList parameters;
  if (!CodecParameterReader::read(data, size, parameters)) return;
  for (const auto& parameter : parameters) {
    CodecParameterList nested;
    (void)CodecParameterReader::read(parameter.data(), parameter.size(), nested);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  readNested(data, size);
  if (size < 2) return 0;
  std::size_t firstLength = static_cast<std::size_t>(data[0] | data[1] << 8);
  data += 2;
  size -= 2;
  if (firstLength > size) firstLength = size;
  zqtc::allocator& allocator = zqtc::allocator::get_default();
  Manager::Initiator driver(allocator);
  driver.setLogonName("FUZZ_USER", 9);
  driver.setIterationLimit(kIterationLimit);
  // As over verified TLS, so that LDAP is offered too and its replies are
  // read.
  driver.setServerAuthenticated(true);
  if (!driver.prepare(true) || !driver.setPlainVerifier("Secret1!")) return 0;
  const std::uint8_t* token = nullptr;
  std::size_t tokenLength = 0;
  EvalStatus status = EvalStatus::Initial;
  if (!driver.evaluate(nullptr, 0, token, tokenLength, status)) return 0;
  if (!driver.evaluate(data, firstLength, token, tokenLength, status)) return 0;
  if (status == EvalStatus::Continue) {
    (void)driver.evaluate(data + firstLength, size - firstLength, token, tokenLength, status);
  }
  zqtc::string messages(allocator);
  driver.getErrorMessages(messages);
  return 0;
}
