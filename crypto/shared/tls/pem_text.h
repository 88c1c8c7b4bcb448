// PEM text as the TLS stores read it (RFC 7468): the blocks of a text, each
// with its label ("CERTIFICATE", "PRIVATE KEY", "RSA PRIVATE KEY", ...), and
// a block's DER bytes. Text outside the blocks is ignored.
//
// Rules: a block runs from its "-----BEGIN <label>-----" line to the first
// "-----END <label>-----" after it with the same label; a block without its
// END line, or whose base64 body does not decode, is refused
// (zqtc::runtime_error "malformed PEM block"). Key bytes decoded here are
// wiped by their buffers.
#pragma once

#include <cstddef>
#include <string_view>

#include "crypto/shared/common/buffer.h"
#include "zqt/base/vector.h"

namespace Crypto::PEM {

struct Block {
  std::string_view label;
  std::string_view text;  // the whole block, BEGIN and END lines included
  std::string_view body;  // the base64 between them, line breaks included
};

// The blocks of `text`, in order, as views into it.
void splitBlocks(std::string_view text, zqtc::vector<Block>& blocks);

// The DER bytes of `block` into `der` (its content replaced).
void decodeBlock(const Block& block, Buffer& der);

// Whether `label` is that of a certificate, or of a private key (PKCS #8,
// enciphered PKCS #8, PKCS #1 RSA, DSA, EC).
bool isCertificate(std::string_view label) noexcept;
bool isPrivateKey(std::string_view label) noexcept;

}  // namespace Crypto::PEM
