// The frames and the opening handshake of the WebSocket transport
// (RFC 6455), as pure functions over bytes: building a frame header,
// masking, the Sec-WebSocket-Accept value of a key, and reading the
// handshake answer. web_socket.h puts them on a socket.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/string.h"

namespace Network::WebSocketFrames {

// Opcodes (the low 4 bits of the first header byte).
inline constexpr std::uint8_t CONTINUATION = 0x0;
inline constexpr std::uint8_t TEXT = 0x1;
inline constexpr std::uint8_t BINARY = 0x2;
inline constexpr std::uint8_t CLOSE = 0x8;
inline constexpr std::uint8_t PING = 0x9;
inline constexpr std::uint8_t PONG = 0xA;
inline constexpr std::uint8_t FIN = 0x80;
inline constexpr std::uint8_t MASKED = 0x80;
// The longest header: 2 bytes, 8 of extended length, 4 of mask key.
inline constexpr std::size_t MAX_HEADER = 14;
// Control frames carry at most this many payload bytes.
inline constexpr std::size_t MAX_CONTROL_PAYLOAD = 125;

// Writes the header of a final frame of `opcode` with `length` payload
// bytes, masked with `maskKey` (null: unmasked), into `out`; returns its
// size.
std::size_t writeHeader(std::uint8_t opcode, std::uint64_t length, const std::uint8_t* maskKey,
                        std::uint8_t out[MAX_HEADER]) noexcept;

// XORs `length` bytes at `data` with the mask key, starting at payload
// offset `offset` (so that a payload can be masked in pieces).
void applyMask(std::uint8_t* data, std::size_t length, const std::uint8_t maskKey[4],
               std::uint64_t offset) noexcept;

// base64(SHA-1(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11")).
zqtc::string acceptValue(const char* key, zqtc::allocator& allocator);

// Checks an answer to the opening handshake, read through its empty line:
// status 101, "Upgrade: websocket", "Connection" holding "upgrade" and the
// Sec-WebSocket-Accept of `key` (header names and the two tokens in any
// case). Empty when it passes, else what is wrong with it.
zqtc::string checkHandshakeAnswer(const zqtc::string& answer, const char* key,
                                  zqtc::allocator& allocator);

}  // namespace Network::WebSocketFrames
