// Client-side decryption of 1,000,000 encrypted INTEGER values.
//
// Fetched: a query of one INTEGER column executed on a statement whose
// connection sends each request through the socket channel to a minimal
// in-process peer on loopback TCP, every row read with ResultSet::next and
// one RowSet::getObject into INT4; the column encrypted on the client
// (random and deterministic encryption: each value a 16-byte IV and one
// cipher block) beside the same values unencrypted, in the same run. The
// client's CPU time is the benchmark thread's (the peer has its own); what
// the encryption costs a value is the difference of the two.
//
// Decrypted alone: the same cipher texts through a Decrypter per value as
// the reading code uses it (isNull, then decrypt; under random encryption
// NULL travels encrypted), and through OpenSSL's EVP (AES-256-CBC from each
// value's IV), the baseline. Goal: the encryption's cost of a fetched value
// at most 2x EVP.
//
// The values are encrypted once, on first use, by the column cipher with a
// key of the run's own; the outside library is loaded from beside this
// program.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/testing/channel_statement.h"
#include "bench/testing/channel_statement_connection.h"
#include "bench/testing/fetch_size.h"
#include "bench/testing/loaded_vaultcore.h"
#include "bench/testing/message_type_peer.h"
#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/encryption/cipher_factory.h"
#include "interfaces/orvex/impl/encryption/column_value_cipher.h"
#include "interfaces/orvex/impl/encryption/decrypter.h"
#include "interfaces/orvex/impl/encryption/encryption_item.h"
#include "interfaces/orvex/impl/protocol/testing/result_set_replies.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"
#include "interfaces/orvex/sql_type.h"

namespace column_decryption_bench {

using namespace ORVEX::ClientEncryption;

constexpr std::size_t VALUES = 1000000;
constexpr std::size_t WIRE = 33;  // the header 32, the IV, one block

const std::uint8_t kKey[32] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                               0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                               0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};

class BenchItem final : public EncryptionItem {
 public:
  BenchItem() : error_(zqtc::allocator::get_default()) {}
  ORVEX::Error& error() const noexcept override { return error_; }
  const ORVEX::ConnectionItem& connectionItem() const noexcept override { return item_; }
  zqtc::allocator& allocator() const noexcept override { return zqtc::allocator::get_default(); }
  const char* databaseName() const noexcept override { return ""; }

 private:
  class Quiet : public ORVEX::ConnectionItem {
   public:
    ORVEX::ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override { return nullptr; }
  } item_;
  mutable ORVEX::Error error_;
};

BenchItem& item() {
  static BenchItem made;
  return made;
}

CipherKeyHandle key() {
  zqtc::allocator& a = zqtc::allocator::get_default();
  return CipherKeyHandle::adopt(zqtc::new_object<CipherKey>(a, a, copyBytes(a, kKey, 32), 32));
}

ColumnValueCipher* cipherFor(std::int32_t mode, std::int32_t ivMode) {
  return new ColumnValueCipher(createSymmetricCipher(key(), 1, mode, ivMode, item()));
}

// The wire values of 1,000,000 integers (i, i+1, ...) under `ivMode`.
const std::vector<std::uint8_t>& values(std::int32_t ivMode) {
  static std::vector<std::uint8_t> made[3];
  std::vector<std::uint8_t>& v = made[ivMode];
  if (!v.empty()) return v;
  ColumnValueCipher* encrypting = cipherFor(CIPHER_MODE_ENCRYPT, ivMode);
  v.resize(VALUES * WIRE);
  for (std::size_t i = 0; i < VALUES; ++i) {
    std::uint8_t plain[5] = {1, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                             static_cast<std::uint8_t>(i >> 16), 0};
    // Random encryption carries the indicator byte; deterministic only the value.
    const std::uint8_t* p = ivMode == IV_MODE_RANDOM ? plain : plain + 1;
    const std::size_t n = ivMode == IV_MODE_RANDOM ? 5 : 4;
    const char* failure = nullptr;
    v[i * WIRE] = 32;
    encrypting->encrypt(p, n, &v[i * WIRE + 1], failure);
  }
  delete encrypting;
  return v;
}

void decryptAll(benchmark::State& state, std::int32_t ivMode) {
  if (!ORVEX::testing::loadedVaultcoreLibrary().isLoaded()) {
    state.SkipWithError("the outside library did not load");
    return;
  }
  const std::vector<std::uint8_t>& wire = values(ivMode);
  ColumnValueCipher* decrypting = cipherFor(CIPHER_MODE_DECRYPT, ivMode);
  std::uint64_t sum = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < VALUES; ++i) {
      const std::uint8_t* value = &wire[i * WIRE];
      ORVEX::Conversion::ConversionOptions options;
      ORVEX::Decrypter decrypter(3, &value, WIRE, options, *decrypting, item());
      if (decrypter.isNull()) continue;
      const ORVEX::Decrypter::Plaintext plain = decrypter.decrypt();
      if (plain.data == nullptr) {
        state.SkipWithError("a value did not decrypt");
        break;
      }
      sum += plain.data[1];
    }
  }
  benchmark::DoNotOptimize(sum);
  delete decrypting;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * VALUES));
}

void DecryptIntegers_Random(benchmark::State& state) { decryptAll(state, IV_MODE_RANDOM); }
void DecryptIntegers_Deterministic(benchmark::State& state) { decryptAll(state, IV_MODE_DETERMINISTIC); }

void DecryptIntegers_EVP(benchmark::State& state) {
  if (!ORVEX::testing::loadedVaultcoreLibrary().isLoaded()) {
    state.SkipWithError("the outside library did not load");
    return;
  }
  const std::vector<std::uint8_t>& wire = values(IV_MODE_RANDOM);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, kKey, nullptr);
  std::uint8_t out[32];
  std::uint64_t sum = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < VALUES; ++i) {
      const std::uint8_t* value = &wire[i * WIRE + 1];
      int first = 0;
      int last = 0;
      EVP_DecryptInit_ex(context, nullptr, nullptr, nullptr, value);
      EVP_DecryptUpdate(context, out, &first, value + 16, 16);
      EVP_DecryptFinal_ex(context, out + first, &last);
      sum += out[1];
    }
  }
  benchmark::DoNotOptimize(sum);
  EVP_CIPHER_CTX_free(context);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * VALUES));
}

// ---- Fetched through the result set ----

namespace P = Communication::Protocol;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t FIRST_ROWS = 32;
constexpr std::size_t REPLY_ROW_BYTES = 1000000;  // rows of one FETCH reply at most
constexpr std::size_t RECEIVE_CAPACITY = REPLY_ROW_BYTES + 65536;
constexpr std::int32_t PLAIN = 0;  // the column's kind besides the IV modes
constexpr std::size_t PLAIN_FIELD = 5;  // flag byte 1, the value

// The rows of one kind of column, laid out once: every field the same size.
const Bytes& rowBytes(std::int32_t kind) {
  static Bytes plain;
  if (kind != PLAIN) return values(kind);
  if (plain.empty()) {
    plain.reserve(VALUES * PLAIN_FIELD);
    for (std::size_t i = 0; i < VALUES; ++i) {
      plain.push_back(1);
      P::testing::appendLE(plain, static_cast<std::uint32_t>(i), 4);
    }
  }
  return plain;
}
std::size_t fieldSize(std::int32_t kind) { return kind == PLAIN ? PLAIN_FIELD : WIRE; }

// The metadata of the one INTEGER column V; encrypted, with its extension
// area: the flag (1 encrypted, 2 random) and the column key's id.
Bytes metadataOf(std::int32_t kind) {
  Bytes data = P::testing::columnMetadata({P::testing::columnOf(ORVEX_SQLTYPE_INT, 10, "V")});
  if (kind == PLAIN) return data;
  Bytes extension{static_cast<std::uint8_t>(kind == IV_MODE_RANDOM ? 3 : 1)};
  for (std::uint8_t b = 0; b < 16; ++b) extension.push_back(b);
  data.insert(data.begin() + 24, extension.begin(), extension.end());
  return data;
}

// Rows [from, from + count) as a RESULTSET part in a reply of `functionCode`
// (after the query's metadata and result set id when `query`).
Bytes rowsReply(std::int32_t kind, std::int16_t functionCode, bool query, std::int64_t from,
                std::int64_t count) {
  const Bytes& rows = rowBytes(kind);
  const std::size_t size = fieldSize(kind);
  const auto begin = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(from) * size);
  const auto end = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(from + count) * size);
  P::testing::ReplyBuilder reply(functionCode, static_cast<std::size_t>(end - begin) + 4096);
  if (query) {
    reply.part(P::PartKind::RESULTSETMETADATA, metadataOf(kind), 1);
    reply.resultSetId(0x1001);
  }
  const bool last = from + count == static_cast<std::int64_t>(VALUES);
  std::uint8_t attributes =
      last ? P::PartAttributes::LAST_PACKET | P::PartAttributes::RESULTSET_CLOSED
           : P::PartAttributes::NEXT_PACKET;
  if (from == 0) attributes |= P::PartAttributes::FIRST_PACKET;
  reply.rows(Bytes(rows.begin() + begin, rows.begin() + end), static_cast<std::int32_t>(count),
             attributes);
  return reply.bytes();
}

using ORVEX::testing::fetchSizeOf;

// Answers an EXECUTEDIRECT with the query reply, a FETCHNEXT with the next
// rows, anything else with an empty reply.
class FetchPeer {
 public:
  explicit FetchPeer(std::int32_t kind)
      : kind_(kind), peer_([this](ORVEX::testing::PeerConnection& c) { serve(c); }) {}
  std::uint16_t port() const { return peer_.port(); }

 private:
  void serve(ORVEX::testing::PeerConnection& c) {
    const auto total = static_cast<std::int64_t>(VALUES);
    const auto perReply = static_cast<std::int64_t>(REPLY_ROW_BYTES / fieldSize(kind_));
    std::int64_t position = 0;
    ORVEX::testing::answerByMessageType(c, [&](const Bytes& request, std::uint8_t type) {
      if (type == static_cast<std::uint8_t>(P::MessageType::EXECUTEDIRECT)) {
        position = FIRST_ROWS;
        return rowsReply(kind_, 5, true, 0, FIRST_ROWS);
      }
      if (type == static_cast<std::uint8_t>(P::MessageType::FETCHNEXT)) {
        const std::int64_t count = std::min({fetchSizeOf(request), total - position, perReply});
        const std::int64_t from = position;
        position += count;
        return rowsReply(kind_, 0, false, from, count);
      }
      return ORVEX::testing::replyPacket(0, 0, 0);
    });
  }

  std::int32_t kind_;
  ORVEX::testing::LoopbackPeer peer_;
};

void fetchAll(benchmark::State& state, std::int32_t kind) {
  if (!ORVEX::testing::loadedVaultcoreLibrary().isLoaded()) {
    state.SkipWithError("the outside library did not load");
    return;
  }
  rowBytes(kind);
  FetchPeer peer(kind);
  ORVEX::testing::ChannelStatementConnection c(peer.port(), RECEIVE_CAPACITY);
  if (kind != PLAIN) {
    c.settings.clientSideEncryptionVersion = 1;
    c.cipher = std::shared_ptr<const Cipher>(cipherFor(CIPHER_MODE_DECRYPT, kind));
  }
  ORVEX::testing::ChannelStatement<ORVEX::Statement> s(c);
  std::int32_t value = 0;
  std::int64_t indicator = 0;
  std::uint64_t sum = 0;
  std::int64_t rows = 0;
  for (auto _ : state) {
    if (!ORVEX::testing::executeQuery(state, *s, "SELECT V FROM T")) break;
    ORVEX::ResultSet& r = *s->getResultSet();
    ORVEX::RowSet& set = *r.getRowSet();
    std::int64_t n = 0;
    while (r.next() == ORVEX_OK) {
      set.getObject(1, &value, 4, ORVEX_HOSTTYPE_INT4, &indicator, false, nullptr, -1, false);
      sum += static_cast<std::uint32_t>(value);
      ++n;
    }
    if (n != static_cast<std::int64_t>(VALUES) || value != static_cast<std::int32_t>(VALUES - 1)) {
      state.SkipWithError(("read " + std::to_string(n) + " rows, the last " +
                           std::to_string(value) + ": " + std::string(r.error().getErrorText()))
                              .c_str());
      break;
    }
    rows += n;
    s->resetResults(true);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(rows);
}

void FetchIntegers_Unencrypted(benchmark::State& state) { fetchAll(state, PLAIN); }
void FetchIntegers_Random(benchmark::State& state) { fetchAll(state, IV_MODE_RANDOM); }
void FetchIntegers_Deterministic(benchmark::State& state) {
  fetchAll(state, IV_MODE_DETERMINISTIC);
}

}  // namespace column_decryption_bench

using column_decryption_bench::DecryptIntegers_EVP;
using column_decryption_bench::DecryptIntegers_Random;
using column_decryption_bench::DecryptIntegers_Deterministic;
using column_decryption_bench::FetchIntegers_Deterministic;
using column_decryption_bench::FetchIntegers_Random;
using column_decryption_bench::FetchIntegers_Unencrypted;

BENCHMARK(DecryptIntegers_EVP)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DecryptIntegers_Random)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DecryptIntegers_Deterministic)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FetchIntegers_Unencrypted)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FetchIntegers_Random)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FetchIntegers_Deterministic)->Unit(benchmark::kMillisecond)->Iterations(3);
