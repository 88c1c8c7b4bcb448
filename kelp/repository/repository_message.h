// One message of the repository protocol, either direction: a JSON text with
// text attachments and binary attachments, and its framed form, the
// "repoV2" buffer.
//
// The framed form: the six bytes "repoV2", the attachment count N (the JSON
// text is attachment 0, then every text and binary part counts once), the
// JSON length and text, then pairs of a text part and a binary part, each a
// length and its bytes. Every number is 32 bits, little-endian. The writer
// puts each attachment in a pair of its own (the other half empty), all
// text pairs before all binary pairs.
//
// Reading never looks past the received bytes: a JSON length or a part
// length that is negative or runs past the end, and a count that announces
// more parts than the bytes hold, are refused with the tool's failure
// (utils::assertionFailed), never read.
//
// Attachments are shared through RCP, not copied: the request, the message
// and the caller hold the same strings (the empty parts of a message read
// one), which none of them changes. One thread only.
//
// The library kelp_repository (kelp/repository/) holds the repository protocol without its
// connection: the "repoV2" framing of messages (lengths checked against the received bytes), the
// requests and their JSON bodies, the responses read through kelp_json and their records.
#pragma once

#include <cstdint>

#include "kelp/base/rcp.h"
#include "kelp/base/utils.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace RepositoryAccess {

using Attachments = zqtc::vector<RCP<zqtc::string>>;

// The fixed start of the framed form: the magic, then the count and the
// JSON length.
namespace framing {
inline constexpr char magic[] = "repoV2";
inline constexpr std::int64_t magicSize = 6;
inline constexpr std::int64_t headerSize = 14;
}  // namespace framing

class RepositoryMessage {
 public:
  // No JSON text (an RCP to nothing) and no attachments.
  RepositoryMessage() = default;

  RCP<zqtc::string>& getJson() noexcept { return itsJson; }
  const RCP<zqtc::string>& getJson() const noexcept { return itsJson; }
  Attachments& getCDataVec() noexcept { return itsCDataVec; }
  const Attachments& getCDataVec() const noexcept { return itsCDataVec; }
  Attachments& getBDataVec() noexcept { return itsBDataVec; }
  const Attachments& getBDataVec() const noexcept { return itsBDataVec; }

  // The framed message in a new buffer of exactly its size. Fails with
  // "Invalid Repository message" without a JSON text, with "RCP nullpointer
  // exception" for an attachment that refers to no string. The message is
  // not changed.
  RCP<utils::CharBuf> toBuffer() const;

  // The message framed in the theSize bytes at theBytes. Fails with
  // "Invalid pointer" (null), "Invalid size: " (14 or less), "Invalid
  // message" (no "repoV2"), "No attachment" (a count of 0 or less), and
  // with "Invalid JSON length: " or "Invalid attachment length: " for a
  // length that is negative or runs past the end. A reply of P pairs gives
  // P text and P binary attachments, empty ones included. The reading is
  // readFramedMessage's (framed_message_reader.h), which also reads a
  // message piece by piece.
  static RepositoryMessage fromBuffer(const char* theBytes, std::int64_t theSize);

  // The first text (binary) attachment; fails with "Empty CDATA" ("Empty
  // BDATA") when there is none.
  RCP<zqtc::string> getCDATA() const;
  RCP<zqtc::string> getBDATA() const;

 private:
  RCP<zqtc::string> itsJson;
  Attachments itsCDataVec;
  Attachments itsBDataVec;
};

}  // namespace RepositoryAccess
